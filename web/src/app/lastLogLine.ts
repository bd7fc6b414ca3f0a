import { hasTransport, listen } from '../ipc';

/** A record of the application log as the back end sends it to the page. */
export interface LogRecord {
  message: string;
  level: number;
}

/** The newest log line the page has heard, for `useSyncExternalStore`. */
export interface LastLogLine {
  subscribe(onChange: () => void): () => void;
  getSnapshot(): string;
}

function isLogRecord(payload: unknown): payload is LogRecord {
  return (
    typeof payload === 'object' &&
    payload !== null &&
    typeof (payload as { message?: unknown }).message === 'string' &&
    typeof (payload as { level?: unknown }).level === 'number'
  );
}

/**
 * Starts following the event "log://log". Made before the page's first call, so the page also hears the lines
 * that its first calls cause. Without a back end nothing is followed and the line stays empty.
 */
export function followLastLogLine(): LastLogLine {
  let line = '';
  const watchers = new Set<() => void>();
  if (hasTransport()) {
    listen('log://log', (payload) => {
      if (!isLogRecord(payload)) return;
      line = payload.message;
      for (const watcher of [...watchers]) watcher();
    });
  }
  return {
    subscribe(onChange) {
      watchers.add(onChange);
      return () => {
        watchers.delete(onChange);
      };
    },
    getSnapshot: () => line,
  };
}
