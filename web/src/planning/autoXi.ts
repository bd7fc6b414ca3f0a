import { PITCH_CELL_NAMES, PITCH_CELLS, type PitchCell } from '../shared/pitch';
import { positionGroupOf } from '../shared/players';
import {
  familiarityAtCell,
  familiarityFactor,
  hasFamiliarity,
  type ConsideredPositions,
  type PlanningPlayer,
  type SideData,
} from './familiarity';

// The automatic eleven: every cell in slot order takes the best-scoring player not yet placed.

/** Current ability that stands in for a missing one. */
const MISSING_CA = 60;
/** What a player without familiarity data keeps of his ability outside his best position's group. */
const OUT_OF_GROUP = 0.05;
/** The bonus at a cell whose natural positions include his considered position. */
const CONSIDERED_BONUS = 1.03;

export interface AutoXiContext {
  side: SideData;
  considered?: ConsideredPositions;
  /** His place in the user's saved depth order; only an editable workbench passes it. */
  manualRank?: ReadonlyMap<number, number>;
  /** Players who fill the cells first. */
  preferred?: ReadonlySet<number>;
  /** Scores worked out in advance, by uid and cell (see `withScoreTable`). */
  scores?: ReadonlyMap<number, ReadonlyMap<PitchCell, number>>;
}

/** A player's automatic-XI score at a cell. */
export function autoXiScore(player: PlanningPlayer, cell: PitchCell, context: AutoXiContext): number {
  const known = context.scores?.get(player.uid)?.get(cell);
  if (known !== undefined) return known;
  const info = PITCH_CELLS[cell];
  const ca = typeof player.ca === 'number' ? player.ca : MISSING_CA;
  const side = context.side.get(player.uid);
  let score: number;
  if (hasFamiliarity(side)) score = ca * familiarityFactor(familiarityAtCell(side, cell));
  else score = info.groups.includes(positionGroupOf(player.best_position_short)) ? ca : ca * OUT_OF_GROUP;
  const considered = context.considered?.get(player.uid);
  if (considered !== undefined && info.natural.includes(considered)) score *= CONSIDERED_BONUS;
  return score;
}

export interface AutoXi {
  /** One uid or null per cell, in slot order. */
  xi: Array<number | null>;
  /** The players not placed, in squad order. */
  bench: number[];
}

function better(a: { score: number; rank: number }, b: { score: number; rank: number }): boolean {
  const ra = Math.round(a.score);
  const rb = Math.round(b.score);
  if (ra !== rb) return ra > rb;
  if (a.rank !== b.rank) return a.rank < b.rank;
  return a.score > b.score;
}

function pick(
  cell: PitchCell,
  pool: readonly PlanningPlayer[],
  placed: ReadonlySet<number>,
  context: AutoXiContext,
): { uid: number; score: number } | null {
  let best: { uid: number; score: number; rank: number } | null = null;
  for (const player of pool) {
    if (placed.has(player.uid)) continue;
    const candidate = {
      uid: player.uid,
      score: autoXiScore(player, cell, context),
      rank: context.manualRank?.get(player.uid) ?? Infinity,
    };
    if (best === null || better(candidate, best)) best = candidate;
  }
  return best;
}

/**
 * The automatic eleven over a formation's cells: highest score first; ties go to the higher rounded score,
 * then the lower manual rank (none last), then the higher exact score. Preferred players fill the cells first
 * (a cell whose best preferred score is 0 stays open for everyone).
 */
export function autoXi(
  cells: readonly PitchCell[],
  players: readonly PlanningPlayer[],
  context: AutoXiContext,
): AutoXi {
  const xi: Array<number | null> = cells.map(() => null);
  const placed = new Set<number>();
  const preferred = context.preferred;
  if (preferred && preferred.size > 0) {
    const pool = players.filter((player) => preferred.has(player.uid));
    cells.forEach((cell, index) => {
      const chosen = pick(cell, pool, placed, context);
      if (chosen && chosen.score > 0) {
        xi[index] = chosen.uid;
        placed.add(chosen.uid);
      }
    });
  }
  cells.forEach((cell, index) => {
    if (xi[index] !== null) return;
    const chosen = pick(cell, players, placed, context);
    if (chosen) {
      xi[index] = chosen.uid;
      placed.add(chosen.uid);
    }
  });
  return { xi, bench: players.filter((player) => !placed.has(player.uid)).map((player) => player.uid) };
}

/**
 * Each player's manual rank: his place in the user's saved depth order, the first place found over the
 * positions as they are stored.
 */
export function manualRankFrom(order: Readonly<Record<string, readonly number[]>>): Map<number, number> {
  const rank = new Map<number, number>();
  for (const uids of Object.values(order))
    uids.forEach((uid, index) => {
      if (!rank.has(uid)) rank.set(uid, index);
    });
  return rank;
}

/** The context with every player's score at every cell worked out once, for picking many elevens. */
export function withScoreTable(players: readonly PlanningPlayer[], context: AutoXiContext): AutoXiContext {
  const { scores: _previous, ...plain } = context;
  const scores = new Map<number, Map<PitchCell, number>>();
  for (const player of players) {
    const own = new Map<PitchCell, number>();
    for (const cell of PITCH_CELL_NAMES) own.set(cell, autoXiScore(player, cell, plain));
    scores.set(player.uid, own);
  }
  return { ...context, scores };
}
