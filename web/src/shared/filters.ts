/** A statistic condition of a player filter. */
export interface StatFilter {
  metric: string;
  min?: number | null;
  max?: number | null;
  per90?: boolean | null;
}

/** An [attribute key, minimum or weight] pair. */
export type AttributePair = [string, number];

/**
 * The player search's filter as the page sends it. Every field may be left out: the back end gives it its
 * default. Page-only fields may ride along; the back end ignores keys it does not know.
 */
export interface PlayerFilter {
  scout_fog?: boolean;
  scout_unknown_only?: boolean;
  ability_fog?: boolean;
  role_fit_current_only?: boolean;
  homegrown_mode?: string | null;
  homegrown_club_id?: number | null;
  homegrown_nation_id?: number | null;
  q?: string | null;
  age_min?: number | null;
  age_max?: number | null;
  value_min?: number | null;
  value_max?: number | null;
  club_id?: number | null;
  nation_id?: number | null;
  is_ours_only?: boolean | null;
  slot?: string | null;
  attr_minimums?: AttributePair[];
  attr_any_of?: AttributePair[];
  attr_any_min?: number | null;
  limit?: number;
  offset?: number;
  sex?: number | null;
  sort_by?: string | null;
  sort_dir?: string | null;
  is_regen?: boolean | null;
  pa_min?: number | null;
  pa_max?: number | null;
  ca_min?: number | null;
  ca_max?: number | null;
  wage_max?: number | null;
  contract_expiry_max_packed?: number | null;
  free_agents_only?: boolean | null;
  exclude_free_agents?: boolean | null;
  exclude_loan_blocked?: boolean | null;
  has_release_clause?: boolean | null;
  release_clause_max?: number | null;
  height_min?: number | null;
  height_max?: number | null;
  body_type?: number | null;
  strong_foot?: string | null;
  nation_ids?: number[];
  competition_ids?: number[];
  league_reputation_min?: number | null;
  slots?: string[];
  slots_all?: string[];
  role_attr_weights?: AttributePair[];
  role_fit_min?: number | null;
  role_fit_max?: number | null;
  role_fit_slots?: string[];
  reach_managed_club_rep?: number | null;
  reach_managed_league_rep?: number | null;
  reach_threshold_x100?: number | null;
  reach_managed_league_tier?: number | null;
  reach_managed_league_nation_id?: number | null;
  reach_value_cap?: number | null;
  reach_wage_cap?: number | null;
  interest27?: string | null;
  loan27?: string | null;
  within_reach27?: boolean | null;
  uids?: number[];
  position_exact?: boolean;
  slot_familiarity_min?: number | null;
  contract_type?: string | null;
  retiring_only?: boolean | null;
  hide_retiring?: boolean;
  hide_staff_employed?: boolean;
  transfer_listed_only?: boolean | null;
  loan_listed_only?: boolean | null;
  apps_min?: number | null;
  minutes_min?: number | null;
  apps_max?: number | null;
  minutes_max?: number | null;
  exclude_not_for_sale?: boolean | null;
  eu_status?: string | null;
  gem_only?: boolean | null;
  goals_min?: number | null;
  assists_min?: number | null;
  avg_rating_min?: number | null;
  rec_score_min?: number | null;
  goals_per90_min?: number | null;
  assists_per90_min?: number | null;
  ga_per90_min?: number | null;
  stat_filters?: StatFilter[];
  unsettled?: boolean | null;
  has_future_transfer?: boolean | null;
  has_sell_on?: boolean | null;
  [pageField: string]: unknown;
}

/** The base of every player query of the page: the store's first filter, every probe and a manager switch. */
export function basePlayerFilter(): PlayerFilter {
  return {
    attr_minimums: [],
    limit: 200,
    offset: 0,
    contract_type: null,
    position_exact: false,
    retiring_only: null,
    hide_retiring: true,
    hide_staff_employed: true,
  };
}

