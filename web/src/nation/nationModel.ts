import { i18n } from '../i18n';
import type { PlayerListRow } from '../data/playerTypes';
import type { ManagedScope, ManagerEntry } from '../saves/types';
import { positionGroupOf, type PositionGroup } from '../shared/players';
import {
  familiarityFactor,
  familiarityOver,
  rolesOfCells,
  type FormationNeed,
  type Phase,
  type RoleFitOf,
  type SideData,
} from '../planning';

// The national teams: the four levels, the directory's pinned nations, the eligibility answers of the pool,
// the verdict and reputation columns, the header's strength, the managed nation's working set and its
// call-up plan.

export type LevelId = 'senior' | 'u21' | 'u19' | 'u17';

export interface NationLevel {
  id: LevelId;
  /** The pool's age limit; none at senior level. */
  maxAge: number | null;
  /** The squad level the game keeps. */
  squad: string;
  phaseOutAge: number;
  bloodMaxAge: number;
}

/** The levels in display order; the game's U23 squads are never offered. */
export const NATION_LEVELS: readonly NationLevel[] = [
  { id: 'senior', maxAge: null, squad: 'Senior', phaseOutAge: 30, bloodMaxAge: 21 },
  { id: 'u21', maxAge: 21, squad: 'U21', phaseOutAge: 21, bloodMaxAge: 20 },
  { id: 'u19', maxAge: 19, squad: 'U19', phaseOutAge: 19, bloodMaxAge: 18 },
  { id: 'u17', maxAge: 17, squad: 'U17', phaseOutAge: 17, bloodMaxAge: 16 },
];

export function levelOf(id: LevelId): NationLevel {
  return NATION_LEVELS.find((level) => level.id === id) ?? NATION_LEVELS[0]!;
}

/** A nation of the directory. */
export interface NationDirRow {
  id: number;
  name: string;
  players?: number | null;
  strength?: number | null;
}

/** The eligibility answer of a player for one nation. */
export interface EligibleNation {
  nation_id?: number | null;
  verdict: string | null;
  reasons: readonly string[];
  verify_in_game: boolean;
}

export interface NationalPoolRow {
  row: PlayerListRow;
  target: EligibleNation;
}

/** A nation's name without a leading "the ". */
export function nationDisplayName(name: string): string {
  return name.replace(/^the\s+/i, '');
}

/** The nations the directory pins: every roster entry's nation and the managed nation. */
export function pinnedNationIds(scope: ManagedScope | null, roster: readonly ManagerEntry[]): Set<number> {
  const ids = new Set<number>();
  for (const entry of roster) if (entry.nation_id !== null) ids.add(entry.nation_id);
  if (scope?.managed_nation_id != null) ids.add(scope.managed_nation_id);
  return ids;
}

/** The user manages the nation: the save's managed nation or a manual roster entry's nation. */
export function isManagedNation(
  nationId: number,
  scope: ManagedScope | null,
  roster: readonly ManagerEntry[],
): boolean {
  if (scope?.managed_nation_id === nationId) return true;
  return roster.some((entry) => entry.manual && entry.nation_id === nationId);
}

/** The directory's sections: pinned nations first while no text is typed, else the answer as it came. */
export function directorySections<N extends NationDirRow>(
  rows: readonly N[],
  pinned: ReadonlySet<number>,
  searching: boolean,
): { yours: N[]; others: N[] } {
  if (searching) return { yours: [], others: [...rows] };
  const yours = rows.filter((row) => pinned.has(row.id));
  if (yours.length === 0) return { yours: [], others: [...rows] };
  return { yours, others: rows.filter((row) => !pinned.has(row.id)) };
}

export type StrengthTone = 'good' | 'ok' | 'warn' | 'dim';

/** A strength as shown: a hundredth, rounded; none when unknown. */
export function strengthShown(strength: number | null | undefined): number | null {
  return typeof strength === 'number' && Number.isFinite(strength) ? Math.round(strength / 100) : null;
}

export function strengthTone(shown: number): StrengthTone {
  if (shown >= 80) return 'good';
  if (shown >= 55) return 'ok';
  if (shown >= 30) return 'warn';
  return 'dim';
}

