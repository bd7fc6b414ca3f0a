import { useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { formatGameDate } from '../data/gameDate';
import { displayLocale } from '../i18n';
import { ConfirmDialog, editionOfSaveId } from '../shared';
import { formatReadDate } from '../status';
import { useAppStore } from '../store';
import { Conversation } from './Conversation';
import { useAssistantConversation } from './conversation';
import type { AssistantNav } from './navigation';
import { ProviderCard } from './ProviderCard';
import { ProviderLine } from './ProviderLine';
import { assistantStore, MAX_OBJECTIVE_LENGTH, MAX_TURNS, useAssistantStore } from './store';

// The assistant as a view of its own: the conversation in full beside the career's objectives, who answers
// and the conversation's history.

/** The line under the heading: the job, the game, the dates of the snapshot and the lens. */
function useCareerLine(): string {
  const { t } = useTranslation();
  const scope = useAppStore((s) => s.scope);
  const readStatus = useAppStore((s) => s.readStatus);
  const source = useAppStore((s) => s.source);
  const liveRead = useAppStore((s) => s.liveRead);
  const lens = useAppStore((s) => s.mode);
  const parts: string[] = [];
  const job = scope?.managed_club_name || scope?.managed_nation_name;
  if (job) parts.push(job);
  if (readStatus?.save_id) parts.push(editionOfSaveId(readStatus.save_id).toUpperCase());
  const gameDate = formatGameDate(readStatus?.game_date_packed);
  if (gameDate) parts.push(t('assistant.inGame', { date: gameDate }));
  if (typeof readStatus?.last_read_at === 'number' && readStatus.last_read_at > 0)
    parts.push(
      t('assistant.lastFullRead', { date: formatReadDate(readStatus.last_read_at, displayLocale()) }),
    );
  if (!(source === 'live' && liveRead)) parts.push(t('assistant.notLive'));
  parts.push(t('assistant.lensLine', { mode: t(`mode.${lens}`) }));
  return parts.join(' · ');
}

function ObjectivesCard({ saveId, objectives }: { saveId: string; objectives: readonly string[] }) {
  const { t } = useTranslation();
  const [text, setText] = useState('');
  const add = () => {
    if (text.trim() === '') return;
    assistantStore.getState().setObjectives(saveId, [...objectives, text]);
    setText('');
  };
  return (
    <section className="panel assistant-side-card" data-card="objectives">
      <h3 className="panel-h">{t('assistant.objectives.title')}</h3>
      <p className="note">{t('assistant.objectives.body')}</p>
      {objectives.length > 0 && (
        <ul className="assistant-objectives">
          {objectives.map((objective, index) => (
            <li key={index}>
              <span>{objective}</span>
              <button
                type="button"
                className="btn-ghost btn-icon btn-sm"
                aria-label={t('assistant.objectives.remove')}
                title={t('assistant.objectives.remove')}
                onClick={() =>
                  assistantStore.getState().setObjectives(
                    saveId,
                    objectives.filter((_, at) => at !== index),
                  )
                }
              >
                ×
              </button>
            </li>
          ))}
        </ul>
      )}
      <div className="assistant-objective-add">
        <input
          type="text"
          maxLength={MAX_OBJECTIVE_LENGTH}
          value={text}
          placeholder={t('assistant.objectives.placeholder')}
          aria-label={t('assistant.objectives.title')}
          onChange={(event) => setText(event.target.value)}
          onKeyDown={(event) => {
            if (event.key !== 'Enter' || event.nativeEvent.isComposing) return;
            event.preventDefault();
            add();
          }}
        />
        <button type="button" className="btn" disabled={text.trim() === ''} onClick={add}>
          {t('assistant.objectives.add')}
        </button>
      </div>
    </section>
  );
}

type Clearing = 'one' | 'all';

function HistoryCard({
  saveId,
  count,
  providerId,
}: {
  saveId: string | null;
  count: number;
  providerId: string;
}) {
  const { t } = useTranslation();
  // Consents live in storage; the store's revision tells when to read them again.
  useAssistantStore((s) => s.rev);
  const [clearing, setClearing] = useState<Clearing | null>(null);
  const store = assistantStore.getState();
  const consented = saveId !== null && store.consented(saveId, providerId);
  const title = clearing === 'all' ? t('assistant.history.clearAll') : t('assistant.history.clear');
  return (
    <section className="panel assistant-side-card" data-card="history">
      <h3 className="panel-h">{t('assistant.history.title')}</h3>
      <p className="note">{t('assistant.history.kept', { count, max: MAX_TURNS })}</p>
      <div className="assistant-history-actions">
        <button
          type="button"
          className="btn"
          disabled={saveId === null || count === 0}
          onClick={() => setClearing('one')}
        >
          {t('assistant.history.clear')}
        </button>
        <button type="button" className="btn" onClick={() => setClearing('all')}>
          {t('assistant.history.clearAll')}
        </button>
        {consented && saveId !== null && (
          <button type="button" className="btn" onClick={() => store.setConsent(saveId, providerId, false)}>
            {t('assistant.history.withdraw')}
          </button>
        )}
      </div>
      <p className="note">{t('assistant.history.noCompanion')}</p>
      <ConfirmDialog
        open={clearing !== null}
        title={title}
        message={t('assistant.history.clearMessage')}
        confirmLabel={title}
        tone="danger"
        onCancel={() => setClearing(null)}
        onConfirm={() => {
          if (clearing === 'all') assistantStore.getState().clearAll();
          else if (saveId !== null) assistantStore.getState().clear(saveId);
          setClearing(null);
        }}
      />
    </section>
  );
}

/** The assistant's own view. */
export function AssistantWorkspace({ nav }: { nav: AssistantNav }) {
  const { t } = useTranslation();
  const conv = useAssistantConversation();
  const careerLine = useCareerLine();
  const settings = useRef<HTMLDivElement>(null);
  return (
    <div className="assistant-workspace" data-testid="assistant-workspace">
      <div className="assistant-main">
        <h2 className="assistant-heading">{t('assistant.title')}</h2>
        <p className="assistant-career-line">{careerLine}</p>
        <ProviderLine onChange={() => settings.current?.scrollIntoView({ block: 'start' })} />
        <Conversation conv={conv} nav={nav} />
      </div>
      <div className="assistant-side">
        {conv.saveId !== null && <ObjectivesCard saveId={conv.saveId} objectives={conv.objectives} />}
        <div className="assistant-settings-slot" ref={settings}>
          <ProviderCard />
        </div>
        <HistoryCard saveId={conv.saveId} count={conv.turns.length} providerId={conv.provider.id} />
      </div>
    </div>
  );
}
