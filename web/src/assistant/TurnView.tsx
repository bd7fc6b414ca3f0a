import type { TFunction } from 'i18next';
import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { formatGameDate } from '../data/gameDate';
import { displayLocale, gameTerm } from '../i18n';
import { formatReadDate } from '../status';
import type { Lens } from '../store';
import type { AssistantNav } from './navigation';
import { ResultCard } from './ResultCards';
import type { EvidenceItem, ToolAction, ToolCall, ToolResult, TurnRecord } from './toolTypes';
import { isTurnVisible } from './turn';
import {
  errorTextKey,
  formatCost,
  paragraphs,
  shownProviderName,
  reportable,
  shownActions,
  sourceFreshness,
  stepLabel,
  stepState,
} from './viewModel';

// One question of the conversation: a stored turn with its steps, answer or error, cards, buttons and source,
// or the turn still being answered.

function Steps({ calls, results }: { calls: readonly ToolCall[]; results: readonly ToolResult[] }) {
  const { t } = useTranslation();
  if (calls.length === 0) return null;
  return (
    <ul className="assistant-steps">
      {calls.map((call, index) => {
        const label = stepLabel(call);
        const values =
          label.values.role !== undefined
            ? { ...label.values, role: gameTerm(label.values.role) }
            : label.values;
        const state = stepState(results, index);
        return (
          <li key={index} className="assistant-step" data-state={state}>
            <span>{t(label.key, values)}</span>
            <span className="assistant-step-state">{t(`assistant.step.${state}`)}</span>
          </li>
        );
      })}
    </ul>
  );
}

function Paragraphs({ text }: { text: string }) {
  return (
    <>
      {paragraphs(text).map((paragraph, index) => (
        <p key={index} className="assistant-paragraph">
          {paragraph}
        </p>
      ))}
    </>
  );
}

export interface PendingTurnProps {
  pending: { question: string; calls: readonly ToolCall[]; results: readonly ToolResult[]; text: string };
  onStop: () => void;
}

/** The question being answered: its steps and text so far, and the button that stops it. */
export function PendingTurn({ pending, onStop }: PendingTurnProps) {
  const { t } = useTranslation();
  return (
    <article className="assistant-turn" data-pending="true">
      <h3 className="assistant-question">{pending.question}</h3>
      <Steps calls={pending.calls} results={pending.results} />
      <Paragraphs text={pending.text} />
      <div className="assistant-working">
        <span className="spinner" aria-hidden />
        <span role="status">{t('assistant.conv.working')}</span>
        <button type="button" className="btn btn-sm" onClick={onStop}>
          {t('assistant.conv.stop')}
        </button>
      </div>
    </article>
  );
}

function actionLabel(action: ToolAction, evidence: readonly EvidenceItem[], t: TFunction): string {
  switch (action.kind) {
    case 'open_player': {
      const uid = action.uids?.[0];
      const player = evidence.find((item) => item.kind === 'player' && item.id === uid);
      return t('assistant.action.open', { name: player?.label ?? `#${uid ?? ''}` });
    }
    case 'open_compare':
      return t('assistant.action.compare');
    case 'open_analysis':
      return t('assistant.action.analysis');
    case 'open_search':
      return t('assistant.action.search');
    case 'draft_shortlist':
      return t('assistant.action.draft');
  }
}

export interface TurnViewProps {
  turn: TurnRecord;
  /** The lens the screen shows now. */
  lens: Lens;
  abilityHidden: boolean;
  nav: AssistantNav;
  /** Asks the same question again; absent while it cannot be asked (consent is missing). */
  onRetry?: (question: string) => void;
  /** Records the failure for the feedback form; the report is offered only where the app can report. */
  onReport?: (turn: TurnRecord) => void;
  onDraft: (uids: readonly number[]) => void;
}

