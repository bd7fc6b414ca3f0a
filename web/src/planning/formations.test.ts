import { afterEach, describe, expect, it } from 'vitest';
import { PITCH_CELL_NAMES, cellDistance, isValidShape, type PitchCell } from '../shared/pitch';
import {
  FORMATIONS,
  catalogueCells,
  countsToCells,
  formationKey,
  formationNeeds,
  reorderToSlots,
} from './formations';
import { readPresets, readSaveFormation, readStoredXi, readRoleOverrides } from './storage';

const W4231 = ['STC', 'AML', 'AMC', 'AMR', 'DMCL', 'DMCR', 'DL', 'DCL', 'DCR', 'DR', 'GK'];
const F442 = ['STCL', 'STCR', 'ML', 'MCL', 'MCR', 'MR', 'DL', 'DCL', 'DCR', 'DR', 'GK'];
const DEFAULT_CUSTOM = ['GK', 'DL', 'DCL', 'DCR', 'DR', 'DMCL', 'DMCR', 'AML', 'AMC', 'AMR', 'STC'];

afterEach(() => localStorage.clear());

function store(entries: Record<string, unknown>): void {
  for (const [key, value] of Object.entries(entries))
    localStorage.setItem(key, typeof value === 'string' ? value : JSON.stringify(value));
}

describe('The formation catalogue', () => {
  it('holds 42 named formations, each a valid shape', () => {
    expect(FORMATIONS).toHaveLength(42);
    expect(new Set(FORMATIONS.map((f) => f.name)).size).toBe(42);
    for (const formation of FORMATIONS) expect(isValidShape([...formation.cells]), formation.name).toBe(true);
  });

  it.each([
    ['4-4-2 Diamond', '4-4-2 Diamond Narrow'],
    ['4-1-4-1', '4-1-4-1 DM Wide'],
    ['4-3-3 DM', '4-3-3 DM Wide'],
  ])('reads the older name "%s" as "%s"', (older, successor) => {
    expect(catalogueCells(older)).toEqual(catalogueCells(successor));
    expect(catalogueCells(older)).not.toBeNull();
  });

  it('knows no other name', () => {
    expect(catalogueCells('4-6-0')).toBeNull();
  });
});

describe('Counts per position as cells', () => {
  it.each<[Record<string, unknown>, string[]]>([
    [{ GK: 1, DC: 1, ST: 1 }, ['GK', 'DC', 'STC']],
    [{ GK: 1, DC: 2, DM: 2 }, ['GK', 'DCL', 'DCR', 'DMCL', 'DMCR']],
    [{ GK: 1, DC: 3, MC: 9 }, ['GK', 'DCL', 'DC', 'DCR', 'MCL', 'MC', 'MCR']],
    [{ GK: 1.4, AMC: 1.6, WBL: 1 }, ['GK', 'WBL', 'AMCL', 'AMCR']],
    [{ GK: 1, DL: 'x', ST: -2 }, ['GK']],
  ])('turns %j into cells', (counts, cells) => {
    expect(countsToCells(counts)).toEqual(cells);
  });
});

