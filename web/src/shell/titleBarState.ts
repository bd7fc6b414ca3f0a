export { formatReadDate } from '../status';
import type { ReadStatus } from '../saves/types';
import type { AppState } from '../store';
import type { LiveStatus } from './TitleBar';

/** The last refresh was a quick one that touched only the tracked squad. */
export function isPartialRefresh(status: ReadStatus | null): boolean {
  const full = status?.last_read_at;
  const fast = status?.last_fast_read_at;
  return typeof full === 'number' && typeof fast === 'number' && fast > full;
}

/** Live while the running game is read and no read failure shows; a stored snapshot otherwise; nothing offline. */
export function liveStatus(
  state: Pick<AppState, 'connState' | 'liveRead' | 'readFailure'>,
): LiveStatus | null {
  if (state.connState !== 'connected') return null;
  return state.liveRead && state.readFailure === null ? 'live' : 'snapshot';
}

export type StatusTip =
  | { key: 'nextShell.status.liveTip' }
  | { key: 'nextShell.status.snapshotTip' }
  | { key: 'nextShell.status.restartedTip' }
  | { key: 'nextShell.status.closedTip' }
  | { key: 'nextShell.status.savedTip'; lastReadAt: number }
  | { key: 'nextShell.status.savedTipNoDate' };

/**
 * Why the page shows what it shows: a failed read, a game that has gone since the live read (restarted while a
 * game runs, closed otherwise), or a save reopened without a read, dated by its last full read when known.
 */
export function liveStatusTip(
  state: Pick<AppState, 'connState' | 'liveRead' | 'readFailure' | 'liveLost' | 'detected' | 'readStatus'>,
): StatusTip | null {
  const status = liveStatus(state);
  if (status === null) return null;
  if (status === 'live') return { key: 'nextShell.status.liveTip' };
  if (state.readFailure !== null) return { key: 'nextShell.status.snapshotTip' };
  if (state.liveLost !== null)
    return { key: state.detected ? 'nextShell.status.restartedTip' : 'nextShell.status.closedTip' };
  const lastReadAt = state.readStatus?.last_read_at;
  if (typeof lastReadAt === 'number' && lastReadAt > 0)
    return { key: 'nextShell.status.savedTip', lastReadAt };
  return { key: 'nextShell.status.savedTipNoDate' };
}
