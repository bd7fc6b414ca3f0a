import type { StoreApi } from 'zustand/vanilla';
import { appStore, type AppState, type AppStoreState } from '../store';

export type LiveLoss = 'closed' | 'restarted';

/** Day, short month and year of a time in Unix milliseconds, in the page's language. */
export function formatReadDate(ms: number, language: string): string {
  const options: Intl.DateTimeFormatOptions = { day: 'numeric', month: 'short', year: 'numeric' };
  try {
    return new Intl.DateTimeFormat(language, options).format(new Date(ms));
  } catch {
    // A language tag the platform cannot format falls back to its default.
    return new Intl.DateTimeFormat(undefined, options).format(new Date(ms));
  }
}

/** How a live read was lost: the game is gone, or another process of it runs. Unknown pids prove nothing. */
export function liveLossKind({
  livePid,
  running,
  pid,
}: {
  livePid: number | null;
  running: boolean;
  pid: number | null;
}): LiveLoss | null {
  if (!running) return 'closed';
  if (livePid !== null && pid !== null && pid !== livePid) return 'restarted';
  return null;
}

/** What one answer of `reader_status` changes in the store; null when it changes nothing. */
export function liveProbeChanges(
  state: Pick<AppState, 'connState' | 'liveRead' | 'livePid' | 'liveLost' | 'detected'>,
  answer: unknown,
): Partial<AppState> | null {
  if (state.connState !== 'connected') return null;
  if (typeof answer !== 'object' || answer === null) return null;
  const { running: rawRunning, pid: rawPid } = answer as { running?: unknown; pid?: unknown };
  if (typeof rawRunning !== 'boolean') return null;
  const running = rawRunning;
  const pid = typeof rawPid === 'number' ? rawPid : null;
  if (state.liveRead) {
    const loss = liveLossKind({ livePid: state.livePid, running, pid });
    if (loss !== null) return { liveRead: false, liveLost: loss, detected: running };
  } else if (state.liveLost === null) {
    return null;
  }
  // The loss itself stays until the next read or reopen; only the game's presence follows the probe.
  return running === state.detected ? null : { detected: running };
}

/** Applies an answer of `reader_status` to the page's store (or the given one). */
export function applyLiveProbe(answer: unknown, store: StoreApi<AppStoreState> = appStore): void {
  const changes = liveProbeChanges(store.getState(), answer);
  if (changes !== null) store.setState(changes);
}
