import {
  CELL_ORDER,
  COARSE_POSITIONS,
  PITCH_CELLS,
  cellDistance,
  isValidShape,
  type CoarsePosition,
  type PitchCell,
} from '../shared/pitch';

// The formation catalogue, the older names it still reads, shapes built from counts per position, the
// re-ordering of an out-of-possession shape onto the in-possession slots, the formation key and the needs.

export interface Formation {
  name: string;
  /** The 11 cells in slot order. */
  cells: readonly PitchCell[];
}

type Cells = readonly PitchCell[];

const W4231: Cells = ['STC', 'AML', 'AMC', 'AMR', 'DMCL', 'DMCR', 'DL', 'DCL', 'DCR', 'DR', 'GK'];
const N4231: Cells = ['STC', 'AMCL', 'AMC', 'AMCR', 'DMCL', 'DMCR', 'DL', 'DCL', 'DCR', 'DR', 'GK'];
const DM433: Cells = ['STCL', 'STC', 'STCR', 'MCL', 'MCR', 'DMC', 'DL', 'DCL', 'DCR', 'DR', 'GK'];
const F424: Cells = ['STCL', 'STCR', 'AML', 'AMR', 'DMCL', 'DMCR', 'DL', 'DCL', 'DCR', 'DR', 'GK'];
const F4222: Cells = ['STCL', 'STCR', 'ML', 'MR', 'DMCL', 'DMCR', 'DL', 'DCL', 'DCR', 'DR', 'GK'];
const DIAMOND: Cells = ['STCL', 'STCR', 'AMC', 'MCL', 'MCR', 'DMC', 'DL', 'DCL', 'DCR', 'DR', 'GK'];
const N4321: Cells = ['STC', 'AMCL', 'AMCR', 'MCL', 'MCR', 'DMC', 'DL', 'DCL', 'DCR', 'DR', 'GK'];
const F5212: Cells = ['STCL', 'STCR', 'AMC', 'DMCL', 'DMCR', 'WBL', 'DCL', 'DC', 'DCR', 'WBR', 'GK'];
const DM532: Cells = ['STCL', 'STCR', 'MC', 'DMCL', 'DMCR', 'WBL', 'DCL', 'DC', 'DCR', 'WBR', 'GK'];
const F532: Cells = ['STCL', 'STCR', 'MCL', 'MC', 'MCR', 'WBL', 'DCL', 'DC', 'DCR', 'WBR', 'GK'];
const DM523: Cells = ['STCL', 'STC', 'STCR', 'DMCL', 'DMCR', 'WBL', 'DCL', 'DC', 'DCR', 'WBR', 'GK'];
const F523: Cells = ['STCL', 'STC', 'STCR', 'MCL', 'MCR', 'WBL', 'DCL', 'DC', 'DCR', 'WBR', 'GK'];
const F5122: Cells = ['STCL', 'STCR', 'MCL', 'MCR', 'DMC', 'WBL', 'DCL', 'DC', 'DCR', 'WBR', 'GK'];