/** Rows of the sex scope; a row of unknown sex is always kept. */
export function bySex<R>(
  rows: readonly R[],
  sex: number | null,
  sexOf: (row: R) => number | null | undefined,
): R[] {
  if (sex === null) return [...rows];
  return rows.filter((row) => {
    const own = sexOf(row);
    return own === null || own === undefined || own === sex;
  });
}

/** The header's strength: the directory's, else the called-up rows' average league reputation. */
export function headerStrength(
  directoryStrength: number | null | undefined,
  squad: readonly PlayerListRow[],
): number | null {
  if (typeof directoryStrength === 'number' && Number.isFinite(directoryStrength)) return directoryStrength;
  const known = squad
    .map((row) => row.league_reputation)
    .filter((rep): rep is number => typeof rep === 'number' && Number.isFinite(rep));
  if (known.length === 0) return null;
  return known.reduce((sum, rep) => sum + rep, 0) / known.length;
}

export type TagTone = 'good' | 'bad' | 'neutral';

/** The eligibility column's tag of an answer. */
export function verdictTag(answer: EligibleNation): { text: string; tone: TagTone; title: string } {
  const capped = answer.reasons.includes('CappedForTarget');
  const base = i18n.t(
    capped
      ? 'tessary.facts.elig.capped'
      : answer.verdict === 'EligibleNow'
        ? 'tessary.facts.elig.eligibleNow'
        : answer.verdict === 'PotentiallyEligible'
          ? 'tessary.facts.elig.potential'
          : answer.verdict === 'NotEligible'
            ? 'tessary.facts.elig.notEligible'
            : 'tessary.facts.elig.unverified',
  );
  const tone: TagTone =
    capped || answer.verdict === 'EligibleNow'
      ? 'good'
      : answer.verdict === 'NotEligible'
        ? 'bad'
        : 'neutral';
  return {
    text: answer.verify_in_game ? i18n.t('nation.eligVerify', { label: base }) : base,
    tone,
    title: answer.reasons.join(', '),
  };
}

/** The reputation a player is measured by: world, else his league's. */
export function playerReputation(row: PlayerListRow): number | null {
  const world = row.reputation_world;
  if (typeof world === 'number' && Number.isFinite(world)) return world;
  const league = row.league_reputation;
  return typeof league === 'number' && Number.isFinite(league) ? league : null;
}

export type VsNation = 'above' | 'at' | 'below';

/** The player against the nation's strength; none when either side is unknown. */
export function vsNation(row: PlayerListRow, strength: number | null | undefined): VsNation | null {
  const rep = playerReputation(row);
  if (rep === null || typeof strength !== 'number' || !Number.isFinite(strength)) return null;
  const gap = rep - strength;
  if (gap >= 500) return 'above';
  if (gap >= -2500) return 'at';
  return 'below';
}

/** The pool rows not in the squad. */
export function notCalledUp(
  pool: readonly PlayerListRow[],
  squad: readonly PlayerListRow[],
): PlayerListRow[] {
  const called = new Set(squad.map((row) => row.uid));
  return pool.filter((row) => !called.has(row.uid));
}

/** The working set's order: score, ability, uid; in Moneyball mode value, then uid. */
function workingOrder(moneyball: boolean): (a: PlayerListRow, b: PlayerListRow) => number {
  if (moneyball) return (a, b) => (b.value_native ?? -1) - (a.value_native ?? -1) || a.uid - b.uid;
  return (a, b) => (b.rec_score ?? -1) - (a.rec_score ?? -1) || (b.ca ?? -1) - (a.ca ?? -1) || a.uid - b.uid;
}

export const WORKING_SET_PER_GROUP = 24;

/**
 * The managed nation's working set: the best 24 of each coarse group of the pool, every pool row in the
 * squad, then the called-up players outside the pool, all in the working order. In Moneyball mode the rows
 * lose their ability and scores.
 */
