import { describe, expect, it } from 'vitest';
import {
  dealClass,
  performanceScore,
  valueScore as efficiencyScore,
  verdictSortValue,
} from '../money/scores';
import {
  evaluateMoneyball,
  metricPercentiles,
  moneyballFlags,
  percentileOf,
  productionScore,
  quadrantOf,
  seasonMetrics,
  archetypeById,
  PERCENTILE_METRICS,
  type BreakpointGroup,
  type Breakpoints,
  type MoneyballInput,
} from './moneyballEngine';
import { valueScore, valueScoreDetail, type ValueCandidate } from './moneyball';

// The case file the back end's tests read as well.
interface MetricCase {
  name: string;
  stats: Record<string, number>;
  metrics: Record<string, number> | { backEnd: Record<string, number>; page: Record<string, number> };
}
interface EfficiencyCase {
  name: string;
  avg_rating: number | null;
  minutes: number | null;
  value: number | null;
  wage: number | null;
  age: number;
  output: number | null;
  index: { backEnd: number | null; page: number | null };
  class: string | null;
}
interface AnalyticsCases {
  metrics: MetricCase[];
  efficiency: EfficiencyCase[];
}
const files = import.meta.glob<AnalyticsCases>('./analyticsCases.json', { eager: true, import: 'default' });
const cases = Object.values(files)[0] as AnalyticsCases;

// Metrics only the page derives: more per-90 figures and the archetypes' short names.
const PAGE_ONLY = new Set([
  'chances_created_per90',
  'sprints_per90',
  'clearances_per90',
  'headers_won_per90',
  'passes_att',
  'goals',
  'assists',
  'xa',
  'npxg',
  'shots',
  'key_passes',
  'dribbles',
  'crosses_comp',
  'prog_passes',
]);

describe('season metrics against the shared case file', () => {
  it.each(cases.metrics)('derives $name', ({ stats, metrics }) => {
    const expected = 'page' in metrics ? (metrics.page as Record<string, number>) : metrics;
    const derived = seasonMetrics(stats);
    for (const [name, value] of Object.entries(expected)) expect(derived[name], name).toBeCloseTo(value, 12);
    for (const name of Object.keys(derived)) {
      if (!(name in expected)) expect(PAGE_ONLY.has(name), name).toBe(true);
    }
  });

  it('derives nothing when apps and minutes are both unknown, where the back end still gives the rates', () => {
    const both = cases.metrics.find((c) => 'page' in c.metrics);
    expect(both).toBeDefined();
    expect(Object.keys((both!.metrics as { backEnd: object }).backEnd).length).toBeGreaterThan(0);
    expect(seasonMetrics(both!.stats)).toEqual({});
  });

  it('gives the page-only metrics and the short names their per-90 values', () => {
    const m = seasonMetrics({
      apps: 10,
      minutes: 900,
      chances_created: 9,
      sprints: 100,
      clearances: 20,
      headers_won: 30,
      passes_att: 400,
      progressive_passes: 18,
      goals: 4,
    });
    expect(m).toMatchObject({
      chances_created_per90: 0.9,
      sprints_per90: 10,
      clearances_per90: 2,
      headers_won_per90: 3,
      passes_att: 40,
      prog_passes: 1.8,
      goals: 0.4,
    });
  });

  it.each(cases.efficiency)('scores efficiency $name as the page does', (entry) => {
    const output = performanceScore(entry.avg_rating, entry.minutes);
    expect(output).toBe(entry.output);
    const index = efficiencyScore(output, entry.value, entry.wage, entry.age);
    expect(index).toBe(entry.index.page);
    expect(dealClass(index, entry.value)).toBe(entry.class);
  });
});

describe('efficiency class and list key', () => {
  it.each([
    ['bargain', 60, 300_060],
    ['free', 40, 300_040],
    ['fair', 30, 200_030],
    ['over', 10, 100_010],
    [null, null, 0],
  ] as const)('ranks %s with efficiency %s at %s', (cls, efficiency, key) => {
    expect(verdictSortValue(cls, efficiency)).toBe(key);
  });

  it('holds the efficiency to ±9999 in the key', () => {
    expect(verdictSortValue('fair', 20_000)).toBe(209_999);
    expect(verdictSortValue('over', -20_000)).toBe(90_001);
  });

  it.each([
    [50, 1_000_000, 'bargain'],
    [49, 1_000_000, 'fair'],
    [26, 1_000_000, 'fair'],
    [25, 1_000_000, 'over'],
    [10, 0, 'free'],
    [10, null, 'free'],
  ] as const)('classes efficiency %s at value %s as %s', (efficiency, value, cls) => {
    expect(dealClass(efficiency, value)).toBe(cls);
  });
});

