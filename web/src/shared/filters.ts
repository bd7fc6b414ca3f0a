/** The base of every player query of the page. */
export const DEFAULT_PLAYER_FILTER = Object.freeze({
  attr_minimums: [] as readonly unknown[],
  limit: 200,
  offset: 0,
  contract_type: null,
  position_exact: false,
  retiring_only: null,
  hide_retiring: true,
  hide_staff_employed: true,
});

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
