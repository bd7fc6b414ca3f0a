import { familiarityFactor } from '../roles/familiarity';
import { PITCH_CELLS, isCoarsePosition, type CoarsePosition, type PitchCell } from '../shared/pitch';
import { positionGroupOf, type PositionGroup } from '../shared/players';
import type { PlayerAttrs } from '../data/playerTypes';

export { familiarityFactor };

/** What the planning tools read of a squad row. */
export interface PlanningPlayer {
  uid: number;
  is_ours?: boolean | null;
  knowledge_level?: number | null;
  scout_percentile?: number | null;
  common_name?: string | null;
  age?: number | null;
  ca?: number | null;
  pa?: number | null;
  best_position_short?: string | null;
  positions_natural_short?: string | null;
}

/** A player's side data: his attributes and his familiarity per natural position (0..20). */
export interface PlayerSide {
  attributes: Record<string, number>;
  familiarity: Partial<Record<CoarsePosition, number>>;
}

export type SideData = ReadonlyMap<number, PlayerSide>;

/** The side data of a `db_query_player_attrs` answer, by uid. */
export function sideDataFrom(answer: readonly PlayerAttrs[] | null | undefined): Map<number, PlayerSide> {
  const side = new Map<number, PlayerSide>();
  for (const player of answer ?? []) {
    const attributes: Record<string, number> = {};
    for (const entry of player.attributes ?? []) attributes[entry.attr_key] = entry.true_value;
    const familiarity: Partial<Record<CoarsePosition, number>> = {};
    for (const { slot, familiarity: value } of player.positions ?? []) {
      const code = slot === 'STC' ? 'ST' : slot === 'DMC' ? 'DM' : slot;
      if (isCoarsePosition(code) && typeof value === 'number') familiarity[code] = value;
    }
    side.set(player.uid, { attributes, familiarity });
  }
  return side;
}

/** Whether a player has familiarity data to rate him by. */
export function hasFamiliarity(side: PlayerSide | undefined): side is PlayerSide {
  return side !== undefined && Object.keys(side.familiarity).length > 0;
}

/** His highest familiarity over a set of natural positions (0 without data). */
export function familiarityOver(side: PlayerSide | undefined, natural: Iterable<CoarsePosition>): number {
  let best = 0;
  if (!side) return best;
  for (const position of natural) best = Math.max(best, side.familiarity[position] ?? 0);
  return best;
}

/** His familiarity at a cell: the highest over the cell's natural positions. */
export function familiarityAtCell(side: PlayerSide | undefined, cell: PitchCell): number {
  return familiarityOver(side, PITCH_CELLS[cell].natural);
}

export type FamiliarityLevel = 'natural' | 'adjacent' | 'makeshift';

/** The groups next to each group, for players without familiarity data. */
export const NEIGHBOUR_GROUPS: Readonly<Record<PositionGroup, readonly PositionGroup[]>> = {
  CB: ['FB', 'DM'],
  FB: ['CB', 'W'],
  DM: ['CM', 'CB'],
  CM: ['DM', 'AM'],
  AM: ['CM', 'W'],
  W: ['AM', 'FB'],
  ST: ['AM', 'W'],
  GK: [],
};

/**
 * How a player stands at a cell: natural from familiarity 15, adjacent from 9, else makeshift; without
 * familiarity data by his best position's group against the cell's groups.
 */
export function familiarityLevel(
  player: Pick<PlanningPlayer, 'best_position_short'>,
  side: PlayerSide | undefined,
  cell: PitchCell,
): FamiliarityLevel {
  if (hasFamiliarity(side)) {
    const value = familiarityAtCell(side, cell);
    return value >= 15 ? 'natural' : value >= 9 ? 'adjacent' : 'makeshift';
  }
  const group = positionGroupOf(player.best_position_short);
  const groups = PITCH_CELLS[cell].groups;
  if (groups.includes(group)) return 'natural';
  if (NEIGHBOUR_GROUPS[group].some((g) => groups.includes(g))) return 'adjacent';
  return 'makeshift';
}

/** The natural positions of a row (`positions_natural_short`), as coarse positions in their listed order. */
export function naturalPositions(player: Pick<PlanningPlayer, 'positions_natural_short'>): CoarsePosition[] {
  const out: CoarsePosition[] = [];
  for (const part of (player.positions_natural_short ?? '').split(/[\s,/]+/)) {
    const code = part.trim().toUpperCase();
    const coarse = code === 'STC' ? 'ST' : code === 'DMC' ? 'DM' : code;
    if (isCoarsePosition(coarse) && !out.includes(coarse)) out.push(coarse);
  }
  return out;
}

/** The positions the user files players under, by uid; only coarse positions count. */
export type ConsideredPositions = ReadonlyMap<number, CoarsePosition>;

/** Considered positions from the stored object of uid to position. */
export function consideredFrom(stored: Readonly<Record<string, string>>): Map<number, CoarsePosition> {
  const out = new Map<number, CoarsePosition>();
  for (const [uid, position] of Object.entries(stored)) {
    const id = Number(uid);
    if (Number.isInteger(id) && isCoarsePosition(position)) out.set(id, position);
  }
  return out;
}