/** A stored question with everything it answered, or only the question where the lens may not show it. */
export function TurnView({ turn, lens, abilityHidden, nav, onRetry, onReport, onDraft }: TurnViewProps) {
  const { t } = useTranslation();
  const [evidenceOpen, setEvidenceOpen] = useState(false);
  const modeName = (mode: Lens) => t(`mode.${mode}`);
  const turnMode: Lens = turn.mode ?? 'full';

  if (!isTurnVisible(turn, lens, abilityHidden))
    return (
      <article className="assistant-turn" data-turn={turn.id} data-hidden="true">
        <h3 className="assistant-question">{turn.question}</h3>
        <p className="note">{t('assistant.turn.hidden', { mode: modeName(turnMode) })}</p>
        {turnMode !== lens && (
          <button type="button" className="btn btn-sm" onClick={() => nav.requestMode(turnMode)}>
            {t('assistant.turn.switchTo', { mode: modeName(turnMode) })}
          </button>
        )}
      </article>
    );

  const builtin = turn.provider === 'builtin';
  const name = shownProviderName(turn.provider, t);
  const results = Array.isArray(turn.results) ? turn.results : [];
  const calls = Array.isArray(turn.calls) ? turn.calls : [];
  const context = Array.isArray(turn.context) ? turn.context : [];
  const answer = typeof turn.answer === 'string' ? turn.answer : '';
  const evidence = Array.isArray(turn.evidence) ? turn.evidence : [];

  const source: string[] = [];
  const freshness = sourceFreshness(results);
  if (freshness && typeof freshness.last_full_read_at === 'number')
    source.push(
      t('assistant.source.read', {
        read: formatReadDate(freshness.last_full_read_at, displayLocale()),
        date: formatGameDate(freshness.game_date_packed) ?? '—',
        game: freshness.game.toUpperCase(),
      }),
    );
  if (turn.historical) source.push(t('assistant.source.historical'));
  source.push(turn.sent ? t('assistant.source.sent', { name }) : t('assistant.source.local'));
  if (!builtin) {
    const model = turn.model ?? turn.usage?.model;
    if (model) source.push(model);
    const usage = turn.usage;
    if (usage) {
      const tokens = { input: usage.input_tokens, output: usage.output_tokens };
      if (typeof usage.cost_usd !== 'number') source.push(t('assistant.source.usage', tokens));
      else {
        const key =
          usage.cost_source === 'reported' ? 'assistant.source.reported' : 'assistant.source.estimate';
        source.push(t(key, { ...tokens, cost: formatCost(usage.cost_usd) }));
      }
    }
  }

  const actions = shownActions(Array.isArray(turn.actions) ? turn.actions : []);
  const runAction = (action: ToolAction) => {
    const uids = action.uids ?? [];
    if (action.kind === 'open_player' && uids[0] !== undefined) nav.openPlayer(uids[0]);
    else if (action.kind === 'open_compare') nav.openCompare(uids);
    else if (action.kind === 'open_analysis') nav.openAnalysis();
    else if (action.kind === 'open_search') nav.openSearch();
    else if (action.kind === 'draft_shortlist') onDraft(uids);
  };

  return (
    <article className="assistant-turn" data-turn={turn.id}>
      <h3 className="assistant-question">{turn.question}</h3>
      {context.length > 0 && (
        <p className="assistant-asked-about">
          {t('assistant.turn.askedAbout', { list: context.join(' · ') })}
        </p>
      )}
      <Steps calls={calls} results={results} />
      {turn.error ? (
        <div className="assistant-error" role="alert">
          <p>{t(errorTextKey(turn.error), { provider: name })}</p>
          <div className="assistant-actions">
            {onRetry && (
              <button type="button" className="btn btn-sm" onClick={() => onRetry(turn.question)}>
                {t('assistant.turn.tryAgain')}
              </button>
            )}
            {onReport && nav.reportProblem && reportable(turn.error) && (
              <button type="button" className="btn btn-sm" onClick={() => onReport(turn)}>
                {t('assistant.turn.report')}
              </button>
            )}
          </div>
        </div>
      ) : (
        <div className="assistant-answer">
          <Paragraphs text={answer} />
          {turn.cut === 'length' && <p className="note">{t('assistant.turn.cutLength')}</p>}
          {turn.cut === 'rounds' && <p className="note">{t('assistant.turn.cutRounds')}</p>}
          {turn.fallback && (
            <p className="note">
              {t('assistant.turn.fallback', { to: turn.fallback.to, from: turn.fallback.from })}
            </p>
          )}
          {results.map((result, index) => (
            <ResultCard key={index} result={result} lens={lens} nav={nav} />
          ))}
          {answer.trim() === '' && results.length === 0 && (
            <p className="note">{t('assistant.turn.noData')}</p>
          )}
        </div>
      )}
      {actions.length > 0 && (
        <div className="assistant-actions" data-actions="">
          {actions.map((action, index) => (
            <button key={index} type="button" className="btn btn-sm" onClick={() => runAction(action)}>
              {actionLabel(action, evidence, t)}
            </button>
          ))}
        </div>
      )}
      <p className="assistant-source">{source.join(' · ')}</p>
      {calls.length > 0 && (
        <>
          <button
            type="button"
            className="btn-link assistant-evidence-toggle"
            aria-expanded={evidenceOpen}
            onClick={() => setEvidenceOpen((open) => !open)}
          >
            {t('assistant.turn.evidenceToggle')}
          </button>
          {evidenceOpen && (
            <div className="assistant-evidence" role="group" aria-label={t('assistant.turn.evidence')}>
              <ul>
                {calls.map((call, index) => (
                  <li
                    key={`c${index}`}
                    className="mono"
                  >{`${call.name}(${JSON.stringify(call.args ?? {})})`}</li>
                ))}
                {evidence
                  .filter((item) => item.kind !== 'player')
                  .map((item, index) => (
                    <li key={`e${index}`}>{`· ${item.label}${item.detail ? ` — ${item.detail}` : ''}`}</li>
                  ))}
              </ul>
            </div>
          )}
        </>
      )}
    </article>
  );
}
