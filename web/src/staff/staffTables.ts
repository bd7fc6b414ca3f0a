import type { StaffAttrKey } from './staffRoleFit';

/** The coaching assignments and backroom roles, in the order the page lists them, with their English game terms. */
export const STAFF_ROLES = [
  { id: 'attacking_tactical', label: 'Attacking (Tactical)', coaching: true },
  { id: 'attacking_technical', label: 'Attacking (Technical)', coaching: true },
  { id: 'defending_tactical', label: 'Defending (Tactical)', coaching: true },
  { id: 'defending_technical', label: 'Defending (Technical)', coaching: true },
  { id: 'possession_tactical', label: 'Possession (Tactical)', coaching: true },
  { id: 'possession_technical', label: 'Possession (Technical)', coaching: true },
  { id: 'goalkeeping', label: 'Goalkeeping', coaching: true },
  { id: 'fitness', label: 'Fitness', coaching: true },
  { id: 'set_pieces', label: 'Set Pieces', coaching: true },
  { id: 'scout', label: 'Scout', coaching: false },
  { id: 'recruitment_analyst', label: 'Recruitment Analyst', coaching: false },
  { id: 'performance_analyst', label: 'Performance Analyst', coaching: false },
  { id: 'loan_manager', label: 'Loan Manager', coaching: false },
  { id: 'director_of_football', label: 'Director of Football', coaching: false },
  { id: 'technical_director', label: 'Technical Director', coaching: false },
  { id: 'assistant_manager', label: 'Assistant Manager', coaching: false },
  { id: 'head_of_youth_development', label: 'Head of Youth Development', coaching: false },
  { id: 'physio', label: 'Physio', coaching: false },
  { id: 'sports_scientist', label: 'Sports Scientist', coaching: false },
] as const;

export type StaffRoleId = (typeof STAFF_ROLES)[number]['id'];

/** The preferred-job ordinal each role answers to; a rating under 10 there makes the person harder to sign. */
export const STAFF_ROLE_PREFERRED_JOB: Readonly<Record<string, number>> = {
  attacking_tactical: 2,
  attacking_technical: 2,
  defending_tactical: 2,
  defending_technical: 2,
  possession_tactical: 2,
  possession_technical: 2,
  goalkeeping: 5,
  fitness: 6,
  set_pieces: 7,
  scout: 4,
  recruitment_analyst: 12,
  performance_analyst: 12,
  loan_manager: 11,
  director_of_football: 9,
  technical_director: 14,
  assistant_manager: 1,
  head_of_youth_development: 10,
  physio: 3,
  sports_scientist: 13,
};

const JPA = 'know_judging_player_ability';
const JPP = 'know_judging_player_potential';

/** Each role's key attributes: the prefill of the attribute minimums and the extra columns of a ranking. */
export const STAFF_ROLE_KEY_ATTRS: Readonly<Record<StaffRoleId, readonly StaffAttrKey[]>> = {
  scout: ['adaptability', JPA, JPP],
  recruitment_analyst: ['scout_analysing_data', JPA],
  performance_analyst: ['scout_analysing_data', 'know_tactical_knowledge'],
  loan_manager: ['mental_people_management', JPA, JPP],
  director_of_football: ['know_negotiating', JPA, JPP],
  technical_director: ['know_negotiating', 'know_judging_staff_ability'],
  assistant_manager: ['mental_people_management', 'know_tactical_knowledge', JPA, JPP],
  head_of_youth_development: ['coach_working_with_youngsters', JPP],
  physio: ['med_physiotherapy'],
  sports_scientist: ['med_sports_science'],
  goalkeeping: ['coach_goalkeeping', 'mental_determination', 'mental_authority'],
  fitness: ['coach_fitness', 'mental_determination', 'mental_authority'],
  set_pieces: ['coach_set_pieces', 'know_tactical_knowledge', 'mental_authority'],
  attacking_tactical: ['coach_attacking', 'coach_tactical', 'mental_determination'],
  attacking_technical: ['coach_attacking', 'coach_technical', 'mental_determination'],
  defending_tactical: ['coach_defending', 'coach_tactical', 'mental_determination'],
  defending_technical: ['coach_defending', 'coach_technical', 'mental_determination'],
  possession_tactical: ['coach_possession', 'coach_tactical', 'mental_determination'],
  possession_technical: ['coach_possession', 'coach_technical', 'mental_determination'],
};

