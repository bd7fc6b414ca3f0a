import { Dialog } from 'radix-ui';
import { useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { appInfo } from '../shared/appInfo';
import { assistantStore } from '../assistant/store';
import { asCompatStatus, type CompatStatus } from '../compat/compatStatus';
import { statusSummary } from '../compat/statusSummary';
import { invoke } from '../ipc';
import { INTEREST_EXPERIMENTAL_KEY } from '../shared/interestCheck';
import { readStored } from '../prefs/storage';
import { AppIcons } from '../shared/icons';
import { openCommunity } from '../shared/links';
import { clearFeedbackDraft, feedbackDraft, newRequestId, saveFeedbackDraft } from './draft';
import {
  FEEDBACK_KINDS,
  MAX_MESSAGE,
  readLogAttachment,
  sendFeedback,
  type FeedbackInput,
  type FeedbackKind,
} from './feedbackApi';

export interface FeedbackDialogProps {
  onClose: () => void;
  /** The kind to start with; else the draft's, else an idea. */
  initialKind?: FeedbackKind | undefined;
  /** The screen the user was on, for the diagnostic text. */
  feature?: string | undefined;
  /** The connection's error text while the connection failed. */
  connError?: string | undefined;
  /** What the frame says about the open save's reader, added to the diagnostic text unchanged. */
  saveType?: string | undefined;
}

const KIND_LABELS: Readonly<Record<FeedbackKind, string>> = {
  idea: 'feedback.kindIdea',
  bug: 'feedback.kindBug',
  other: 'feedback.kindOther',
};

/** The short text that says which game, data and screen a report came from. */
function diagnosticText(compat: CompatStatus | null, props: FeedbackDialogProps): string {
  const { assistant, assistantError } = assistantStore.getState().diagnostics();
  return statusSummary({
    status: compat,
    readerInfo: props.saveType ?? null,
    feature: props.feature ?? null,
    connError: props.connError ?? null,
    assistant,
    assistantError,
    fm27Interest: readStored(INTEREST_EXPERIMENTAL_KEY) === '1',
  });
}

/** The form that sends an idea, a bug report or another remark to the maker, with the diagnostic log. */
export function FeedbackDialog(props: FeedbackDialogProps) {
  const { onClose, initialKind } = props;
  const { t } = useTranslation();
  const [opening] = useState(() => {
    const draft = feedbackDraft();
    return {
      kind: initialKind ?? draft?.kind ?? 'idea',
      text: draft?.text ?? '',
      requestId: draft?.requestId ?? newRequestId(),
    };
  });
  const [kind, setKind] = useState<FeedbackKind>(opening.kind);
  const [text, setText] = useState(opening.text);
  const [sending, setSending] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [sentKind, setSentKind] = useState<FeedbackKind | null>(null);
  const appVersion = useRef<string | undefined>(undefined);
  const compat = useRef<CompatStatus | null>(null);
  const inFlight = useRef(false);
  const mounted = useRef(true);

  useEffect(() => {
    mounted.current = true;
    void appInfo()
      .then((info) => {
        appVersion.current = info.appVersion;
      })
      .catch(() => {});
    invoke('compat_status', {})
      .then((answer) => {
        compat.current = asCompatStatus(answer);
      })
      .catch(() => {});
    return () => {
      mounted.current = false;
    };
  }, []);

  const keep = (nextKind: FeedbackKind, nextText: string) =>
    saveFeedbackDraft({ kind: nextKind, text: nextText, requestId: opening.requestId });

  const send = async () => {
    if (inFlight.current || text.trim() === '') return;
    inFlight.current = true;
    setSending(true);
    setError(null);
    const attachment = await readLogAttachment();
    const input: FeedbackInput = {
      kind,
      message: text,
      appVersion: appVersion.current,
      saveType: diagnosticText(compat.current, props),
      clientRequestId: opening.requestId ?? undefined,
      ...(attachment ?? {}),
    };
    const result = await sendFeedback(input);
    inFlight.current = false;
    if (result.ok) clearFeedbackDraft();
    if (!mounted.current) return;
    setSending(false);
    if (result.ok) setSentKind(kind);
    else setError(result.message);
  };

  const title = kind === 'bug' ? t('connect.reportBug') : t('feedback.title');
  const FeedbackIcon = AppIcons.feedback;
  const CheckIcon = AppIcons.check;
  const DiscordIcon = AppIcons.discord;

  return (
    <Dialog.Root open onOpenChange={(open) => !open && onClose()}>
      <Dialog.Portal>
        <Dialog.Overlay className="dialog-overlay" />
        <Dialog.Content
          className="dialog feedback-dialog"
          data-testid="feedback-dialog"
          aria-describedby={undefined}
        >
          {sentKind === null ? (
            <>
              <div className="feedback-head">
                <FeedbackIcon size={18} aria-hidden="true" />
                <Dialog.Title>{title}</Dialog.Title>
              </div>
              <Dialog.Close className="dialog-close" aria-label={t('common.close')}>
                ×
              </Dialog.Close>
              <p className="feedback-label">{t('feedback.kindLabel')}</p>
              <div className="feedback-kinds" role="group" aria-label={t('feedback.kindLabel')}>
                {FEEDBACK_KINDS.map((option) => (
                  <button
                    key={option}
                    type="button"
                    className={option === kind ? 'feedback-kind active' : 'feedback-kind'}
                    aria-pressed={option === kind}
                    onClick={() => {
                      setKind(option);
                      keep(option, text);
                    }}
                  >
                    {t(KIND_LABELS[option])}
                  </button>
                ))}
              </div>
              <label className="feedback-message">
                <span className="feedback-label">
                  {t('feedback.tellMore')}{' '}
                  <span className="feedback-hint">
                    {kind === 'bug' ? t('feedback.bugStepsHint') : t('feedback.tellMoreHint')}
                  </span>
                </span>
                <textarea
                  value={text}
                  maxLength={MAX_MESSAGE}
                  rows={7}
                  aria-label={t('feedback.messageAria')}
                  placeholder={kind === 'bug' ? t('feedback.phBug') : t('feedback.phIdea')}
                  onChange={(event) => {
                    setText(event.target.value);
                    keep(kind, event.target.value);
                  }}
                />
              </label>
              <p className="feedback-note">{t('feedback.logNotice')}</p>
              {error !== null && (
                <p className="feedback-error" role="alert" data-testid="feedback-error">
                  {error}
                </p>
              )}
              <p className="feedback-note">{t('feedback.footerNote')}</p>
              <div className="dialog-footer feedback-foot">
                <button
                  type="button"
                  className="link-button feedback-discord"
                  onClick={() => void openCommunity('feedback-form')}
                >
                  {t('discord.formNote')}
                </button>
                <Dialog.Close asChild>
                  <button type="button">{t('common.cancel')}</button>
                </Dialog.Close>
                <button
                  type="button"
                  className="primary"
                  data-testid="feedback-send"
                  disabled={sending || text.trim() === ''}
                  onClick={() => void send()}
                >
                  {sending ? t('feedback.sending') : t('feedback.send')}
                </button>
              </div>
            </>
          ) : (
            <div className="feedback-thanks" data-testid="feedback-thanks">
              <span className="feedback-check" aria-hidden="true">
                <CheckIcon size={28} />
              </span>
              <Dialog.Title>{t('feedback.thanksTitle')}</Dialog.Title>
              <p>{t('feedback.thanksBody', { kind: sentKind })}</p>
              <div className="feedback-community">
                <p className="feedback-community-title">{t('discord.sentTitle')}</p>
                <p>{t('discord.sentBody')}</p>
                <button type="button" onClick={() => void openCommunity('feedback-sent')}>
                  <DiscordIcon size={16} aria-hidden="true" /> {t('discord.cta')}
                </button>
              </div>
              <div className="dialog-footer">
                <button type="button" className="primary" onClick={onClose}>
                  {t('common.done')}
                </button>
              </div>
            </div>
          )}
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
