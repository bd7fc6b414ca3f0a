import catalogue from './staff_role_weights.json';

/** The 22 staff attributes, in the order of the staff row (display values 1..20). */
export const STAFF_ATTR_KEYS = [
  'coach_attacking',
  'coach_defending',
  'coach_fitness',
  'coach_goalkeeping',
  'coach_possession',
  'coach_set_pieces',
  'coach_tactical',
  'coach_technical',
  'coach_working_with_youngsters',
  'mental_authority',
  'mental_determination',
  'mental_motivating',
  'mental_people_management',
  'know_judging_player_ability',
  'know_judging_player_potential',
  'know_judging_staff_ability',
  'know_negotiating',
  'know_tactical_knowledge',
  'med_physiotherapy',
  'med_sports_science',
  'scout_analysing_data',
  'adaptability',
] as const;

export type StaffAttrKey = (typeof STAFF_ATTR_KEYS)[number];

/** A staff row's attributes as the back end sends them: null (or absent) where the save holds none. */
export type StaffAttrs = Partial<Record<StaffAttrKey, number | null>>;

/** One entry of the catalogue: attribute key to weight. */
export type StaffRoleWeights = Record<string, unknown>;

interface StaffRoleCatalogue {
  coaching_assignments: Record<string, unknown>;
  roles: Record<string, unknown>;
}

/** The compiled-in catalogue the back end scores with: the same file. */
export const STAFF_ROLE_WEIGHTS: StaffRoleCatalogue = catalogue;

function isWeights(value: unknown): value is StaffRoleWeights {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

/** The row's 22 attributes, 0 where it holds none. */
export function staffAttrMap(row: StaffAttrs): Record<StaffAttrKey, number> {
  const map = {} as Record<StaffAttrKey, number>;
  for (const key of STAFF_ATTR_KEYS) map[key] = row[key] ?? 0;
  return map;
}

/** The weights of a coaching assignment, else of a role; undefined when neither holds an object under the id. */
export function staffRoleWeights(role: string): StaffRoleWeights | undefined {
  for (const section of [STAFF_ROLE_WEIGHTS.coaching_assignments, STAFF_ROLE_WEIGHTS.roles]) {
    if (!Object.hasOwn(section, role)) continue;
    const entry = section[role];
    return isWeights(entry) ? entry : undefined;
  }
  return undefined;
}

/**
 * A row's fit for one weights object, 0..100: the weighted attributes over 20 times the weights. A weight
 * that is not a number counts 0 and a zero weight is skipped; a key that is not a staff attribute counts 0
 * above the line while its weight still counts below it.
 */
export function staffRoleFit(weights: StaffRoleWeights, row: StaffAttrs): number {
  const values = staffAttrMap(row);
  let numerator = 0;
  let denominator = 0;
  for (const [key, raw] of Object.entries(weights)) {
    const weight = typeof raw === 'number' ? raw : 0;
    if (weight === 0) continue;
    const value = Object.hasOwn(values, key) ? values[key as StaffAttrKey] : 0;
    numerator += value * weight;
    denominator += 20 * weight;
  }
  if (denominator <= 0) return 0;
  const ratio = (numerator / denominator) * 100;
  // Halves away from zero, as the back end rounds.
  const rounded = Math.sign(ratio) * Math.round(Math.abs(ratio));
  if (Number.isNaN(rounded)) return 0;
  return Math.min(100, Math.max(0, rounded));
}

/** The fit of a row for a role id, or undefined for a role outside the catalogue. */
export function staffFitForRole(role: string, row: StaffAttrs): number | undefined {
  const weights = staffRoleWeights(role);
  return weights === undefined ? undefined : staffRoleFit(weights, row);
}
