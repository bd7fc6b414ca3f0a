export { AppFrame } from './AppFrame';
export { COMPAT_REFRESH_MS, POLL_INTERVAL_MS, startConnectPoll } from './connectPoll';
export type { ConnectPollHandlers, ReaderStatus } from './connectPoll';
export { saveLine } from './saveLine';
