import { Channel, hasTransport, invoke } from '../ipc';

/** One report of a running download: its size when it starts, each chunk, and the end of the transfer. */
export type DownloadEvent =
  | { event: 'Started'; data?: { contentLength?: number | null } }
  | { event: 'Progress'; data?: { chunkLength?: number } }
  | { event: 'Finished'; data?: unknown };

/** An update the check found, with the operations on it. */
export interface FoundUpdate {
  version: string;
  /** The release notes; possibly empty. */
  body: string;
  /** The update's answer: whether the maker requires it, and the oldest version still allowed. */
  required: boolean;
  minSupported: string | null;
  /** Resolves once the package is complete and its signature verified. */
  download(onEvent: (event: DownloadEvent) => void): Promise<void>;
  install(): Promise<void>;
}

/** The shell's updater and its restart, as the page drives them. */
export interface UpdaterPlugin {
  /** The update found, or null when there is none. */
  check(timeoutMs: number): Promise<FoundUpdate | null>;
  /** Starts the installed program in place of this one. */
  restart(): Promise<void>;
}

interface CheckAnswer {
  rid?: unknown;
  version?: unknown;
  body?: unknown;
  required?: unknown;
  minSupported?: unknown;
}

function foundUpdate(answer: CheckAnswer): FoundUpdate {
  const rid = answer.rid;
  if (typeof rid !== 'number' || typeof answer.version !== 'string')
    throw new Error('the update server gave an update without a version');
  return {
    version: answer.version,
    body: typeof answer.body === 'string' ? answer.body : '',
    required: answer.required === true,
    minSupported: typeof answer.minSupported === 'string' ? answer.minSupported : null,
    async download(onEvent) {
      let settled = false;
      const channel = new Channel<DownloadEvent>((event) => {
        if (!settled) onEvent(event);
      });
      try {
        await invoke('plugin:updater|download', { rid, onEvent: channel });
      } finally {
        settled = true;
        channel.close();
      }
    },
    async install() {
      await invoke('plugin:updater|install', { rid });
    },
  };
}

const shellUpdater: UpdaterPlugin = {
  async check(timeoutMs) {
    const answer = await invoke<CheckAnswer | null>('plugin:updater|check', { timeout: timeoutMs });
    return answer === null || answer === undefined ? null : foundUpdate(answer);
  },
  async restart() {
    await invoke('plugin:process|restart');
  },
};

let access: UpdaterPlugin | null | undefined;

/** The shell's updater, made on first need; none outside the desktop shell. */
export function updaterPlugin(): UpdaterPlugin | null {
  if (access === undefined) access = hasTransport() ? shellUpdater : null;
  return access;
}

export function resetUpdaterPluginForTests(): void {
  access = undefined;
}
