import { describe, expect, it } from 'vitest';
import {
  chartLayout,
  developmentRows,
  labelWidth,
  moverLists,
  moverRows,
  moverWindow,
  recentChangeRows,
  attributeSeries,
  visibleDevelopmentRows,
  type AttrChange,
  type ProgressionPoint,
  type SquadProgression,
} from './progression';

const day = (year: number, doy: number) => year * 131072 + doy * 256;
const snap = (date: number, fields: Partial<ProgressionPoint> = {}): ProgressionPoint => ({
  date_packed: date,
  ca: null,
  pa: null,
  value_native: null,
  reputation_world: null,
  reputation_current: null,
  ...fields,
});
const change = (date: number, attr_key: string, old_value: number, new_value: number): AttrChange => ({
  date_packed: date,
  attr_key,
  old_value,
  new_value,
});

describe('The progression line chart', () => {
  it('draws two series on one scale, with a legend for both', () => {
    const layout = chartLayout([
      {
        label: 'CA',
        colour: 'a',
        points: [
          { date: day(2030, 10), v: 120 },
          { date: day(2031, 10), v: 130 },
        ],
      },
      {
        label: 'PA',
        colour: 'b',
        points: [
          { date: day(2030, 10), v: 150 },
          { date: day(2031, 10), v: 160 },
        ],
      },
    ])!;
    expect(layout.series.map((s) => s.label)).toEqual(['CA', 'PA']);
    expect(layout.range).toMatchObject({ lo: 120, hi: 160 });
    const [ca, pa] = layout.series;
    expect(ca!.points[0]!.y).toBe(layout.frame.y1);
    expect(pa!.points[1]!.y).toBe(layout.frame.y0);
    expect(ca!.points[0]!.x).toBe(layout.frame.x0);
    expect(ca!.points[1]!.x).toBe(layout.frame.x1);
    expect(layout.legend).toEqual([
      { x: layout.frame.x0 + 4, y: layout.frame.y0 + 9, label: 'CA', colour: 'a' },
      { x: layout.frame.x0 + 4 + 5.5 * 2 + 16, y: layout.frame.y0 + 9, label: 'PA', colour: 'b' },
    ]);
  });

  it('leaves out a series of one point, and draws nothing when none has two', () => {
    const one = { label: 'PA', colour: 'b', points: [{ date: day(2030, 10), v: 150 }] };
    expect(chartLayout([one])).toBeNull();
    const layout = chartLayout([
      one,
      {
        label: 'CA',
        colour: 'a',
        points: [
          { date: day(2030, 10), v: 1 },
          { date: day(2031, 10), v: 2 },
        ],
      },
    ])!;
    expect(layout.series.map((s) => s.label)).toEqual(['CA']);
    expect(layout.legend).toEqual([]);
  });

  it('widens equal values to one below and one above', () => {
    const layout = chartLayout([
      {
        label: 'CA',
        colour: 'a',
        points: [
          { date: day(2030, 10), v: 140 },
          { date: day(2031, 10), v: 140 },
        ],
      },
    ])!;
    expect(layout.range).toEqual({ lo: 139, hi: 141, loText: '139', hiText: '141' });
    expect(layout.series[0]!.points[0]!.y).toBe((layout.frame.y0 + layout.frame.y1) / 2);
  });

  it('draws a single attribute change as a vertical step in the middle, on the fixed 1..20 scale', () => {
    const points = attributeSeries([change(day(2031, 40), 'Pace', 12, 14)], 'Pace');
    expect(points).toEqual([
      { date: day(2031, 40), v: 12 },
      { date: day(2031, 40), v: 14 },
    ]);
    const layout = chartLayout([{ label: 'Pace', colour: 'a', points }], { lo: 1, hi: 20 })!;
    const [low, high] = layout.series[0]!.points;
    const middle = (layout.frame.x0 + layout.frame.x1) / 2;
    expect(low!.x).toBe(middle);
    expect(high!.x).toBe(middle);
    expect(low!.y - high!.y).toBeCloseTo((2 / 19) * (layout.frame.y1 - layout.frame.y0));
    expect(layout.range).toMatchObject({ lo: 1, hi: 20 });
  });

  it('widens the left margin to the wider range label, up to 40 % of the width', () => {
    const series = (lo: number, hi: number) => [
      {
        label: 'V',
        colour: 'a',
        points: [
          { date: day(2030, 1), v: lo },
          { date: day(2031, 1), v: hi },
        ],
      },
    ];
    expect(chartLayout(series(1, 20))!.frame.x0).toBe(34);
    // "£12.5M": £ 0.58, digits 0.56 × 3, full stop 0.28, M 0.87 → 3.41 × 7.5 + 6 = 31.575 → 32: stays 34.
    expect(labelWidth('£12.5M')).toBe(32);
    const wide = (v: number) => `€${v.toLocaleString('en-GB')},000,000`;
    const layout = chartLayout(series(1, 2), null, wide)!;
    expect(layout.frame.x0).toBe(labelWidth(wide(2)));
    expect(layout.frame.x0).toBeGreaterThan(34);
    const capped = chartLayout(series(1, 2), null, (v) => 'W'.repeat(30) + v)!;
    expect(capped.frame.x0).toBe(128);
    expect(labelWidth('\u200b\u200b')).toBe(6);
    expect(labelWidth('中')).toBe(Math.ceil(7.5 + 6));
  });

  it('puts a value label under a point that lies close below the top of the frame', () => {
    const layout = chartLayout([
      {
        label: 'CA',
        colour: 'a',
        points: [
          { date: day(2030, 10), v: 100 },
          { date: day(2031, 10), v: 150 },
        ],
      },
    ])!;
    const [first, last] = [layout.series[0]!.first, layout.series[0]!.last];
    expect(first).toMatchObject({ anchor: 'start', y: layout.frame.y1 - 5, text: '100' });
    expect(last).toMatchObject({ anchor: 'end', y: layout.frame.y0 + 10, text: '150' });
  });
});

