import { afterEach, describe, expect, it } from 'vitest';
import type { CoarsePosition } from '../shared/pitch';
import { depthChart, readDepthWants, type DepthRow } from './depth';
import type { PlayerSide } from './familiarity';
import { catalogueCells, formationNeeds } from './formations';
import { positionGaps } from './gaps';
import { askingRange, outputForCost, saleCandidates, type SaleRow } from './sales';
import { pickTargets, representativeSlot, searchTargets, targetFilter, youthTargetFilter } from './targets';
import { transferPlan, type Lane } from './transferPlan';
import type { PlayerListRow } from '../data/playerTypes';

afterEach(() => localStorage.clear());

// Packed game dates: year × 131072 + day of year × 256.
const packed = (year: number, dayOfYear: number) => year * 131_072 + dayOfYear * 256;
const GAME_DATE = packed(2030, 32); // 1 February 2030

function side(familiarity: Partial<Record<CoarsePosition, number>>): PlayerSide {
  return { attributes: {}, familiarity };
}

describe('The depth chart', () => {
  const needs = formationNeeds(catalogueCells('4-4-2')!);

  it('files a player at his most familiar position from 9, else under "Doesn\'t fit"', () => {
    const players = [
      { uid: 1, ca: 120 },
      { uid: 2, ca: 150 },
      { uid: 3, ca: 140 },
    ];
    const sideData = new Map([
      [1, side({ DC: 15, DL: 16 })],
      [2, side({ DC: 8, AMC: 20 })],
      [3, side({ ST: 9 })],
    ]);
    const chart = depthChart({ players, side: sideData, needs, moneyball: false });
    const filed = Object.fromEntries(chart.rows.map((row) => [row.position, row.players]));
    expect(filed.DL).toEqual([1]);
    expect(filed.ST).toEqual([3]);
    expect(chart.doesntFit).toEqual([2]);
    expect(chart.rows.flatMap((row) => row.players)).not.toContain(2);
  });

  it('files by the considered position when the shape fields it, and applies the saved order', () => {
    const players = [
      { uid: 1, ca: 120 },
      { uid: 2, ca: 150 },
      { uid: 3, ca: 130 },
    ];
    const sideData = new Map([
      [1, side({ DC: 20 })],
      [2, side({ DC: 20 })],
      [3, side({ ST: 20 })],
    ]);
    const chart = depthChart({
      players,
      side: sideData,
      needs,
      moneyball: false,
      considered: new Map([[3, 'DC']]),
      savedOrder: { DC: [1, 99] },
    });
    expect(chart.rows.find((row) => row.position === 'DC')!.players).toEqual([1, 2, 3]);
  });

  it('wants 2 per starting slot: 4 at "D (C)" with two centre backs', () => {
    const chart = depthChart({ players: [], side: new Map(), needs, moneyball: false });
    const dc = chart.rows.find((row) => row.position === 'DC')!;
    expect([dc.label, dc.want, dc.short]).toEqual(['D (C)', 4, true]);
  });

  it('reads a stored want of 20 as 15 and ignores entries that are not wants', () => {
    localStorage.setItem('fmt_depth_want.s1', JSON.stringify({ DC: 20, ST: 2.6, XX: 3, GK: 'two', DL: -4 }));
    expect(readDepthWants('s1')).toEqual({ DC: 15, ST: 3, DL: 0 });
    const chart = depthChart({
      players: [],
      side: new Map(),
      needs,
      moneyball: false,
      wants: readDepthWants('s1'),
    });
    expect(chart.rows.find((row) => row.position === 'DC')!.want).toBe(15);
  });
});

describe('Gaps', () => {
  it('puts thin positions first, an empty one before the others, then the larger shortage', () => {
    const needs = formationNeeds(catalogueCells('4-4-2')!);
    const rows: DepthRow[] = needs.map((need) => ({
      position: need.position,
      label: need.position,
      need: need.need,
      want: 2 * need.need,
      players: { GK: [1, 2], DC: [3], ST: [], MC: [4, 5, 6, 7] }[need.position as string] ?? [8, 9],
      short: false,
    }));
    const gaps = positionGaps({ needs, rows, wants: {}, useFits: false, players: [], side: new Map() });
    expect(gaps.slice(0, 2).map((gap) => [gap.position, gap.flags])).toEqual([
      ['ST', ['thin']],
      ['DC', ['thin']],
    ]);
    expect(gaps.slice(2).every((gap) => gap.flags.length === 0)).toBe(true);
  });
});

function saleRow(uid: number, fields: Partial<SaleRow>): SaleRow {
  return { uid, common_name: `P${uid}`, age: 27, ca: 120, pa: 125, value_native: 5_000_000, ...fields };
}

