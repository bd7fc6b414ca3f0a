import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { positionsOfRow } from '../data';
import { positionTerm } from '../i18n';
import type { PlayerFilter } from '../shared/filters';
import type { Lens } from '../store/lens';
import {
  POSSIBLE_MATCH_LIMIT,
  findPossibleMatches,
  hasAttributeThresholds,
  possibleMatchBlocker,
  type PossibleMatches,
} from './possibleMatches';

export interface PossibleMatchesCardProps {
  filter: PlayerFilter;
  lens: Lens;
  /** The lens transform every player filter passes through before it is sent. */
  send: (filter: PlayerFilter) => PlayerFilter;
  onOpenPlayer: (uid: number) => void;
}

type Held = { key: string; answer: PossibleMatches | null; failed: boolean };

/** In the Scout lens, the unscouted players whose visible ranges may meet the filter's attribute thresholds. */
export function PossibleMatchesCard({ filter, lens, send, onOpenPlayer }: PossibleMatchesCardProps) {
  const { t } = useTranslation();
  const [held, setHeld] = useState<Record<string, Held>>({});
  const [running, setRunning] = useState<string | null>(null);
  if (lens !== 'scout' || !hasAttributeThresholds(filter)) return null;
  const key = JSON.stringify(filter);
  const shown = held[key];
  const blocker = possibleMatchBlocker(filter);

  const check = async () => {
    setRunning(key);
    let entry: Held;
    try {
      entry = { key, answer: await findPossibleMatches(filter, send), failed: false };
    } catch {
      entry = { key, answer: null, failed: true };
    }
    setHeld((all) => ({ ...all, [key]: entry }));
    setRunning(null);
  };

  const answer = shown?.answer ?? null;
  const definite = answer?.hits.filter((hit) => hit.verdict === 'definite').length ?? 0;
  return (
    <section className="possible-matches" data-testid="possible-matches">
      <header>
        <h3>{t('search.possible.title')}</h3>
        <p className="faint">{t('search.possible.explain')}</p>
      </header>
      {blocker ? (
        <p className="possible-unsupported">{t(`search.possible.unsupported.${blocker}`)}</p>
      ) : (
        <button type="button" disabled={running === key} onClick={() => void check()}>
          {running === key ? t('common.loading') : t('search.possible.check', { n: POSSIBLE_MATCH_LIMIT })}
        </button>
      )}
      {shown?.failed && (
        <div className="possible-error" role="alert">
          <p>{t('search.loadError')}</p>
          <p className="faint">{t('search.loadErrorHint')}</p>
        </div>
      )}
      {answer && (
        <>
          <p className="possible-summary">
            {t('search.possible.summary', {
              definite,
              possible: answer.hits.length - definite,
              checked: answer.checked,
            })}
            {answer.checked >= POSSIBLE_MATCH_LIMIT &&
              ` ${t('search.possible.capped', { n: POSSIBLE_MATCH_LIMIT })}`}
          </p>
          {answer.hits.length === 0 ? (
            <p className="faint">{t('search.possible.none')}</p>
          ) : (
            <ul className="possible-hits">
              {answer.hits.map((hit) => (
                <li key={hit.row.uid}>
                  <button type="button" className="possible-hit" onClick={() => onOpenPlayer(hit.row.uid)}>
                    <span
                      className={`chip ${hit.verdict === 'definite' ? 'chip-strong' : ''}`}
                      title={t(`search.possible.${hit.verdict}Title`)}
                    >
                      {t(`search.possible.${hit.verdict}`)}
                    </span>
                    <span className="possible-name">{hit.row.common_name || `#${hit.row.uid}`}</span>
                    <span className="faint">{positionTerm(positionsOfRow(hit.row)[0] ?? '')}</span>
                    <span className="faint">{hit.row.club_display ?? hit.row.club_name ?? ''}</span>
                    <span className="possible-ranges">{hit.ranges.join(' · ')}</span>
                  </button>
                </li>
              ))}
            </ul>
          )}
        </>
      )}
    </section>
  );
}
