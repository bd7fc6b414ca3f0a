import { useEffect, useMemo, useState, type ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import { errorText, invokeTimed, listen } from '../ipc';
import {
  INTEREST_EXPERIMENTAL_KEY,
  useInterestCheck,
  type InterestCheckHandle,
} from '../shared/interestCheck';
import { PrefStore } from '../prefs';
import { withLensFog } from '../scout';
import type { PlayerFilter } from '../shared/filters';
import { appStore, useAppStore, type Lens } from '../store';
import { useLoanRunner, type LoanRunnerHandle } from './loanRunner';
import { InterestStatusLine, LoanStatusLine, checkErrorText } from './statusLines';
import { SweepBar } from './SweepBar';
import { sweepScopeKey, useSweepWatcher, type SweepKind, type SweepRecord } from './sweep';

export const SWEEP_PROGRESS_EVENT = 'fm27-sweep-progress';

interface ReadFields {
  save_id: string | null;
  last_read_at: number | null;
  last_fast_read_at: number | null;
  game_date_packed: number | null;
}

/** The read the stored verdicts belong to: save id, both read times and the game date. */
export function verdictReadKey(status: ReadFields | null | undefined): string {
  if (!status) return '';
  return [status.save_id, status.last_read_at, status.last_fast_read_at, status.game_date_packed]
    .map((part) => (part === null || part === undefined ? '' : String(part)))
    .join('|');
}

/** Which checks the list asks for: transfer interest for its column, filter or order; loans for theirs. */
export function verdictKinds(filter: PlayerFilter, interestColumn: boolean): Record<SweepKind, boolean> {
  const reach = filter.within_reach27 === true;
  return {
    transfer: interestColumn || filter.interest27 != null || filter.sort_by === 'interest27' || reach,
    loan: filter.loan27 != null || reach,
  };
}

function isSweepRecord(value: unknown): value is SweepRecord {
  return typeof value === 'object' && value !== null && typeof (value as SweepRecord).scope === 'string';
}

/**
 * The record to keep when `next` arrives: answers and events travel apart, so an older sweep's record, or a
 * running record of a sweep already known to have stopped, is stale.
 */
function laterSweepRecord(current: SweepRecord | null, next: SweepRecord | null): SweepRecord | null {
  if (next === null) return current;
  if (current === null || next.id > current.id) return next;
  if (next.id < current.id) return current;
  return current.state !== 'running' && next.state === 'running' ? current : next;
}

/** Not cancelled and done: how many of the match set the check has not reached yet. */
function remainingOf(state: InterestCheckHandle['state'] | LoanRunnerHandle['state']): number | null {
  if (state.phase !== 'done' || state.summary.cancelled === true) return null;
  const matching = typeof state.summary.matching === 'number' ? state.summary.matching : 0;
  const checked = typeof state.summary.checked === 'number' ? state.summary.checked : 0;
  return Math.max(0, matching - checked);
}

export interface Fm27Verdicts {
  interest: InterestCheckHandle;
  loan: LoanRunnerHandle;
  /** The table's interest column: whether a check runs, and the words of its failure. */
  interestRun: { running: boolean; errorText: string | null };
  /** The status lines and sweep bars for the toolbar; null when none applies. */
  bars: ReactNode;
}

/**
 * The FM27 verdict runs of the player list (FM27 save, lens Full): the transfer and loan checks of the match
 * set with their status lines, and the background sweeps of the list's scope, followed while they run.
 */
export function useFm27Verdicts(lens: Lens, interestColumn: boolean): Fm27Verdicts {
  const { t } = useTranslation();
  const readStatus = useAppStore((s) => s.readStatus);
  const filter = useAppStore((s) => s.filter);
  const ctxSex = useAppStore((s) => s.ctxSex);
  const hideAbility = useAppStore((s) => s.hideAbility);
  const shortlistView = useAppStore((s) => s.shortlistView);
  const shortlistColl = useAppStore((s) => s.shortlistColl);

  const active = lens === 'full' && (readStatus?.save_id?.startsWith('fm27_') ?? false);
  const kinds = verdictKinds(filter, interestColumn);
  const transfer = active && kinds.transfer;
  const loan = active && kinds.loan;

  const readKey = verdictReadKey(readStatus);
  const [sweepsEnded, setSweepsEnded] = useState(0);
  const runKey = `${readKey}|sw${sweepsEnded}`;
  const checked = useMemo(
    () =>
      withLensFog(
        appStore.getState()._effectiveFilter({ ...filter, offset: 0, sex: ctxSex }),
        lens,
        hideAbility,
      ),
    // The effective filter follows the shortlist view and lists too.
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [filter, ctxSex, lens, hideAbility, shortlistView, shortlistColl],
  );
  const refreshRows = () => void appStore.getState().refreshRows();

  const interest = useInterestCheck({ enabled: transfer, filter: checked, readKey: runKey, refreshRows });
  const loanCheck = useLoanRunner({ enabled: loan, filter: checked, runKey, refreshRows });

  // The newest background sweep, asked once and then followed by its events.
  const [status, setStatus] = useState<SweepRecord | null>(null);
  const following = transfer || loan;
  useEffect(() => {
    if (!following) return undefined;
    let live = true;
    invokeTimed<unknown>('fm27_sweep_status').then(
      (answer) => {
        if (live && isSweepRecord(answer)) setStatus((current) => laterSweepRecord(current, answer));
      },
      () => {},
    );
    const unlisten = listen<unknown>(SWEEP_PROGRESS_EVENT, (record) => {
      if (isSweepRecord(record)) setStatus((current) => laterSweepRecord(current, record));
    });
    return () => {
      live = false;
      unlisten();
    };
  }, [following]);

  const scopes: Record<SweepKind, string> = {
    transfer: sweepScopeKey(checked, readKey, 'transfer'),
    loan: sweepScopeKey(checked, readKey, 'loan'),
  };
  const ourScope =
    status !== null &&
    ((transfer && status.scope === scopes.transfer) || (loan && status.scope === scopes.loan));
  useSweepWatcher(status, ourScope, refreshRows, () => {
    setSweepsEnded((n) => n + 1);
    refreshRows();
  });

  const remaining: Record<SweepKind, number | null> = {
    transfer: remainingOf(interest.state),
    loan: remainingOf(loanCheck.state),
  };
  const sweepRunning = status?.state === 'running';

  // A thorough re-check is offered once a kind's check reached everyone and no sweep runs.
  const [thorough, setThorough] = useState<Record<SweepKind, { scope: string; n: number } | null>>({
    transfer: null,
    loan: null,
  });
  const askTransfer = transfer && !sweepRunning && remaining.transfer === 0;
  const askLoan = loan && !sweepRunning && remaining.loan === 0;
  useEffect(() => {
    let live = true;
    const ask = (kind: SweepKind, wanted: boolean) => {
      if (!wanted) return;
      invokeTimed<unknown>('fm27_sweep_thorough_count', { kind, filter: checked, staffFilter: null }).then(
        (n) => {
          if (live && typeof n === 'number')
            setThorough((all) => ({ ...all, [kind]: { scope: scopes[kind], n } }));
        },
        () => {},
      );
    };
    ask('transfer', askTransfer);
    ask('loan', askLoan);
    return () => {
      live = false;
    };
    // Asked again when the scope or the offer's conditions change.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [askTransfer, askLoan, scopes.transfer, scopes.loan]);
  const thoroughCount = (kind: SweepKind, asked: boolean) =>
    asked && thorough[kind]?.scope === scopes[kind] ? thorough[kind]!.n : null;

  const [startError, setStartError] = useState<Record<SweepKind, string | null>>({
    transfer: null,
    loan: null,
  });
  const start = (kind: SweepKind, thoroughRun: boolean) => {
    setStartError((all) => ({ ...all, [kind]: null }));
    invokeTimed<unknown>('fm27_sweep_start', {
      kind,
      filter: checked,
      staffFilter: null,
      scope: scopes[kind],
      experimental: kind === 'transfer' ? PrefStore.get(INTEREST_EXPERIMENTAL_KEY) === '1' : false,
      thorough: thoroughRun,
    }).then(
      (record) => {
        if (isSweepRecord(record)) setStatus((current) => laterSweepRecord(current, record));
      },
      (reason) => setStartError((all) => ({ ...all, [kind]: errorText(reason) })),
    );
  };
  const cancel = () => {
    if (status !== null) invokeTimed('fm27_sweep_cancel', { id: status.id }).catch(() => {});
  };

  const bar = (kind: SweepKind, asked: boolean) => (
    <SweepBar
      kind={kind}
      scope={scopes[kind]}
      remaining={remaining[kind]}
      status={status}
      thoroughCount={thoroughCount(kind, asked)}
      error={startError[kind]}
      onStart={() => start(kind, false)}
      onThorough={() => start(kind, true)}
      onCancel={cancel}
      onShowInterested={() =>
        appStore
          .getState()
          .applyFilterPatch(kind === 'transfer' ? { interest27: 'interested' } : { loan27: 'interested' })
      }
    />
  );

  const bars =
    transfer || loan ? (
      <span className="fmt-verdict-bars" data-testid="verdict-bars">
        {transfer && (
          <>
            <InterestStatusLine check={interest} />
            {bar('transfer', askTransfer)}
          </>
        )}
        {loan && (
          <>
            <LoanStatusLine check={loanCheck} />
            {bar('loan', askLoan)}
          </>
        )}
      </span>
    ) : null;

  const running = interest.state.phase === 'running';
  const failure = interest.state.phase === 'error' ? checkErrorText(t, interest.state.code) : null;
  const interestRun = useMemo(() => ({ running, errorText: failure }), [running, failure]);

  return { interest, loan: loanCheck, interestRun, bars };
}
