import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { positionTerm } from '../i18n';
import { PromptDialog } from '../shared';
import { useAppStore, type Lens } from '../store';
import type { AssistantConversation } from './conversation';
import type { AssistantNav } from './navigation';
import { assistantStore } from './store';
import type { TurnRecord } from './toolTypes';
import { PendingTurn, TurnView } from './TurnView';
import { shownProviderName, suggestionChips } from './viewModel';

// The conversation of the open career, in the side panel (compact) and in the workspace (full): the log of
// questions, the consent card or the chips and composer, and the draft-shortlist dialog.

/** The longest question the composer takes. */
export const QUESTION_MAX = 1000;

function ConsentCard({ providerId, saveId, lens }: { providerId: string; saveId: string; lens: Lens }) {
  const { t } = useTranslation();
  const hideAbility = useAppStore((s) => s.hideAbility);
  const name = shownProviderName(providerId, t);
  const lensText: string[] = [];
  if (lens === 'full') {
    lensText.push(t('assistant.consent.full'));
    lensText.push(t(hideAbility ? 'assistant.consent.abilityHidden' : 'assistant.consent.abilityIncluded'));
  } else lensText.push(t(`assistant.consent.${lens}`));
  return (
    <section className="assistant-consent" aria-labelledby="assistant-consent-title">
      <h3 id="assistant-consent-title">{t('assistant.consent.title', { name })}</h3>
      <p>{t('assistant.consent.body', { name })}</p>
      <p>{lensText.join(' ')}</p>
      <p>{t('assistant.consent.charges', { name })}</p>
      <p>{t('assistant.consent.keeps', { name })}</p>
      <div className="assistant-actions">
        <button
          type="button"
          className="btn-primary"
          onClick={() => assistantStore.getState().setConsent(saveId, providerId, true)}
        >
          {t('assistant.consent.allow')}
        </button>
        <button
          type="button"
          className="btn"
          onClick={() => assistantStore.getState().setProvider({ id: 'builtin' })}
        >
          {t('assistant.consent.useBuiltin')}
        </button>
      </div>
    </section>
  );
}

interface ComposerProps {
  compact: boolean;
  builtin: boolean;
  busy: boolean;
  onAsk: (question: string) => void;
}

function Composer({ compact, builtin, busy, onAsk }: ComposerProps) {
  const { t } = useTranslation();
  const [text, setText] = useState('');
  const blank = text.trim() === '';
  const send = () => {
    if (busy || blank) return;
    const question = text.trim();
    setText('');
    onAsk(question);
  };
  return (
    <form
      className="assistant-composer"
      onSubmit={(event) => {
        event.preventDefault();
        send();
      }}
    >
      <textarea
        rows={compact ? 2 : 3}
        maxLength={QUESTION_MAX}
        aria-label={t('assistant.conv.composerLabel')}
        placeholder={t(builtin ? 'assistant.conv.placeholderBuiltin' : 'assistant.conv.placeholder')}
        value={text}
        onChange={(event) => setText(event.target.value)}
        onKeyDown={(event) => {
          if (event.key !== 'Enter' || event.shiftKey || event.nativeEvent.isComposing) return;
          event.preventDefault();
          send();
        }}
      />
      <button type="submit" className="btn-primary" disabled={busy || blank}>
        {t('assistant.conv.ask')}
      </button>
    </form>
  );
}

export interface ConversationProps {
  conv: AssistantConversation;
  nav: AssistantNav;
  /** The side panel's form: a shorter composer. */
  compact?: boolean;
}