describe('Candidates to sell', () => {
  const dc = side({ DC: 20 });

  it.each<[string, SaleRow[], Map<number, PlayerSide>, number, number | null]>([
    ['a 31-year-old with a flat projection', [saleRow(1, { age: 31, ca: 140, pa: 140 })], new Map(), 1, 2.5],
    [
      'a 25-year-old, fourth of five with 10 months left',
      [
        saleRow(1, { ca: 150 }),
        saleRow(2, { ca: 140 }),
        saleRow(3, { ca: 130 }),
        saleRow(4, { age: 25, ca: 120, contract_expiry_packed: packed(2030, 305) }), // November 2030
        saleRow(5, { ca: 110 }),
      ],
      new Map([1, 2, 3, 4, 5].map((uid) => [uid, dc])),
      4,
      3.5,
    ],
    ['a sell-high reason alone', [saleRow(1, { finishing_delta: 3.2 })], new Map(), 1, null],
    [
      'a player on loan',
      [saleRow(1, { age: 33, ca: 140, pa: 140, contract_type: 'Loan' })],
      new Map(),
      1,
      null,
    ],
    ['a retiring player', [saleRow(1, { age: 33, ca: 140, pa: 140, is_retiring: true })], new Map(), 1, null],
    [
      'a player not for sale',
      [saleRow(1, { age: 33, ca: 140, pa: 140, not_for_sale: true })],
      new Map(),
      1,
      null,
    ],
  ])('%s', (_case, players, sideData, uid, weight) => {
    const candidates = saleCandidates({ players, side: sideData, gameDate: GAME_DATE });
    const found = candidates.find((candidate) => candidate.uid === uid);
    expect(found?.weight ?? null).toBe(weight);
  });

  it('names the reasons as the tags read', () => {
    const players = [
      saleRow(1, { ca: 150 }),
      saleRow(2, { ca: 140 }),
      saleRow(3, { ca: 130 }),
      saleRow(4, { age: 25, ca: 120, contract_expiry_packed: packed(2030, 305) }),
    ];
    const [candidate] = saleCandidates({
      players,
      side: new Map(players.map((p) => [p.uid, side({ DR: 18, WBR: 12 })])),
      gameDate: GAME_DATE,
    });
    expect(candidate!.reasons.map((r) => r.label)).toEqual(['4th-choice D/WB (R)', 'Contract ≤ 9mo']);
    const thisMonth = saleCandidates({
      players: [saleRow(9, { age: 32, ca: 130, pa: 130, contract_expiry_packed: packed(2030, 40) })],
      side: new Map(),
      gameDate: GAME_DATE,
    });
    expect(thisMonth[0]!.reasons.map((r) => r.label)).toEqual([
      'Past peak (32)',
      'Contract expires this month',
    ]);
  });

  it.each<[string, Partial<SaleRow>, number | null]>([
    ['no average rating', { avg_rating: null, minutes: 900 }, null],
    ['the value sentinel', { avg_rating: 7, minutes: 2000, value_native: 300_000_000 }, null],
    ['a dear regular', { avg_rating: 7, minutes: 2000, value_native: 10_000_000, wage_native: 50_000 }, 30],
    ['a free player', { avg_rating: 6.5, minutes: 1600, value_native: 0, wage_native: 0 }, 58],
    [
      'a youngster gets 9',
      { age: 20, avg_rating: 7, minutes: 2000, value_native: 10_000_000, wage_native: 50_000 },
      39,
    ],
  ])('output for cost with %s', (_case, fields, expected) => {
    expect(outputForCost(saleRow(1, fields))).toBe(expected);
  });

  it('flags output below cost only from 24, a value of 2,000,000 and below 26', () => {
    const dear = { avg_rating: 6.0, minutes: 500, value_native: 40_000_000, wage_native: 150_000 };
    const reasons = (fields: Partial<SaleRow>) =>
      saleCandidates({
        players: [saleRow(1, { ...fields, age: 31, ca: 140, pa: 140 })],
        side: new Map(),
        gameDate: null,
      })[0]!.reasons.map((r) => r.kind);
    expect(reasons(dear)).toContain('belowCost');
    expect(reasons({ ...dear, value_native: 1_500_000 })).not.toContain('belowCost');
  });

  it('rounds the asking range to 10,000 and has none for a value not given', () => {
    expect(askingRange(12_345_678, 170)).toEqual({ low: 10_270_000, high: 14_770_000 });
    expect(askingRange(12_345_678, null)).toEqual({ low: 9_880_000, high: 14_200_000 });
    expect(askingRange(12_345_678, 120)).toEqual({ low: 9_880_000, high: 14_200_000 });
    expect(askingRange(300_000_000, 170)).toBeNull();
    expect(askingRange(0, 170)).toBeNull();
  });

  it('orders by weight, then by the top of the asking range', () => {
    const players = [
      saleRow(1, { age: 31, ca: 140, pa: 140, value_native: 1_000_000 }),
      saleRow(2, { age: 31, ca: 140, pa: 140, value_native: 9_000_000 }),
      saleRow(3, { age: 31, ca: 140, pa: 140, value_native: 9_000_000, finishing_delta: 5 }),
    ];
    expect(saleCandidates({ players, side: new Map(), gameDate: null }).map((c) => c.uid)).toEqual([3, 2, 1]);
  });
});

