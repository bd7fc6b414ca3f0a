import { errorText, listen, type Unlisten } from '../ipc';

/** The code of a failed check: what follows `prefix` in its error when the page words it, else "failed". */
export function checkErrorCode<Code extends string>(
  reason: unknown,
  prefix: string,
  codes: readonly Code[],
): Code | 'failed' {
  const text = errorText(reason);
  if (!text.startsWith(prefix)) return 'failed';
  const code = text.slice(prefix.length);
  return (codes as readonly string[]).includes(code) ? (code as Code) : 'failed';
}

/** A check under way: how many of how many players it has checked. */
export interface RunningCheck {
  phase: 'running';
  done: number;
  total: number;
}

interface ProgressPayload {
  run?: unknown;
  done?: unknown;
  total?: unknown;
}

/**
 * One check of the match set run by the back end: follows the progress events of its run, ends in the state
 * its answer or its failure gives (refreshing the rows unless the answer says it was cancelled), and cancels
 * its run when stopped. Each check says how it asks, which runs are its own and how it cancels.
 */
export abstract class MatchSetCheckRun<Summary extends { cancelled?: boolean }, Ended> {
  private stopped = false;
  private unlisten: Unlisten | null = null;

  protected constructor(
    private readonly progressEvent: string,
    private readonly onState: (state: RunningCheck | Ended) => void,
    private readonly refreshRows: () => void,
  ) {}

  /** Asks the back end for the check. */
  protected abstract ask(): Promise<Summary>;
  /** Whether a progress event of `run` belongs to this check. */
  protected abstract follows(run: unknown): boolean;
  /** The state a finished check ends in. */
  protected abstract finished(summary: Summary, cancelled: boolean): Ended;
  /** The state a failed check ends in. */
  protected abstract failed(reason: unknown): Ended;
  /** Asks the back end to cancel this check's run. */
  protected abstract cancel(): void;

  async start(): Promise<void> {
    this.unlisten = listen<ProgressPayload>(this.progressEvent, (payload) => this.progress(payload));
    this.onState({ phase: 'running', done: 0, total: 0 });
    try {
      const answer = await this.ask();
      if (this.stopped) return;
      const summary = (typeof answer === 'object' && answer !== null ? answer : {}) as Summary;
      const cancelled = summary.cancelled === true;
      this.onState(this.finished(summary, cancelled));
      if (!cancelled) this.refreshRows();
    } catch (reason) {
      if (this.stopped) return;
      this.onState(this.failed(reason));
      this.refreshRows();
    } finally {
      this.detach();
    }
  }

  private progress(payload: ProgressPayload): void {
    if (this.stopped || typeof payload !== 'object' || payload === null || !this.follows(payload.run)) return;
    const done = typeof payload.done === 'number' ? payload.done : 0;
    const total = typeof payload.total === 'number' ? payload.total : 0;
    this.onState({ phase: 'running', done, total });
  }

  private detach(): void {
    this.unlisten?.();
    this.unlisten = null;
  }

  /** The key changed or the view went away: stop listening and cancel the run. */
  stop(): void {
    if (this.stopped) return;
    this.stopped = true;
    this.detach();
    this.cancel();
  }
}
