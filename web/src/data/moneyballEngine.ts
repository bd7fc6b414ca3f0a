// The Moneyball engine's place on the page: its statistic breakpoints and its recommendation model. The page
// has none until the engine installs itself; every Moneyball figure that needs it stays empty until then.

/** The per-cohort statistic breakpoints of one sex and reference league. */
export interface BreakpointSet {
  /** The cohort groups as the back end answers them. */
  groups: unknown;
  refRep: number | null;
  refKnown: boolean;
}

/** What the model rates: a player's season statistics (or none), best role and league. */
export interface RecommendationInput {
  uid: number;
  stats: Readonly<Record<string, unknown>> | null;
  attrScore: number;
  bestRole: string;
  bestPosition: string;
  leagueReputation: number | null;
}

export interface Recommendation {
  /** 0 to 100; null when the model cannot rate the player. */
  score: number | null;
  lowConf: boolean;
}

export interface MoneyballEngine {
  /** The breakpoint set of a sex and reference reputation (the engine keeps its own cache). */
  breakpointSet(sex: number | null, refRep: number | null): Promise<BreakpointSet>;
  recommendation(input: RecommendationInput, set: BreakpointSet): Recommendation;
}

let engine: MoneyballEngine | null = null;

export function installMoneyballEngine(installed: MoneyballEngine | null): void {
  engine = installed;
}

export function moneyballEngine(): MoneyballEngine | null {
  return engine;
}

/** Whether a breakpoint set holds any cohort group. */
export function hasCohortGroups(set: BreakpointSet): boolean {
  const groups = set.groups;
  if (Array.isArray(groups)) return groups.length > 0;
  if (typeof groups === 'object' && groups !== null) return Object.keys(groups).length > 0;
  return false;
}

/** The breakpoint set through the installed engine; fails while there is none. */
export async function loadBreakpointSet(sex: number | null, refRep: number | null): Promise<BreakpointSet> {
  if (!engine) throw new Error('no Moneyball engine');
  return engine.breakpointSet(sex, refRep);
}
