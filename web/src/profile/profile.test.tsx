import { beforeAll, describe, expect, it } from 'vitest';
import { initI18n } from '../i18n';
import { appStore, resetAppStoreForTests } from '../store';
import { interestVerdictOf } from '../verdicts';
import { attributeCellModel, attributeSortValue } from './attributeCell';
import { recSortValue } from '../data/recSortValue';
import { fitLabel, positionFitSearch, scoutedRoleIntervals, type FitPlayer, type FitRole } from './roleFit';
import { sortKeyState, sortRowsByKeys, toggleSortKey } from './sortTiers';
import { formatDerived, statisticsCatalogue } from './statistics';

beforeAll(async () => {
  await initI18n();
});

describe('recSortValue', () => {
  it('sorts a fogged score by its grade threshold', () => {
    expect(recSortValue(62, true)).toBe(60);
    expect(recSortValue(62, false)).toBe(62);
    expect(recSortValue(96, true)).toBe(95);
    expect(recSortValue(3, true)).toBe(0);
    expect(recSortValue(null, true)).toBeNull();
  });
});

describe('attributes', () => {
  const record = {
    attrs: { Pace: 14, Passing: 9, Vision: 12 },
    knowledge: { Pace: 'exact' as const, Passing: { lo: 7, hi: 11 }, Vision: 'unknown' as const },
  };

  it('sorts by the true value, or fogged by what the scouts know', () => {
    expect(attributeSortValue(null, 'Pace', false)).toBeNull();
    expect(attributeSortValue(record, 'Passing', false)).toBe(9);
    expect(attributeSortValue(record, 'Passing', true)).toBe(7);
    expect(attributeSortValue(record, 'Vision', true)).toBeNull();
    expect(attributeSortValue(record, 'Pace', true)).toBe(14);
  });

  it('draws the cell as the lens shows it', () => {
    expect(attributeCellModel('Pace', 'full', null)).toMatchObject({ text: '…' });
    expect(attributeCellModel('Pace', 'full', record)).toMatchObject({
      text: '14',
      band: 'good',
      title: 'Pace: 14',
    });
    expect(attributeCellModel('Passing', 'scout', record)).toMatchObject({ text: '7–11', band: 'avg' });
    expect(attributeCellModel('Vision', 'scout', record)).toMatchObject({
      text: '—',
      title: 'Vision: hidden',
    });
    // Only the Scout lens fogs: Moneyball shows the true values, as Full does.
    expect(attributeCellModel('Pace', 'moneyball', record)).toMatchObject({ text: '14', state: 'exact' });
    expect(attributeCellModel('Passing', 'moneyball', record)).toMatchObject({
      text: '9',
      band: 'avg',
      state: 'exact',
      title: 'Passing: 9',
    });
    expect(attributeCellModel('Vision', 'moneyball', record)).toMatchObject({ text: '12', state: 'exact' });
    expect(attributeCellModel('FirstTouch', 'moneyball', record)).toMatchObject({ state: 'unknown' });
    expect(attributeCellModel('FirstTouch', 'full', record)).toMatchObject({
      text: '—',
      title: 'First Touch: unknown',
    });
  });
});

describe('sort tiers', () => {
  it('flips a lone tier on a plain click and replaces several', () => {
    expect(toggleSortKey([{ id: 'ca', dir: -1 }], 'ca', false, -1)).toEqual([{ id: 'ca', dir: 1 }]);
    expect(toggleSortKey([{ id: 'ca', dir: -1 }], 'age', false, -1)).toEqual([{ id: 'age', dir: -1 }]);
    const two = toggleSortKey([{ id: 'ca', dir: -1 }], 'age', true, -1);
    expect(two).toEqual([
      { id: 'ca', dir: -1 },
      { id: 'age', dir: -1 },
    ]);
    expect(toggleSortKey(two, 'age', true, -1)[1]).toEqual({ id: 'age', dir: 1 });
    expect(sortKeyState(two, 'ca')).toEqual({ dir: -1, rank: 0 });
    expect(sortKeyState(two, 'age')).toEqual({ dir: -1, rank: 1 });
    expect(sortKeyState(two, 'pa')).toBeNull();
  });

  it('puts empty values last in both directions and keeps ties in order', () => {
    const rows = [
      { uid: 1, pa: null },
      { uid: 2, pa: 150 },
      { uid: 3, pa: 120 },
      { uid: 4, pa: 150 },
      { uid: 5, pa: undefined },
    ];
    const value = (row: (typeof rows)[number]) => row.pa;
    expect(sortRowsByKeys(rows, [{ id: 'pa', dir: -1 }], value).map((r) => r.uid)).toEqual([2, 4, 3, 1, 5]);
    expect(sortRowsByKeys(rows, [{ id: 'pa', dir: 1 }], value).map((r) => r.uid)).toEqual([3, 2, 4, 1, 5]);
  });

  it('compares texts in locale order', () => {
    const rows = ['Özil', 'Adams', 'zola'].map((name) => ({ name }));
    expect(sortRowsByKeys(rows, [{ id: 'name', dir: 1 }], (row) => row.name).map((r) => r.name)).toEqual([
      'Adams',
      'Özil',
      'zola',
    ]);
  });
});

