import { COARSE_LABELS, COARSE_POSITIONS, isCoarsePosition, type CoarsePosition } from '../shared/pitch';
import { familiarityOver, type ConsideredPositions, type PlanningPlayer, type SideData } from './familiarity';
import type { FormationNeed } from './formations';
import { planningKeys, readStored, writeStored } from './storage';

// The depth chart: every player filed at one position of the formation, in the user's saved order, against
// the number of players the user wants there.

export const DEPTH_WANT_MAX = 15;
/** The familiarity from which a player files at a position of the formation. */
export const DEPTH_FAMILIARITY = 9;

export type DepthWants = Partial<Record<CoarsePosition, number>>;

function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

/** The stored wants, each rounded and held to 0..15; other entries are left out. */
export function readDepthWants(saveId: string): DepthWants {
  const stored = readStored(planningKeys.depthWant(saveId));
  const wants: DepthWants = {};
  if (!isObject(stored)) return wants;
  for (const [position, value] of Object.entries(stored)) {
    if (!isCoarsePosition(position) || typeof value !== 'number' || !Number.isFinite(value)) continue;
    wants[position] = Math.min(DEPTH_WANT_MAX, Math.max(0, Math.round(value)));
  }
  return wants;
}

export function writeDepthWants(saveId: string, wants: DepthWants): void {
  writeStored(planningKeys.depthWant(saveId), Object.keys(wants).length > 0 ? wants : null);
}

/** The want of a position: the stored one, else 2 per starting slot. */
export function depthWant(need: number, stored: number | undefined): number {
  return stored ?? 2 * need;
}

export type DepthOrder = Record<string, number[]>;

/** The user's saved order per position for a formation key; invalid entries are left out. */
export function readDepthOrder(saveId: string, key: string): DepthOrder {
  const stored = readStored(planningKeys.depthOrder(saveId, key));
  const order: DepthOrder = {};
  if (!isObject(stored)) return order;
  for (const [position, uids] of Object.entries(stored))
    if (Array.isArray(uids)) order[position] = uids.filter((uid): uid is number => typeof uid === 'number');
  return order;
}

export function writeDepthOrder(saveId: string, key: string, order: DepthOrder): void {
  writeStored(planningKeys.depthOrder(saveId, key), order);
}

/** The saved uids that are present first, in saved order, then the rest in the row's order. */
export function applySavedOrder(row: readonly number[], saved: readonly number[] | undefined): number[] {
  if (!saved || saved.length === 0) return [...row];
  const present = new Set(row);
  const first = saved.filter((uid, index) => present.has(uid) && saved.indexOf(uid) === index);
  const chosen = new Set(first);
  return [...first, ...row.filter((uid) => !chosen.has(uid))];
}

export type DepthMove = 'top' | 'up' | 'down';

/** The row's order after a move, to be stored as the position's saved order. */
export function moveInRow(row: readonly number[], uid: number, move: DepthMove): number[] {
  const order = [...row];
  const index = order.indexOf(uid);
  if (index < 0) return order;
  const target =
    move === 'top' ? 0 : move === 'up' ? Math.max(0, index - 1) : Math.min(order.length - 1, index + 1);
  order.splice(index, 1);
  order.splice(target, 0, uid);
  return order;
}

export interface DepthRow {
  position: CoarsePosition;
  label: string;
  need: number;
  want: number;
  /** The players filed here, in shown order. */
  players: number[];
  /** Fewer players than wanted. */
  short: boolean;
}

export interface DepthChart {
  rows: DepthRow[];
  /** Players with no familiarity of 9 or more at any position of the formation. */
  doesntFit: number[];
}

export interface DepthInput {
  players: readonly PlanningPlayer[];
  side: SideData;
  considered?: ConsideredPositions;
  needs: readonly FormationNeed[];
  moneyball: boolean;
  savedOrder?: DepthOrder;
  wants?: DepthWants;
}

/** Where a player files: his considered position when the formation fields it, else his most familiar one from 9. */
export function depthPositionOf(
  player: PlanningPlayer,
  input: Pick<DepthInput, 'side' | 'considered' | 'needs'>,
): CoarsePosition | null {
  const considered = input.considered?.get(player.uid);
  if (considered !== undefined && input.needs.some((need) => need.position === considered)) return considered;
  const side = input.side.get(player.uid);
  let best: CoarsePosition | null = null;
  let bestValue = -1;
  for (const need of input.needs) {
    const value = familiarityOver(side, need.natural);
    if (value > bestValue) {
      best = need.position;
      bestValue = value;
    }
  }
  return bestValue >= DEPTH_FAMILIARITY ? best : null;
}

function nameOf(player: PlanningPlayer): string {
  return player.common_name || `#${player.uid}`;
}

/** The depth chart over the formation's needs, rows in the coarse order. */
export function depthChart(input: DepthInput): DepthChart {
  const filed = new Map<CoarsePosition, PlanningPlayer[]>();
  const doesntFit: PlanningPlayer[] = [];
  for (const player of input.players) {
    const position = depthPositionOf(player, input);
    if (position === null) doesntFit.push(player);
    else filed.set(position, [...(filed.get(position) ?? []), player]);
  }
  const byAbility = (a: PlanningPlayer, b: PlanningPlayer) => (b.ca ?? 0) - (a.ca ?? 0);
  const byName = (a: PlanningPlayer, b: PlanningPlayer) =>
    nameOf(a).localeCompare(nameOf(b)) || a.uid - b.uid;
  const rows: DepthRow[] = [];
  for (const position of COARSE_POSITIONS) {
    const need = input.needs.find((entry) => entry.position === position);
    if (!need) continue;
    const own = [...(filed.get(position) ?? [])];
    if (input.moneyball) {
      const familiarity = (player: PlanningPlayer) =>
        familiarityOver(input.side.get(player.uid), need.natural);
      own.sort((a, b) => familiarity(b) - familiarity(a) || byName(a, b));
    } else own.sort(byAbility);
    const players = applySavedOrder(
      own.map((player) => player.uid),
      input.savedOrder?.[position],
    );
    const want = depthWant(need.need, input.wants?.[position]);
    rows.push({
      position,
      label: COARSE_LABELS[position],
      need: need.need,
      want,
      players,
      short: players.length < want,
    });
  }
  doesntFit.sort(input.moneyball ? byName : byAbility);
  return { rows, doesntFit: doesntFit.map((player) => player.uid) };
}

/** Stored wants at positions the current shape does not field, in the coarse order. */
export function wantsOutsideShape(wants: DepthWants, needs: readonly FormationNeed[]): CoarsePosition[] {
  return COARSE_POSITIONS.filter(
    (position) => wants[position] !== undefined && !needs.some((need) => need.position === position),
  );
}
