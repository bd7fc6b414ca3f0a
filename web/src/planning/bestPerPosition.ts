import { POSITION_ORDER } from '../data/positions';
import type { CoarsePosition, PitchCell } from '../shared/pitch';
import { PITCH_CELLS } from '../shared/pitch';
import { naturalPositions, type ConsideredPositions, type PlanningPlayer } from './familiarity';
import type { FitTable } from './fits';

// "Best per position": the strongest players at each position they can actually play.

export const BEST_PER_POSITION_COUNTS = [3, 5, 10] as const;

/** The order the rows are shown in. */
export const BEST_PER_POSITION_ORDER: readonly CoarsePosition[] = POSITION_ORDER;

export interface RankedEntry {
  uid: number;
  /** His fit there with side data; null without. */
  fit: number | null;
}

export interface PositionRow {
  position: CoarsePosition;
  /** Every player filed here, best first; the panel shows the first n. */
  players: RankedEntry[];
  total: number;
}

export interface BestPerPositionInput {
  players: readonly PlanningPlayer[];
  considered?: ConsideredPositions;
  /** The fits per position with side data; without it each player files under one position. */
  fits?: FitTable | null;
  /** Whether the lens lets his ability be known exactly; a player who is not counts −1 for both abilities. */
  knownExactly?: (player: PlanningPlayer) => boolean;
}

/** The rows of every position, in the shown order; positions without players are left out. */
export function bestPerPosition(input: BestPerPositionInput): PositionRow[] {
  const known = input.knownExactly ?? (() => true);
  const byPosition = new Map<CoarsePosition, Array<{ player: PlanningPlayer; fit: number | null }>>();
  const file = (position: CoarsePosition, player: PlanningPlayer, fit: number | null) => {
    const row = byPosition.get(position) ?? [];
    row.push({ player, fit });
    byPosition.set(position, row);
  };
  for (const player of input.players) {
    const natural = naturalPositions(player);
    if (natural.length === 0) continue;
    const considered = input.considered?.get(player.uid);
    const positions =
      considered !== undefined && !natural.includes(considered) ? [...natural, considered] : natural;
    if (input.fits) {
      for (const position of positions) file(position, player, input.fits.fit(player.uid, position, 'IP'));
    } else {
      const best = (player.best_position_short ?? '').toUpperCase();
      const own =
        considered ??
        natural.find((position) => position === best || (best === 'STC' && position === 'ST')) ??
        natural[0]!;
      file(own, player, null);
    }
  }
  const ability = (player: PlanningPlayer, value: number | null | undefined) =>
    known(player) ? (typeof value === 'number' ? value : -1) : -1;
  const rows: PositionRow[] = [];
  for (const position of BEST_PER_POSITION_ORDER) {
    const entries = byPosition.get(position);
    if (!entries) continue;
    entries.sort(
      (a, b) =>
        (input.fits ? (b.fit ?? -1) - (a.fit ?? -1) : 0) ||
        ability(b.player, b.player.ca) - ability(a.player, a.player.ca) ||
        ability(b.player, b.player.pa) - ability(a.player, a.player.pa) ||
        a.player.uid - b.player.uid,
    );
    rows.push({
      position,
      players: entries.map(({ player, fit }) => ({ uid: player.uid, fit })),
      total: entries.length,
    });
  }
  return rows;
}

/**
 * The rows a view shows: every row, or with the formation's cells only the positions it fields (every row when
 * none matches).
 */
export function rowsForFormation(
  rows: readonly PositionRow[],
  cells: readonly PitchCell[] | null,
): PositionRow[] {
  if (cells === null) return [...rows];
  const fielded = new Set(cells.map((cell) => PITCH_CELLS[cell].coarse));
  const own = rows.filter((row) => fielded.has(row.position));
  return own.length > 0 ? own : [...rows];
}