describe('role fit at a position', () => {
  const roles: FitRole[] = [
    { id: 'gk', name: 'Goalkeeper', phase: 'IP', gk: true, slots: ['GK'], weights: [] },
    { id: 'af', name: 'Advanced Forward', phase: 'IP', gk: false, slots: ['STC', 'STL'], weights: [] },
    { id: 'pf', name: 'Pressing Forward', phase: 'OOP', gk: false, slots: ['STC'], weights: [] },
  ];
  const player = (familiarity: Record<string, number>, isGoalkeeper: boolean): FitPlayer => ({
    positionFamiliarity: familiarity,
    isGoalkeeper,
    attrPct: () => 80,
  });

  it('gives a goalkeeper at ST no fit', () => {
    expect(positionFitSearch(player({ GK: 20, ST: 5 }, true), 'ST', 'IP', roles)).toBeNull();
  });

  it('rates at the real familiarity and skips a slot below 2', () => {
    expect(positionFitSearch(player({ ST: 9 }, false), 'ST', 'IP', roles)).toMatchObject({
      roleId: 'af',
      roleName: 'Advanced Forward',
      pct: 40,
    });
    expect(positionFitSearch(player({ ST: 20 }, false), 'ST', 'OOP', roles)).toMatchObject({ pct: 80 });
    expect(positionFitSearch(player({}, false), 'ST', 'IP', roles)).toBeNull();
  });

  it('builds scouted intervals and labels them', () => {
    localStorage.setItem('fmt_role_weights', JSON.stringify({ Poacher: { Pace: 1, Finishing: 1 } }));
    const intervals = scoutedRoleIntervals(
      [{ roleId: 'Poacher', slot: 'STC', familiarityFactor: 0.5 }],
      { Pace: 16, Finishing: 12 },
      { Finishing: 'unknown' },
    );
    localStorage.removeItem('fmt_role_weights');
    expect(intervals.get('Poacher:STC')).toEqual({ lo: 21.25, hi: 45 });
    expect(fitLabel(null, { lo: 21.25, hi: 45 })).toBe('21–45%');
    expect(fitLabel(null, { lo: 44.6, hi: 45.4 })).toBe('45%');
    expect(fitLabel(62.5, null)).toBe('62.50%');
  });
});

describe('statistics', () => {
  it('formats derived values', () => {
    expect(formatDerived(0, 'signed')).toBe('+0.0');
    expect(formatDerived(-1.26, 'signed')).toBe('-1.3');
    expect(formatDerived(33.4, 'percent')).toBe('33%');
    expect(formatDerived(0.456, 'rate')).toBe('0.46');
    expect(formatDerived(Number.NaN, 'integer')).toBe('—');
  });

  it('scales only counting metrics other than apps and minutes', () => {
    const byKey = new Map(statisticsCatalogue().map((metric) => [metric.key, metric]));
    expect(byKey.get('goals')).toMatchObject({ kind: 'count', per90: true, group: 'attacking' });
    expect(byKey.get('minutes')).toMatchObject({ kind: 'count', per90: false });
    expect(byKey.get('pass_pct')).toMatchObject({ kind: 'ratio', per90: false });
    expect(byKey.get('clean_sheet_rate')).toMatchObject({ kind: 'derived', label: 'Clean-sheet rate' });
    expect(byKey.get('goals')!.valueOf({ goals: 4 })).toBe(4);
    expect(byKey.get('goals')!.valueOf({})).toBeUndefined();
  });
});

describe('the comparison', () => {
  it('holds three players, ignores a fourth and removes a present one', () => {
    resetAppStoreForTests();
    const { toggleCompare } = appStore.getState();
    for (const uid of [1, 2, 3, 4]) toggleCompare({ uid });
    expect(appStore.getState().compare.map((entry) => (entry as { uid: number }).uid)).toEqual([1, 2, 3]);
    toggleCompare({ uid: 2 });
    expect(appStore.getState().compare.map((entry) => (entry as { uid: number }).uid)).toEqual([1, 3]);
    appStore.getState().clearCompare();
    expect(appStore.getState().compare).toEqual([]);
  });
});

describe('interestVerdictOf', () => {
  it('reads a missing or unknown class as unknown, not read', () => {
    expect(interestVerdictOf({})).toEqual({ cls: 'unknown', reason: 'notRead' });
    expect(interestVerdictOf({ interest27: 'bogus' })).toEqual({ cls: 'unknown', reason: 'notRead' });
    expect(interestVerdictOf({ interest27: 'unknown', interest27_reason: 'budget' })).toEqual({
      cls: 'unknown',
      reason: 'budget',
    });
    expect(interestVerdictOf({ interest27: 'interested' })).toEqual({ cls: 'interested', reason: null });
  });
});
