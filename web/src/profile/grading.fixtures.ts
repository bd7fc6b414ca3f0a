import type { MoneyballGrading } from '../roles';

type GradingOverrides = Partial<Omit<MoneyballGrading, 'performance' | 'recommendation'>> & {
  performance?: Partial<MoneyballGrading['performance']>;
  recommendation?: Partial<MoneyballGrading['recommendation']>;
};

/** A graded striker, with the parts a test cares about replaced. */
export function fakeGrading(over: GradingOverrides = {}): MoneyballGrading {
  const { performance, recommendation, ...rest } = over;
  return {
    cohort: 7,
    cohortLabel: 'Strikers',
    archetypeId: 'st_poacher',
    S: 71.4,
    roleFit: 0,
    quadrant: 'clean',
    lowConfidence: false,
    flags: {},
    perMetricPercentiles: {},
    perMetricValues: {},
    ...rest,
    performance: { grade: 'B', reason: 'ok', score: 71.4, lowConfidence: false, ...performance },
    recommendation: {
      grade: 'B+',
      reason: 'ok',
      score: 82,
      adjustedS: 71.4,
      attrA: 60,
      alpha: 0.4,
      leagueFactor: 1,
      leagueKnown: true,
      referenceKnown: true,
      basis: 'blend',
      lowConfidence: false,
      ...recommendation,
    },
  };
}