describe("The save's formation", () => {
  it.each<[string, Record<string, unknown>, { ip: string[]; oop: string[]; names: [string, string] }]>([
    ['nothing stored', {}, { ip: W4231, oop: W4231, names: ['4-2-3-1', '4-2-3-1'] }],
    [
      'an unknown name',
      { 'fmt_formation2.s1': { ip: '4-6-0', oop: '4-6-0' } },
      { ip: W4231, oop: W4231, names: ['4-6-0', '4-6-0'] },
    ],
    [
      'the older single name',
      { 'fmt_formation.s1': '4-4-2' },
      { ip: F442, oop: F442, names: ['4-4-2', '4-4-2'] },
    ],
    [
      'a pair with an empty name, falling back to the older single name',
      { 'fmt_formation2.s1': { ip: '4-3-3', oop: '' }, 'fmt_formation.s1': '4-4-2' },
      { ip: F442, oop: F442, names: ['4-4-2', '4-4-2'] },
    ],
    [
      'an older catalogue name',
      { 'fmt_formation2.s1': { ip: '4-4-2 Diamond', oop: '4-4-2 Diamond' } },
      {
        ip: ['STCL', 'STCR', 'AMC', 'MCL', 'MCR', 'DMC', 'DL', 'DCL', 'DCR', 'DR', 'GK'],
        oop: ['STCL', 'STCR', 'AMC', 'MCL', 'MCR', 'DMC', 'DL', 'DCL', 'DCR', 'DR', 'GK'],
        names: ['4-4-2 Diamond', '4-4-2 Diamond'],
      },
    ],
    [
      'a custom shape with a duplicate cell, falling back to the older global counts',
      {
        'fmt_formation2.s1': { ip: 'Custom', oop: 'Custom' },
        'fmt_custom_tactic.s1': { ip: ['GK', ...F442.slice(0, 9), 'STCL'] },
        fmt_custom_formation: { GK: 1, DC: 3, WBL: 1, WBR: 1, MC: 2, ST: 3 },
      },
      {
        ip: ['GK', 'DCL', 'DC', 'DCR', 'WBL', 'WBR', 'MCL', 'MCR', 'STCL', 'STC', 'STCR'],
        oop: ['GK', 'DCL', 'DC', 'DCR', 'WBL', 'WBR', 'MCL', 'MCR', 'STCL', 'STC', 'STCR'],
        names: ['Custom', 'Custom'],
      },
    ],
    [
      'a custom shape without GK and no older counts, falling back to the default counts',
      {
        'fmt_formation2.s1': { ip: 'Custom', oop: 'Custom' },
        'fmt_custom_tactic.s1': { ip: ['STC', ...F442.slice(0, 10)], oop: F442 },
      },
      { ip: DEFAULT_CUSTOM, oop: DEFAULT_CUSTOM, names: ['Custom', 'Custom'] },
    ],
    [
      'a custom shape whose out-of-possession list is invalid',
      {
        'fmt_formation2.s1': { ip: 'Custom', oop: 'Custom' },
        'fmt_custom_tactic.s1': { ip: F442, oop: ['GK'] },
      },
      { ip: F442, oop: F442, names: ['Custom', 'Custom'] },
    ],
    [
      'a preset named in both phases',
      {
        'fmt_formation2.s1': { ip: 'Mine', oop: 'Mine' },
        fmt_formation_presets: [{ name: 'Mine', ip: F442, oop: W4231 }],
      },
      { ip: F442, oop: W4231, names: ['Mine', 'Mine'] },
    ],
    [
      'an older preset kept as counts',
      {
        'fmt_formation2.s1': { ip: 'Old', oop: 'Old' },
        fmt_formation_presets: [
          { name: 'Old', counts: { GK: 1, DL: 1, DC: 2, DR: 1, ML: 1, MC: 2, MR: 1, ST: 2 } },
        ],
      },
      {
        ip: ['GK', 'DL', 'DCL', 'DCR', 'DR', 'ML', 'MCL', 'MCR', 'MR', 'STCL', 'STCR'],
        oop: ['GK', 'DL', 'DCL', 'DCR', 'DR', 'ML', 'MCL', 'MCR', 'MR', 'STCL', 'STCR'],
        names: ['Old', 'Old'],
      },
    ],
    [
      'garbage in every key',
      { 'fmt_formation2.s1': '{nope', 'fmt_custom_tactic.s1': 'x', fmt_formation_presets: '{}' },
      { ip: W4231, oop: W4231, names: ['4-2-3-1', '4-2-3-1'] },
    ],
  ])('resolves %s', (_case, stored, expected) => {
    store(stored);
    const formation = readSaveFormation('s1');
    expect(formation.ipCells).toEqual(expected.ip);
    expect(formation.oopCells).toEqual(expected.oop);
    expect([formation.ip, formation.oop]).toEqual(expected.names);
  });

  it('keeps an equal out-of-possession shape in its own order and re-orders a different one', () => {
    store({ 'fmt_formation2.s1': { ip: '4-3-3', oop: '4-3-3' } });
    expect(readSaveFormation('s1').oopCells).toEqual(catalogueCells('4-3-3'));
    store({ 'fmt_formation2.s1': { ip: '4-3-3', oop: '4-4-2' } });
    const formation = readSaveFormation('s1');
    expect(formation.oopCells).toEqual(reorderToSlots(catalogueCells('4-3-3')!, F442 as PitchCell[]));
    expect([...formation.oopCells].sort()).toEqual([...F442].sort());
    expect(formation.oopCells[10]).toBe('GK');
    expect(formation.key).toBe('4-3-3|4-4-2');
  });

  it('leaves a custom out-of-possession shape in the order the user laid it out', () => {
    const laidOut = ['GK', 'STCL', 'STCR', 'ML', 'MCL', 'MCR', 'MR', 'DL', 'DCL', 'DCR', 'DR'];
    store({
      'fmt_formation2.s1': { ip: '4-2-3-1', oop: 'Custom' },
      'fmt_custom_tactic.s1': { ip: W4231, oop: laidOut },
    });
    expect(readSaveFormation('s1').oopCells).toEqual(laidOut);
  });

  it('skips presets without a name or a valid shape', () => {
    store({
      fmt_formation_presets: [
        { name: '', ip: F442 },
        { name: 'Bad', ip: ['GK'] },
        { name: 'Ok', ip: F442 },
      ],
    });
    expect(readPresets().map((p) => p.name)).toEqual(['Ok']);
  });
});

