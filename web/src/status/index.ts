export { applyLiveProbe, formatReadDate, liveLossKind, liveProbeChanges } from './liveStatus';
export type { LiveLoss } from './liveStatus';
export { LIVE_PROBE_INTERVAL_MS, useLiveReadWatch } from './useLiveReadWatch';