/** The catalogue of named formations; some entries share their cells. */
export const FORMATIONS: readonly Formation[] = [
  { name: '4-2-3-1 DM Wide', cells: W4231 },
  { name: '4-2-3-1 DM Narrow', cells: N4231 },
  { name: '4-2-3-1', cells: W4231 },
  { name: '4-3-3 DM Wide', cells: DM433 },
  { name: '4-3-3', cells: ['STCL', 'STC', 'STCR', 'MCL', 'MC', 'MCR', 'DL', 'DCL', 'DCR', 'DR', 'GK'] },
  { name: '4-3-3 DM Narrow', cells: DM433 },
  { name: '4-4-2', cells: ['STCL', 'STCR', 'ML', 'MCL', 'MCR', 'MR', 'DL', 'DCL', 'DCR', 'DR', 'GK'] },
  { name: '4-4-2 (2 DM)', cells: F4222 },
  { name: '4-4-2 Diamond Narrow', cells: DIAMOND },
  { name: '4-4-1-1', cells: ['STC', 'AMC', 'ML', 'MCL', 'MCR', 'MR', 'DL', 'DCL', 'DCR', 'DR', 'GK'] },
  {
    name: '4-1-4-1 DM Wide',
    cells: ['STC', 'ML', 'MCL', 'MCR', 'MR', 'DMC', 'DL', 'DCL', 'DCR', 'DR', 'GK'],
  },
  { name: '4-1-4-1 DM Narrow', cells: N4321 },
  { name: '4-3-1-2', cells: ['STCL', 'STCR', 'AMC', 'MCL', 'MC', 'MCR', 'DL', 'DCL', 'DCR', 'DR', 'GK'] },
  { name: '4-3-2-1', cells: ['STC', 'AMCL', 'AMCR', 'MCL', 'MC', 'MCR', 'DL', 'DCL', 'DCR', 'DR', 'GK'] },
  { name: '4-2-4', cells: F424 },
  { name: '4-2-4 DM Wide', cells: F424 },
  { name: '4-1-2-1-2 DM Narrow', cells: DIAMOND },
  { name: '4-2-2-2 AM Wide', cells: F424 },
  {
    name: '4-2-2-2 AM Narrow',
    cells: ['STCL', 'STCR', 'AMCL', 'AMCR', 'DMCL', 'DMCR', 'DL', 'DCL', 'DCR', 'DR', 'GK'],
  },
  { name: '4-2-2-2 DM Wide', cells: F4222 },
  { name: '4-2-2-2', cells: F4222 },
  { name: '4-3-2-1 DM Narrow', cells: N4321 },
  { name: '5-2-1-2', cells: F5212 },
  { name: '5-2-1-2 DM WB', cells: F5212 },
  { name: '5-3-2 DM WB', cells: DM532 },
  { name: '5-3-2', cells: F532 },
  { name: '5-2-3 DM WB', cells: DM523 },
  { name: '5-2-3', cells: F523 },
  { name: '5-2-2-1', cells: ['STC', 'AML', 'AMR', 'DMCL', 'DMCR', 'WBL', 'DCL', 'DC', 'DCR', 'WBR', 'GK'] },
  {
    name: '5-2-2-1 DM AM',
    cells: ['STC', 'AMCL', 'AMCR', 'DMCL', 'DMCR', 'WBL', 'DCL', 'DC', 'DCR', 'WBR', 'GK'],
  },
  { name: '5-1-2-2 DM WB', cells: F5122 },
  { name: '5-1-2-2', cells: F5122 },
  { name: '5-4-1', cells: ['STC', 'ML', 'MCL', 'MCR', 'MR', 'WBL', 'DCL', 'DC', 'DCR', 'WBR', 'GK'] },
  { name: '3-5-2', cells: F532 },
  { name: '3-5-2 DM WB', cells: DM532 },
  { name: '3-4-3 DM Narrow', cells: DM523 },
  { name: '3-4-3 DM Wide', cells: DM523 },
  { name: '3-4-3', cells: F523 },
  {
    name: '3-4-3 Diamond',
    cells: ['STC', 'AMC', 'MCL', 'MCR', 'DMC', 'WBL', 'DCL', 'DC', 'DCR', 'WBR', 'GK'],
  },
  { name: '3-4-1-2', cells: ['STCL', 'STCR', 'AMC', 'MCL', 'MCR', 'WBL', 'DCL', 'DC', 'DCR', 'WBR', 'GK'] },
  { name: '3-4-2-1', cells: ['STC', 'AMCL', 'AMCR', 'MCL', 'MCR', 'WBL', 'DCL', 'DC', 'DCR', 'WBR', 'GK'] },
  { name: '3-2-4-1', cells: ['STC', 'ML', 'MCL', 'MCR', 'MR', 'DMCL', 'DMCR', 'DCL', 'DC', 'DCR', 'GK'] },
];

export const DEFAULT_FORMATION = '4-2-3-1';
export const CUSTOM_FORMATION = 'Custom';

/** Older stored names and the catalogue names they are read as. */
export const FORMATION_SUCCESSORS: Readonly<Record<string, string>> = {
  '4-4-2 Diamond': '4-4-2 Diamond Narrow',
  '4-1-4-1': '4-1-4-1 DM Wide',
  '4-3-3 DM': '4-3-3 DM Wide',
};

const BY_NAME: ReadonlyMap<string, Formation> = new Map(FORMATIONS.map((f) => [f.name, f]));

/** A name as the catalogue reads it: an older name becomes its successor, any other stays as it is. */
export function successorName(name: string): string {
  return FORMATION_SUCCESSORS[name] ?? name;
}

/** Whether a name is a catalogue formation's, older names included. */
export function isCatalogueName(name: string): boolean {
  return BY_NAME.has(successorName(name));
}

/** The cells of a catalogue formation (older names read as their successors); null for any other name. */
export function catalogueCells(name: string): PitchCell[] | null {
  const formation = BY_NAME.get(successorName(name));
  return formation ? [...formation.cells] : null;
}

/** Counts per position, as older stored shapes keep them. */
export type PositionCounts = Readonly<Record<string, unknown>>;

export const DEFAULT_CUSTOM_COUNTS: Readonly<Record<string, number>> = {
  GK: 1,
  DL: 1,
  DC: 2,
  DR: 1,
  DM: 2,
  AML: 1,
  AMC: 1,
  AMR: 1,
  ST: 1,
};