describe('The recent changes', () => {
  it('come newest first, attributes before ability, potential and value on one date, and at most ten', () => {
    const d1 = day(2031, 10);
    const d2 = day(2031, 40);
    const attrs = [change(d2, 'Pace', 12, 13), change(d2, 'Finishing', 10, 11), change(d1, 'Vision', 9, 10)];
    const scalars = [
      snap(d1, { ca: 120, pa: 150, value_native: 1000 }),
      snap(d2, { ca: 125, pa: 152, value_native: 2000 }),
    ];
    const rows = recentChangeRows(attrs, scalars, true);
    expect(rows.map((r) => (r.kind === 'attr' ? r.attr_key : r.key))).toEqual([
      'Finishing',
      'Pace',
      'ca',
      'pa',
      'value_native',
      'Vision',
    ]);
    const hidden = recentChangeRows(attrs, scalars, false);
    expect(hidden.map((r) => (r.kind === 'attr' ? r.attr_key : r.key))).toEqual([
      'Finishing',
      'Pace',
      'value_native',
      'Vision',
    ]);
  });

  it('keeps the ten latest attribute changes and then cuts the whole list to ten', () => {
    const attrs = Array.from({ length: 14 }, (_, i) =>
      change(day(2031, 10 + i), `A${String(i).padStart(2, '0')}`, 5, 6),
    );
    const scalars = [snap(day(2031, 1), { value_native: 1 }), snap(day(2031, 100), { value_native: 2 })];
    const rows = recentChangeRows(attrs, scalars, true);
    expect(rows).toHaveLength(10);
    expect(rows[0]).toMatchObject({ kind: 'scalar', key: 'value_native', old_value: 1, new_value: 2 });
    expect(rows.slice(1).map((r) => (r.kind === 'attr' ? r.attr_key : ''))).toEqual([
      'A13',
      'A12',
      'A11',
      'A10',
      'A09',
      'A08',
      'A07',
      'A06',
      'A05',
    ]);
  });

  it('skips missing snapshot values when looking for a change', () => {
    const rows = recentChangeRows(
      [],
      [
        snap(day(2031, 1), { ca: 100 }),
        snap(day(2031, 2)),
        snap(day(2031, 3), { ca: 100 }),
        snap(day(2031, 4), { ca: 98 }),
      ],
      true,
    );
    expect(rows).toEqual([
      { kind: 'scalar', date_packed: day(2031, 4), key: 'ca', old_value: 100, new_value: 98 },
    ]);
  });
});

