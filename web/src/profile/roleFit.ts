import { familiarityFactor, foldSlot } from '../roles';
import type { AttributeKnowledge } from './enrichment';
import { roleFitRange } from '../scout/fog';
import { round2 } from '../shared/numbers';

/** The positions offered by the table's "Fit at" column, in menu order. */
export const FIT_POSITIONS = [
  'GK',
  'DL',
  'DC',
  'DR',
  'WBL',
  'DM',
  'WBR',
  'ML',
  'MC',
  'MR',
  'AML',
  'AMC',
  'AMR',
  'ST',
] as const;
export type FitPosition = (typeof FIT_POSITIONS)[number];
export type FitPhase = 'IP' | 'OOP';

/** A catalogue role as the fit search reads it. */
export interface FitRole {
  id: string;
  name: string;
  phase: FitPhase;
  /** A goalkeeper role. */
  gk: boolean;
  slots: readonly string[];
  weights: ReadonlyArray<readonly [string, number]>;
}

/** The player as the fit search reads him: familiarity per slot and the attribute percentage of a role. */
export interface FitPlayer {
  positionFamiliarity: Readonly<Record<string, number>>;
  isGoalkeeper: boolean;
  /** The role's attribute percentage before the familiarity factor; null when it cannot be rated. */
  attrPct(role: FitRole): number | null;
  /** The scouted interval of the role's attribute percentage; null when none. */
  attrInterval?(role: FitRole): { lo: number; hi: number } | null;
}

export interface PositionFit {
  roleId: string;
  roleName: string;
  pct: number;
}

export interface ScoutedPositionFit {
  roleId: string;
  roleName: string;
  lo: number;
  hi: number;
}

function familiarityAt(player: FitPlayer, slot: string): number {
  const direct = player.positionFamiliarity[slot];
  if (direct !== undefined) return direct;
  for (const [code, familiarity] of Object.entries(player.positionFamiliarity))
    if (foldSlot(code) === slot) return familiarity;
  return 1;
}

/** The role slots that fold to the position, each with its familiarity factor; slots below familiarity 2 are left out. */
function qualifyingSlots(player: FitPlayer, position: string, roles: readonly FitRole[]) {
  const familiarity = familiarityAt(player, position);
  if (familiarity < 2) return null;
  const factor = familiarityFactor(familiarity);
  const candidates = roles.filter(
    (role) => role.gk === player.isGoalkeeper && role.slots.some((slot) => foldSlot(slot) === position),
  );
  return { factor, candidates };
}

/** The player's best role fit at a position and phase at his real familiarity there; null when he cannot play it. */
export function positionFitSearch(
  player: FitPlayer,
  position: string,
  phase: FitPhase,
  roles: readonly FitRole[],
): PositionFit | null {
  const slots = qualifyingSlots(player, position, roles);
  if (!slots) return null;
  let best: PositionFit | null = null;
  for (const role of slots.candidates) {
    if (role.phase !== phase) continue;
    const pct = player.attrPct(role);
    if (pct === null) continue;
    const fit = Math.min(100, round2(pct * slots.factor));
    if (best === null || fit > best.pct) best = { roleId: role.id, roleName: role.name, pct: fit };
  }
  return best;
}

/** The scouted form of the search: the interval with the largest sum of its ends wins. */
export function scoutedPositionFitSearch(
  player: FitPlayer,
  position: string,
  phase: FitPhase,
  roles: readonly FitRole[],
): ScoutedPositionFit | null {
  const slots = qualifyingSlots(player, position, roles);
  if (!slots || !player.attrInterval) return null;
  let best: ScoutedPositionFit | null = null;
  for (const role of slots.candidates) {
    if (role.phase !== phase) continue;
    const interval = player.attrInterval(role);
    if (!interval) continue;
    const lo = Math.min(100, round2(interval.lo * slots.factor));
    const hi = Math.min(100, round2(interval.hi * slots.factor));
    if (best === null || lo + hi > best.lo + best.hi) best = { roleId: role.id, roleName: role.name, lo, hi };
  }
  return best;
}

/** A role fit whose fogged range is asked: its role, the slot it is rated at and its familiarity factor. */
export interface IntervalFit {
  roleId: string;
  slot: string;
  familiarityFactor?: number | undefined;
}

/**
 * For each fit, the range its role's fit can take given what the scouts know, times the fit's familiarity
 * factor (1 when none), two decimals, at most 100. Keyed "{role id}:{slot}".
 */
export function scoutedRoleIntervals(
  fits: readonly IntervalFit[],
  attrs: Readonly<Record<string, number>>,
  knowledge: Readonly<Record<string, AttributeKnowledge>>,
): Map<string, { lo: number; hi: number }> {
  const intervals = new Map<string, { lo: number; hi: number }>();
  for (const fit of fits) {
    const range = roleFitRange(attrs, knowledge, fit.roleId);
    const factor = fit.familiarityFactor ?? 1;
    const scaled = (bound: number) => Math.min(100, round2(bound * factor));
    intervals.set(`${fit.roleId}:${fit.slot}`, { lo: scaled(range.lo), hi: scaled(range.hi) });
  }
  return intervals;
}

/** The fog's name for the same ranges. */
export const fitIntervals = scoutedRoleIntervals;

/** A range as text: the one number when both ends round alike, else "lo–hi". */
export function fitRangeText(interval: { lo: number; hi: number }): string {
  const lo = Math.round(interval.lo);
  const hi = Math.round(interval.hi);
  return lo === hi ? String(lo) : `${lo}–${hi}`;
}

/** The label of a fit: "{lo}–{hi}%" (one number when both round alike), else the fit with two decimals. */
export function fitLabel(fit: number | null, interval: { lo: number; hi: number } | null): string {
  if (interval) return `${fitRangeText(interval)}%`;
  return fit === null ? '—' : `${fit.toFixed(2)}%`;
}

/** The percentage a fit is coloured by: the interval's middle, else the fit. */
export function fitColourPct(fit: number | null, interval: { lo: number; hi: number } | null): number | null {
  if (interval) return (interval.lo + interval.hi) / 2;
  return fit;
}

/** A fit's cell: its label and the percentage it is coloured by. */
export function fitCell(
  fit: number | null,
  interval: { lo: number; hi: number } | null,
): { label: string; colorPct: number | null } {
  return { label: fitLabel(fit, interval), colorPct: fitColourPct(fit, interval) };
}
