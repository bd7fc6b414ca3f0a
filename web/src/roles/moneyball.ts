import { gameDayNumber } from '../data/gameDate';
import { clamp } from '../shared/numbers';
import { invoke } from '../ipc';
import { installMoneyballEngine, type BreakpointSet, type MoneyballEngine } from '../data/moneyballEngine';
import { registerSaveCache } from '../store/saveContext';
import {
  evaluateMoneyball,
  type BreakpointGroup,
  type Breakpoints,
  type MoneyballEvaluation,
  type SeasonStats,
} from './moneyballEngine';

// The Moneyball engine as the page uses it: the breakpoints of each sex and reference league, asked once; the
// profile's gradings; the performance grades of list rows; the value score; and the engine handed to the
// recommendation pass.

/** Why the Moneyball lens shows no role fits: they are worked out from attributes, which it withholds. */
export const ROLES_UNAVAILABLE =
  'Role suitability is calculated from attributes, which Moneyball mode does not show. Switch to Full or Scout mode for role fits.';
/** Why the Moneyball lens shows no recommendation, value or signing scores: each blends in a role fit. */
export const SCORES_UNAVAILABLE =
  'Recommendation, value and signing scores blend a role fit calculated from attributes, which Moneyball mode does not show. Switch to Full or Scout mode for them.';

/** The context a grading is asked with. */
export interface GradingContext {
  attrA: number;
  bestRole: string;
  bestPositionShort: string;
  leagueRep: number | null;
}

/** A player's Moneyball grading against the save's players of his cohort. */
export type MoneyballGrading = MoneyballEvaluation;

interface BreakpointAnswer {
  groups?: unknown;
  ref_known?: unknown;
}

function breakpointsOf(answer: BreakpointAnswer | null, refRep: number | null): Breakpoints {
  const groups = Array.isArray(answer?.groups) ? (answer.groups as BreakpointGroup[]) : [];
  return { groups, refRep, refKnown: answer?.ref_known === true };
}

const breakpointCache = new Map<string, Promise<Breakpoints>>();
const gradingCache = new Map<string, MoneyballGrading | null>();
/** Forgets every breakpoint set and grading: another save, a new read or new role weights. */
export function clearMoneyballCaches(): void {
  breakpointCache.clear();
  gradingCache.clear();
}
registerSaveCache(clearMoneyballCaches);

/**
 * The breakpoints of a sex and reference reputation, asked of the back end once while the save is open:
 * concurrent requests share the one call, and a failed call is forgotten so the next request asks again.
 */
export function breakpointSet(sex: number | null, refRep: number | null): Promise<Breakpoints> {
  const key = `${sex ?? 'x'}:${refRep ?? 'x'}`;
  const cached = breakpointCache.get(key);
  if (cached) return cached;
  const pending = invoke<BreakpointAnswer | null>('db_query_moneyball_breakpoints', {
    ctxSex: sex,
    refRep,
  }).then(
    (answer) => breakpointsOf(answer, refRep),
    (error: unknown) => {
      if (breakpointCache.get(key) === pending) breakpointCache.delete(key);
      throw error;
    },
  );
  breakpointCache.set(key, pending);
  return pending;
}

/**
 * The Moneyball grading of one player from his season statistics, kept per player and inputs while the save is
 * open; none when the save has no breakpoint groups to grade against.
 */
export async function moneyballGrading(
  uid: number,
  stats: SeasonStats | null | undefined,
  context: GradingContext,
  referenceReputation: number | null,
  sex: 0 | 1 | null,
): Promise<MoneyballGrading | null> {
  const key = JSON.stringify([
    uid,
    context.attrA,
    context.bestRole,
    context.bestPositionShort,
    context.leagueRep,
    referenceReputation,
    sex,
  ]);
  if (gradingCache.has(key)) return gradingCache.get(key) ?? null;
  const breakpoints = await breakpointSet(sex, referenceReputation);
  const grading =
    breakpoints.groups.length === 0
      ? null
      : evaluateMoneyball({ uid, stats: stats ?? null, ...context }, breakpoints);
  gradingCache.set(key, grading);
  return grading;
}

