import { invoke } from '../ipc';

export const POLL_INTERVAL_MS = 2_000;
/** A running game's compatibility is asked again after this long, even when its pid has not changed. */
export const COMPAT_REFRESH_MS = 10_000;

/** What `reader_status` answers. */
export interface ReaderStatus {
  running: boolean;
  pid: number | null;
}

export interface ConnectPollHandlers {
  /** Every answered poll. */
  onReaderStatus(status: ReaderStatus): void;
  /** The compatibility status of the running game, or null when no game runs. */
  onCompatStatus(status: unknown): void;
}

export interface ConnectPollOptions {
  now?: () => number;
}

function asReaderStatus(answer: unknown): ReaderStatus | null {
  if (typeof answer !== 'object' || answer === null) return null;
  const { running, pid } = answer as { running?: unknown; pid?: unknown };
  if (typeof running !== 'boolean') return null;
  return { running, pid: typeof pid === 'number' ? pid : null };
}

/**
 * Asks the game's status at once and then every 2 seconds until the returned function is called. A failed poll
 * changes nothing; answers arriving after the stop are dropped.
 */
export function startConnectPoll(
  handlers: ConnectPollHandlers,
  options: ConnectPollOptions = {},
): () => void {
  const now = options.now ?? Date.now;
  let stopped = false;
  let tracker: { pid: number | null; time: number } | null = null;

  const poll = async () => {
    let status: ReaderStatus | null;
    try {
      status = asReaderStatus(await invoke('reader_status'));
    } catch {
      return;
    }
    if (stopped || status === null) return;
    handlers.onReaderStatus(status);
    if (!status.running) {
      tracker = null;
      handlers.onCompatStatus(null);
      return;
    }
    const time = now();
    if (tracker !== null && tracker.pid === status.pid && time - tracker.time <= COMPAT_REFRESH_MS) return;
    tracker = { pid: status.pid, time };
    try {
      const compat = await invoke('compat_status');
      if (!stopped) handlers.onCompatStatus(compat);
    } catch {
      // The next fetch for this game comes with a new pid or after the refresh time.
    }
  };

  void poll();
  const timer = setInterval(() => void poll(), POLL_INTERVAL_MS);
  return () => {
    stopped = true;
    clearInterval(timer);
  };
}
