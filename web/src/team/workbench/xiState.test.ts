import { beforeEach, describe, expect, it } from 'vitest';
import type { PitchCell } from '../../shared/pitch';
import { movedShape, namesAfterMove } from './formationState';
import {
  EMPTY_XI,
  UNDO_LIMIT,
  benchIn,
  benchOf,
  foldName,
  matchesSearch,
  orderCandidates,
  planImport,
  presetNameAllowed,
  pushUndo,
  readTokenView,
  roleAbbreviation,
  shownTokenView,
  validOverrides,
  type SlotCandidate,
  type Xi,
} from './xiState';

beforeEach(() => localStorage.clear());

describe('the eleven', () => {
  it('keeps at most twenty elevens of history after twenty-five changes', () => {
    let history: Xi[] = [];
    for (let i = 0; i < 25; i += 1) history = pushUndo(history, [i, ...EMPTY_XI.slice(1)]);
    expect(history).toHaveLength(UNDO_LIMIT);
    expect(history[0]?.[0]).toBe(5);
    expect(history.at(-1)?.[0]).toBe(24);
  });

  it('brings a bench player in, sending the slot player to his bench place or dropping the entry', () => {
    const xi: Xi = [1, null, ...EMPTY_XI.slice(2)];
    const bench = benchOf([1, 2, 3, 4], xi);
    expect(bench).toEqual([2, 3, 4]);
    const swapped = benchIn(xi, bench, 1, 0);
    expect(swapped.xi[0]).toBe(3);
    expect(swapped.bench).toEqual([2, 1, 4]);
    const filled = benchIn(xi, bench, 0, 1);
    expect(filled.xi.slice(0, 2)).toEqual([1, 2]);
    expect(filled.bench).toEqual([3, 4]);
  });
});

describe('tokens and roles', () => {
  it.each([
    ['"ca"', 'ca'],
    ['"face"', 'face'],
    ['"fit"', 'fit'],
    ['"stars"', 'ca'],
    ['not json', 'ca'],
  ])('a stored %s reads as %s', (stored, view) => {
    localStorage.setItem('fmt_token_view.s1', stored);
    expect(readTokenView('s1')).toBe(view);
  });

  it('shows positions for a stored "ca" while ability is hidden', () => {
    expect(shownTokenView('ca', false)).toBe('pos');
    expect(shownTokenView('ca', true)).toBe('ca');
    expect(shownTokenView('role', false)).toBe('role');
  });

  it.each([
    ['BallPlayingGoalkeeper', 'BPG'],
    ['OPWinger', 'WNG'],
    ['FalseNumberNine', 'F9'],
    ['DeepLyingPlaymaker', 'DLP'],
    ['InsideForwardAttackingWide', 'IFAW'],
    ['Sweeper', 'SWE'],
    ['Anchor2', 'A2'],
  ])('%s is abbreviated %s', (role, abbreviation) => {
    expect(roleAbbreviation(role)).toBe(abbreviation);
  });
});

describe('search', () => {
  it.each([
    ['Ødegaard', 'odegaard', true],
    ['Højbjerg', 'hojbjerg', true],
    ['Kjær', 'kjaer', true],
    ['Großkreutz', 'grosskreutz', true],
    ['Lewandowski Łukasz', 'lukasz', true],
    ['Đoković', 'dokovic', true],
    ['Thiago Alcântara', ' alcantara  thiago ', true],
    ['Thiago Alcântara', 'thiago silva', false],
  ])('%s matches "%s": %s', (name, text, match) => {
    expect(matchesSearch(name, text)).toBe(match);
  });

  it('folds to lower case without marks', () => {
    expect(foldName('  ÉÇÃ Æsir ')).toBe('eca aesir');
  });
});

describe('candidates', () => {
  const c = (uid: number, over: Partial<SlotCandidate>): SlotCandidate => ({
    uid,
    fit: null,
    marked: false,
    familiarity: null,
    ca: null,
    ...over,
  });

  it('orders by having a fit, the fit, the mark, familiarity, then ability', () => {
    const order = orderCandidates([
      c(1, {}),
      c(2, { fit: 70 }),
      c(3, { fit: 80 }),
      c(4, { fit: 70, marked: true }),
      c(5, { fit: 70, familiarity: 18 }),
      c(6, { fit: 70, familiarity: 18, ca: 140 }),
      c(7, { familiarity: 5 }),
    ]);
    expect(order.map((x) => x.uid)).toEqual([3, 4, 6, 5, 2, 7, 1]);
  });
});

describe('presets and imports', () => {
  it.each([
    ['Gegenpress 4-3-3', true],
    ['  My shape ', true],
    ['4-4-2', false],
    [' Custom ', false],
    ['', false],
    ['4-1-4-1 DM Wide', false],
  ])('the name "%s" may be saved: %s', (name, allowed) => {
    expect(presetNameAllowed(name)).toBe(allowed);
  });

  const shape442: PitchCell[] = ['STCL', 'STCR', 'ML', 'MCL', 'MCR', 'MR', 'DL', 'DCL', 'DCR', 'DR', 'GK'];

  it('an imported tactic named "Custom" saves no preset; a bad cell refuses the shape', () => {
    const slot = (cell: string) => ({
      slot: cell,
      oopSlot: cell,
      ipRole: null,
      oopRole: null,
      ipTail: 0,
      oopTail: 0,
    });
    const slots = shape442.map(slot);
    expect(planImport({ name: 'Custom', slots })).toMatchObject({ ok: true, presetName: null });
    expect(planImport({ name: ' Press ', slots })).toMatchObject({ ok: true, presetName: 'Press' });
    expect(planImport({ name: 'x', slots: [...slots.slice(1), { ...slot('XX'), oopSlot: 'GK' }] })).toEqual({
      ok: false,
    });
    expect(planImport({ name: 'x', slots: slots.slice(1) })).toEqual({ ok: false });
  });

  it('drops an override whose role the new cell does not offer', () => {
    const roles = (cell: PitchCell, phase: 'IP' | 'OOP') =>
      cell === 'STCL' ? (phase === 'IP' ? ['Poacher'] : ['Presser']) : ['Winger'];
    const kept = validOverrides(
      { 0: { ipRoleId: 'Poacher', oopRoleId: 'Winger' }, 2: { ipRoleId: 'Poacher' } },
      shape442,
      shape442,
      roles,
    );
    expect(kept).toEqual({ 0: { ipRoleId: 'Poacher' } });
  });
});

describe('moving a cell', () => {
  const shape: PitchCell[] = ['STCL', 'STCR', 'ML', 'MCL', 'MCR', 'MR', 'DL', 'DCL', 'DCR', 'DR', 'GK'];
  it.each([
    ['the goalkeeper slot', 10, 'STC', null],
    ['onto GK', 0, 'GK', null],
    ['onto a cell in use', 0, 'STCR', null],
    ['onto a free cell', 0, 'STC', 'STC'],
  ] as const)('refuses or moves %s', (_name, slot, to, moved) => {
    const result = movedShape(shape, slot, to);
    expect(result === null ? null : result[slot]).toBe(moved);
  });

  it('makes only the moved phase "Custom"', () => {
    expect(namesAfterMove({ ip: '4-4-2', oop: '4-4-2', configured: true }, 'ip')).toEqual({
      ip: 'Custom',
      oop: '4-4-2',
      configured: true,
    });
  });
});
