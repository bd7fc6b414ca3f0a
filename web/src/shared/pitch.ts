import type { PositionGroup } from './players';

// The page's one table of pitch positions: every cell a formation can use, with its place on the pitch, its
// coarse position, the natural positions whose familiarity counts for it and its position groups.

export const PITCH_CELL_NAMES = [
  'GK',
  'DL',
  'DCL',
  'DC',
  'DCR',
  'DR',
  'WBL',
  'DMCL',
  'DMC',
  'DMCR',
  'WBR',
  'ML',
  'MCL',
  'MC',
  'MCR',
  'MR',
  'AML',
  'AMCL',
  'AMC',
  'AMCR',
  'AMR',
  'STCL',
  'STC',
  'STCR',
] as const;

export type PitchCell = (typeof PITCH_CELL_NAMES)[number];

/** The coarse positions in their fixed order; they are also the natural positions a player is rated at. */
export const COARSE_POSITIONS = [
  'GK',
  'DC',
  'DL',
  'DR',
  'WBL',
  'WBR',
  'DM',
  'MC',
  'ML',
  'MR',
  'AMC',
  'AML',
  'AMR',
  'ST',
] as const;

export type CoarsePosition = (typeof COARSE_POSITIONS)[number];

/** The label of each coarse position. */
export const COARSE_LABELS: Readonly<Record<CoarsePosition, string>> = {
  GK: 'GK',
  DC: 'D (C)',
  DL: 'D (L)',
  DR: 'D (R)',
  WBL: 'WB (L)',
  WBR: 'WB (R)',
  DM: 'DM',
  MC: 'M (C)',
  ML: 'M (L)',
  MR: 'M (R)',
  AMC: 'AM (C)',
  AML: 'AM (L)',
  AMR: 'AM (R)',
  ST: 'ST',
};

export interface PitchCellInfo {
  cell: PitchCell;
  /** Across the pitch, 0..100 from the left. */
  x: number;
  /** Down the pitch, 0..100 from the opponents' goal. */
  y: number;
  coarse: CoarsePosition;
  natural: readonly CoarsePosition[];
  groups: readonly PositionGroup[];
}

type Row = readonly [
  PitchCell,
  number,
  number,
  CoarsePosition,
  readonly CoarsePosition[],
  readonly PositionGroup[],
];

const ROWS: readonly Row[] = [
  ['GK', 50, 92, 'GK', ['GK'], ['GK']],
  ['DL', 16, 75, 'DL', ['DL', 'WBL'], ['FB']],
  ['DCL', 38, 78, 'DC', ['DC'], ['CB']],
  ['DC', 50, 78, 'DC', ['DC'], ['CB']],
  ['DCR', 62, 78, 'DC', ['DC'], ['CB']],
  ['DR', 84, 75, 'DR', ['DR', 'WBR'], ['FB']],
  ['WBL', 12, 64, 'WBL', ['WBL', 'DL', 'ML'], ['FB', 'W']],
  ['DMCL', 36, 57, 'DM', ['DM', 'MC'], ['DM', 'CM']],
  ['DMC', 50, 57, 'DM', ['DM', 'MC'], ['DM', 'CM']],
  ['DMCR', 64, 57, 'DM', ['DM', 'MC'], ['DM', 'CM']],
  ['WBR', 88, 64, 'WBR', ['WBR', 'DR', 'MR'], ['FB', 'W']],
  ['ML', 16, 47, 'ML', ['ML', 'AML'], ['W']],
  ['MCL', 38, 47, 'MC', ['MC', 'DM'], ['CM']],
  ['MC', 50, 47, 'MC', ['MC', 'DM'], ['CM']],
  ['MCR', 62, 47, 'MC', ['MC', 'DM'], ['CM']],
  ['MR', 84, 47, 'MR', ['MR', 'AMR'], ['W']],
  ['AML', 18, 33, 'AML', ['AML', 'ML'], ['W', 'AM']],
  ['AMCL', 38, 34, 'AMC', ['AMC', 'MC'], ['AM', 'CM']],
  ['AMC', 50, 34, 'AMC', ['AMC', 'MC'], ['AM', 'CM']],
  ['AMCR', 62, 34, 'AMC', ['AMC', 'MC'], ['AM', 'CM']],
  ['AMR', 82, 33, 'AMR', ['AMR', 'MR'], ['W', 'AM']],
  ['STCL', 38, 16, 'ST', ['ST'], ['ST']],
  ['STC', 50, 16, 'ST', ['ST'], ['ST']],
  ['STCR', 62, 16, 'ST', ['ST'], ['ST']],
];

export const PITCH_CELLS: Readonly<Record<PitchCell, PitchCellInfo>> = Object.fromEntries(
  ROWS.map(([cell, x, y, coarse, natural, groups]) => [cell, { cell, x, y, coarse, natural, groups }]),
) as Record<PitchCell, PitchCellInfo>;

/** The canonical order of the cells, from the strikers back to the goalkeeper; shapes are sorted by it. */
export const CELL_ORDER = [
  'STCL',
  'STC',
  'STCR',
  'AML',
  'AMCL',
  'AMC',
  'AMCR',
  'AMR',
  'ML',
  'MCL',
  'MC',
  'MCR',
  'MR',
  'WBL',
  'DMCL',
  'DMC',
  'DMCR',
  'WBR',
  'DL',
  'DCL',
  'DC',
  'DCR',
  'DR',
  'GK',
] as const satisfies readonly PitchCell[];

const CELL_RANK: ReadonlyMap<string, number> = new Map(CELL_ORDER.map((cell, index) => [cell, index]));

export function isPitchCell(value: unknown): value is PitchCell {
  return typeof value === 'string' && CELL_RANK.has(value);
}

export function isCoarsePosition(value: unknown): value is CoarsePosition {
  return typeof value === 'string' && (COARSE_POSITIONS as readonly string[]).includes(value);
}

/** A valid shape: 11 distinct pitch cells, the goalkeeper's among them. */
export function isValidShape(cells: unknown): cells is PitchCell[] {
  if (!Array.isArray(cells) || cells.length !== 11) return false;
  if (!cells.every(isPitchCell)) return false;
  return new Set(cells).size === 11 && cells.includes('GK');
}

/** The cells in canonical order. */
export function sortCells(cells: readonly PitchCell[]): PitchCell[] {
  return [...cells].sort((a, b) => CELL_RANK.get(a)! - CELL_RANK.get(b)!);
}

/** The straight-line distance between two cells' places. */
export function cellDistance(a: PitchCell, b: PitchCell): number {
  const p = PITCH_CELLS[a];
  const q = PITCH_CELLS[b];
  return Math.hypot(p.x - q.x, p.y - q.y);
}