describe('percentiles', () => {
  it.each([
    [2, [1, 2, 3], 50],
    [0, [1, 2, 3], 0],
    [4, [1, 2, 3], 100],
    [3, [1, 2, 3], 100],
    [2.5, [1, 2, 2, 3, 4], 75],
    [6, [5], 100],
    [5, [5], null],
    [4, [5], null],
    [1, [], 0],
  ] as const)('places %s in %j at %s', (value, list, expected) => {
    expect(percentileOf(value, list)).toBe(expected);
  });
});

/** A distribution that puts any ordinary value at the 80th percentile: four entries below, one above. */
const AT_80 = [-1e9, -1e9, -1e9, -1e9, 1e9, 1e9];
const everyMetric = (list: readonly number[]) =>
  Object.fromEntries(PERCENTILE_METRICS.map((metric) => [metric, list]));
const group = (cohort: number, list: readonly number[] = AT_80): BreakpointGroup => ({
  cohort,
  base: everyMetric(list),
  adjusted: everyMetric(list),
});
const breakpoints = (over: Partial<Breakpoints> = {}): Breakpoints => ({
  groups: [group(7)],
  refRep: 10_000,
  refKnown: true,
  ...over,
});
const striker = (
  stats: Record<string, number> | null,
  over: Partial<MoneyballInput> = {},
): MoneyballInput => ({
  uid: 9,
  stats,
  attrA: 60,
  bestRole: 'TargetMan',
  bestPositionShort: 'ST',
  leagueRep: 10_000,
  ...over,
});
const targetManSeason = {
  apps: 24,
  minutes: 2000,
  headers_att: 50,
  headers_won: 20,
  fouls_drawn: 10,
  key_passes: 10,
  npxg: 5,
  goals: 5,
  shots: 30,
};

describe('grading floors', () => {
  const shotFamily = ['goals_per90', 'npxg_per90', 'shots_per90', 'sot_pct', 'xg_per_shot', 'conversion'];
  const season = (minutes: number, shots: number) => ({
    apps: 10,
    minutes,
    goals: 3,
    npxg: 2.5,
    xg: 3,
    shots,
    shots_on_target: 8,
  });

  it('ranks no shot metric below 900 minutes', () => {
    const stats = season(899, 40);
    const pct = metricPercentiles(seasonMetrics(stats), stats, group(7).base);
    for (const metric of shotFamily) expect(pct[metric], metric).toBeUndefined();
  });

  it('ranks the volumes but not the shot rates at 900 minutes and 19 shots', () => {
    const stats = season(900, 19);
    const pct = metricPercentiles(seasonMetrics(stats), stats, group(7).base);
    expect(pct).toMatchObject({ shots_per90: 80, goals_per90: 80, npxg_per90: 80, goals: 80, shots: 80 });
    for (const metric of ['sot_pct', 'xg_per_shot', 'conversion'])
      expect(pct[metric], metric).toBeUndefined();
    const twenty = season(900, 20);
    expect(metricPercentiles(seasonMetrics(twenty), twenty, group(7).base)).toHaveProperty('conversion', 80);
  });
});

describe('the production score', () => {
  it('turns the percentile of a fewer-is-better metric round and drops what the game never gives', () => {
    const stopper = archetypeById('cb_stopper')!;
    const result = productionScore(stopper, {
      aerial_win_pct: 50,
      tackle_win_pct: 50,
      mistakes: 20,
    });
    // 9·50 + 7·50 + 8·80 over 24
    expect(result.S).toBe(60);
    expect(result.lowConfidence).toBe(false);
    expect(result.dropped).toContainEqual({ metric: 'aerials', why: 'missing' });
    expect(result.dropped).toContainEqual({ metric: 'blocks_padj', why: 'no-percentile' });
    expect(result.contributions[0]).toMatchObject({ metric: 'mistakes', points: 640 });
  });

  it('is low-confidence under three metrics and none without any', () => {
    const poacher = archetypeById('st_poacher')!;
    expect(productionScore(poacher, { npxg: 90, shots: 70 })).toMatchObject({ S: 82.5, lowConfidence: true });
    expect(productionScore(poacher, {})).toMatchObject({ S: null, lowConfidence: true });
  });
});