const CLEARED_CRITERIA = [
  'q',
  'age_min',
  'age_max',
  'value_min',
  'value_max',
  'wage_max',
  'ca_min',
  'ca_max',
  'pa_min',
  'pa_max',
  'slot',
  'contract_expiry_max_packed',
  'free_agents_only',
  'height_min',
  'height_max',
  'strong_foot',
  'body_type',
  'eu_status',
  'league_reputation_min',
  'reach_managed_club_rep',
  'reach_managed_league_rep',
  'reach_threshold_x100',
  'reach_managed_league_tier',
  'reach_managed_league_nation_id',
  'reach_value_cap',
  'reach_wage_cap',
  'interest27',
  'loan27',
  'within_reach27',
  'club_id',
  'nation_id',
  'is_ours_only',
  'contract_type',
  'retiring_only',
  'homegrown_mode',
  'homegrown_club_id',
  'homegrown_nation_id',
  'transfer_listed_only',
  'loan_listed_only',
  'apps_min',
  'apps_max',
  'minutes_min',
  'minutes_max',
  'exclude_not_for_sale',
  'exclude_free_agents',
  'exclude_loan_blocked',
  'is_regen',
  'gem_only',
  'goals_min',
  'assists_min',
  'avg_rating_min',
  'goals_per90_min',
  'assists_per90_min',
  'ga_per90_min',
  'rec_score_min',
  'has_release_clause',
  'release_clause_max',
  'unsettled',
  'has_future_transfer',
  'has_sell_on',
  'attr_any_min',
] as const;

const EMPTIED_LISTS = [
  'slots',
  'slots_all',
  'attr_minimums',
  'attr_any_of',
  'role_attr_weights',
  'role_fit_slots',
  'nation_ids',
  'competition_ids',
  'stat_filters',
] as const;

/**
 * Every criterion cleared. It carries no `limit`, `offset`, sort, `sex` or `uids`, so applied as a patch it keeps
 * the current sort and page size.
 */
export function emptyPlayerFilter(): PlayerFilter {
  const filter: PlayerFilter = {};
  for (const key of CLEARED_CRITERIA) filter[key] = null;
  for (const key of EMPTIED_LISTS) filter[key] = [];
  filter.position_exact = false;
  filter.hide_retiring = true;
  filter.hide_staff_employed = true;
  return filter;
}

/** The base of every staff query of the page. */
export const DEFAULT_STAFF_FILTER = Object.freeze({
  attr_minimums: [] as readonly unknown[],
  limit: 200,
  offset: 0,
  role: null,
});

export const CLUB_FINDER_FIELDS = [
  'balanceMin',
  'balanceMax',
  'transferBudgetMin',
  'transferBudgetMax',
  'wageBudgetMin',
  'wageBudgetMax',
  'maxWageMin',
  'maxWageMax',
  'trainingMin',
  'youthMin',
  'corporateMin',
  'sort',
] as const;

export type ClubFinderForm = Record<(typeof CLUB_FINDER_FIELDS)[number], string>;

export function emptyClubFinderForm(): ClubFinderForm {
  return Object.fromEntries(CLUB_FINDER_FIELDS.map((field) => [field, ''])) as ClubFinderForm;
}

/** Training and youth facilities, each rung offered as "at least" its grade (label `team.profile.fac.{key}`). */
export const TRAINING_FACILITY_LADDER = [
  { key: 'minimal', grade: 1 },
  { key: 'poor', grade: 3 },
  { key: 'basic', grade: 5 },
  { key: 'average', grade: 8 },
  { key: 'good', grade: 11 },
  { key: 'great', grade: 13 },
  { key: 'excellent', grade: 16 },
  { key: 'stateOfTheArt', grade: 18 },
] as const;

/** Corporate facilities (label `club.corp.{key}`). */
export const CORPORATE_FACILITY_LADDER = [
  { key: 'basic', grade: 1 },
  { key: 'fairlyBasic', grade: 3 },
  { key: 'adequate', grade: 6 },
  { key: 'average', grade: 10 },
  { key: 'good', grade: 13 },
  { key: 'excellent', grade: 16 },
] as const;

export const CLUB_FINDER_SORT_KEYS = [
  'balance',
  'transfer_budget',
  'wage_budget',
  'max_wage',
  'training_facilities',
  'youth_facilities',
  'corporate_facilities',
] as const;

/** A form field's number: a decimal comma is accepted; blank, "-" and "." are no value yet. */
export function parseFormNumber(text: string, whole = false): number | null {
  const normalised = text.trim().replace(',', '.');
  if (normalised === '' || normalised === '-' || normalised === '.') return null;
  const value = Number(normalised);
  if (!Number.isFinite(value)) return null;
  return whole ? Math.round(value) : value;
}