function bruteForceCost(ip: readonly PitchCell[], oop: readonly PitchCell[]): number {
  const slots = ip.filter((cell) => cell !== 'GK');
  const cells = oop.filter((cell) => cell !== 'GK');
  const distance = slots.map((slot) => cells.map((cell) => cellDistance(slot, cell)));
  const used = new Array<boolean>(cells.length).fill(false);
  let best = Infinity;
  // Every permutation, in full: slot i takes each unused cell in turn.
  const walk = (i: number, sum: number): void => {
    if (sum >= best) return; // no completion of this prefix can beat the best found
    if (i === slots.length) {
      best = Math.min(best, sum);
      return;
    }
    for (let j = 0; j < cells.length; j++) {
      if (used[j]) continue;
      used[j] = true;
      walk(i + 1, sum + distance[i]![j]!);
      used[j] = false;
    }
  };
  walk(0, 0);
  return best;
}

function randomShape(next: () => number): PitchCell[] {
  const outfield = PITCH_CELL_NAMES.filter((cell) => cell !== 'GK');
  const picked: PitchCell[] = [];
  while (picked.length < 10) {
    const cell = outfield[Math.floor(next() * outfield.length)]!;
    if (!picked.includes(cell)) picked.push(cell);
  }
  const shape = [...picked];
  shape.splice(Math.floor(next() * 11), 0, 'GK');
  return shape;
}

describe('Re-ordering the out-of-possession shape', () => {
  it('finds the smallest total distance a brute-force search over permutations finds', () => {
    let seed = 20_260_417;
    const next = () => {
      seed = (seed * 1_103_515_245 + 12_345) % 2_147_483_648;
      return seed / 2_147_483_648;
    };
    for (let round = 0; round < 4; round++) {
      const ip = randomShape(next);
      const oop = randomShape(next);
      const reordered = reorderToSlots(ip, oop);
      expect(reordered[ip.indexOf('GK')]).toBe('GK');
      expect([...reordered].sort()).toEqual([...oop].sort());
      const cost = reordered.reduce(
        (sum, cell, i) => sum + (cell === 'GK' ? 0 : cellDistance(ip[i]!, cell)),
        0,
      );
      expect(cost).toBeCloseTo(bruteForceCost(ip, oop), 9);
    }
  }, 60_000);

  it('maps a shape onto itself cell for cell', () => {
    expect(reorderToSlots(F442 as PitchCell[], [...F442].reverse() as PitchCell[])).toEqual(F442);
  });
});

describe('The formation key', () => {
  it.each([
    ['4-4-2', '4-4-2', '4-4-2'],
    ['4-4-2', '4-2-3-1', '4-4-2|4-2-3-1'],
    ['My shape', 'Custom', 'My%20shape|Custom'],
    ['A|B', 'C/D', 'A%7CB|C%2FD'],
    ['A|B', 'A|B', 'A|B'],
  ])('of %s and %s is %s', (ip, oop, key) => {
    expect(formationKey(ip, oop)).toBe(key);
  });
});

describe('Formation needs', () => {
  it('counts the cells of each coarse position and joins their natural positions', () => {
    const needs = formationNeeds(catalogueCells('3-4-3')!);
    expect(needs.map((n) => [n.position, n.need])).toEqual([
      ['GK', 1],
      ['DC', 3],
      ['WBL', 1],
      ['WBR', 1],
      ['MC', 2],
      ['ST', 3],
    ]);
    expect([...needs.find((n) => n.position === 'WBL')!.natural]).toEqual(['WBL', 'DL', 'ML']);
  });
});

describe('Stored elevens and role overrides', () => {
  it('takes a stored eleven only with 11 entries of allowed players', () => {
    const allowed = new Set([1, 2, 3]);
    store({ 'fmt_xi.s1.4-4-2': [1, 2, null, 3, null, null, null, null, null, null, null] });
    expect(readStoredXi('s1', '4-4-2', allowed)).toHaveLength(11);
    store({ 'fmt_xi.s1.4-4-2': [1, 2, null, 3, null, null, null, null, null, null] });
    expect(readStoredXi('s1', '4-4-2', allowed)).toBeNull();
    store({ 'fmt_xi.s1.4-4-2': [1, 2, 9, 3, null, null, null, null, null, null, null] });
    expect(readStoredXi('s1', '4-4-2', allowed)).toBeNull();
  });

  it('drops override entries with neither role', () => {
    store({ 'fmt_role_override.s1.4-4-2': { 0: { ipRoleId: 'Poacher' }, 1: {}, 12: { ipRoleId: 'X' } } });
    expect(readRoleOverrides('s1', '4-4-2')).toEqual({ 0: { ipRoleId: 'Poacher' } });
  });
});
