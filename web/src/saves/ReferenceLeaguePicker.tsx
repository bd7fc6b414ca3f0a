import { useEffect, useMemo, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { RichText } from '../i18n';
import { invoke } from '../ipc';
import type { PlayerListRow } from '../data/playerTypes';
import { foldForMatch } from '../shared/text';
import { useAppStore } from '../store';
import { JobDialog, JobSearch, useJobAction } from './JobDialog';

/** One row of the competition directory. */
interface CompetitionRow {
  id: number | null;
  name: string;
  reputation: number | null;
  clubs: number;
}

export interface League {
  id: number;
  name: string;
  reputation: number | null;
}

/**
 * The competition most of the squad plays in (the first met on a tie), with the competition name of its
 * first player (null when he has none).
 */
export function suggestLeague(squad: PlayerListRow[]): { id: number; name: string | null } | null {
  const counts = new Map<number, { count: number; name: string | null }>();
  for (const row of squad) {
    const id = row.competition_id;
    if (id == null) continue;
    const entry = counts.get(id);
    if (entry) entry.count += 1;
    else counts.set(id, { count: 1, name: row.competition_name ?? null });
  }
  let best: { id: number; count: number; name: string | null } | null = null;
  for (const [id, { count, name }] of counts) if (!best || count > best.count) best = { id, count, name };
  return best && { id: best.id, name: best.name };
}

/** The directory rows whose folded name holds the folded, trimmed search text. */
export function matchingLeagues(leagues: League[], text: string): League[] {
  const wanted = foldForMatch(text.trim());
  if (wanted === '') return leagues;
  return leagues.filter((league) => foldForMatch(league.name).includes(wanted));
}

export async function loadLeagues(): Promise<League[]> {
  try {
    const rows = await invoke<CompetitionRow[]>('db_query_competition_directory', { sex: null });
    return rows.flatMap((row) =>
      row.id == null ? [] : [{ id: row.id, name: row.name, reputation: row.reputation }],
    );
  } catch {
    return [];
  }
}

async function loadSuggestion(nationId: number, sex: 0 | 1 | null) {
  try {
    const squad = await invoke<PlayerListRow[]>('db_query_national_squad', {
      nationId,
      level: 'Senior',
      sex,
    });
    return suggestLeague(squad);
  } catch {
    return null;
  }
}

/** "Reference league": the league a save without a managed club grades its players against. */
export function ReferenceLeaguePicker({ onClose }: { onClose: () => void }) {
  const { t } = useTranslation();
  const scope = useAppStore((s) => s.scope);
  const ctxSex = useAppStore((s) => s.ctxSex);
  const setReferenceLeague = useAppStore((s) => s.setReferenceLeague);
  const [leagues, setLeagues] = useState<League[]>([]);
  const [suggestion, setSuggestion] = useState<{ id: number; name: string | null } | null>(null);
  const [text, setText] = useState('');
  const { busy, run } = useJobAction(onClose);
  const nationId = scope?.managed_nation_id ?? null;
  const currentId = scope?.reference_league_id ?? null;

  useEffect(() => {
    let live = true;
    void loadLeagues().then((rows) => live && setLeagues(rows));
    if (nationId !== null)
      void loadSuggestion(nationId, ctxSex).then((found) => live && setSuggestion(found));
    return () => {
      live = false;
    };
  }, [nationId, ctxSex]);

  const shown = useMemo(() => matchingLeagues(leagues, text), [leagues, text]);

  const pick = (leagueId: number | null) => run(() => setReferenceLeague(leagueId));

  const currentTag = (id: number) =>
    id === currentId && <span className="job-dialog-tag">{t('refLeague.currentTag')}</span>;

  return (
    <JobDialog titleId="reference-league-title" title={t('refLeague.title')} onClose={onClose}>
      <p className="job-dialog-intro">{t('refLeague.intro')}</p>
      {currentId !== null && (
        <p className="job-dialog-intro">
          <RichText
            k="refLeague.current"
            values={{
              name: scope?.reference_league_name ?? t('refLeague.unnamed', { id: currentId }),
            }}
            components={{ b: <b /> }}
          />{' '}
          <button type="button" disabled={busy} onClick={() => void pick(null)}>
            {t('refLeague.clear')}
          </button>
        </p>
      )}
      {suggestion && (
        <div className="job-dialog-suggestion">
          <span className="job-dialog-sub">{t('refLeague.suggested')}</span>
          <button
            type="button"
            className="job-dialog-row"
            disabled={busy}
            onClick={() => void pick(suggestion.id)}
          >
            <strong>{suggestion.name ?? t('refLeague.unnamedCompetition', { id: suggestion.id })}</strong>
            {currentTag(suggestion.id)}
          </button>
        </div>
      )}
      <JobSearch
        label={t('refLeague.searchLabel')}
        placeholder={t('refLeague.searchPlaceholder')}
        value={text}
        onChange={setText}
      />
      <div className="job-dialog-list" role="list">
        {shown.length === 0 && <p className="job-dialog-note">{t('refLeague.empty')}</p>}
        {shown.map((league) => (
          <button
            key={league.id}
            type="button"
            role="listitem"
            className="job-dialog-row"
            disabled={busy}
            onClick={() => void pick(league.id)}
          >
            <strong>{league.name}</strong>
            {league.reputation != null && (
              <span className="job-dialog-sub">{t('refLeague.reputation', { n: league.reputation })}</span>
            )}
            {currentTag(league.id)}
          </button>
        ))}
      </div>
    </JobDialog>
  );
}
