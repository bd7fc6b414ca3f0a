import type { MoneyballGrading } from '../roles';

/** A fake grading: the real one is not part of the page yet. */
export function fakeGrading(over: Partial<MoneyballGrading> = {}): MoneyballGrading {
  return {
    cohort: 7,
    cohortLabel: 'Strikers',
    archetypeId: 'st_poacher',
    S: 71.4,
    roleFit: 0,
    perMetricPercentiles: {},
    perMetricValues: {},
    performance: { grade: 'B', reason: null, score: 70, lowConfidence: false },
    recommendation: { grade: 'A-', reason: null, score: 82, basis: 'stats', leagueKnown: true },
    ...over,
  };
}