describe('"Who is moving"', () => {
  const squad = Array.from({ length: 14 }, (_, i) => ({
    uid: i + 1,
    common_name: i === 0 ? null : `P${i + 1}`,
    age: 20 + i,
    best_position_short: 'MC',
  }));
  const deltas = [9, 8, 7, 6, 5, 4, 0, -1, -2, -3, -4, -5, -6, -7];
  const answer: SquadProgression = {
    players: [{ uid: 1, common_name: 'Answered', age: 30, club_id: 5, club_name: 'C' }],
    attrs: [],
    scalars: [
      ...deltas.flatMap((delta, i) => [
        { uid: i + 1, ...snap(day(2030, 200), { ca: 100 }) },
        { uid: i + 1, ...snap(day(2031, 100), { ca: 100 + delta }) },
      ]),
      { uid: 99, ...snap(day(2030, 1), { ca: 1 }) },
      { uid: 99, ...snap(day(2031, 1), { ca: 50 }) },
    ],
  };

  it('shows five improvers and five decliners, and its note counts every row', () => {
    const rows = moverRows(answer, squad);
    expect(rows).toHaveLength(13);
    const { up, down } = moverLists(rows);
    expect(up.map((r) => r.delta)).toEqual([9, 8, 7, 6, 5]);
    expect(down.map((r) => r.delta)).toEqual([-7, -6, -5, -4, -3]);
    expect(rows[0]).toMatchObject({ uid: 1, name: 'Answered', age: 20, pos: 'MC' });
    expect(moverWindow(rows)).toEqual({ from: 2030, to: 2031, n: 13 });
  });

  it('gives one year when the window lies within it', () => {
    const rows = moverRows(
      {
        players: [],
        attrs: [],
        scalars: [
          { uid: 2, ...snap(day(2031, 1), { ca: 1 }) },
          { uid: 2, ...snap(day(2031, 90), { ca: 3 }) },
        ],
      },
      squad,
    );
    expect(moverWindow(rows)).toEqual({ from: 2031, to: 2031, n: 1 });
  });
});

describe('The Development tab rows', () => {
  const player = (uid: number, club_id: number | null) => ({
    uid,
    common_name: `P${uid}`,
    age: 22,
    club_id,
    club_name: null,
  });
  const d0 = day(2031, 10);
  const d1 = day(2031, 40);

  it('give no row for a change of reputation alone', () => {
    const answer: SquadProgression = {
      players: [player(1, 5), player(2, 5)],
      attrs: [],
      scalars: [
        { uid: 1, ...snap(d0, { ca: 100, reputation_world: 10 }) },
        { uid: 1, ...snap(d1, { ca: 100, reputation_world: 30 }) },
        { uid: 2, ...snap(d0, { value_native: 100 }) },
        { uid: 2, ...snap(d1, { value_native: 200 }) },
      ],
    };
    const rows = developmentRows(answer);
    expect(rows.map((r) => r.uid)).toEqual([1, 2]);
    expect(visibleDevelopmentRows(rows, { clubId: 5 }, true).map((r) => r.uid)).toEqual([2]);
  });

  it('match the loaned-out group by uid and other groups by club', () => {
    const answer: SquadProgression = {
      players: [player(1, 5), player(2, 77), player(3, 78)],
      attrs: [
        { uid: 1, ...change(d0, 'Pace', 10, 11) },
        { uid: 1, ...change(d1, 'Pace', 11, 13) },
        { uid: 1, ...change(d1, 'Agility', 9, 8) },
        { uid: 2, ...change(d1, 'Pace', 5, 6) },
        { uid: 3, ...change(d1, 'Pace', 5, 6) },
      ],
      scalars: [],
    };
    const rows = developmentRows(answer);
    expect(rows[0]).toMatchObject({
      uid: 1,
      movements: [
        { attrKey: 'Pace', from: 10, to: 13, delta: 3 },
        { attrKey: 'Agility', from: 9, to: 8, delta: -1 },
      ],
      attrsUp: 1,
      attrsDown: 1,
      netAttr: 2,
      significance: 4,
    });
    expect(visibleDevelopmentRows(rows, { clubId: -1, uids: new Set([2]) }, true).map((r) => r.uid)).toEqual([
      2,
    ]);
    expect(visibleDevelopmentRows(rows, { clubId: 5 }, true).map((r) => r.uid)).toEqual([1]);
  });

  it('show an ability change only with the ability shown', () => {
    const answer: SquadProgression = {
      players: [player(1, 5)],
      attrs: [],
      scalars: [
        { uid: 1, ...snap(d0, { ca: 100 }) },
        { uid: 1, ...snap(d1, { ca: 104 }) },
      ],
    };
    const rows = developmentRows(answer);
    expect(rows[0]).toMatchObject({ caDelta: 4, significance: 4 });
    expect(visibleDevelopmentRows(rows, { clubId: 5 }, true)).toHaveLength(1);
    expect(visibleDevelopmentRows(rows, { clubId: 5 }, false)).toHaveLength(0);
  });
});
