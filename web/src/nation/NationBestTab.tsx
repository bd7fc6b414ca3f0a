import { useMemo } from 'react';
import { useTranslation } from 'react-i18next';
import type { PlayerAttrs, PlayerListRow } from '../data/playerTypes';
import { roleFitsAvailable } from '../roles/planningServices';
import type { Lens } from '../store';
import { BestPerPositionList } from '../team/PlanningPanels';
import { bestPerPosition, buildFitTable, lensRoleFitOf, sideDataFrom } from '../planning';
import { knownExactly } from '../team/planningModel';
import { useConsideredPositions, useSaveFormation } from '../team/usePlanning';

/** Players listed per position on the Nation view. */
export const NATION_BEST_COUNT = 10;

export interface NationBestTabProps {
  lens: Lens;
  /** The filtered pool. */
  pool: readonly PlayerListRow[];
  squad: readonly PlayerListRow[];
  nationId: number;
  /** The planning scope key the XI workbench keeps its formation and considered positions under. */
  scopeKey: string;
  /** The pool's attributes and familiarities as the back end answered them, when they were read. */
  sideAnswer: readonly PlayerAttrs[] | null;
  onOpenPlayer(uid: number): void;
}

/**
 * "Best per position": the planning tools' list over the filtered pool, 10 per position, each player marked as
 * in the squad or not called up, and as eligible through a second nationality.
 */
export function NationBestTab({
  lens,
  pool,
  squad,
  nationId,
  scopeKey,
  sideAnswer,
  onOpenPlayer,
}: NationBestTabProps) {
  const { t } = useTranslation();
  const { formation } = useSaveFormation(scopeKey);
  // The positions the user files players under on this nation's planning tools.
  const considered = useConsideredPositions(scopeKey);
  const rows = useMemo(() => new Map(pool.map((row) => [row.uid, row])), [pool]);
  const called = useMemo(() => new Set(squad.map((row) => row.uid)), [squad]);
  const all = useMemo(() => {
    if (lens === 'moneyball') return [];
    const side = sideDataFrom(sideAnswer ?? []);
    const fits =
      side.size > 0 && roleFitsAvailable()
        ? buildFitTable(
            pool.map((row) => row.uid),
            side,
            lensRoleFitOf(lens, rows, sideAnswer ?? []),
          )
        : null;
    return bestPerPosition({ players: pool, considered, fits, knownExactly: knownExactly(lens) });
  }, [lens, pool, rows, sideAnswer, considered]);
  if (lens === 'moneyball') return <p className="faint nation-best-note">{t('nation.plan.moneyball')}</p>;
  const marks = (uid: number) => {
    const row = rows.get(uid);
    const second = typeof row?.nation_id === 'number' && row.nation_id !== nationId;
    return (
      <>
        {' '}
        {called.has(uid) ? (
          <span className="tag good">{t('nation.best.inSquad')}</span>
        ) : (
          <span className="tag neutral">{t('nation.best.notCalled')}</span>
        )}
        {second && (
          <>
            {' '}
            <span className="tag warn">{t('nation.best.second')}</span>
          </>
        )}
      </>
    );
  };
  return (
    <div className="nation-best">
      <BestPerPositionList
        all={all}
        ipCells={formation.ipCells}
        formationName={formation.ip}
        rows={rows}
        onOpenPlayer={onOpenPlayer}
        count={NATION_BEST_COUNT}
        marks={marks}
        linkTitle={(name) => t('nation.openTip', { name })}
      />
    </div>
  );
}
