import { DEFAULT_STAFF_FILTER } from '../shared/filters';
import { STAFF_ROLE_PREFERRED_JOB } from './staffTables';

/** The managed club's standing that a candidate is judged against; null fields are not known. */
export interface ReachContext {
  /** The managed club's reputation, only when above 0. */
  clubRep: number | null;
  /** Its league's reputation, else the club's. */
  leagueRep: number | null;
  leagueTier: number | null;
  leagueNationId: number | null;
}

/** The fields of a staff row the verdict reads. */
export interface ReachCandidate {
  reputation?: number | null;
  employer_reputation?: number | null;
  employer_league_reputation?: number | null;
  employer_league_tier?: number | null;
  employer_league_nation_id?: number | null;
}

export type ReachVerdict = 'likely' | 'stretch' | 'unlikely';

/** Above this, a club's reputation is never an easy approach, however big the managed club is. */
export const EMPLOYER_REP_CEILING = 8000;

function known(value: number | null | undefined): value is number {
  return value !== null && value !== undefined;
}

/** Whether the managed club could attract a candidate; null when the club's reputation is not known. */
export function reachVerdict(candidate: ReachCandidate, context: ReachContext): ReachVerdict | null {
  const r = context.clubRep;
  if (!known(r) || r <= 0) return null;
  const tier = candidate.employer_league_tier;
  const nation = candidate.employer_league_nation_id;
  if (known(tier) && known(nation) && known(context.leagueTier) && known(context.leagueNationId)) {
    if (nation === context.leagueNationId && context.leagueTier - tier > 1) return 'unlikely';
  } else {
    const lr = context.leagueRep;
    const cl = candidate.employer_league_reputation;
    if (known(cl) && known(lr) && lr > 0 && cl * 100 > 120 * lr) return 'unlikely';
  }
  const e = candidate.employer_reputation;
  if (known(e)) {
    if (e * 100 <= 135 * r && e <= Math.max(EMPLOYER_REP_CEILING, r)) return 'likely';
    return e * 100 <= 150 * r ? 'stretch' : 'unlikely';
  }
  const p = candidate.reputation;
  if (!known(p)) return null;
  if (p <= r) return 'likely';
  return p * 100 <= 150 * r ? 'stretch' : 'unlikely';
}

/** The role a held club job practises. */
export const JOB_ROLE: Readonly<Record<number, string>> = {
  10: 'director_of_football',
  12: 'physio',
  14: 'scout',
  20: 'assistant_manager',
  22: 'set_pieces',
  26: 'fitness',
  34: 'goalkeeping',
  40: 'sports_scientist',
  44: 'scout',
  48: 'sports_scientist',
  50: 'physio',
  58: 'recruitment_analyst',
  60: 'performance_analyst',
  62: 'performance_analyst',
  64: 'head_of_youth_development',
  86: 'loan_manager',
  88: 'technical_director',
};

/** Coach, Set Piece Coach, Fitness Coach, Goalkeeping Coach. */
export const COACHING_JOBS = [2, 22, 26, 34] as const;

export const CANDIDATES_ASKED = 120;
export const CANDIDATES_SHOWN = 8;

export interface UpgradeSettings {
  realistic: boolean;
  coachesOnly: boolean;
  prefersRole: boolean;
  floor: { key: string; value: number } | null;
}

/** Halves away from zero, as the fits are rounded. */
function roundFit(value: number): number {
  return Math.sign(value) * Math.round(Math.abs(value));
}

/**
 * The search for people who would beat the club's best fit `best` (null: nobody) in a role. The filter takes
 * whole numbers only, so the best fit is rounded before one is added.
 */
export function candidateFilter(
  role: string,
  isCoaching: boolean,
  best: number | null,
  settings: UpgradeSettings,
  clubRep: number | null,
): Record<string, unknown> {
  const filter: Record<string, unknown> = {
    ...DEFAULT_STAFF_FILTER,
    attr_minimums: [],
    role,
    fit_min: best === null ? 0 : roundFit(best) + 1,
    hireable_only: true,
    limit: CANDIDATES_ASKED,
  };
  if (settings.realistic && clubRep !== null && clubRep > 0) {
    filter.reach_managed_club_rep = clubRep;
    filter.hide_managers = true;
  }
  if (settings.coachesOnly && isCoaching) filter.job_in = [...COACHING_JOBS];
  const ordinal = STAFF_ROLE_PREFERRED_JOB[role];
  if (settings.prefersRole && ordinal !== undefined) {
    filter.preferred_job_ordinal = ordinal;
    filter.preferred_job_min = 10;
  }
  if (settings.floor !== null) filter.attr_minimums = [[settings.floor.key, settings.floor.value]];
  return filter;
}

/** The candidates worth showing: signable, not the club's own, within reach under the realistic scope. */
export function shownCandidates<T extends ReachCandidate & { hireable: boolean; club_id?: number | null }>(
  rows: readonly T[],
  clubId: number,
  realistic: boolean,
  context: ReachContext,
): T[] {
  const realisticApplies = realistic && context.clubRep !== null && context.clubRep > 0;
  return rows
    .filter((row) => row.hireable && row.club_id !== clubId)
    .filter((row) => {
      if (!realisticApplies) return true;
      const verdict = reachVerdict(row, context);
      return verdict === null || verdict === 'likely';
    })
    .slice(0, CANDIDATES_SHOWN);
}