/** A list row as the performance grades read it. */
export interface GradedRow {
  uid: number;
  best_position_short?: string | null;
}

type StatsRow = SeasonStats & { uid: number };

export interface RowPerformances {
  /** The grade of each row with statistics (a row without a grade holds none). */
  grades: Map<number, string | null>;
  /** The performance score of each row that has one. */
  scores: Map<number, number>;
}

/**
 * The performance grades and scores of list rows, graded on their statistics alone (no attributes, no reference
 * league) against the breakpoints of the sex context. The statistics are fetched unless given.
 */
export async function rowPerformances(
  rows: readonly GradedRow[],
  sex: number | null,
  given?: readonly StatsRow[],
): Promise<RowPerformances> {
  const result: RowPerformances = { grades: new Map(), scores: new Map() };
  if (rows.length === 0) return result;
  const [breakpoints, stats] = await Promise.all([
    breakpointSet(sex, null),
    given ?? invoke<StatsRow[]>('db_query_player_stats_for', { uids: rows.map((row) => row.uid) }),
  ]);
  const byUid = new Map((Array.isArray(stats) ? stats : []).map((row) => [row.uid, row]));
  for (const row of rows) {
    const own = byUid.get(row.uid);
    if (!own) continue;
    const { performance } = evaluateMoneyball(
      {
        uid: row.uid,
        stats: own,
        attrA: 0,
        bestRole: '',
        bestPositionShort: row.best_position_short ?? '',
        leagueRep: null,
      },
      breakpoints,
    );
    result.grades.set(row.uid, performance.grade);
    if (performance.score !== null) result.scores.set(row.uid, performance.score);
  }
  return result;
}

/** The performance scores of players by uid, from their statistics rows and best positions. */
export async function productionScores(
  rows: readonly GradedRow[],
  sex: number | null,
  stats?: readonly StatsRow[],
): Promise<Map<number, number>> {
  return (await rowPerformances(rows, sex, stats)).scores;
}

/** The engine the recommendation pass scores the save with. */
export const pageMoneyballEngine: MoneyballEngine = {
  breakpointSet: (sex, refRep) => breakpointSet(sex, refRep),
  recommendation(input, set: BreakpointSet) {
    const { recommendation } = evaluateMoneyball(
      {
        uid: input.uid,
        stats: input.stats,
        attrA: input.attrScore,
        bestRole: input.bestRole,
        bestPositionShort: input.bestPosition,
        leagueRep: input.leagueReputation,
      },
      set as Breakpoints,
    );
    return {
      score: recommendation.score,
      lowConf: recommendation.score === null ? false : recommendation.lowConfidence,
    };
  },
};

/** Hands the engine to the recommendation pass and the other Moneyball views. */
export function installPageMoneyballEngine(): void {
  installMoneyballEngine(pageMoneyballEngine);
}

/** A player as the value score weighs him. */
export interface ValueCandidate {
  uid: number;
  ca: number | null;
  age: number;
  value: number | null;
  wage: number | null;
  /** Packed game date of the contract's end, or none. */
  contractExpiry: number | null;
  /** The best in-possession role fit, 0..100, when known. */
  bestIpPct?: number | null;
}

const W_PRODUCTION = 0.45;
const LAMBDA = 0.5;
const COST_FLOOR = 10_000;

/** How much a player's age adds to his worth: rising to 1.3 from 16 to 22, level to 27, then falling. */
export function ageFactor(age: number): number {
  if (age < 22) return 1.05 + 0.25 * clamp((age - 16) / 6, 0, 1);
  if (age <= 27) return 1.3;
  return Math.max(0.01, 1.3 - 0.04 * (age - 27));
}

interface RawValue {
  ability: number;
  abilitySource: 'role-fit' | 'ca-percentile';
  quality: number;
  ageFactor: number;
  weeks: number;
  cost: number;
  raw: number;
}

