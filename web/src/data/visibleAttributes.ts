// The attributes the game shows on a player's page, by group; goalkeepers see the goalkeeping group in place of
// the technical one (first touch and passing belong to both).
export const TECHNICAL_ATTRIBUTES = [
  'Corners',
  'Crossing',
  'Dribbling',
  'Finishing',
  'FirstTouch',
  'FreeKicks',
  'Heading',
  'LongShots',
  'LongThrows',
  'Marking',
  'Passing',
  'PenaltyTaking',
  'Tackling',
  'Technique',
] as const;

export const GOALKEEPING_ATTRIBUTES = [
  'AerialReach',
  'CommandOfArea',
  'Communication',
  'Eccentricity',
  'FirstTouch',
  'Handling',
  'Kicking',
  'OneOnOnes',
  'Passing',
  'TendencyToPunch',
  'Reflexes',
  'RushingOut',
  'Throwing',
] as const;

export const MENTAL_ATTRIBUTES = [
  'Aggression',
  'Anticipation',
  'Bravery',
  'Composure',
  'Concentration',
  'Decisions',
  'Determination',
  'Flair',
  'Leadership',
  'OffTheBall',
  'Positioning',
  'Teamwork',
  'Vision',
  'WorkRate',
] as const;

export const PHYSICAL_ATTRIBUTES = [
  'Acceleration',
  'Agility',
  'Balance',
  'JumpingReach',
  'NaturalFitness',
  'Pace',
  'Stamina',
  'Strength',
] as const;

/** The 47 visible attributes, each once, in the order the role model and the fog walk them. */
export const VISIBLE_ATTRIBUTES: readonly string[] = [
  ...TECHNICAL_ATTRIBUTES,
  'AerialReach',
  'CommandOfArea',
  'Communication',
  'Handling',
  'Kicking',
  'OneOnOnes',
  'Reflexes',
  'RushingOut',
  'Throwing',
  'TendencyToPunch',
  'Eccentricity',
  ...MENTAL_ATTRIBUTES,
  ...PHYSICAL_ATTRIBUTES,
];