/** The club job bytes with their English game terms. */
export const STAFF_JOB_LABELS: Readonly<Record<number, string>> = {
  2: 'Coach',
  4: 'Chairperson',
  6: 'Director',
  8: 'Managing Director',
  10: 'Director of Football',
  12: 'Physio',
  14: 'Scout',
  16: 'Manager',
  20: 'Assistant Manager',
  22: 'Set Piece Coach',
  24: 'General Manager',
  26: 'Fitness Coach',
  34: 'Goalkeeping Coach',
  38: 'Chief Doctor',
  40: 'Head of Sports Science',
  44: 'Chief Scout',
  46: 'Doctor',
  48: 'Sports Scientist',
  50: 'Head Physio',
  58: 'Recruitment Analyst',
  60: 'Performance Analyst',
  62: 'Head Performance Analyst',
  64: 'Head of Youth Development',
  66: 'Owner',
  70: 'President',
  86: 'Loan Manager',
  88: 'Technical Director',
};

/** The job chips of the Staff view's toolbar, after "All staff". */
export const STAFF_JOB_CHIPS = [20, 2, 26, 34, 64, 44, 14, 12, 60, 58, 48] as const;

/** The preferred-job ordinals that have a label, as English game terms. */
export const PREFERRED_JOB_LABELS: Readonly<Record<number, string>> = {
  0: 'Manager',
  1: 'Assistant Manager',
  2: 'Coach',
  3: 'Physio',
  4: 'Scout',
  5: 'Goalkeeping Coach',
  6: 'Fitness Coach',
  7: 'Set Piece Coach',
  9: 'Director of Football',
  10: 'Head of Youth Development',
  11: 'Loan Manager',
  13: 'Sports Scientist',
  14: 'Technical Director',
};

/** The coaching badges by rank, 1 the highest, as English game terms. */
export const COACHING_LICENSES: Readonly<Record<number, string>> = {
  1: 'Continental Pro License',
  2: 'Continental A License',
  3: 'Continental B License',
  4: 'Continental C License',
  5: 'National A License',
  6: 'National B License',
  7: 'National C License',
};

/** The attribute groups (their text key under `staff.group.`) with each attribute's English game term. */
export const STAFF_ATTR_GROUPS: readonly { group: string; attrs: readonly [string, string][] }[] = [
  {
    group: 'coaching',
    attrs: [
      ['coach_attacking', 'Attacking'],
      ['coach_defending', 'Defending'],
      ['coach_fitness', 'Fitness'],
      ['coach_goalkeeping', 'Goalkeeping'],
      ['coach_possession', 'Possession'],
      ['coach_set_pieces', 'Set Pieces'],
      ['coach_tactical', 'Tactical'],
      ['coach_technical', 'Technical'],
      ['coach_working_with_youngsters', 'Working With Youngsters'],
    ],
  },
  {
    group: 'mental',
    attrs: [
      ['mental_authority', 'Authority'],
      ['mental_determination', 'Determination'],
      ['mental_motivating', 'Motivating'],
      ['mental_people_management', 'People Management'],
    ],
  },
  {
    group: 'knowledge',
    attrs: [
      [JPA, 'Judging Player Ability'],
      [JPP, 'Judging Player Potential'],
      ['know_judging_staff_ability', 'Judging Staff Ability'],
      ['know_negotiating', 'Negotiating'],
      ['know_tactical_knowledge', 'Tactical Knowledge'],
    ],
  },
  {
    group: 'medical',
    attrs: [
      ['med_physiotherapy', 'Physiotherapy'],
      ['med_sports_science', 'Sports Science'],
    ],
  },
  { group: 'data', attrs: [['scout_analysing_data', 'Analysing Data']] },
  {
    group: 'personality',
    attrs: [
      ['adaptability', 'Adaptability'],
      ['ambition', 'Ambition'],
      ['loyalty', 'Loyalty'],
      ['pressure', 'Pressure'],
      ['professionalism', 'Professionalism'],
      ['sportsmanship', 'Sportsmanship'],
      ['temperament', 'Temperament'],
      ['controversy', 'Controversy'],
    ],
  },
];
