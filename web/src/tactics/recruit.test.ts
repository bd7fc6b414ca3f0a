import { beforeEach, describe, expect, it } from 'vitest';
import type { PlayerListRow } from '../data/playerTypes';
import { installRoleCatalogue, type CatalogueRole } from '../roles/catalogue';
import type { ManagedReach } from '../saves/managedReach';
import type { EnrichmentRecord } from '../scout/enrichment';
import { basePlayerFilter } from '../shared/filters';
import {
  INITIAL_SORT,
  boundsOf,
  cacheKey,
  coarseSlots,
  nextSort,
  recruitFit,
  runKey,
  slotFilter,
  sortRecruits,
  type RecruitColumn,
} from './recruit';
import type { ImportedTactic } from './tacticData';

const role = (id: string, slots: string[], key: string[] = [], preferable: string[] = []): CatalogueRole => ({
  id,
  name: id,
  phase: 'IP',
  key,
  preferable,
  slots,
});
beforeEach(() =>
  installRoleCatalogue([
    role('bpd', ['DCL', 'DC', 'DCR'], ['Passing', 'Tackling'], ['Composure']),
    role('gk', ['GK']),
    role('am', ['AMCL', 'AMC', 'AMCR', 'AML', 'AMR']),
    role('fwd', ['STCL', 'STC', 'STCR', 'DMCL', 'DMC', 'MCL', 'MC', 'MCR']),
    role('wide', ['DL', 'DR', 'WBL', 'WBR', 'ML', 'MR']),
  ]),
);

const reach: ManagedReach = {
  clubRep: 6500,
  leagueRep: 7000,
  valueCap: 40_000_000,
  wageCap: 90_000,
  leagueTier: 1,
  leagueNationId: 44,
};

describe('the search of a slot', () => {
  it('asks for the role’s fit within the club’s transfer reach, the best eight', () => {
    expect(slotFilter('bpd', reach, 1, { ageMax: 24, valueMax: 5_000_000 })).toEqual({
      ...basePlayerFilter(),
      role_attr_weights: [
        ['Passing', 3],
        ['Tackling', 3],
        ['Composure', 1],
      ],
      role_fit_slots: ['DC'],
      role_fit_min: 70,
      reach_managed_club_rep: 6500,
      reach_managed_league_rep: 7000,
      reach_threshold_x100: 130,
      reach_value_cap: 40_000_000,
      reach_wage_cap: 90_000,
      reach_managed_league_tier: 1,
      reach_managed_league_nation_id: 44,
      sex: 1,
      age_max: 24,
      value_max: 5_000_000,
      sort_by: 'top_ip_pct',
      sort_dir: 'desc',
      limit: 8,
    });
  });

  it.each([
    ['gk', ['GK']],
    ['am', ['AMC', 'AML', 'AMR']],
    ['fwd', ['ST', 'DM', 'MC']],
    ['wide', ['DL', 'DR', 'WBL', 'WBR', 'ML', 'MR']],
  ])('names the positions of %s coarsely, each once', (id, expected) => {
    expect(coarseSlots(id)).toEqual(expected);
  });

  it.each([
    ['', '', 'GBP', { ageMax: null, valueMax: null }],
    ['23', '2.5', 'GBP', { ageMax: 23, valueMax: 2_500_000 }],
    [' ', '0', 'GBP', { ageMax: null, valueMax: 0 }],
  ])('bounds of age %j and value %j (%s)', (age, value, currency, expected) => {
    expect(boundsOf(age, value, currency)).toEqual(expected);
  });

  it('converts the value from the display currency', () => {
    const { valueMax } = boundsOf('', '10', 'EUR');
    expect(valueMax).not.toBe(10_000_000);
    expect(Number.isInteger(valueMax)).toBe(true);
  });
});

describe('the keys of a run', () => {
  const tactic: ImportedTactic = {
    name: 'Press',
    imported_at: 0,
    slots: [
      { slot: 'GK', oopSlot: 'GK', ipRole: 'Goalkeeper', oopRole: null, ipTail: 0, oopTail: 0 },
      {
        slot: 'DC',
        oopSlot: 'DCL',
        ipRole: 'Ball-Playing Defender',
        oopRole: 'Stopper',
        ipTail: 0,
        oopTail: 0,
      },
    ],
  };
  it('holds the tactic, the save, the reach and the bounds', () => {
    expect(runKey(tactic, 'fm26_a', reach, { ageMax: 24, valueMax: null })).toBe(
      'Press::GK>GK:Goalkeeper/|DC>DCL:Ball-Playing Defender/Stopper::fm26_a::6500:7000:40000000:1:44::24::',
    );
    expect(runKey(tactic, null, null, { ageMax: null, valueMax: null })).toBe(
      'Press::GK>GK:Goalkeeper/|DC>DCL:Ball-Playing Defender/Stopper::::::::',
    );
  });
  it('adds the sex, the enrichment epoch, the read time and the lens for the cache', () => {
    expect(cacheKey('run', 0, 3, 1700, 'scout')).toBe('run::0::3::1700::scout');
    expect(cacheKey('run', null, 0, null, 'full')).toBe('run::::0::::full');
  });
});