function abilityQuality(
  candidate: ValueCandidate,
  peers: readonly ValueCandidate[],
): Pick<RawValue, 'ability' | 'abilitySource'> {
  if (candidate.bestIpPct && candidate.bestIpPct > 0)
    return { ability: candidate.bestIpPct / 100, abilitySource: 'role-fit' };
  const others = peers.filter((peer) => peer.uid !== candidate.uid);
  if (others.length === 0) return { ability: 0.5, abilitySource: 'ca-percentile' };
  const ca = candidate.ca ?? 0;
  return {
    ability: others.filter((peer) => (peer.ca ?? 0) < ca).length / others.length,
    abilitySource: 'ca-percentile',
  };
}

function rawValue(
  candidate: ValueCandidate,
  peers: readonly ValueCandidate[],
  production: ReadonlyMap<number, number>,
  asOfDay: number | null,
): RawValue | null {
  if (candidate.value === null || candidate.wage === null) return null;
  const { ability, abilitySource } = abilityQuality(candidate, peers);
  const produced = production.get(candidate.uid);
  const quality = produced === undefined ? ability : (ability + W_PRODUCTION * (produced / 100)) / 1.45;
  const expiry = gameDayNumber(candidate.contractExpiry);
  const weeks = expiry === null || asOfDay === null ? 0 : Math.max(0, (expiry - asOfDay) / 7);
  const cost = Math.max(COST_FLOOR, candidate.value + LAMBDA * candidate.wage * weeks);
  const factor = ageFactor(candidate.age);
  return { ability, abilitySource, quality, ageFactor: factor, weeks, cost, raw: (quality * factor) / cost };
}

/** The value score with the figures behind it, each under its label. */
export interface ValueScoreDetail {
  score: number | null;
  dataComplete: boolean;
  breakdown: Array<{ label: string; value: number | string }>;
}

/**
 * How much ability (and production, when given) a player offers for his cost, as his percentile among the peers
 * with a value and a wage: 0..100 with one decimal, 50 without such peers; none without his value or wage.
 */
export function valueScoreDetail(
  candidate: ValueCandidate,
  peers: readonly ValueCandidate[],
  production: ReadonlyMap<number, number>,
  asOf: number | null,
): ValueScoreDetail {
  const asOfDay = gameDayNumber(asOf);
  const own = rawValue(candidate, peers, production, asOfDay);
  if (own === null) return { score: null, dataComplete: false, breakdown: [] };
  const ranked = peers
    .filter((peer) => peer.uid !== candidate.uid)
    .map((peer) => rawValue(peer, peers, production, asOfDay))
    .filter((raw): raw is RawValue => raw !== null);
  const share =
    ranked.length === 0 ? 0.5 : ranked.filter((peer) => peer.raw < own.raw).length / ranked.length;
  const score = Math.round(share * 1000) / 10;
  return {
    score,
    dataComplete: true,
    breakdown: [
      { label: 'Q_ability', value: own.ability },
      { label: 'Q_ability source', value: own.abilitySource },
      { label: 'Quality', value: own.quality },
      { label: 'AgeFactor', value: own.ageFactor },
      { label: 'Value', value: candidate.value as number },
      { label: 'Wage/wk', value: candidate.wage as number },
      { label: 'Contract weeks remaining', value: own.weeks },
      { label: 'λ (wage capitalisation)', value: LAMBDA },
      { label: 'Cost_adj', value: own.cost },
      { label: 'ValueRaw (quality×age/cost)', value: own.raw },
      { label: 'Peer group size', value: ranked.length },
      { label: 'Percentile rank', value: share * 100 },
      { label: 'ValueScore', value: score },
    ],
  };
}

/** The value score alone; see `valueScoreDetail`. */
export function valueScore(
  candidate: ValueCandidate,
  peers: readonly ValueCandidate[],
  production: ReadonlyMap<number, number>,
  asOf: number | null,
): number | null {
  return valueScoreDetail(candidate, peers, production, asOf).score;
}
