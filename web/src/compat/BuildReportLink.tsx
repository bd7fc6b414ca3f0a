import { useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { invoke } from '../ipc';

/**
 * How a screen asks the page to open its feedback form: `kind` chooses the form's kind (else the draft's) and
 * `text` starts a new draft with that message.
 */
export interface FeedbackRequest {
  kind?: 'bug' | 'idea' | 'other';
  text?: string;
}

export type OpenFeedback = (request: FeedbackRequest) => void;

/**
 * "Send build details": fetches the build report and opens the bug report with it. Nothing is sent from here;
 * the user sends the form. When there is no report (no game and no refused read) the note asks for the game.
 */
export function BuildReportLink({ onOpenFeedback }: { onOpenFeedback: OpenFeedback }) {
  const { t } = useTranslation();
  const [busy, setBusy] = useState(false);
  const [unavailable, setUnavailable] = useState(false);
  const mounted = useRef(true);
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);

  const send = async () => {
    setBusy(true);
    let report: unknown = null;
    try {
      report = await invoke('compat_build_report', {});
    } catch {
      report = null;
    }
    if (!mounted.current) return;
    setBusy(false);
    if (typeof report === 'string' && report !== '') {
      setUnavailable(false);
      onOpenFeedback({ kind: 'bug', text: report });
    } else {
      setUnavailable(true);
    }
  };

  return (
    <p className="build-report" data-testid="build-report">
      <button type="button" className="link-button" disabled={busy} onClick={() => void send()}>
        {t('compat.report.sendDetails')}
      </button>{' '}
      <span className="build-report-note" data-testid="build-report-note">
        {unavailable ? t('compat.report.unavailable') : t('compat.report.privacy')}
      </span>
    </p>
  );
}
