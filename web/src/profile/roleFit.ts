import {
  countsAsGoalkeeper,
  createRoleFitEngine,
  expandSlot,
  familiarityFactor,
  homeSlot,
  positionGroupRoles,
  roleAttributeWeights,
  roleCatalogue,
  roleFitsByPhase,
  ROLE_SLOTS,
  slotRoles,
  type RoleFitProvider,
  type RoleFitResult,
  type RolePlayer,
} from '../roles';
import type { AttributeKnowledge } from './enrichment';
import { foggedRoleFit, roleFitRange } from '../scout/fog';
import { round2 } from '../shared/numbers';
import { formatCount, formatPercent } from '../i18n/format';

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
  /** His type by familiarities; without it, a goalkeeper or an outfield player by `isGoalkeeper`. */
  type?: 'GK' | 'OUTFIELD' | 'BOTH';
  /** The role's attribute percentage before the familiarity factor; null when it cannot be rated. */
  attrPct(role: FitRole): number | null;
  /** The scouted interval of the role's attribute percentage; null when none. */
  attrInterval?(role: FitRole): { lo: number; hi: number } | null;
}

interface PositionAnswer {
  pos: string;
  roleId: string;
  /** The role's name (also as `roleName`). */
  name: string;
  roleName: string;
  phase: FitPhase;
  familiarity: number;
  factor: number;
  /** Asked as if he were natural at the position. */
  hypothetical: boolean;
}

export interface PositionFit extends PositionAnswer {
  attrPct: number;
  pct: number;
}

export interface ScoutedPositionFit extends PositionAnswer {
  lo: number;
  hi: number;
}

/** A slot's short position: "STCL" → "ST", "DMCR" → "DM", "MCL" and "M" → "MC", "DCR" → "DC"; others as they are. */
export function shortPosition(slot: string): string {
  const code = slot.toUpperCase();
  if (code === 'GK') return 'GK';
  if (code.startsWith('ST')) return 'ST';
  if (code.startsWith('DM')) return 'DM';
  if (code.startsWith('AMC')) return 'AMC';
  if (code.startsWith('AM') || code.startsWith('WB')) return code;
  if (code.startsWith('MC') || code === 'M') return 'MC';
  if (code.startsWith('ML')) return 'ML';
  if (code.startsWith('MR')) return 'MR';
  if (code.startsWith('DC')) return 'DC';
  return code;
}

// The one slot each short position is asked at.
const POSITION_SLOTS: Readonly<Record<string, string>> = { DM: 'DMC', ST: 'STC' };

function positionSlot(position: string): string {
  const short = shortPosition(position);
  return POSITION_SLOTS[short] ?? short;
}

function suitsType(player: FitPlayer, role: FitRole): boolean {
  const type = player.type ?? (player.isGoalkeeper ? 'GK' : 'OUTFIELD');
  return type === 'BOTH' || role.gk === (type === 'GK');
}

export interface PositionCandidate {
  role: FitRole;
  roleId: string;
  famSlot: string;
  fam: number;
  factor: number;
}

/**
 * The roles to try at a short position and phase: every role of the asked slot's position group that suits
 * the player's type, with the slot's familiarity (1 when he has none) and its factor (1 as if natural).
 * Below familiarity 2 there are none unless asked as if natural.
 */
export function positionCandidates(
  player: FitPlayer,
  position: string,
  phase: FitPhase,
  roles: readonly FitRole[],
  asIfNatural = false,
): PositionCandidate[] {
  const slot = positionSlot(position);
  const fam = player.positionFamiliarity[slot] ?? player.positionFamiliarity[shortPosition(position)] ?? 1;
  if (!asIfNatural && fam < 2) return [];
  const factor = asIfNatural ? 1 : familiarityFactor(fam);
  const group = new Set(expandSlot(slot));
  return roles
    .filter((role) => role.phase === phase && suitsType(player, role) && role.slots.some((s) => group.has(s)))
    .map((role) => ({ role, roleId: role.id, famSlot: slot, fam, factor }));
}

/** The player's best role fit at a position and phase (the first on equal fits); null when none is there. */
export function positionFitSearch(
  player: FitPlayer,
  position: string,
  phase: FitPhase,
  roles: readonly FitRole[],
  asIfNatural = false,
): PositionFit | null {
  let best: PositionFit | null = null;
  for (const { role, fam, factor } of positionCandidates(player, position, phase, roles, asIfNatural)) {
    const attrPct = player.attrPct(role);
    if (attrPct === null) continue;
    const pct = Math.min(100, round2(attrPct * factor));
    if (best === null || pct > best.pct)
      best = {
        pos: shortPosition(position),
        roleId: role.id,
        name: role.name,
        roleName: role.name,
        phase,
        attrPct,
        familiarity: fam,
        factor,
        pct,
        hypothetical: asIfNatural,
      };
  }
  return best;
}

/** The scouted form of the search: the interval with the largest sum of its ends wins (the first on ties). */
export function scoutedPositionFitSearch(
  player: FitPlayer,
  position: string,
  phase: FitPhase,
  roles: readonly FitRole[],
  asIfNatural = false,
): ScoutedPositionFit | null {
  if (!player.attrInterval) return null;
  let best: ScoutedPositionFit | null = null;
  for (const { role, fam, factor } of positionCandidates(player, position, phase, roles, asIfNatural)) {
    const interval = player.attrInterval(role);
    if (!interval) continue;
    const lo = Math.min(100, round2(interval.lo * factor));
    const hi = Math.min(100, round2(interval.hi * factor));
    if (best === null || lo + hi > best.lo + best.hi)
      best = {
        pos: shortPosition(position),
        roleId: role.id,
        name: role.name,
        roleName: role.name,
        phase,
        familiarity: fam,
        factor,
        lo,
        hi,
        hypothetical: asIfNatural,
      };
  }
  return best;
}

