import { useEffect, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { invoke } from '../ipc';
import { useFlag } from '../prefs';
import { useAppStore, type Lens } from '../store';
import { MiniPlayerTable } from './MiniPlayerTable';
import {
  BOARDS,
  TOP10_FAMILIARITY_FLOOR,
  TOP10_GROUPS,
  evidenceMode,
  top10Filters,
  type BoardId,
} from './top10';
import type { PlayerListRow } from '../data/playerTypes';

type Boards = Record<BoardId, PlayerListRow[]>;
const EMPTY: Boards = { best: [], bargain: [], promising: [] };

/** Three ranked lists of ten within the current filter, for all positions or one. */
export function Top10Boards({ mode, onOpenPlayer }: { mode: Lens; onOpenPlayer: (uid: number) => void }) {
  const { t } = useTranslation();
  const next = useFlag('ui.next.recruit');
  const filter = useAppStore((s) => s.filter);
  const ctxSex = useAppStore((s) => s.ctxSex);
  const shortlistView = useAppStore((s) => s.shortlistView);
  const hideAbility = useAppStore((s) => s.hideAbility);
  const slot = useAppStore((s) => s.top10Slot);
  const setSlot = useAppStore((s) => s.setTop10Slot);
  const effective = useAppStore((s) => s._effectiveFilter);
  const evidence = evidenceMode(mode, hideAbility);
  const key = JSON.stringify({ filter, ctxSex, slot, shortlistView, mode, evidence });
  const [answer, setAnswer] = useState<{ key: string; boards: Boards } | null>(null);

  useEffect(() => {
    let current = true;
    const filters = top10Filters({ filter, sex: ctxSex, slot, lens: mode, hideAbility, effective });
    Promise.all(
      BOARDS.map((board) =>
        invoke<PlayerListRow[]>('db_query_players', { filter: filters[board] }).then((rows) =>
          Array.isArray(rows) ? rows : [],
        ),
      ),
    ).then(
      ([best, bargain, promising]) => {
        if (current) setAnswer({ key, boards: { best: best!, bargain: bargain!, promising: promising! } });
      },
      () => {
        if (current) setAnswer({ key, boards: EMPTY });
      },
    );
    return () => {
      current = false;
    };
    // The key holds every input of the queries.
  }, [key]);

  const boards = answer?.key === key ? answer.boards : null;
  const hint = (board: BoardId) => {
    if (board === 'bargain') return t('top10.bargainHint');
    const variant = evidence ? 'Evidence' : mode === 'scout' ? 'Scout' : '';
    return t(`top10.${board}Hint${variant}`);
  };
  const pill = (code: string | null, label: string) => (
    <button
      key={code ?? 'all'}
      type="button"
      className={slot === code ? 'chip top10-pill active' : 'chip top10-pill'}
      aria-pressed={slot === code}
      onClick={() => setSlot(slot === code ? null : code)}
    >
      {label}
    </button>
  );
  const lists = boards;

  return (
    <div className={next ? 'top10 next' : 'top10 classic'} data-testid="top10">
      <header className="top10-head">
        <h3>{t('top10.title')}</h3>
        <span>{t('top10.sub')}</span> <span className={`lens-pill lens-${mode}`}>{t(`mode.${mode}`)}</span>
      </header>
      <div className="top10-pills">
        <span>{t('top10.show')}</span>
        {pill(null, t('top10.allPositions'))}
        {TOP10_GROUPS.map((group) => (
          <span key={group.key} className="top10-group">
            <small>{t(`top10.group.${group.key}`)}</small>
            {group.slots.map((code) => pill(code, code))}
          </span>
        ))}
      </div>
      {slot !== null && (
        <p className="top10-note">{t('top10.floorNote', { min: TOP10_FAMILIARITY_FLOOR })}</p>
      )}
      <div className="top10-boards">
        {BOARDS.map((board) => (
          <section key={board} className="top10-board" data-board={board}>
            <h4>{t(`top10.${board}`)}</h4>
            <p className="top10-hint">{hint(board)}</p>
            {lists === null ? (
              <p className="faint">{t('search.searching')}</p>
            ) : lists[board].length === 0 ? (
              <p className="faint">{t('top10.none')}</p>
            ) : (
              <MiniPlayerTable players={lists[board]} mode={mode} onOpenPlayer={onOpenPlayer} keepOrder />
            )}
          </section>
        ))}
      </div>
    </div>
  );
}
