import { gameDayNumber } from '../data/gameDate';
import { clamp } from '../shared/numbers';

/** The context a grading is asked with. */
export interface GradingContext {
  attrA: number;
  bestRole: string;
  bestPositionShort: string;
  leagueRep: number | null;
}

export interface GradeResult {
  grade: string | null;
  reason: string | null;
  score: number | null;
}

/** A player's Moneyball grading against the save's players of his cohort. */
export interface MoneyballGrading {
  cohort: number;
  cohortLabel: string;
  archetypeId: string;
  S: number;
  roleFit: number;
  perMetricPercentiles: Record<string, number>;
  perMetricValues: Record<string, number>;
  performance: GradeResult & { lowConfidence: boolean };
  recommendation: GradeResult & { basis: string; leagueKnown: boolean };
}

/**
 * The Moneyball grading of one player from his season statistics. The grading engine is not part of the page
 * yet, so there are no breakpoints to grade against and every player is ungraded.
 */
export async function moneyballGrading(
  _uid: number,
  _stats: unknown,
  _context: GradingContext,
  _referenceReputation: number | null,
  _sex: 0 | 1 | null,
): Promise<MoneyballGrading | null> {
  return null;
}

/** Performance scores by uid from season statistics rows; none until the grading engine is there. */
export function productionScores(_rows: readonly unknown[]): Map<number, number> {
  return new Map();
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

function abilityQuality(candidate: ValueCandidate, peers: readonly ValueCandidate[]): number {
  if (candidate.bestIpPct && candidate.bestIpPct > 0) return candidate.bestIpPct / 100;
  const others = peers.filter((peer) => peer.uid !== candidate.uid);
  if (others.length === 0) return 0.5;
  const ca = candidate.ca ?? 0;
  return others.filter((peer) => (peer.ca ?? 0) < ca).length / others.length;
}

function rawValue(
  candidate: ValueCandidate,
  peers: readonly ValueCandidate[],
  production: ReadonlyMap<number, number>,
  asOfDay: number | null,
): number | null {
  if (candidate.value === null || candidate.wage === null) return null;
  const ability = abilityQuality(candidate, peers);
  const produced = production.get(candidate.uid);
  const quality = produced === undefined ? ability : (ability + W_PRODUCTION * (produced / 100)) / 1.45;
  const expiry = gameDayNumber(candidate.contractExpiry);
  const weeks = expiry === null || asOfDay === null ? 0 : Math.max(0, (expiry - asOfDay) / 7);
  const cost = Math.max(COST_FLOOR, candidate.value + LAMBDA * candidate.wage * weeks);
  return (quality * ageFactor(candidate.age)) / cost;
}

/**
 * How much ability (and production, when given) a player offers for his cost, as his percentile among the peers
 * with a value and a wage: 0..100 with one decimal, 50 without such peers; none without his value or wage.
 */
export function valueScore(
  candidate: ValueCandidate,
  peers: readonly ValueCandidate[],
  production: ReadonlyMap<number, number>,
  asOf: number | null,
): number | null {
  const asOfDay = gameDayNumber(asOf);
  const own = rawValue(candidate, peers, production, asOfDay);
  if (own === null) return null;
  const ranked = peers
    .filter((peer) => peer.uid !== candidate.uid)
    .map((peer) => rawValue(peer, peers, production, asOfDay))
    .filter((raw): raw is number => raw !== null);
  if (ranked.length === 0) return 50;
  const share = ranked.filter((raw) => raw < own).length / ranked.length;
  return Math.round(share * 1000) / 10;
}