describe('Market targets', () => {
  const squad = [
    { uid: 1, ca: 100 },
    { uid: 2, ca: null },
  ] as unknown as PlayerListRow[];
  const input = {
    position: 'DM' as const,
    squad,
    limits: { maxAge: 25, maxValue: 9_000_000, nationIds: [4] },
    sex: 1 as const,
    reach: null,
  };

  it('searches by the representative slot around the squad mean, and the young by potential', () => {
    expect(representativeSlot('ST')).toBe('STC');
    expect(representativeSlot('DC')).toBe('DC');
    expect(targetFilter(input, true)).toMatchObject({
      slot: 'DMC',
      position_exact: true,
      limit: 60,
      sex: 1,
      sort_by: 'ca',
      sort_dir: 'desc',
      ca_min: 38,
      ca_max: 70,
      age_max: 25,
      value_max: 9_000_000,
      nation_ids: [4],
    });
    const youth = youthTargetFilter(input);
    expect(youth).toMatchObject({ age_max: 21, pa_min: 50, sort_by: 'pa', position_exact: true });
    expect(youth.ca_min).toBeUndefined();
  });

  it('takes 4 from the first list, 2 young players, then the rest, never a squad member, at most 6', () => {
    const rows = (...uids: number[]) => uids.map((uid) => ({ uid }) as PlayerListRow);
    const picked = pickTargets(rows(1, 10, 11, 12, 13, 14, 15), rows(11, 20, 21, 22), new Set([1]));
    expect(picked.map((row) => row.uid)).toEqual([10, 11, 12, 13, 20, 21]);
  });

  it('widens the search when fewer than 6 outside the squad are found, and survives a failed youth search', async () => {
    const asked: boolean[] = [];
    const found = await searchTargets(input, async (filter) => {
      if (filter.sort_by === 'pa') throw new Error('no');
      asked.push(filter.position_exact === true);
      return filter.position_exact
        ? ([{ uid: 1 }, { uid: 30 }] as PlayerListRow[])
        : ([{ uid: 30 }, { uid: 31 }] as PlayerListRow[]);
    });
    expect(asked).toEqual([true, false]);
    expect(found.map((row) => row.uid)).toEqual([30, 31]);
  });
});

describe('The transfer plan', () => {
  const rows: DepthRow[] = [
    { position: 'DC', label: 'D (C)', need: 2, want: 2, players: [1, 2, 3], short: false },
  ];
  const base = {
    squadUids: [1, 2, 3, 4],
    candidates: [
      {
        uid: 4,
        name: 'P4',
        weight: 2.5,
        reasons: [{ kind: 'pastPeak' as const, weight: 2.5, label: 'Past peak (31)' }],
        ask: { low: 1_000_000, high: 1_500_000 },
      },
    ],
    depthRows: rows,
    shortlisted: [7, 2],
    targets: [
      { uid: 7, gaps: ['ST'] },
      { uid: 8, gaps: ['ST', 'D (C)'] },
    ],
    stored: new Map<number, Lane>(),
    loading: false,
    money: (n: number) => `£${n / 1_000_000}M`,
  };

  it('files every player in a lane with its reason', () => {
    const plan = transferPlan(base);
    const byUid = Object.fromEntries(plan.map((e) => [e.uid, [e.lane, e.reason]]));
    expect(byUid).toEqual({
      1: ['KEEP', ''],
      2: ['KEEP', ''],
      3: ['FRINGE', 'Beyond depth want at D (C) (#3 of want 2)'],
      4: ['SELL', 'Past peak (31) — ask £1M–£1.5M'],
      7: ['INCOMING', 'Shortlisted · Fills ST'],
      8: ['INCOMING', 'Fills ST · Fills D (C)'],
    });
  });

  it('lets stored placements win, and keeps a stored player only while the lists load', () => {
    const stored = new Map<number, Lane>([
      [1, 'SELL'],
      [50, 'INCOMING'],
    ]);
    const settled = transferPlan({ ...base, stored });
    expect(settled.find((e) => e.uid === 1)).toMatchObject({ lane: 'SELL', auto: 'KEEP', manual: true });
    expect(settled.find((e) => e.uid === 50)).toBeUndefined();
    const loading = transferPlan({ ...base, stored, loading: true });
    expect(loading.find((e) => e.uid === 50)).toMatchObject({
      lane: 'INCOMING',
      reason: 'Placed by you',
      manual: true,
    });
  });
});
