import { errorText, sendBreadcrumb } from '../ipc';
import type { DownloadEvent, FoundUpdate, UpdaterPlugin } from './plugin';
import type { UpdateRequirement } from './versions';

export type UpdateStage = 'check' | 'download' | 'install';
export type UpdateErrorKind = 'stalled' | 'timeout' | 'signature' | 'network' | 'other';

export type UpdateState =
  | { phase: 'idle' }
  | { phase: 'checking' }
  | { phase: 'available'; version: string; notes: string }
  | {
      phase: 'downloading';
      version: string;
      notes: string;
      received: number;
      total: number | null;
      pct: number | null;
    }
  | { phase: 'ready'; version: string; notes: string }
  | { phase: 'installing'; version: string }
  | { phase: 'upToDate' }
  | {
      phase: 'error';
      stage: UpdateStage;
      kind: UpdateErrorKind;
      message: string;
      version?: string;
      notes?: string;
    };

/** What screens use to drive one updater. */
export interface UpdaterHandle {
  state: UpdateState;
  checkNow(): void;
  download(): void;
  install(): void;
  retry(): void;
  cancel(): void;
  dismiss(): void;
}

export const RECHECK_INTERVAL_MS = 14_400_000;
export const CHECK_TIMEOUT_MS = 30_000;
export const CHECK_LIMIT_MS = 32_000;
export const STALL_LIMIT_MS = 45_000;
export const WATCHDOG_TICK_MS = 1_000;

export const OUTSIDE_SHELL_MESSAGE = 'Update checks only run in the installed app.';
export const CHECK_TIMED_OUT_MESSAGE = 'no answer from the update server in 30 s (timed out)';
export const STALLED_MESSAGE = 'no data received for 45 s';

/** The kind of a failure, from its text: the first rule that matches, in any letter case. */
export function classifyUpdateError(error: unknown): UpdateErrorKind {
  const text = errorText(error).toLowerCase();
  if (['signature', 'minisign', 'verif'].some((word) => text.includes(word))) return 'signature';
  if (['timeout', 'timedout', 'time out', 'timed out'].some((word) => text.includes(word))) return 'timeout';
  if (['network', 'request', 'connect', 'dns', 'offline', 'sending'].some((word) => text.includes(word)))
    return 'network';
  return 'other';
}

export interface UpdaterOptions {
  /** An automatic updater checks at its start and every 4 hours, silently. */
  automatic: boolean;
  /** The shell's updater, looked up when first needed; null outside the desktop shell. */
  plugin: () => UpdaterPlugin | null;
  /** Receives every new state. */
  onState: (state: UpdateState) => void;
  /** Receives the maker's word on the running version after each check that got an answer. */
  onRequirement?: (requirement: UpdateRequirement) => void;
  /** An updater that is not automatic runs one manual check when it starts. */
  checkAtStart?: boolean;
}

/**
 * One updater's state machine: checks, the download with its stall watchdog, install and restart. A download
 * generation number makes the late events and outcome of a download that was cancelled, dismissed or stalled
 * harmless; a check's outcome counts only while it is the newest check.
 */
export class Updater {
  state: UpdateState = { phase: 'idle' };
  private update: FoundUpdate | null = null;
  private access: UpdaterPlugin | null | undefined;
  private generation = 0;
  private checkSeq = 0;
  private lastStage: UpdateStage | null = null;
  private recheckTimer: ReturnType<typeof setInterval> | null = null;
  private watchdog: ReturnType<typeof setInterval> | null = null;
  private stopped = false;

  constructor(private readonly options: UpdaterOptions) {}

  /** Starts the automatic checks (an updater that is not automatic waits to be told). */
  start(): void {
    this.stopped = false;
    if (!this.options.automatic) {
      if (this.options.checkAtStart) this.checkNow();
      return;
    }
    if (this.recheckTimer !== null) return;
    this.autoCheck();
    this.recheckTimer = setInterval(() => this.autoCheck(), RECHECK_INTERVAL_MS);
  }

  /** Ends the updater: no more checks, and nothing still running changes its state. */
  stop(): void {
    this.stopped = true;
    if (this.recheckTimer !== null) clearInterval(this.recheckTimer);
    this.recheckTimer = null;
    this.stopWatchdog();
    this.generation += 1;
    this.checkSeq += 1;
    // A check or download cut short here never finishes; a later start begins from rest.
    if (this.state.phase === 'checking' || this.state.phase === 'downloading') this.state = { phase: 'idle' };
  }

  private set(state: UpdateState): void {
    if (this.stopped) return;
    this.state = state;
    this.options.onState(state);
  }

  private plugin(): UpdaterPlugin | null {
    if (this.access === undefined) this.access = this.options.plugin();
    return this.access;
  }

  private autoCheck(): void {
    if (this.state.phase === 'idle' || this.state.phase === 'upToDate') void this.check(false);
  }

  checkNow(): void {
    void this.check(true);
  }

