import { COARSE_POSITIONS, type CoarsePosition } from '../shared/pitch';
import type { PlanningPlayer, SideData } from './familiarity';
import { bestRoleAt, rolesOfCells, type Phase, type RoleFitOf } from './fits';
import type { FormationNeed } from './formations';
import type { DepthRow, DepthWants } from './depth';

// Gaps: positions of the formation that are thin against the want, or whose best player fits his roles
// poorly in or out of possession.

/** Below this best fit a position is weak in that phase. */
export const WEAK_FIT = 65;

export type GapFlag = 'weak IP' | 'weak OOP' | 'thin';

export interface PositionGap {
  position: CoarsePosition;
  label: string;
  bodies: number;
  want: number;
  /** The best fit over the squad in each phase; null when fits are not used. */
  ipBest: number | null;
  oopBest: number | null;
  flags: GapFlag[];
  /** The user stored a want here. */
  storedWant: boolean;
}

export interface GapsInput {
  needs: readonly FormationNeed[];
  rows: readonly DepthRow[];
  wants: DepthWants;
  /** Role fits are available and the lens is not Moneyball. */
  useFits: boolean;
  players: readonly PlanningPlayer[];
  side: SideData;
  fitOf?: RoleFitOf;
}

/** The best fit over the squad at a position in one phase: over the roles of the position's cells in the shape. */
export function positionBest(
  need: FormationNeed,
  phase: Phase,
  players: readonly PlanningPlayer[],
  side: SideData,
  fitOf: RoleFitOf,
): number {
  const roles = rolesOfCells(need.cells, phase);
  let best = 0;
  for (const player of players) {
    const data = side.get(player.uid);
    if (!data || !((data.familiarity[need.position] ?? 0) > 1)) continue;
    const fit = bestRoleAt(player.uid, data, need.position, roles, fitOf);
    if (fit && fit.pct > best) best = fit.pct;
  }
  return best;
}

/** Every position of the formation with its gap figures, flagged ones first as the panel orders them. */
export function positionGaps(input: GapsInput, fitOf?: RoleFitOf): PositionGap[] {
  const rate = fitOf ?? input.fitOf;
  const gaps: PositionGap[] = [];
  for (const need of input.needs) {
    const row = input.rows.find((entry) => entry.position === need.position);
    const bodies = row?.players.length ?? 0;
    const want = row?.want ?? 2 * need.need;
    const flags: GapFlag[] = [];
    let ipBest: number | null = null;
    let oopBest: number | null = null;
    if (input.useFits && rate) {
      ipBest = positionBest(need, 'IP', input.players, input.side, rate);
      oopBest = positionBest(need, 'OOP', input.players, input.side, rate);
      if (ipBest < WEAK_FIT) flags.push('weak IP');
      if (oopBest < WEAK_FIT) flags.push('weak OOP');
    }
    if (bodies < want) flags.push('thin');
    gaps.push({
      position: need.position,
      label: row?.label ?? need.position,
      bodies,
      want,
      ipBest,
      oopBest,
      flags,
      storedWant: input.wants[need.position] !== undefined,
    });
  }
  const coarse = (gap: PositionGap) => COARSE_POSITIONS.indexOf(gap.position);
  const thin = (gap: PositionGap) => gap.flags.includes('thin');
  return gaps.sort((a, b) => {
    const fa = a.flags.length > 0;
    const fb = b.flags.length > 0;
    if (fa !== fb) return fa ? -1 : 1;
    if (fa) {
      if (thin(a) !== thin(b)) return thin(a) ? -1 : 1;
      if (thin(a)) {
        if ((a.bodies === 0) !== (b.bodies === 0)) return a.bodies === 0 ? -1 : 1;
        const shortage = b.want - b.bodies - (a.want - a.bodies);
        if (shortage !== 0) return shortage;
      }
    }
    return coarse(a) - coarse(b);
  });
}

/** The gaps the panel lists: the flagged ones and those with a stored want. */
export function listedGaps(gaps: readonly PositionGap[]): PositionGap[] {
  return gaps.filter((gap) => gap.flags.length > 0 || gap.storedWant);
}

export function flaggedGaps(gaps: readonly PositionGap[]): PositionGap[] {
  return gaps.filter((gap) => gap.flags.length > 0);
}