/** The catalogue's roles as the fit search reads them. */
export function catalogueFitRoles(): FitRole[] {
  return roleCatalogue().map((role) => ({
    id: role.id,
    name: role.name,
    phase: role.phase,
    gk: homeSlot(role) === 'GK' || role.slots.includes('GK'),
    slots: role.slots,
    weights: Object.entries(roleAttributeWeights(role)),
  }));
}

function canonicalFitPlayer(
  player: RolePlayer,
  provider: RoleFitProvider,
  fog: Readonly<Record<string, AttributeKnowledge>> | null,
): FitPlayer {
  return {
    positionFamiliarity: player.positionFamiliarity,
    isGoalkeeper: countsAsGoalkeeper(player.positionFamiliarity),
    type: player.type,
    attrPct: (role) => provider.roleFit(player, role.id).attrPct,
    ...(fog ? { attrInterval: (role: FitRole) => roleFitRange(player.attributes, fog, role.id) } : {}),
  };
}

export interface PositionOptions {
  asIfNatural?: boolean;
  provider?: RoleFitProvider;
}

/** The best role of a canonical player at a short position and phase, by the exact estimate unless told. */
export function bestRoleAtPosition(
  player: RolePlayer,
  position: string,
  phase: FitPhase,
  options: PositionOptions = {},
): PositionFit | null {
  const provider = options.provider ?? createRoleFitEngine();
  return positionFitSearch(
    canonicalFitPlayer(player, provider, null),
    position,
    phase,
    catalogueFitRoles(),
    options.asIfNatural ?? false,
  );
}

/** The same answer as a range from what the scouts show of his attributes. */
export function bestFoggedRoleAtPosition(
  player: RolePlayer,
  fog: Readonly<Record<string, AttributeKnowledge>>,
  position: string,
  phase: FitPhase,
  options: PositionOptions = {},
): ScoutedPositionFit | null {
  const provider = options.provider ?? createRoleFitEngine();
  return scoutedPositionFitSearch(
    canonicalFitPlayer(player, provider, fog),
    position,
    phase,
    catalogueFitRoles(),
    options.asIfNatural ?? false,
  );
}

/** Per short position he plays (familiarity 2 or more), the best of the given fits there. */
export function bestFitByShortPosition(
  player: Pick<RolePlayer, 'positionFamiliarity'>,
  fits: readonly RoleFitResult[],
): Map<string, { fit: RoleFitResult; pct: number }> {
  const best = new Map<string, { fit: RoleFitResult; pct: number }>();
  const byRole = new Map(fits.map((fit) => [fit.roleId, fit]));
  for (const [slot, familiarity] of Object.entries(player.positionFamiliarity)) {
    if (!(familiarity >= 2)) continue;
    const factor = familiarityFactor(familiarity);
    const short = shortPosition(slot);
    for (const role of positionGroupRoles(slot)) {
      const fit = byRole.get(role.id);
      if (!fit) continue;
      const pct = Math.min(100, round2(fit.attrPct * factor));
      const seen = best.get(short);
      if (!seen || pct > seen.pct) best.set(short, { fit, pct });
    }
  }
  return best;
}

/** The best in- and out-of-possession role over a player's natural short positions. */
export function bestRolesForNaturalPositions(
  player: RolePlayer | null,
  context: { nat: readonly string[] },
  fog: Readonly<Record<string, AttributeKnowledge>> | null = null,
): Record<FitPhase, { name: string; pct: number; id: string } | null> {
  const answer: Record<FitPhase, { name: string; pct: number; id: string } | null> = { IP: null, OOP: null };
  if (!player) return answer;
  const phases = roleFitsByPhase(player, fog ? foggedRoleFit(fog) : createRoleFitEngine());
  for (const phase of ['IP', 'OOP'] as const) {
    const perShort = bestFitByShortPosition(player, phases[phase]);
    let found: { name: string; pct: number; id: string } | null = null;
    for (const short of context.nat) {
      const entry = perShort.get(short);
      if (entry && (found === null || entry.pct > found.pct))
        found = { name: entry.fit.name, pct: entry.pct, id: entry.fit.roleId };
    }
    if (found) answer[phase] = found;
    else if (!context.nat.some((short) => POSITIONS_WITH_ROLES[phase].has(short))) {
      const top = phases[phase][0];
      answer[phase] = top ? { name: top.name, pct: top.pct, id: top.roleId } : null;
    }
  }
  return answer;
}

// For each phase, the short positions where the catalogue offers at least one role.
const POSITIONS_WITH_ROLES: Record<FitPhase, Set<string>> = {
  get IP() {
    return positionsWithRoles('IP');
  },
  get OOP() {
    return positionsWithRoles('OOP');
  },
};

function positionsWithRoles(phase: FitPhase): Set<string> {
  return new Set(ROLE_SLOTS.filter((slot) => slotRoles(slot, phase).length > 0).map(shortPosition));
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

/** The label of a fit: "{lo}–{hi}%" (one number when both round alike), else the fit with two decimals. */
export function fitLabel(fit: number | null, interval: { lo: number; hi: number } | null): string {
  if (interval) {
    const lo = Math.round(interval.lo);
    const hi = Math.round(interval.hi);
    return lo === hi ? formatPercent(hi, 0) : `${formatCount(lo)}–${formatPercent(hi, 0)}`;
  }
  return fit === null ? '—' : formatPercent(fit, 2);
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
