import type { TFunction } from 'i18next';
import { useTranslation } from 'react-i18next';
import type { InterestCheckHandle, InterestCheckState } from '../shared/interestCheck';
import type { LoanCheckState, LoanRunnerHandle } from './loanRunner';

type CheckState = InterestCheckState | LoanCheckState;

interface SummaryNumbers {
  checked?: unknown;
  matching?: unknown;
  considered?: unknown;
  cap?: unknown;
  cancelled?: unknown;
}

const count = (value: unknown) => (typeof value === 'number' && Number.isFinite(value) ? value : 0);

/** Whether a finished check stopped at its cap, or answered only part of what it considered. */
export function summaryNotes(summary: SummaryNumbers): { capped: boolean; partial: boolean } {
  const cap = typeof summary.cap === 'number' ? summary.cap : null;
  const considered = typeof summary.considered === 'number' ? summary.considered : null;
  return {
    capped: cap !== null && count(summary.matching) > cap,
    partial: summary.cancelled === true || (considered !== null && count(summary.checked) < considered),
  };
}

/** The words for a failed check's code. */
export function checkErrorText(t: TFunction, code: string): string {
  return t(`verdicts.error.${code}`, { defaultValue: t('verdicts.error.failed') });
}

interface LineProps {
  kind: 'transfer' | 'loan';
  state: CheckState;
  onMore(): void;
  onDeepen?: () => void;
}

function StatusLine({ kind, state, onMore, onDeepen }: LineProps) {
  const { t } = useTranslation();
  if (state.phase === 'idle') return null;
  const head = t('verdicts.line.head', { kind });
  if (state.phase === 'running')
    return (
      <span className="fmt-verdict-line" data-testid={`${kind}-status`} aria-live="polite">
        {head}{' '}
        {state.total > 0
          ? t('verdicts.line.checkingCount', { done: state.done, total: state.total })
          : t('verdicts.line.checking')}
      </span>
    );
  if (state.phase === 'error')
    return (
      <span className="fmt-verdict-line error" data-testid={`${kind}-status`} role="status">
        {head} {checkErrorText(t, state.code)}
      </span>
    );
  const { summary } = state;
  const notes = summaryNotes(summary);
  return (
    <span className="fmt-verdict-line" data-testid={`${kind}-status`}>
      {head}{' '}
      {t('verdicts.line.summary', { checked: count(summary.checked), matching: count(summary.matching) })}
      {notes.capped && (
        <span className="fmt-verdict-note"> {t('verdicts.line.capped', { cap: count(summary.cap) })}</span>
      )}
      {notes.partial && <span className="fmt-verdict-note"> {t('verdicts.line.partial')}</span>}
      {state.more && (
        <>
          {' '}
          <button type="button" className="btn btn-link btn-sm" onClick={onMore}>
            {t('verdicts.line.more')}
          </button>
        </>
      )}
      {'deepen' in state && state.deepen && onDeepen && (
        <>
          {' '}
          <button type="button" className="btn btn-link btn-sm" onClick={onDeepen}>
            {t('verdicts.line.deepen')}
          </button>
        </>
      )}
    </span>
  );
}

/** The transfer-interest check's line: nothing while idle, its progress, its failure or its summary. */
export function InterestStatusLine({ check }: { check: InterestCheckHandle }) {
  return <StatusLine kind="transfer" state={check.state} onMore={check.more} />;
}

/** The loan check's line, which can also offer a deeper check. */
export function LoanStatusLine({ check }: { check: LoanRunnerHandle }) {
  return <StatusLine kind="loan" state={check.state} onMore={check.more} onDeepen={check.deepen} />;
}