  private async check(manual: boolean): Promise<void> {
    this.lastStage = 'check';
    const plugin = this.plugin();
    if (plugin === null) {
      if (manual) this.set({ phase: 'error', stage: 'check', kind: 'other', message: OUTSIDE_SHELL_MESSAGE });
      return;
    }
    const seq = ++this.checkSeq;
    this.set({ phase: 'checking' });
    sendBreadcrumb('update.check');
    let timer: ReturnType<typeof setTimeout> | undefined;
    const limit = new Promise<never>((_, reject) => {
      timer = setTimeout(() => reject(new Error(CHECK_TIMED_OUT_MESSAGE)), CHECK_LIMIT_MS);
    });
    let found: FoundUpdate | null;
    try {
      found = await Promise.race([plugin.check(CHECK_TIMEOUT_MS), limit]);
    } catch (error) {
      clearTimeout(timer);
      if (seq !== this.checkSeq) return;
      const kind = classifyUpdateError(error);
      sendBreadcrumb(`update.check.failed ${kind}`);
      if (manual) {
        this.set({ phase: 'error', stage: 'check', kind, message: errorText(error) });
      } else {
        console.warn('[UpdateCheck] check failed:', error);
        this.set({ phase: 'idle' });
      }
      return;
    }
    clearTimeout(timer);
    if (seq !== this.checkSeq) return;
    if (found !== null) {
      this.update = found;
      this.options.onRequirement?.({
        updateRequired: found.required,
        minSupported: found.minSupported ?? undefined,
        latest: found.version,
      });
      sendBreadcrumb(`update.available ${found.version}`);
      this.set({ phase: 'available', version: found.version, notes: found.body });
      return;
    }
    this.options.onRequirement?.({ updateRequired: false });
    sendBreadcrumb('update.none');
    this.set(manual ? { phase: 'upToDate' } : { phase: 'idle' });
  }

  private stopWatchdog(): void {
    if (this.watchdog !== null) clearInterval(this.watchdog);
    this.watchdog = null;
  }

  download(): void {
    const { state } = this;
    const allowed = state.phase === 'available' || (state.phase === 'error' && state.stage === 'download');
    const update = this.update;
    if (!allowed || update === null) return;
    this.lastStage = 'download';
    const token = ++this.generation;
    const { version, body: notes } = update;
    let received = 0;
    let total: number | null = null;
    let lastData = Date.now();
    this.set({ phase: 'downloading', version, notes, received: 0, total: null, pct: null });
    sendBreadcrumb(`update.download.start ${version}`);

    this.stopWatchdog();
    const watchdog = setInterval(() => {
      if (token !== this.generation) {
        clearInterval(watchdog);
        return;
      }
      if (Date.now() - lastData <= STALL_LIMIT_MS) return;
      clearInterval(watchdog);
      this.generation += 1;
      sendBreadcrumb(`update.download.stalled ${received}`);
      this.set({
        phase: 'error',
        stage: 'download',
        kind: 'stalled',
        message: STALLED_MESSAGE,
        version,
        notes,
      });
    }, WATCHDOG_TICK_MS);
    this.watchdog = watchdog;

    const publish = () => {
      const pct = total !== null && total > 0 ? Math.min(100, Math.round((received * 100) / total)) : null;
      this.set({ phase: 'downloading', version, notes, received, total, pct });
    };
    const onEvent = (event: DownloadEvent) => {
      if (token !== this.generation) return;
      lastData = Date.now();
      if (event.event === 'Started') {
        const length = event.data?.contentLength;
        total = typeof length === 'number' ? length : null;
        publish();
      } else if (event.event === 'Progress') {
        const chunk = event.data?.chunkLength;
        received += typeof chunk === 'number' ? chunk : 0;
        publish();
      }
    };
    const settle = () => {
      clearInterval(watchdog);
      if (this.watchdog === watchdog) this.watchdog = null;
    };

    let running: Promise<void>;
    try {
      running = update.download(onEvent);
    } catch (error) {
      running = Promise.reject(error);
    }
    running.then(
      () => {
        settle();
        if (token !== this.generation) return;
        sendBreadcrumb(`update.download.verified ${version}`);
        this.set({ phase: 'ready', version, notes });
      },
      (error: unknown) => {
        settle();
        if (token !== this.generation) return;
        const kind = classifyUpdateError(error);
        sendBreadcrumb(`update.download.failed ${kind}`);
        this.set({
          phase: 'error',
          stage: 'download',
          kind,
          message: errorText(error),
          version,
          notes,
        });
      },
    );
  }

  install(): void {
    const { state } = this;
    const allowed = state.phase === 'ready' || (state.phase === 'error' && state.stage === 'install');
    const update = this.update;
    const plugin = this.plugin();
    if (!allowed || update === null) return;
    this.lastStage = 'install';
    const { version, body: notes } = update;
    sendBreadcrumb(`update.install ${version}`);
    this.set({ phase: 'installing', version });
    void (async () => {
      try {
        await update.install();
        if (plugin === null) throw new Error(OUTSIDE_SHELL_MESSAGE);
        await plugin.restart();
      } catch (error) {
        const kind = classifyUpdateError(error);
        sendBreadcrumb(`update.install.failed ${kind}`);
        this.set({ phase: 'error', stage: 'install', kind, message: errorText(error), version, notes });
      }
    })();
  }

  retry(): void {
    const stage = this.state.phase === 'error' ? this.state.stage : this.lastStage;
    if (stage === 'download') this.download();
    else if (stage === 'install') this.install();
    else this.checkNow();
  }

  cancel(): void {
    if (this.state.phase !== 'downloading') return;
    const { version, notes } = this.state;
    this.generation += 1;
    this.stopWatchdog();
    sendBreadcrumb('update.download.cancelled');
    this.set({ phase: 'available', version, notes });
  }

  dismiss(): void {
    this.generation += 1;
    this.stopWatchdog();
    this.set({ phase: 'idle' });
  }
}
