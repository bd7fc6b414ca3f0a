import { createStore, type StoreApi } from 'zustand/vanilla';
import { asCompatStatus, type CompatStatus } from '../compat/compatStatus';
import { invoke } from '../ipc';
import { appStore, type AppStoreState } from '../store';

export const POLL_INTERVAL_MS = 2_000;
/** A running game's compatibility is asked again after more than this long, even when its pid has not changed. */
export const COMPAT_REFRESH_MS = 10_000;

/** What `reader_status` answers. */
export interface ReaderStatus {
  running: boolean;
  pid: number | null;
}

/** What the poll keeps between its runs, so a return to the connect screen shows the last answer at once. */
export interface ConnectMemory {
  /** The last answer of `compat_status`; null before the first and while no game runs. */
  compat: CompatStatus | null;
  /** Process id and time of the last `compat_status` request. */
  lastCompat: { pid: number | null; at: number };
}

export function createConnectMemory(): StoreApi<ConnectMemory> {
  return createStore<ConnectMemory>()(() => ({ compat: null, lastCompat: { pid: null, at: 0 } }));
}

/** The page's one poll memory. */
export const connectMemory = createConnectMemory();

/** A `reader_status` answer; null when it is not one. A pid that is not a number counts as none. */
export function asReaderStatus(answer: unknown): ReaderStatus | null {
  if (typeof answer !== 'object' || answer === null) return null;
  const { running, pid } = answer as { running?: unknown; pid?: unknown };
  if (typeof running !== 'boolean') return null;
  return { running, pid: typeof pid === 'number' ? pid : null };
}

export interface ConnectPollOptions {
  app?: StoreApi<AppStoreState>;
  memory?: StoreApi<ConnectMemory>;
  now?: () => number;
}

/**
 * Asks the game's status at once and then every 2 seconds until the returned function is called: `detected`
 * follows the game, and a game that is new (another pid) or was last identified more than 10 seconds ago is
 * identified again with `compat_status`. A failed call changes nothing; answers arriving after the stop are
 * dropped.
 */
export function startConnectPoll(options: ConnectPollOptions = {}): () => void {
  const app = options.app ?? appStore;
  const memory = options.memory ?? connectMemory;
  const now = options.now ?? Date.now;
  let stopped = false;

  const poll = async () => {
    let status: ReaderStatus | null;
    try {
      status = asReaderStatus(await invoke('reader_status'));
    } catch {
      return;
    }
    if (stopped || status === null) return;
    // An unchanged answer writes nothing, so the idle screen's subscribers are not woken every 2 seconds.
    if (app.getState().detected !== status.running) app.setState({ detected: status.running });
    if (!status.running) {
      const before = memory.getState();
      if (before.compat !== null || before.lastCompat.pid !== null || before.lastCompat.at !== 0)
        memory.setState({ compat: null, lastCompat: { pid: null, at: 0 } });
      return;
    }
    const time = now();
    const last = memory.getState().lastCompat;
    if (status.pid === last.pid && time - last.at <= COMPAT_REFRESH_MS) return;
    // Remembered before the call: a failed identification is tried again with a new pid or after the refresh time.
    memory.setState({ lastCompat: { pid: status.pid, at: time } });
    let answer: unknown;
    try {
      answer = await invoke('compat_status', {});
    } catch {
      return;
    }
    if (!stopped) memory.setState({ compat: asCompatStatus(answer) });
  };

  void poll();
  const timer = setInterval(() => void poll(), POLL_INTERVAL_MS);
  return () => {
    stopped = true;
    clearInterval(timer);
  };
}
