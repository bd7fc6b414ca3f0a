import { COARSE_LABELS, COARSE_POSITIONS, type CoarsePosition } from '../shared/pitch';

/** Display label of each position code (the English term, translated through `fmterms`). */
export const POSITION_LABELS: Readonly<Record<string, string>> = COARSE_LABELS;

/** Position codes line by line, from the goal outwards. */
export const POSITION_LINE_ORDER = COARSE_POSITIONS;

/** Position codes left to right within each line, as drawn on a pitch. */
export const PITCH_POSITION_ORDER = [
  'GK',
  'DL',
  'DC',
  'DR',
  'WBL',
  'WBR',
  'DM',
  'ML',
  'MC',
  'MR',
  'AML',
  'AMC',
  'AMR',
  'ST',
] as const satisfies readonly CoarsePosition[];
