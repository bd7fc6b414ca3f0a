import { Check, MonitorPlay, RotateCw } from 'lucide-react';
import { useEffect } from 'react';
import { useTranslation } from 'react-i18next';
import { useStore } from 'zustand';
import { BuildReportLink, type OpenFeedback } from '../compat/BuildReportLink';
import { isReadRefusal } from '../compat/compatErrorText';
import { compatNotice } from '../compat/compatStatus';
import { useCompatTranslate } from '../compat/useCompatText';
import { RichText } from '../i18n/RichText';
import { hasTransport } from '../ipc';
import { useFlag } from '../prefs';
import { BrandMark } from '../shared/frameIcons';
import { PitchBackdrop } from '../shared/pitchDrawing/PitchBackdrop';
import { MAKER_SITE, openCommunity, openExternal } from '../shared/links';
import { useAppStore } from '../store';
import { connectMemory, startConnectPoll } from './connectPoll';
import { connectStatusKind, connectStatusText } from './connectStatus';

export const HOW_IT_WORKS_URL = `${MAKER_SITE}/how-it-works`;

export interface ConnectScreenProps {
  /**
   * Starts a full read of the running game (the page's read action); the screen itself gates nothing. Absent
   * while the page has no read to start: the button then shows but stays disabled.
   */
  onRead?: (() => void) | undefined;
  /** Present where the page can open its feedback form: the bug, idea and build-report links need it. */
  onOpenFeedback?: OpenFeedback | undefined;
}

function CompatNoticeLine() {
  const { t } = useTranslation();
  const translate = useCompatTranslate();
  const compat = useStore(connectMemory, (s) => s.compat);
  const notice = compatNotice(compat);
  if (notice === null) return null;
  return (
    <div className="connect-notice" data-testid="compat-notice">
      <p>{translate(notice.key, notice.values)}</p>
      {notice.features && (
        <p className="connect-notice-features" data-testid="compat-features">
          {t('compat.notice.features', { n: notice.features.n, total: notice.features.total })}
        </p>
      )}
    </div>
  );
}

/**
 * The screen before any save is open: what the page sees of the game, why a read was refused, and the button
 * that reads the running game. While the page is in its connect phase it polls the game's status.
 */
export function ConnectScreen({ onRead, onOpenFeedback }: ConnectScreenProps) {
  const { t } = useTranslation();
  const translate = useCompatTranslate();
  const phase = useAppStore((s) => s.phase);
  const connState = useAppStore((s) => s.connState);
  const connError = useAppStore((s) => s.connError);
  const detected = useAppStore((s) => s.detected);
  const edition = useStore(connectMemory, (s) => s.compat?.active?.edition ?? null);
  const next = useFlag('ui.next.system');
  const polling = phase === 'connect';

  useEffect(() => {
    if (!polling || !hasTransport()) return;
    return startConnectPoll();
  }, [polling]);

  const detail = connState === 'error' ? connError : null;
  const statusText = connectStatusText((key, values) => t(key, values), {
    detail,
    running: detected,
    edition,
  });

  return (
    <section
      className={next ? 'connect-screen next' : 'connect-screen'}
      data-testid="connect-screen"
      style={next ? { position: 'relative' } : undefined}
    >
      {next && <PitchBackdrop />}
      {next ? (
        <div className="connect-pitch" aria-hidden="true">
          <span className="connect-fm-badge">
            {t('nextShell.connect.fmMark')}
            <BrandMark size={28} />
          </span>
        </div>
      ) : (
        <div className="connect-illustration" aria-hidden="true">
          <MonitorPlay size={48} />
        </div>
      )}
      <h1 className="connect-title">
        <RichText k="connect.title" components={{ g: <span className="connect-title-live" /> }} />
      </h1>
      <p className="connect-body">{t('connect.body')}</p>

      <p
        className={
          connectStatusKind(detail, detected) === 'error' ? 'connect-status error' : 'connect-status'
        }
        data-testid="connect-status"
        data-live={detected ? 'true' : 'false'}
      >
        {/* Keyed on the state, so a change draws the dot anew and its short pulse plays again. */}
        <span
          key={detected ? 'live' : 'waiting'}
          className={detected ? 'status-dot live' : 'status-dot'}
          aria-hidden="true"
        />
        {statusText}
      </p>

      <CompatNoticeLine />

      {onOpenFeedback && isReadRefusal(detail) && <BuildReportLink onOpenFeedback={onOpenFeedback} />}

      <div className="connect-actions">
        <button
          type="button"
          className="connect-read"
          data-testid="connect-read"
          onClick={onRead}
          disabled={!onRead}
          title={onRead ? undefined : t('nav.comingSoon')}
        >
          {detected ? <Check size={16} aria-hidden="true" /> : <RotateCw size={16} aria-hidden="true" />}
          {detected ? t('connect.readSave') : t('connect.retry')}
        </button>
        <button type="button" className="link-button" onClick={() => void openExternal(HOW_IT_WORKS_URL)}>
          {t('connect.howItWorks')}
        </button>
      </div>

      <footer className="connect-footer">
        <p>{t('connect.footer')}</p>
        {onOpenFeedback && (
          <p className="connect-feedback">
            <button type="button" className="link-button" onClick={() => onOpenFeedback({ kind: 'bug' })}>
              {t('connect.reportBug')}
            </button>
            <button type="button" className="link-button" onClick={() => onOpenFeedback({ kind: 'idea' })}>
              {t('feedback.title')}
            </button>
          </p>
        )}
        <p className="connect-community">
          <span>{t('discord.connectTitle')}</span>
          <button type="button" onClick={() => void openCommunity('connect')}>
            {t('discord.cta')}
          </button>
        </p>
      </footer>
    </section>
  );
}