describe('the Moneyball evaluation', () => {
  it('blends S 80 over 2,000 minutes with attribute fit 60 into 72.0, grade B', () => {
    const result = evaluateMoneyball(striker(targetManSeason), breakpoints());
    expect(result.archetypeId).toBe('st_target');
    expect(result.S).toBe(80);
    expect(result.roleFit).toBe(72);
    expect(result.recommendation).toMatchObject({
      score: 72,
      grade: 'B',
      adjustedS: 80,
      alpha: 0.4,
      basis: 'blend',
      leagueFactor: 1,
      leagueKnown: true,
      referenceKnown: true,
      reason: 'ok',
    });
    expect(result.performance).toEqual({ grade: 'B+', score: 80, lowConfidence: false, reason: 'ok' });
    expect(result.cohortLabel).toBe('Strikers');
    expect(result.perMetricValues.aerial_win_pct).toBeCloseTo(0.4, 12);
  });

  it.each([
    [500, 64],
    [599, 64],
    [600, 69],
    [1500, 69],
    [1501, 72],
  ])('weighs the attribute fit by %s minutes into a role fit of %s', (minutes, roleFit) => {
    const season = { apps: 20, minutes, dribbles: 10, passes_att: 100, passes_comp: 80, xa: 2, npxg: 1 };
    const result = evaluateMoneyball(striker(season, { bestRole: 'MidfieldPlaymaker' }), breakpoints());
    expect(result.S).toBe(80);
    expect(result.roleFit).toBe(roleFit);
  });

  it.each([
    [2_500, 0.5, true],
    [40_000, 1.4, true],
    [6_400, 0.8, true],
    [null, 1, false],
    [0, 1, false],
  ])('takes league reputation %s against 10,000 as the factor %s', (leagueRep, factor, known) => {
    const result = evaluateMoneyball(striker(targetManSeason, { leagueRep }), breakpoints());
    expect(result.recommendation.leagueFactor).toBeCloseTo(factor, 12);
    expect(result.recommendation.leagueKnown).toBe(known);
  });

  it('ranks league-scaled volumes against the adjusted distributions', () => {
    const adjusted: BreakpointGroup = {
      cohort: 7,
      base: everyMetric(AT_80),
      adjusted: { ...everyMetric(AT_80), npxg_per90: [0.1, 0.2, 0.3, 0.4, 0.5] },
    };
    const stats = { apps: 30, minutes: 1800, npxg: 8, shots: 40 };
    // 0.4 npxg per 90, scaled by 0.5, sits at 0.2: one of four below.
    const result = evaluateMoneyball(
      striker(stats, { bestRole: 'Poacher', leagueRep: 2_500 }),
      breakpoints({ groups: [adjusted] }),
    );
    expect(result.perMetricPercentiles.npxg_per90).toBe(80);
    expect(result.recommendation.leagueFactor).toBe(0.5);
    const poacher = evaluateMoneyball(
      striker(stats, { bestRole: 'Poacher', leagueRep: 10_000 }),
      breakpoints({ groups: [adjusted] }),
    );
    expect(result.recommendation.adjustedS).toBeLessThan(poacher.recommendation.adjustedS!);
  });

  it('gives no recommendation without a reference league', () => {
    const result = evaluateMoneyball(
      striker(targetManSeason),
      breakpoints({ refRep: null, refKnown: false }),
    );
    expect(result.recommendation).toEqual({
      grade: null,
      score: null,
      adjustedS: null,
      attrA: 60,
      alpha: null,
      leagueFactor: 1,
      leagueKnown: false,
      referenceKnown: false,
      basis: 'none',
      lowConfidence: true,
      reason: 'no-reference-league',
    });
    expect(result.S).toBe(80);
  });

  it('recommends on attributes alone when nothing can be ranked', () => {
    const result = evaluateMoneyball(striker({ apps: 2, minutes: 120 }, { attrA: 64.56 }), breakpoints());
    expect(result.recommendation).toMatchObject({
      score: 64.6,
      grade: 'B',
      alpha: 1,
      basis: 'attributes-only',
      lowConfidence: true,
    });
    expect(result.roleFit).toBe(64.56);
  });

  it.each([
    ['no apps and minutes', { apps: 0, minutes: 0 }, 'no-stats'],
    ['no statistics row', null, 'no-stats'],
    ['minutes unknown', { apps: 4 }, 'no-stats'],
    ['too few minutes', { apps: 6, minutes: 500, shots: 10 }, 'insufficient-sample'],
  ] as const)('gives %s the performance reason %s', (_name, stats, reason) => {
    const result = evaluateMoneyball(striker(stats, { bestRole: 'Poacher' }), breakpoints());
    expect(result.S).toBeNull();
    expect(result.performance).toEqual({ grade: null, score: null, lowConfidence: true, reason });
  });

  it('grades an unknown role by its cohort default and has no percentiles without a group', () => {
    const result = evaluateMoneyball(
      striker(targetManSeason, { bestRole: '', bestPositionShort: 'DC' }),
      breakpoints(),
    );
    expect(result).toMatchObject({ cohort: 2, cohortLabel: 'CB', archetypeId: 'cb_stopper', S: null });
    expect(result.perMetricPercentiles).toEqual({});
  });

  it.each([
    [60, 60, 'clean'],
    [50, 50, 'clean'],
    [60, 40, 'projection-candidate'],
    [60, null, 'projection-candidate'],
    [40, 60, 'regression-risk'],
    [49.9, 49.9, 'avoid'],
  ] as const)('puts attribute fit %s and S %s in the quadrant %s', (attrA, S, quadrant) => {
    expect(quadrantOf(attrA, S)).toBe(quadrant);
  });
});

