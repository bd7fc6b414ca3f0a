import { useTranslation } from 'react-i18next';
import { BuildReportLink, type OpenFeedback } from './BuildReportLink';
import { compatErrorText, isReadRefusal } from './compatErrorText';
import { useCompatTranslate } from './useCompatText';

export interface SnapshotNoticeProps {
  /** The failed read's error text; null when the game was not running. */
  detail: string | null;
  /** Clears the failure and reads again. */
  onTryAgain(): void;
  /** Clears the failure. */
  onDismiss(): void;
  /** Present where the page can open its feedback form; the build-report link needs it. */
  onOpenFeedback?: OpenFeedback | undefined;
}

/** Shown over a stored save while the latest read's failure is recorded: why the data on screen is older. */
export function SnapshotNotice({ detail, onTryAgain, onDismiss, onOpenFeedback }: SnapshotNoticeProps) {
  const { t } = useTranslation();
  const translate = useCompatTranslate();
  const reason = detail === null ? t('compat.snapshot.noGame') : compatErrorText(detail, translate);
  return (
    <section className="snapshot-notice" role="status" data-testid="snapshot-notice">
      <p>{t('compat.snapshot.body', { reason })}</p>
      {onOpenFeedback && isReadRefusal(detail) && <BuildReportLink onOpenFeedback={onOpenFeedback} />}
      <div className="snapshot-notice-actions">
        <button type="button" onClick={onTryAgain}>
          {t('error.tryAgain')}
        </button>
        <button type="button" onClick={onDismiss}>
          {t('common.dismiss')}
        </button>
      </div>
    </section>
  );
}
