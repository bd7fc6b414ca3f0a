import { useEffect, useRef, useState } from 'react';
import { invokeTimed } from '../ipc';
import type { PlayerFilter } from '../shared/filters';
import { MatchSetCheckRun, checkErrorCode } from '../shared/matchSetCheck';
import { INTEREST_ERROR_CODES, interestStateKey } from '../shared/interestCheck';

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
  return checkErrorCode(reason, ERROR_PREFIX, INTEREST_ERROR_CODES);
}

// The page names each loan run; ids only grow, within this page and across its reloads.
let lastRunId = Date.now();
function nextRunId(): number {
  lastRunId += 1;
  return lastRunId;
}

/**
 * One loan check over the match set: follows its own run's progress, ends in "done" or "error" (refreshing the
 * rows unless cancelled), and cancels its run when stopped.
 */
export class LoanCheckRun extends MatchSetCheckRun<LoanSummary, LoanCheckState> {
  readonly run = nextRunId();

  constructor(
    private readonly filter: PlayerFilter,
    private readonly options: { next: boolean; deep: boolean },
    onState: (state: LoanCheckState) => void,
    refreshRows: () => void,
  ) {
    super(RECRUIT_PROGRESS_EVENT, onState, refreshRows);
  }

  protected ask(): Promise<LoanSummary> {
    return invokeTimed<LoanSummary>('fm27_recruit_check', {
      filter: this.filter,
      run: this.run,
      deep: this.options.deep,
      next: this.options.next,
    });
  }

  protected follows(run: unknown): boolean {
    return run === this.run;
  }

  protected finished(summary: LoanSummary, cancelled: boolean): LoanCheckState {
    return {
      phase: 'done',
      summary,
      more: !cancelled && (summary.matching ?? 0) > (summary.checked ?? 0),
      deepen: !cancelled && (summary.deepable ?? 0) > 0,
    };
  }

  protected failed(reason: unknown): LoanCheckState {
    return { phase: 'error', code: loanErrorCode(reason) };
  }

  protected cancel(): void {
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