export function workingSet(
  pool: readonly PlayerListRow[],
  squad: readonly PlayerListRow[],
  moneyball: boolean,
): PlayerListRow[] {
  const rows = moneyball ? pool.map((row) => ({ ...row, ca: null, pa: null, rec_score: null })) : [...pool];
  const order = workingOrder(moneyball);
  const groups = new Map<PositionGroup, PlayerListRow[]>();
  for (const row of rows) {
    const group = positionGroupOf(row.best_position_short);
    groups.set(group, [...(groups.get(group) ?? []), row]);
  }
  const chosen = new Map<number, PlayerListRow>();
  for (const members of groups.values())
    for (const row of [...members].sort(order).slice(0, WORKING_SET_PER_GROUP)) chosen.set(row.uid, row);
  const called = new Set(squad.map((row) => row.uid));
  for (const row of rows) if (called.has(row.uid)) chosen.set(row.uid, row);
  const inPool = new Set(rows.map((row) => row.uid));
  for (const row of squad)
    if (!inPool.has(row.uid))
      chosen.set(row.uid, moneyball ? { ...row, ca: null, pa: null, rec_score: null } : row);
  return [...chosen.values()].sort(order);
}

// The call-up plan.

export type Lane = 'SQUAD' | 'STANDBY' | 'PHASE_OUT' | 'BLOOD';
export const LANES: readonly Lane[] = ['SQUAD', 'STANDBY', 'PHASE_OUT', 'BLOOD'];
export const UPSIDE_HEADROOM = 20;

export type Overrides = Record<string, Lane>;

export function planStorageKey(scopeKey: string): string {
  return `fmt_callupplan.${scopeKey}`;
}

/** The planning scope key of a nation and level of a save. */
export function nationScopeKey(saveId: string, nationId: number, level: LevelId): string {
  return `${saveId}::nat.${nationId}.${level}`;
}

/** The stored overrides; keys that are no number and lanes that are none of the four are dropped. */
export function parseOverrides(text: string | null): Overrides {
  if (text === null) return {};
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return {};
  }
  if (typeof value !== 'object' || value === null || Array.isArray(value)) return {};
  const out: Overrides = {};
  for (const [key, lane] of Object.entries(value as Record<string, unknown>)) {
    if (key.trim() === '' || !Number.isFinite(Number(key))) continue;
    if (typeof lane === 'string' && (LANES as readonly string[]).includes(lane)) out[key] = lane as Lane;
  }
  return out;
}

export function readOverrides(scopeKey: string): Overrides {
  try {
    return parseOverrides(localStorage.getItem(planStorageKey(scopeKey)));
  } catch {
    return {};
  }
}

export function writeOverrides(scopeKey: string, overrides: Overrides): void {
  try {
    localStorage.setItem(planStorageKey(scopeKey), JSON.stringify(overrides));
  } catch {
    // Storage that cannot be written keeps the plan for this page only.
  }
}

/** A row of the depth chart as the plan reads it. */
export interface PlanDepthRow {
  position: string;
  label: string;
  want: number;
  players: readonly number[];
}

export interface PlanEntry {
  uid: number;
  lane: Lane;
  reasons: string[];
  manual: boolean;
  posKey: string | null;
  posLabel: string | null;
  fit: number | null;
  capTie: boolean;
  verify: boolean;
}

export interface PlanInput {
  level: NationLevel;
  nationId: number;
  working: readonly PlayerListRow[];
  squad: readonly PlayerListRow[];
  depth: readonly PlanDepthRow[];
  targets: ReadonlyMap<number, EligibleNation>;
  /** Full mode with ability shown. */
  full: boolean;
  overrides: Overrides;
  fitOf?: (uid: number) => number | null;
}

function ordinal(rank: number): string {
  const mod100 = rank % 100;
  if (mod100 >= 11 && mod100 <= 13) return `${rank}th`;
  const suffix = rank % 10 === 1 ? 'st' : rank % 10 === 2 ? 'nd' : rank % 10 === 3 ? 'rd' : 'th';
  return `${rank}${suffix}`;
}

