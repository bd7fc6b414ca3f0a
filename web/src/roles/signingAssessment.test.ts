import { describe, expect, it } from 'vitest';
import { fakeGrading } from '../profile/grading.fixtures';
import type { RiskReasonCode } from './signing';
import {
  productionBand,
  resaleProjection,
  signingAssessment,
  verdictNarrative,
  verdictReasons,
  type ReasonInput,
} from './signingAssessment';

const reasonsOf = (over: Partial<ReasonInput> = {}) =>
  verdictReasons({ grading: fakeGrading(), lens: 'full', riskCodes: [], sellOnPct: null, ...over });
const mains = (list: Array<{ main: string }>) => list.map((reason) => reason.main);

describe('the verdict reasons', () => {
  it.each([
    [75, 'pro', 'Elite production for a strikers', 'S composite 75/100 within his cohort'],
    [74.9, null, null, null],
    [35, null, null, null],
    [34.9, 'con', 'Below-par production in his position group', 'S composite 35/100'],
  ] as const)('gives S %s the production reason %s', (S, kind, main, detail) => {
    const reasons = reasonsOf({ grading: fakeGrading({ S }) });
    const production = [...reasons.pros, ...reasons.cons].filter((r) => r.main.includes('production'));
    if (kind === null) expect(production).toEqual([]);
    else
      expect(kind === 'pro' ? reasons.pros : reasons.cons).toContainEqual({
        tone: kind === 'pro' ? 'good' : 'bad',
        main,
        detail,
      });
  });

  it.each([
    [1, 'Elite production for a gk'],
    [3, 'Elite production for a fb/wb'],
    [5, 'Elite production for a central / attacking-central mf'],
    [6, 'Elite production for a wide attackers'],
    [8, 'Elite production in his cohort'],
  ])('names cohort %s in the elite reason: %s', (cohort, main) => {
    expect(mains(reasonsOf({ grading: fakeGrading({ S: 90, cohort }) }).pros)).toContain(main);
  });

  const flagged = fakeGrading({
    S: 50,
    quadrant: 'projection-candidate',
    flags: { striker: 'buy', creator: true },
    recommendation: { reason: 'no-reference-league', basis: 'none', leagueKnown: false },
  });

  it('never yields the quadrant, archetype or reference-league reasons in Moneyball, but keeps the flags', () => {
    const reasons = reasonsOf({ grading: flagged, lens: 'moneyball' });
    expect(mains(reasons.pros)).toEqual([
      'Underlying numbers outrun current output',
      'Creates more than the assist column shows',
    ]);
    expect(mains(reasons.notes)).toEqual([]);
    const regression = reasonsOf({
      grading: fakeGrading({ S: 50, quadrant: 'regression-risk' }),
      lens: 'moneyball',
    });
    expect(regression.cons).toEqual([]);
  });

  it('gives the quadrant, archetype and reference-league reasons elsewhere', () => {
    const reasons = reasonsOf({ grading: { ...flagged, flags: {} }, lens: 'scout' });
    expect(reasons.pros[0]).toEqual({
      tone: 'good',
      main: 'Underlying numbers outrun current output',
      detail: 'Buy-low window — production should converge upward',
    });
    expect(mains(reasons.notes)).toEqual([
      'Profiles statistically as a Poacher',
      'Pick your club/reference league to league-adjust the recommendation',
    ]);
    const regression = reasonsOf({ grading: fakeGrading({ S: 50, quadrant: 'regression-risk' }) });
    expect(regression.cons[0]).toEqual({
      tone: 'bad',
      main: 'Output is running ahead of the underlying numbers',
      detail: 'Sell-high signal — finishing/xG suggests regression',
    });
    const sellHigh = reasonsOf({
      grading: fakeGrading({ S: 50, flags: { striker: 'sell-high' } }),
      lens: 'moneyball',
    });
    expect(mains(sellHigh.cons)).toEqual(['Output is running ahead of the underlying numbers']);
  });

  it('trusts no finishing signal on a thin sample and says why', () => {
    const thin = fakeGrading({
      S: null,
      lowConfidence: true,
      flags: { striker: 'buy' },
      performance: { grade: null, score: null, lowConfidence: true, reason: 'insufficient-sample' },
      recommendation: { basis: 'attributes-only', lowConfidence: true },
    });
    const reasons = reasonsOf({ grading: thin });
    expect(reasons.pros).toEqual([]);
    expect(mains(reasons.notes)).toEqual([
      'Sample too small to trust finishing/divergence signals',
      'Profiles statistically as a Poacher',
      'Small sample — performance grade is low-confidence',
      'Graded on profile only — no usable match data',
    ]);
  });

  it.each([
    ['no-stats', 'full', 'No match data this season — graded on profile only'],
    ['no-stats', 'moneyball', 'No season statistics have been read for this player yet.'],
    ['no-derivable-metrics', 'full', 'Not enough position-relevant stats to grade performance'],
    ['ok', 'full', 'Low-confidence grade — limited data'],
  ] as const)('notes the low-confidence reason %s in %s as %s', (reason, lens, text) => {
    const grading = fakeGrading({ lowConfidence: true, performance: { reason, lowConfidence: true } });
    expect(mains(reasonsOf({ grading, lens }).notes)).toContain(text);
  });

  it.each([
    ['contract6m', 'Contract expires within 6 months'],
    ['contract12m', 'Contract expires within a year'],
    ['contract18m', 'Under 18 months on contract'],
    ['injurySerious', 'Currently carrying a serious injury'],
    ['injured', 'Currently injured'],
    ['leagueUnknown', 'League strength unknown — production not league-adjusted'],
  ] as const)('gives the risk %s the con %s', (code: RiskReasonCode, text) => {
    expect(reasonsOf({ riskCodes: [code] }).cons).toEqual([{ tone: 'bad', main: text }]);
  });

  it('adds a stronger league, a high sell-on clause and the badges', () => {
    const reasons = reasonsOf({
      grading: fakeGrading({ recommendation: { leagueFactor: 1.2, leagueKnown: true } }),
      sellOnPct: 15,
      badges: [
        { tone: 'good', label: 'Wonderkid', why: 'Young with room to grow' },
        { tone: 'bad', label: 'Injury prone', why: 'Often injured' },
      ],
    });
    expect(reasons.pros).toContainEqual({
      tone: 'good',
      main: 'Numbers travel up — stronger league than ours',
      detail: 'League factor ×1.20',
    });
    expect(reasons.pros.at(-1)).toEqual({
      tone: 'good',
      main: 'Wonderkid',
      detail: 'Young with room to grow',
    });
    expect(mains(reasons.cons)).toEqual([
      'High sell-on clause (15%) limits buy-and-flip upside',
      'Injury prone',
    ]);
    expect(mains(reasonsOf({ sellOnPct: 14 }).cons)).toEqual([]);
    const unknown = fakeGrading({ recommendation: { leagueFactor: 1.4, leagueKnown: false } });
    expect(mains(reasonsOf({ grading: unknown }).pros)).not.toContain(
      'Numbers travel up — stronger league than ours',
    );
  });
});

