import { useEffect, useRef, useState } from 'react';
import { errorText, invokeTimed, listen, type Unlisten } from '../ipc';
import type { PlayerFilter } from '../shared/filters';
import { INTEREST_ERROR_CODES, interestStateKey } from '../players/interestCheck';

export const RECRUIT_PROGRESS_EVENT = 'fm27-recruit-progress';
const ERROR_PREFIX = 'recruit27.';

/** A failed loan check's code: what follows "recruit27." when the page words it, else "failed". */
export type LoanErrorCode = (typeof INTEREST_ERROR_CODES)[number] | 'failed';

/** What a loan check answers. */
export interface LoanSummary {
  checked?: number;
  cancelled?: boolean;
  run?: number;
  matching?: number;
  considered?: number;
  cap?: number | null;
  /** Players a deeper check could still answer. */
  deepable?: number;
  [detail: string]: unknown;
}

export type LoanCheckState =
  | { phase: 'idle' }
  | { phase: 'running'; done: number; total: number }
  | { phase: 'done'; summary: LoanSummary; more: boolean; deepen: boolean }
  | { phase: 'error'; code: LoanErrorCode };

export function loanErrorCode(reason: unknown): LoanErrorCode {
  const text = errorText(reason);
  if (!text.startsWith(ERROR_PREFIX)) return 'failed';
  const code = text.slice(ERROR_PREFIX.length);
  return (INTEREST_ERROR_CODES as readonly string[]).includes(code) ? (code as LoanErrorCode) : 'failed';
}

// The page names each loan run; ids only grow, within this page and across its reloads.
let lastRunId = Date.now();
function nextRunId(): number {
  lastRunId += 1;
  return lastRunId;
}

interface ProgressPayload {
  run?: unknown;
  done?: unknown;
  total?: unknown;
}

/**
 * One loan check over the match set: follows its own run's progress, ends in "done" or "error" (refreshing the
 * rows unless cancelled), and cancels its run when stopped.
 */
export class LoanCheckRun {
  readonly run = nextRunId();
  private stopped = false;
  private unlisten: Unlisten | null = null;

  constructor(
    private readonly filter: PlayerFilter,
    private readonly options: { next: boolean; deep: boolean },
    private readonly onState: (state: LoanCheckState) => void,
    private readonly refreshRows: () => void,
  ) {}

  async start(): Promise<void> {
    this.unlisten = listen<ProgressPayload>(RECRUIT_PROGRESS_EVENT, (payload) => this.progress(payload));
    this.onState({ phase: 'running', done: 0, total: 0 });
    try {
      const answer = await invokeTimed<LoanSummary>('fm27_recruit_check', {
        filter: this.filter,
        run: this.run,
        deep: this.options.deep,
        next: this.options.next,
      });
      if (this.stopped) return;
      const summary: LoanSummary = typeof answer === 'object' && answer !== null ? answer : {};
      const cancelled = summary.cancelled === true;
      this.onState({
        phase: 'done',
        summary,
        more: !cancelled && (summary.matching ?? 0) > (summary.checked ?? 0),
        deepen: !cancelled && (summary.deepable ?? 0) > 0,
      });
      if (!cancelled) this.refreshRows();
    } catch (reason) {
      if (this.stopped) return;
      this.onState({ phase: 'error', code: loanErrorCode(reason) });
      this.refreshRows();
    } finally {
      this.detach();
    }
  }

  private progress(payload: ProgressPayload): void {
    if (this.stopped || typeof payload !== 'object' || payload === null || payload.run !== this.run) return;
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
    invokeTimed('fm27_recruit_cancel', { run: this.run }).catch(() => {});
  }
}

export interface LoanRunnerOptions {
  /** FM27 save, lens full, and the filter asking for loan verdicts. */
  enabled: boolean;
  /** The checked filter: effective, first page, the list's sex, after the lens transform. */
  filter: PlayerFilter;
  /** The run key: the read, and the count of background sweeps of this scope that ended. */
  runKey: string;
  refreshRows: () => void;
}

export interface LoanRunnerHandle {
  state: LoanCheckState;
  /** Checks the next players; offered when fewer were checked than matched. */
  more(): void;
  /** Checks again more deeply; offered when the answer has deepable players. */
  deepen(): void;
}

/** The loan check of the match set while it is enabled; a new key or filter starts it afresh. */
export function useLoanRunner({ enabled, filter, runKey, refreshRows }: LoanRunnerOptions): LoanRunnerHandle {
  const key = interestStateKey(runKey, filter);
  const [state, setState] = useState<LoanCheckState>({ phase: 'idle' });
  // Every press of "more" or "deepen" is a new step of the same key, and starts a new run.
  const [step, setStep] = useState({ key, seq: 0, next: false, deep: false });
  const refresh = useRef(refreshRows);
  refresh.current = refreshRows;
  const filterRef = useRef(filter);
  filterRef.current = filter;
  const current = step.key === key ? step : { key, seq: 0, next: false, deep: false };
  const options = useRef(current);
  options.current = current;

  useEffect(() => {
    if (!enabled) {
      setState({ phase: 'idle' });
      return;
    }
    const { next, deep } = options.current;
    const run = new LoanCheckRun(filterRef.current, { next, deep }, setState, () => refresh.current());
    void run.start();
    return () => run.stop();
  }, [enabled, key, current.seq]);

  return {
    state,
    more() {
      if (state.phase === 'done' && state.more)
        setStep({ key, seq: current.seq + 1, next: true, deep: current.deep });
    },
    deepen() {
      if (state.phase === 'done' && state.deepen)
        setStep({ key, seq: current.seq + 1, next: false, deep: true });
    },
  };
}