/** Seeds the four lanes from the call-up and the depth chart, then applies the user's overrides. */
export function seedCallupPlan(input: PlanInput): PlanEntry[] {
  const { level } = input;
  const byUid = new Map(input.working.map((row) => [row.uid, row]));
  const filedAt = new Map<number, { row: PlanDepthRow; rank: number }>();
  for (const row of input.depth)
    row.players.forEach((uid, index) => {
      if (!filedAt.has(uid)) filedAt.set(uid, { row, rank: index + 1 });
    });
  const entries = new Map<number, PlanEntry>();
  const place = (row: PlayerListRow, lane: Lane, reason: string) => {
    const filed = filedAt.get(row.uid);
    const target = input.targets.get(row.uid);
    entries.set(row.uid, {
      uid: row.uid,
      lane,
      reasons: [reason],
      manual: false,
      posKey: filed?.row.position ?? null,
      posLabel: filed?.row.label ?? null,
      fit: input.fitOf?.(row.uid) ?? null,
      capTie:
        row.nation_id !== null &&
        row.nation_id !== undefined &&
        row.nation_id !== input.nationId &&
        target?.verdict !== 'NotEligible' &&
        !(target?.reasons ?? []).includes('CappedForTarget'),
      verify: target?.verify_in_game ?? false,
    });
  };
  const called = new Set(input.squad.map((row) => row.uid));
  for (const squadRow of input.squad) {
    const row = byUid.get(squadRow.uid);
    if (!row) continue;
    const age = row.age ?? 0;
    if (age >= level.phaseOutAge) {
      place(row, 'PHASE_OUT', level.id === 'senior' ? `age ${age}` : `ages out of ${level.id.toUpperCase()}`);
      continue;
    }
    const filed = filedAt.get(row.uid);
    place(row, 'SQUAD', filed ? `${ordinal(filed.rank)}-choice ${filed.row.label}` : 'in squad');
  }
  for (const depthRow of input.depth) {
    let standby = 0;
    for (const uid of depthRow.players) {
      if (entries.has(uid) || called.has(uid)) continue;
      const row = byUid.get(uid);
      if (!row) continue;
      const age = row.age ?? 99;
      if (
        input.full &&
        age <= level.bloodMaxAge &&
        typeof row.ca === 'number' &&
        typeof row.pa === 'number' &&
        row.pa - row.ca >= UPSIDE_HEADROOM
      ) {
        place(row, 'BLOOD', 'upside headroom');
        continue;
      }
      if (standby < depthRow.want) {
        place(row, 'STANDBY', `next in line ${depthRow.label}`);
        standby += 1;
      }
    }
  }
  for (const [key, lane] of Object.entries(input.overrides)) {
    const uid = Number(key);
    const row = byUid.get(uid);
    if (!row) continue;
    const existing = entries.get(uid);
    if (!existing) place(row, lane, 'manual');
    const entry = entries.get(uid)!;
    entry.lane = lane;
    entry.reasons = ['manual'];
    entry.manual = true;
  }
  return [...entries.values()];
}

// The managed nation's planning tools.

/** A working-set player's fit where the plan files him; none without attributes or familiarity there. */
export function planFit(
  uid: number,
  need: FormationNeed,
  phase: Phase,
  side: SideData,
  fitOf: RoleFitOf,
): number | null {
  const data = side.get(uid);
  if (!data) return null;
  const factor = familiarityFactor(familiarityOver(data, need.natural));
  if (factor === 0) return null;
  let best: number | null = null;
  for (const roleId of rolesOfCells(need.cells, phase)) {
    const fit = fitOf(uid, data, roleId);
    if (fit !== null && (best === null || fit > best)) best = fit;
  }
  return best === null ? null : Math.round(best * factor);
}

export const GAP_TARGETS = 5;

export interface GapTargetPick {
  row: PlayerListRow;
  tag: 'recruitable' | 'verify' | null;
  /** The eligibility answer asks for a check in the game. */
  verify: boolean;
}

/**
 * The targets of a flagged position: the first players of its depth row who are not called up, tagged by
 * their eligibility answer.
 */
export function gapTargets(
  depthRow: readonly number[],
  called: ReadonlySet<number>,
  rows: ReadonlyMap<number, PlayerListRow>,
  targets: ReadonlyMap<number, EligibleNation>,
): GapTargetPick[] {
  const picks: GapTargetPick[] = [];
  for (const uid of depthRow) {
    if (picks.length >= GAP_TARGETS) break;
    const row = rows.get(uid);
    if (!row || called.has(uid)) continue;
    const answer = targets.get(uid);
    const tag =
      answer?.verdict === 'PotentiallyEligible'
        ? 'recruitable'
        : answer?.verdict === 'Unverified'
          ? 'verify'
          : null;
    picks.push({ row, tag, verify: answer?.verify_in_game ?? false });
  }
  return picks;
}
