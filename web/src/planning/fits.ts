import { cellRoles } from '../roles/planningServices';
import { roleFit } from '../roles/roleModel';
import {
  COARSE_POSITIONS,
  PITCH_CELL_NAMES,
  PITCH_CELLS,
  type CoarsePosition,
  type PitchCell,
} from '../shared/pitch';
import { familiarityFactor, type PlayerSide, type SideData } from './familiarity';

// Each player's role fits per position and phase, worked out once per squad so that ranking thousands of
// shapes only looks them up.

export type Phase = 'IP' | 'OOP';

/** A player's fit for a role on his attributes alone, 0..100; null when it cannot be told. */
export type RoleFitOf = (uid: number, side: PlayerSide, roleId: string) => number | null;

/** The exact attribute fit of the role engine, each player and role worked out once. */
export function exactRoleFitOf(): RoleFitOf {
  const cache = new Map<string, number>();
  return (uid, side, roleId) => {
    const key = `${uid}:${roleId}`;
    let pct = cache.get(key);
    if (pct === undefined) {
      pct = roleFit(
        { uid, attributes: side.attributes, positionFamiliarity: {}, type: 'BOTH' },
        roleId,
      ).attrPct;
      cache.set(key, pct);
    }
    return pct;
  };
}

/** The role ids of the given cells in one phase, each once, in cell then slot-map order. */
export function rolesOfCells(cells: Iterable<PitchCell>, phase: Phase): string[] {
  const ids: string[] = [];
  for (const cell of cells)
    for (const role of cellRoles(cell)[phase]) if (!ids.includes(role.id)) ids.push(role.id);
  return ids;
}

/** The cells of each coarse position. */
export const CELLS_OF_POSITION: Readonly<Record<CoarsePosition, readonly PitchCell[]>> = Object.fromEntries(
  COARSE_POSITIONS.map((position) => [
    position,
    PITCH_CELL_NAMES.filter((cell) => PITCH_CELLS[cell].coarse === position),
  ]),
) as unknown as Record<CoarsePosition, readonly PitchCell[]>;

/** A best role and its fit. */
export interface BestRole {
  roleId: string;
  /** The attribute fit times the familiarity factor. */
  pct: number;
}

/**
 * His best role over a set of roles at a position: the highest attribute fit times his familiarity factor
 * there; none when his familiarity there is below 2 or no role can be rated.
 */
export function bestRoleAt(
  uid: number,
  side: PlayerSide,
  position: CoarsePosition,
  roleIds: readonly string[],
  fitOf: RoleFitOf,
): BestRole | null {
  const familiarity = side.familiarity[position] ?? 0;
  if (!(familiarity >= 2)) return null;
  const factor = familiarityFactor(familiarity);
  let best: BestRole | null = null;
  for (const roleId of roleIds) {
    const fit = fitOf(uid, side, roleId);
    if (fit === null) continue;
    const pct = fit * factor;
    if (best === null || pct > best.pct) best = { roleId, pct };
  }
  return best;
}

/** Every player's best role per coarse position and phase, over all the roles of the position's cells. */
export interface FitTable {
  /** His best role at a position in a phase; null without side data or a fit there. */
  best(uid: number, position: CoarsePosition, phase: Phase): BestRole | null;
  /** The fit of that best role, null when there is none. */
  fit(uid: number, position: CoarsePosition, phase: Phase): number | null;
}

export function buildFitTable(
  uids: Iterable<number>,
  side: SideData,
  fitOf: RoleFitOf = exactRoleFitOf(),
): FitTable {
  const roles: Record<Phase, Record<string, string[]>> = { IP: {}, OOP: {} };
  for (const phase of ['IP', 'OOP'] as const)
    for (const position of COARSE_POSITIONS)
      roles[phase][position] = rolesOfCells(CELLS_OF_POSITION[position], phase);
  const table = new Map<string, BestRole | null>();
  for (const uid of uids) {
    const data = side.get(uid);
    if (!data) continue;
    for (const phase of ['IP', 'OOP'] as const)
      for (const position of COARSE_POSITIONS)
        table.set(
          `${uid}:${position}:${phase}`,
          bestRoleAt(uid, data, position, roles[phase][position]!, fitOf),
        );
  }
  return {
    best: (uid, position, phase) => table.get(`${uid}:${position}:${phase}`) ?? null,
    fit: (uid, position, phase) => table.get(`${uid}:${position}:${phase}`)?.pct ?? null,
  };
}