const COUNT_ORDER = ['GK', 'DL', 'DC', 'DR', 'WBL', 'WBR', 'DM', 'ML', 'MC', 'MR', 'AML', 'AMC', 'AMR', 'ST'];

// The centre, the two sides, and all three cells of each central position.
const CENTRAL_CELLS: Readonly<Record<string, readonly [PitchCell, PitchCell, PitchCell]>> = {
  DC: ['DC', 'DCL', 'DCR'],
  DM: ['DMC', 'DMCL', 'DMCR'],
  MC: ['MC', 'MCL', 'MCR'],
  AMC: ['AMC', 'AMCL', 'AMCR'],
  ST: ['STC', 'STCL', 'STCR'],
};

function countOf(value: unknown): number {
  const n = typeof value === 'number' ? value : typeof value === 'string' ? Number(value) : NaN;
  if (!Number.isFinite(n)) return 0;
  return Math.min(5, Math.max(0, Math.round(n)));
}

/**
 * The cells of a shape kept as counts per position: a central position gives its centre cell for 1, its two
 * side cells for 2 and all three from 3; any other position gives its own cell.
 */
export function countsToCells(counts: PositionCounts): PitchCell[] {
  const cells: PitchCell[] = [];
  for (const position of COUNT_ORDER) {
    const n = countOf(counts[position]);
    if (n === 0) continue;
    const central = CENTRAL_CELLS[position];
    if (central) {
      const [centre, left, right] = central;
      if (n === 1) cells.push(centre);
      else if (n === 2) cells.push(left, right);
      else cells.push(left, centre, right);
    } else cells.push(position as PitchCell);
  }
  return cells;
}

/**
 * An out-of-possession shape re-ordered onto the in-possession slots: the goalkeeper keeps the goalkeeper's
 * slot, and the 10 outfield cells (in canonical order) go to the 10 outfield slots with the smallest sum of
 * pitch distances, found exactly by dynamic programming over subsets of the outfield cells.
 */
export function reorderToSlots(ip: readonly PitchCell[], oop: readonly PitchCell[]): PitchCell[] {
  if (!isValidShape(ip) || !isValidShape(oop)) return [...oop];
  const slots = ip.map((cell, index) => ({ cell, index })).filter(({ cell }) => cell !== 'GK');
  const outfield = CELL_ORDER.filter((cell) => cell !== 'GK' && oop.includes(cell));
  const n = outfield.length;
  const size = 1 << n;
  const cost = new Float64Array(size).fill(Infinity);
  const from = new Int32Array(size).fill(-1);
  cost[0] = 0;
  for (let mask = 0; mask < size; mask++) {
    const base = cost[mask]!;
    if (base === Infinity) continue;
    const slot = popcount(mask);
    if (slot >= n) continue;
    for (let j = 0; j < n; j++) {
      if (mask & (1 << j)) continue;
      const next = mask | (1 << j);
      const total = base + cellDistance(slots[slot]!.cell, outfield[j]!);
      if (total < cost[next]!) {
        cost[next] = total;
        from[next] = j;
      }
    }
  }
  const result: PitchCell[] = [...ip];
  let mask = size - 1;
  for (let slot = n - 1; slot >= 0; slot--) {
    const j = from[mask]!;
    result[slots[slot]!.index] = outfield[j]!;
    mask &= ~(1 << j);
  }
  return result;
}

function popcount(mask: number): number {
  let count = 0;
  for (let m = mask; m !== 0; m &= m - 1) count++;
  return count;
}

/** The key of per-formation settings: the name when both phases play it, else both names URL-encoded. */
export function formationKey(ipName: string, oopName: string): string {
  if (ipName === oopName) return ipName;
  return `${encodeURIComponent(ipName)}|${encodeURIComponent(oopName)}`;
}

/** What a formation needs at one coarse position: how many cells, and the natural positions that count. */
export interface FormationNeed {
  position: CoarsePosition;
  need: number;
  natural: ReadonlySet<CoarsePosition>;
  /** The formation's cells at this position, in slot order. */
  cells: readonly PitchCell[];
}

/** The needs of a formation per coarse position, in the coarse order. */
export function formationNeeds(cells: readonly PitchCell[]): FormationNeed[] {
  const needs: FormationNeed[] = [];
  for (const position of COARSE_POSITIONS) {
    const own = cells.filter((cell) => PITCH_CELLS[cell].coarse === position);
    if (own.length === 0) continue;
    needs.push({
      position,
      need: own.length,
      natural: new Set(own.flatMap((cell) => PITCH_CELLS[cell].natural)),
      cells: own,
    });
  }
  return needs;
}
