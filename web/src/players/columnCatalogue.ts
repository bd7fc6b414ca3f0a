import { DERIVED_STATISTICS } from '../profile';

/** The Full and Scout lenses' visible columns until the user chooses. */
export const DEFAULT_FULL_COLUMNS: readonly string[] = [
  'nat',
  'ca',
  'pa',
  'rec',
  'a:Pace',
  'a:Strength',
  'a:Passing',
  'a:FirstTouch',
  'a:Decisions',
  'role',
  'value',
];

/** Moneyball's visible columns until the user chooses; `rec` is never drawn there. */
export const DEFAULT_MONEYBALL_COLUMNS: readonly string[] = ['rec', 'rating', 'apps', 'minutes', 'wage'];

/** The chooser's attributes after the active role's. */
export const STANDARD_ATTRIBUTES: readonly string[] = [
  'Pace',
  'Acceleration',
  'Strength',
  'Stamina',
  'Agility',
  'JumpingReach',
  'Passing',
  'FirstTouch',
  'Technique',
  'Dribbling',
  'Crossing',
  'Finishing',
  'LongShots',
  'Heading',
  'Tackling',
  'Marking',
  'Positioning',
  'Anticipation',
  'Decisions',
  'Composure',
  'Vision',
  'WorkRate',
  'Determination',
  'Flair',
];

/** The statistic columns shared by both families, in their order. */
export const STAT_COLUMNS: readonly string[] = [
  'xg',
  'xa',
  'key_passes',
  'tackles_won',
  'interceptions',
  'save_pct',
];

const DERIVED_IDS = DERIVED_STATISTICS.map((stat) => stat.key);

/** The Full/Scout picker's entries in order (`interest27` only on an FM27 save in lens full). */
export function fullPickerIds(interestOffered: boolean): string[] {
  return [
    ...STAT_COLUMNS,
    'nat',
    'ca',
    'pa',
    'role',
    'posfit',
    'rec',
    'rating',
    ...(interestOffered ? ['interest27'] : []),
    'apps',
    'minutes',
    'worldrep',
    'value',
    'wage',
    'clause',
    'expiry',
    'morale',
    ...DERIVED_IDS,
  ];
}

/** The Moneyball picker's entries in order. */
export const MONEYBALL_PICKER_IDS: readonly string[] = [
  'nat',
  'rating',
  'apps',
  'minutes',
  'goals',
  'assists',
  'wage',
  'career',
  'finishing',
  'gk_xgp',
  'pom',
  'reds',
  'clause',
  ...STAT_COLUMNS,
  ...DERIVED_IDS,
];

/** Full/Scout build order; the attribute columns take the place of `a:`. */
export const FULL_BUILD_ORDER: readonly string[] = [
  'player',
  'pos',
  'age',
  'nat',
  'ca',
  'pa',
  'rating',
  'rec',
  'a:',
  'role',
  'posfit',
  'interest27',
  ...STAT_COLUMNS,
  ...DERIVED_IDS,
  'apps',
  'minutes',
  'worldrep',
  'wage',
  'value',
  'clause',
  'expiry',
  'morale',
];

/** Moneyball build order. */
export const MONEYBALL_BUILD_ORDER: readonly string[] = [
  'player',
  'pos',
  'age',
  'nat',
  'grade',
  'rating',
  'apps',
  'minutes',
  'goals',
  'assists',
  ...STAT_COLUMNS,
  ...DERIVED_IDS,
  'output',
  'eff',
  'value',
  'wage',
  'clause',
  'career',
  'finishing',
  'gk_xgp',
  'pom',
  'reds',
  'verdict',
];

/** Moneyball columns built whatever its visible set holds. */
export const MONEYBALL_ALWAYS: ReadonlySet<string> = new Set([
  'player',
  'pos',
  'age',
  'grade',
  'output',
  'eff',
  'value',
  'verdict',
]);

/** The role-filter header's name: whole up to 16 characters, else its first 15 and "…". */
export function roleHeaderName(name: string): string {
  return name.length > 16 ? `${name.slice(0, 15)}…` : name;
}