describe('the assessment', () => {
  const input = {
    age: 24,
    value: 10_000_000,
    contractMonthsRemaining: 40,
    injurySeverity: null,
    lens: 'full' as const,
    valueScore: 90,
    sellOnPct: null,
  };

  it('counts a low-confidence recommendation as unproven', () => {
    const grading = fakeGrading({ recommendation: { score: 95, lowConfidence: true } });
    expect(signingAssessment({ ...input, grading }).signing).toMatchObject({
      verdict: 'watch',
      label: 'Watch (unproven)',
    });
    expect(
      signingAssessment({ ...input, grading: fakeGrading({ recommendation: { score: 95 } }) }).signing,
    ).toMatchObject({ verdict: 'strong-buy', label: 'Strong Buy' });
  });

  it('hands the risk codes to the reasons', () => {
    const assessment = signingAssessment({
      ...input,
      grading: fakeGrading(),
      contractMonthsRemaining: 11,
      injurySeverity: 4,
    });
    expect(mains(assessment.reasons.cons)).toEqual(['Contract expires within a year', 'Currently injured']);
  });
});

describe('resale and narrative', () => {
  it.each([
    [10_000_000, 24, null, { low: 8_000_000, high: 11_500_000 }],
    [10_000_000, 30, null, { low: 8_000_000, high: 11_500_000 }],
    [1_000_000, 18, null, { low: 890_000, high: 1_280_000 }],
    [10_000_000, 24, 190, { low: 8_640_000, high: 12_420_000 }],
    [10_000_000, 24, 140, { low: 8_000_000, high: 11_500_000 }],
    [0, 24, 190, null],
    [null, 24, 190, null],
  ])('projects value %s at age %s and potential %s to %j', (value, age, pa, range) => {
    expect(resaleProjection(value, age, pa)).toEqual(range);
  });

  it.each([
    [75, 'elite'],
    [55, 'above-average'],
    [40, 'average'],
    [39.9, 'below-par'],
    [null, null],
  ])('bands S %s as %s', (S, band) => {
    expect(productionBand(S)).toBe(band);
  });

  it('says the verdict, the production among the cohort and the fees in one sentence', () => {
    const grading = fakeGrading({ S: 76 });
    const signing = {
      score: 70,
      verdict: 'buy' as const,
      label: 'Buy',
      tone: 'good' as const,
      unproven: false,
    };
    expect(verdictNarrative(signing, grading, { recFee: '£9M', maxFee: '£10.2M' })).toBe(
      'Buy: elite production among Strikers; bid around £9M, no more than £10.2M.',
    );
    const empty = { score: null, verdict: null, label: '—', tone: 'info' as const, unproven: false };
    expect(verdictNarrative(empty, fakeGrading({ S: null }), null)).toBe(
      'No production grade yet among Strikers.',
    );
  });
});