describe('a suggestion’s fit cell', () => {
  const record = (fits: Array<{ roleId: string; pct: number }>): EnrichmentRecord => ({
    attrs: { Passing: 15 },
    knowledge: { Passing: { lo: 10, hi: 20 } },
    canonical: null,
    summary: {
      bestRoles: [],
      bestIpRoles: [],
      bestOopRoles: [],
      allRoleFits: fits.map((f) => ({
        ...f,
        name: f.roleId,
        slot: 'DC',
        phase: 'IP',
        attrPct: f.pct,
        stars: 0,
        contributions: [],
      })),
    },
  });
  it.each([
    ['not loaded yet', undefined, false, '…', null],
    ['loaded without the role', record([{ roleId: 'gk', pct: 40 }]), false, '—', null],
    ['the fit with two decimals', record([{ roleId: 'bpd', pct: 87.5 }]), false, '87.50%', 87.5],
  ])('%s', (_, rec, fogged, label, sortValue) => {
    const cell = recruitFit(rec, 'bpd', fogged);
    expect(cell.label).toBe(label);
    expect(cell.sortValue).toBe(sortValue);
  });

  it('shows a fogged player’s scouted range, sorted by its low end', () => {
    const cell = recruitFit(record([{ roleId: 'bpd', pct: 87.5 }]), 'bpd', true);
    expect(cell.label).toMatch(/^\d+–\d+%$/);
    const [lo, hi] = cell.label.replace('%', '').split('–').map(Number);
    expect(lo).toBeLessThan(hi!);
    expect(cell.sortValue).toBe(lo);
    expect(cell.colourPct).toBeGreaterThan(lo!);
  });
});

describe('the order of the suggestions', () => {
  const row = (uid: number, over: Partial<PlayerListRow>): PlayerListRow => ({ uid, age: 20, ...over });
  const rows = [
    row(1, { common_name: 'Émile', ca: 120 }),
    row(2, { common_name: 'adam', ca: null }),
    row(3, { common_name: 'Zoltan', ca: 140 }),
    row(4, { common_name: '', ca: 120 }),
  ];
  const valueOf = (r: PlayerListRow, column: RecruitColumn) =>
    column === 'name' ? r.common_name || `#${r.uid}` : (r.ca ?? null);
  const order = (column: RecruitColumn, dir: 'asc' | 'desc') =>
    sortRecruits(rows, { column, dir }, valueOf, 'en').map((r) => r.uid);

  it.each([
    ['ca', 'desc', [3, 1, 4, 2]],
    ['ca', 'asc', [1, 4, 3, 2]],
    ['name', 'asc', [4, 2, 1, 3]],
    ['name', 'desc', [3, 1, 2, 4]],
  ] as const)('by %s %s, missing values last, ties in their order', (column, dir, expected) => {
    expect(order(column, dir)).toEqual(expected);
  });

  it('keeps the order of a sort by CA once abilities are hidden', () => {
    const hidden = sortRecruits(rows, { column: 'ca', dir: 'desc' }, () => null, 'en');
    expect(hidden.map((r) => r.uid)).toEqual([1, 2, 3, 4]);
  });

  it.each([
    [INITIAL_SORT, 'ipFit', { column: 'ipFit', dir: 'asc' }],
    [{ column: 'ipFit', dir: 'asc' }, 'ipFit', { column: 'ipFit', dir: 'desc' }],
    [INITIAL_SORT, 'oopFit', { column: 'oopFit', dir: 'desc' }],
    [INITIAL_SORT, 'ca', { column: 'ca', dir: 'desc' }],
    [INITIAL_SORT, 'pa', { column: 'pa', dir: 'desc' }],
    [INITIAL_SORT, 'name', { column: 'name', dir: 'asc' }],
    [INITIAL_SORT, 'club', { column: 'club', dir: 'asc' }],
    [INITIAL_SORT, 'age', { column: 'age', dir: 'asc' }],
    [INITIAL_SORT, 'value', { column: 'value', dir: 'asc' }],
  ] as const)('from %j choosing %s', (current, column, expected) => {
    expect(nextSort(current, column)).toEqual(expected);
  });
});
