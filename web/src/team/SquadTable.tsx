import { useMemo, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { attributeTerm } from '../i18n';
import { MiniPlayerTable } from '../players/MiniPlayerTable';
import type { PlayerAttrs, PlayerListRow } from '../data/playerTypes';
import { enrichPlayer, type EnrichmentRecord } from '../scout';
import { MENTAL_ATTRIBUTES, PHYSICAL_ATTRIBUTES, TECHNICAL_ATTRIBUTES } from '../data/visibleAttributes';
import type { Lens } from '../store';
import { readSquadColumns, writeSquadColumns } from './clubPage';

const ATTRIBUTE_IDS = [
  ...new Set<string>([...TECHNICAL_ATTRIBUTES, ...MENTAL_ATTRIBUTES, ...PHYSICAL_ATTRIBUTES]),
].map((key) => `a:${key}`);

/** The squad table's columns of a lens, the player column left out (it always shows). */
export function squadColumnIds(lens: Lens, abilityShown: boolean): string[] {
  const ids = ['pos', 'age', 'nat'];
  if (lens !== 'moneyball') ids.push('rec');
  if (lens === 'moneyball') ids.push('rating', 'apps', 'eff');
  else if (abilityShown) ids.push('ca', 'pa', 'rating');
  else ids.push('rating');
  if (lens !== 'moneyball') ids.push('roles', ...ATTRIBUTE_IDS);
  ids.push('expiry', 'wage', 'value');
  return ids;
}

/** With nothing stored every column but the attribute columns shows. */
export function defaultSquadColumns(lens: Lens, abilityShown: boolean): Set<string> {
  return new Set(squadColumnIds(lens, abilityShown).filter((id) => !id.startsWith('a:')));
}

function columnLabel(id: string, t: (key: string) => string): string {
  if (id.startsWith('a:')) return attributeTerm(id.slice(2));
  return t(`mini.col.${id}`);
}

export interface SquadTableProps {
  players: readonly PlayerListRow[];
  lens: Lens;
  abilityShown: boolean;
  sideAnswer: readonly PlayerAttrs[];
  loanedOut: boolean;
  onOpenPlayer: (uid: number) => void;
}

/** "Squad": the player list's table over the shown players, with its columns chosen per lens. */
export function SquadTable({
  players,
  lens,
  abilityShown,
  sideAnswer,
  loanedOut,
  onOpenPlayer,
}: SquadTableProps) {
  const { t } = useTranslation();
  const [chooser, setChooser] = useState(false);
  const [stored, setStored] = useState(() => readSquadColumns(lens));
  const [storedLens, setStoredLens] = useState(lens);
  if (storedLens !== lens) {
    setStoredLens(lens);
    setStored(readSquadColumns(lens));
  }
  const visible = stored ?? defaultSquadColumns(lens, abilityShown);
  const enriched = useMemo(() => {
    const byUid = new Map(players.map((row) => [row.uid, row]));
    const records = new Map<number, EnrichmentRecord>();
    for (const detail of sideAnswer) {
      const row = byUid.get(detail.uid);
      if (!row) continue;
      try {
        records.set(detail.uid, enrichPlayer(row, detail));
      } catch {
        // A player the engine cannot rate shows without his extras.
      }
    }
    return records;
  }, [players, sideAnswer]);
  const toggle = (id: string) => {
    const next = new Set(visible);
    if (next.has(id)) next.delete(id);
    else next.add(id);
    writeSquadColumns(lens, next);
    setStored(next);
  };
  return (
    <section className="panel squad-table" id="club-squad-list">
      <header className="panel-head">
        <h3>{t('club.squad.title')}</h3>
        <span className="sub">{t('club.squad.hint')}</span>
        <button
          type="button"
          className="btn-ghost"
          title={t('club.squad.columnsTip')}
          aria-expanded={chooser}
          onClick={() => setChooser((open) => !open)}
        >
          {t('club.squad.columns')}
        </button>
      </header>
      {chooser && (
        <div className="squad-columns" role="group" aria-label={t('club.squad.columns')}>
          {squadColumnIds(lens, abilityShown).map((id) => (
            <label key={id}>
              <input type="checkbox" checked={visible.has(id)} onChange={() => toggle(id)} />{' '}
              {columnLabel(id, t)}
            </label>
          ))}
        </div>
      )}
      <MiniPlayerTable
        players={players}
        mode={lens}
        onOpenPlayer={onOpenPlayer}
        showRec
        columnVis={visible}
        enriched={enriched}
        loanedOut={loanedOut}
        virtualize={players.length > 60}
        sortPersistKey="club-squad"
      />
    </section>
  );
}
