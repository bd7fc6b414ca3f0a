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