describe('flags', () => {
  const flagsOf = (stats: Record<string, number>) => moneyballFlags(seasonMetrics(stats), stats);
  const base = { apps: 10, minutes: 900, shots: 60 };

  it.each([
    ['xG ahead by 0.1 per 90', { ...base, npxg: 6, goals: 5 }, { striker: 'buy' }],
    ['xG ahead by 0.09 per 90', { ...base, npxg: 5.9, goals: 5 }, {}],
    ['goals ahead by 0.15 per 90', { ...base, npxg: 5.5, goals: 7 }, { striker: 'sell-high' }],
    ['goals ahead by 0.14 per 90', { ...base, npxg: 5.6, goals: 7 }, {}],
    ['59 shots', { ...base, shots: 59, npxg: 9, goals: 2 }, {}],
    ['899 minutes', { ...base, minutes: 899, npxg: 9, goals: 2, xa: 5, assists: 1 }, {}],
    ['xA ahead by 0.15 per 90', { ...base, xa: 3.5, assists: 2 }, { creator: true }],
    ['xA ahead by 0.14 per 90', { ...base, xa: 3.4, assists: 2 }, {}],
  ])('flags %s', (_name, stats, flags) => {
    expect(flagsOf(stats)).toEqual(flags);
  });
});

describe('the value score', () => {
  const player = (uid: number, over: Partial<ValueCandidate> = {}): ValueCandidate => ({
    uid,
    ca: 120,
    age: 24,
    value: 1_000_000,
    wage: 10_000,
    contractExpiry: null,
    ...over,
  });

  it('ranks the cost of quality among peers', () => {
    const cheap = player(1, { ca: 140, value: 500_000 });
    const dear = player(2, { ca: 100, value: 5_000_000 });
    const middle = player(3, { ca: 120, value: 1_000_000 });
    const peers = [cheap, dear, middle];
    expect(valueScore(cheap, peers, new Map(), null)).toBe(100);
    expect(valueScore(middle, peers, new Map(), null)).toBe(50);
    expect(valueScore(dear, peers, new Map(), null)).toBe(0);
  });

  it('takes the role fit over the ability rank, and production into quality', () => {
    const own = player(1, { bestIpPct: 80 });
    const detail = valueScoreDetail(own, [own, player(2)], new Map([[1, 70]]), null);
    const entry = (label: string) => detail.breakdown.find((e) => e.label === label)?.value;
    expect(entry('Q_ability')).toBe(0.8);
    expect(entry('Q_ability source')).toBe('role-fit');
    expect(entry('Quality')).toBeCloseTo((0.8 + 0.45 * 0.7) / 1.45, 12);
    expect(entry('AgeFactor')).toBe(1.3);
    expect(entry('Cost_adj')).toBe(1_000_000);
    expect(entry('Peer group size')).toBe(1);
    expect(detail.breakdown.map((e) => e.label)).toEqual([
      'Q_ability',
      'Q_ability source',
      'Quality',
      'AgeFactor',
      'Value',
      'Wage/wk',
      'Contract weeks remaining',
      'λ (wage capitalisation)',
      'Cost_adj',
      'ValueRaw (quality×age/cost)',
      'Peer group size',
      'Percentile rank',
      'ValueScore',
    ]);
  });

  it('is 50 without peers and none without value or wage', () => {
    const alone = player(1);
    expect(valueScore(alone, [alone], new Map(), null)).toBe(50);
    expect(valueScoreDetail(player(1, { wage: null }), [], new Map(), null)).toEqual({
      score: null,
      dataComplete: false,
      breakdown: [],
    });
  });
});
