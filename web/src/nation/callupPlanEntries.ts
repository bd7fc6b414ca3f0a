import type { PlayerListRow } from '../data/playerTypes';
import type { Lens } from '../store';
import type { FormationNeed, SideData } from '../planning';
import type { PlanningModel } from '../team/planningModel';
import {
  levelOf,
  planFit,
  seedCallupPlan,
  type EligibleNation,
  type LevelId,
  type Overrides,
  type PlanEntry,
} from './nationModel';

export interface CallupPlanSource {
  lens: Lens;
  hideAbility: boolean;
  nationId: number;
  levelId: LevelId;
  /** The managed nation's working set. */
  working: readonly PlayerListRow[];
  /** The planning model over the working set: its depth chart files the players. */
  model: PlanningModel;
  /** The working set's attributes and familiarities, as the lens shows them. */
  side: SideData;
  squad: readonly PlayerListRow[];
  targets: ReadonlyMap<number, EligibleNation>;
  overrides: Overrides;
}

/** The call-up plan of a nation and level: the working set's seeded lanes with the user's overrides. */
export function callupPlanEntries(source: CallupPlanSource): PlanEntry[] {
  const { model, side } = source;
  const needs = new Map(model.needs.map((need) => [need.position, need]));
  const filedAt = new Map<number, FormationNeed>();
  for (const row of model.depth.rows) {
    const need = needs.get(row.position);
    if (need) for (const uid of row.players) filedAt.set(uid, need);
  }
  const phase = model.phase === 'oop' ? 'OOP' : 'IP';
  return seedCallupPlan({
    level: levelOf(source.levelId),
    nationId: source.nationId,
    working: source.working,
    squad: source.squad,
    depth: model.depth.rows,
    targets: source.targets,
    full: source.lens === 'full' && !source.hideAbility,
    overrides: source.overrides,
    fitOf: (uid) => {
      const need = filedAt.get(uid);
      return need && model.fitsAvailable ? planFit(uid, need, phase, side, model.fitOf) : null;
    },
  });
}