/** The open career's questions and answers, with the way to ask the next one. */
export function Conversation({ conv, nav, compact = false }: ConversationProps) {
  const { t } = useTranslation();
  const lens = useAppStore((s) => s.mode);
  const hideAbility = useAppStore((s) => s.hideAbility);
  const [draft, setDraft] = useState<readonly number[] | null>(null);
  const [drafted, setDrafted] = useState<{ name: string; count: number } | null>(null);

  if (conv.saveId === null)
    return (
      <div className="assistant-conversation" data-compact={compact ? 'true' : 'false'}>
        <p className="note">{t('assistant.conv.noSave')}</p>
      </div>
    );

  const saveId = conv.saveId;
  const busy = conv.pending !== null;
  const compareChip = conv.contextChips.find((chip) => chip.kind === 'compare') ?? null;
  const chips = suggestionChips({ turns: conv.turns, lens, compareUids: compareChip?.uids ?? null });
  const retry = conv.needsConsent ? undefined : (question: string) => conv.ask(question);
  const report = (turn: TurnRecord) => {
    if (turn.error) assistantStore.getState().recordProblem(turn.provider, turn.error);
    nav.reportProblem?.();
  };

  return (
    <div className="assistant-conversation" data-compact={compact ? 'true' : 'false'}>
      <div className="assistant-log" role="log" aria-live="polite">
        {conv.turns.length === 0 && !conv.pending && (
          <div className="assistant-intro">
            <h3>{t('assistant.conv.introTitle')}</h3>
            <p>{t('assistant.conv.introBody')}</p>
          </div>
        )}
        {conv.turns.map((turn, index) => (
          <TurnView
            key={turn.id ?? index}
            turn={turn}
            lens={lens}
            abilityHidden={hideAbility}
            nav={nav}
            {...(retry ? { onRetry: retry } : {})}
            {...(nav.reportProblem ? { onReport: report } : {})}
            onDraft={(uids) => setDraft(uids)}
          />
        ))}
        {conv.pending && <PendingTurn pending={conv.pending} onStop={conv.stop} />}
        {drafted && (
          <p className="assistant-drafted" role="status">
            {t('assistant.conv.drafted', { name: drafted.name, count: drafted.count })}
          </p>
        )}
      </div>
      {conv.needsConsent ? (
        <ConsentCard providerId={conv.provider.id} saveId={saveId} lens={lens} />
      ) : (
        <>
          <div className="assistant-chips">
            {chips.map((chip) => {
              const values =
                chip.id === 'recruit' ? { pos: positionTerm(chip.values.pos ?? '') } : chip.values;
              const label = t(chip.key, values);
              return (
                <button
                  key={chip.id}
                  type="button"
                  className="fmt-chip-btn"
                  data-chip={chip.id}
                  disabled={busy}
                  onClick={() => conv.ask(label, chip.preset)}
                >
                  {label}
                </button>
              );
            })}
          </div>
          {conv.contextChips.length > 0 && (
            <div className="assistant-context">
              {conv.contextChips.map((chip) => (
                <span key={chip.id} className="chip assistant-context-chip" data-context={chip.kind}>
                  {chip.kind === 'player'
                    ? t('assistant.conv.contextPlayer', { name: chip.label })
                    : t('assistant.conv.contextCompare', { names: chip.label })}
                  <button
                    type="button"
                    className="btn-ghost btn-icon btn-sm"
                    aria-label={t('assistant.conv.contextRemove')}
                    title={t('assistant.conv.contextRemove')}
                    onClick={() => conv.dropContext(chip.id)}
                  >
                    ×
                  </button>
                </span>
              ))}
            </div>
          )}
          <Composer
            compact={compact}
            builtin={conv.provider.id === 'builtin'}
            busy={busy}
            onAsk={(question) => conv.ask(question)}
          />
        </>
      )}
      <PromptDialog
        open={draft !== null}
        title={t('assistant.conv.draftTitle')}
        label={t('assistant.conv.draftLabel', { count: draft?.length ?? 0 })}
        defaultValue={t('assistant.conv.draftDefault')}
        confirmLabel={t('assistant.conv.draftConfirm')}
        onCancel={() => setDraft(null)}
        onSubmit={(name) => {
          const uids = draft ?? [];
          setDraft(null);
          const listId = nav.createShortlist(name);
          nav.addManyToShortlist(uids, listId);
          setDrafted({ name, count: uids.length });
        }}
      />
    </div>
  );
}
