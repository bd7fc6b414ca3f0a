export { ConnectScreen, HOW_IT_WORKS_URL } from './ConnectScreen';
export type { ConnectScreenProps } from './ConnectScreen';
export {
  COMPAT_REFRESH_MS,
  POLL_INTERVAL_MS,
  asReaderStatus,
  connectMemory,
  createConnectMemory,
  startConnectPoll,
} from './connectPoll';
export type { ConnectMemory, ConnectPollOptions, ReaderStatus } from './connectPoll';
export { connectStatusKind, connectStatusText } from './connectStatus';
export type { ConnectStatusKind, TextLookup } from './connectStatus';
