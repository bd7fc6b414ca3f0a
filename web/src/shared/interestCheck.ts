import { useEffect, useRef, useState } from 'react';
import { invokeTimed } from '../ipc';
import { PrefStore } from '../prefs';
import type { PlayerFilter } from './filters';
import { MatchSetCheckRun, checkErrorCode } from './matchSetCheck';

/** The experimental switch of the FM27 interest check. */
export const INTEREST_EXPERIMENTAL_KEY = 'fmt_interest27_experimental';
export const INTEREST_PROGRESS_EVENT = 'fm27-interest-progress';
const ERROR_PREFIX = 'interest27.';

/** Failure codes the page words; any other failure reads as "failed". */
export const INTEREST_ERROR_CODES = [
  'lens',
  'notFm27',
  'noGame',
  'buildUnsupported',
  'experimentalOff',
  'processChanged',
  'dateChanged',
  'noSave',
  'noClub',
  'noDate',
  'busy',
] as const;
export type InterestErrorCode = (typeof INTEREST_ERROR_CODES)[number] | 'failed';

/** What a check answers: at least whether it was cancelled and how many it matched and checked. */
export interface InterestSummary {
  cancelled?: boolean;
  matching?: number;
  checked?: number;
  [detail: string]: unknown;
}

export type InterestCheckState =
  | { phase: 'idle' }
  | { phase: 'running'; done: number; total: number }
  | { phase: 'done'; summary: InterestSummary; more: boolean }
  | { phase: 'error'; code: InterestErrorCode };

/** The code of a failed check: what follows "interest27." when the page knows it, else "failed". */
export function interestErrorCode(reason: unknown): InterestErrorCode {
  return checkErrorCode(reason, ERROR_PREFIX, INTEREST_ERROR_CODES);
}

/** The key a run belongs to: the read and the filter without its paging. */
export function interestStateKey(readKey: string, filter: PlayerFilter): string {
  const { offset: _offset, limit: _limit, ...rest } = filter;
  return `${readKey}|${JSON.stringify(rest)}`;
}

/**
 * One interest check over the match set, for one state key: follows the progress of its newest run, ends in
 * "done" or "error" (refreshing the rows unless cancelled), and cancels its newest run when stopped.
 */
export class InterestCheckRun extends MatchSetCheckRun<InterestSummary, InterestCheckState> {
  private newestRun: number | null = null;

  constructor(
    private readonly filter: PlayerFilter,
    private readonly next: boolean,
    onState: (state: InterestCheckState) => void,
    refreshRows: () => void,
  ) {
    super(INTEREST_PROGRESS_EVENT, onState, refreshRows);
  }

  protected ask(): Promise<InterestSummary> {
    return invokeTimed<InterestSummary>('fm27_interest_check', {
      filter: this.filter,
      experimental: PrefStore.get(INTEREST_EXPERIMENTAL_KEY) === '1',
      next: this.next,
    });
  }

  protected follows(run: unknown): boolean {
    if (typeof run !== 'number' || (this.newestRun !== null && run < this.newestRun)) return false;
    this.newestRun = run;
    return true;
  }

  protected finished(summary: InterestSummary, cancelled: boolean): InterestCheckState {
    const more = !cancelled && (summary.matching ?? 0) > (summary.checked ?? 0);
    return { phase: 'done', summary, more };
  }

  protected failed(reason: unknown): InterestCheckState {
    return { phase: 'error', code: interestErrorCode(reason) };
  }

  protected cancel(): void {
    if (this.newestRun !== null) invokeTimed('fm27_interest_cancel', { run: this.newestRun }).catch(() => {});
  }
}

export interface InterestCheckOptions {
  /** FM27 save, lens full, and the interest column shown or the filter using the verdict. */
  enabled: boolean;
  /** The effective filter after the lens transform, on its first page with the list's sex. */
  filter: PlayerFilter;
  /** The read the verdicts belong to, as the caller keys it. */
  readKey: string;
  refreshRows: () => void;
}

export interface InterestCheckHandle {
  state: InterestCheckState;
  /** Checks the next players of the match set; offered by a finished run that checked fewer than matched. */
  more(): void;
}

/** The interest check of the match set while it is enabled; a new key starts it afresh, with no "more". */
export function useInterestCheck({
  enabled,
  filter,
  readKey,
  refreshRows,
}: InterestCheckOptions): InterestCheckHandle {
  const key = interestStateKey(readKey, filter);
  const [state, setState] = useState<InterestCheckState>({ phase: 'idle' });
  const [more, setMore] = useState({ key, count: 0 });
  const refresh = useRef(refreshRows);
  refresh.current = refreshRows;
  const filterRef = useRef(filter);
  filterRef.current = filter;
  const count = more.key === key ? more.count : 0;

  useEffect(() => {
    if (!enabled) {
      setState({ phase: 'idle' });
      return;
    }
    const run = new InterestCheckRun(filterRef.current, count > 0, setState, () => refresh.current());
    void run.start();
    return () => run.stop();
  }, [enabled, key, count]);

  return {
    state,
    more() {
      if (state.phase === 'done' && state.more) setMore({ key, count: count + 1 });
    },
  };
}
