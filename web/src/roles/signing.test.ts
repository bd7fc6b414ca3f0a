import { fakeGrading } from '../profile/grading.fixtures';
import { describe, expect, it } from 'vitest';
import { feeBand, signingRisk, signingVerdict } from './signing';
import { signingAssessment } from './';
import type { MoneyballGrading } from './';

describe('signing risk', () => {
  it.each([
    {
      months: 5,
      severity: 1,
      leagueKnown: true,
      score: 63,
      band: 'high',
      codes: ['contract6m', 'injurySerious'],
    },
    { months: 13, severity: null, leagueKnown: true, score: 10, band: 'low', codes: ['contract18m'] },
    {
      months: 11,
      severity: 4,
      leagueKnown: false,
      score: 42,
      band: 'medium',
      codes: ['contract12m', 'injured', 'leagueUnknown'],
    },
    { months: null, severity: null, leagueKnown: true, score: 0, band: 'low', codes: [] },
    { months: 18, severity: 2, leagueKnown: true, score: 28, band: 'medium', codes: ['injurySerious'] },
  ])('$months months, severity $severity, league known $leagueKnown give $score ($band)', (c) => {
    const risk = signingRisk({
      contractMonthsRemaining: c.months,
      injurySeverity: c.severity,
      leagueKnown: c.leagueKnown,
    });
    expect(risk.score).toBe(c.score);
    expect(risk.band).toBe(c.band);
    expect(risk.reasonCodes).toEqual(c.codes);
    expect(risk.reasons).toHaveLength(c.codes.length);
  });

  it('names the reasons in the order they were added', () => {
    expect(
      signingRisk({ contractMonthsRemaining: 5, injurySeverity: 1, leagueKnown: false }).reasons,
    ).toEqual([
      'Contract expires within 6 months',
      'Currently carrying a serious injury',
      'League strength unknown — production not league-adjusted',
    ]);
  });
});

describe('signing verdict', () => {
  const base = {
    recommendationScore: null,
    valueScoreScore: null,
    riskScore: 0,
    ageFactor: 1.3,
    unproven: false,
  };

  it('has no verdict without a recommendation or value score', () => {
    expect(signingVerdict(base)).toEqual({
      score: null,
      verdict: null,
      label: '—',
      tone: 'info',
      unproven: false,
    });
  });

  it('takes a lone value score for both sides of the blend', () => {
    // 0.6 × 50 + 0.25 × 50 + 0.15 × 100
    expect(signingVerdict({ ...base, valueScoreScore: 50 }).score).toBe(58);
  });

  it('takes a quarter off the blend at a risk of 100', () => {
    const scores = { ...base, recommendationScore: 80, valueScoreScore: 80 };
    // 0.6 × 80 + 0.25 × 80 + 0.15 × 100 = 83
    expect(signingVerdict(scores).score).toBe(83);
    expect(signingVerdict({ ...scores, riskScore: 100 }).score).toBe(62);
  });

  it.each([
    { score: 80, unproven: true, verdict: 'watch', label: 'Watch (unproven)', flagged: true },
    { score: 80, unproven: false, verdict: 'strong-buy', label: 'Strong Buy', flagged: false },
    { score: 50, unproven: true, verdict: 'watch', label: 'Watch', flagged: false },
    { score: 35, unproven: false, verdict: 'hold', label: 'Hold', flagged: false },
    { score: 10, unproven: false, verdict: 'avoid', label: 'Avoid', flagged: false },
  ])('a player scoring $score (unproven $unproven) reads "$label"', (c) => {
    // With r = v = the score and an age factor giving a = the score, the blend is the score itself.
    const signing = signingVerdict({
      ...base,
      recommendationScore: c.score,
      valueScoreScore: c.score,
      ageFactor: 0.8 + (c.score / 100) * 0.5,
      unproven: c.unproven,
    });
    expect(signing).toMatchObject({
      score: c.score,
      verdict: c.verdict,
      label: c.label,
      unproven: c.flagged,
    });
  });
});

describe('fee band', () => {
  it.each([
    { rec: null, recFee: 7_250_000, maxFee: 8_450_000, basis: 'fallback' },
    { rec: 100, recFee: 9_000_000, maxFee: 10_200_000, basis: 'recommendation' },
    { rec: 250, recFee: 9_000_000, maxFee: 10_200_000, basis: 'recommendation' },
  ])('a value of 10,000,000 with recommendation $rec', (c) => {
    expect(feeBand(10_000_000, c.rec)).toMatchObject({ recFee: c.recFee, maxFee: c.maxFee, basis: c.basis });
  });

  it('rounds to the nearest 10,000', () => {
    expect(feeBand(1_234_567, null)).toMatchObject({ recFee: 900_000, maxFee: 1_040_000 });
  });

  it.each([null, 0, -5])('gives none for a value of %s', (value) => {
    expect(feeBand(value, 50)).toBeNull();
  });
});

describe('signing assessment', () => {
  const grading = (over: Partial<MoneyballGrading['recommendation']> = {}): MoneyballGrading =>
    fakeGrading({
      S: 80,
      roleFit: 70,
      performance: { grade: 'B+', reason: 'ok', score: 80, lowConfidence: false },
      recommendation: { grade: 'B', reason: 'ok', score: 100, basis: 'blend', leagueKnown: true, ...over },
    });
  const input = {
    age: 24,
    value: 10_000_000,
    contractMonthsRemaining: 5,
    injurySeverity: 1,
    lens: 'full' as const,
    valueScore: 90,
    sellOnPct: null,
  };

  it('assembles risk, verdict, fee and the risk reasons as cons', () => {
    const assessment = signingAssessment({ ...input, grading: grading() });
    expect(assessment.risk).toMatchObject({ score: 63, band: 'high' });
    expect(assessment.fee).toEqual({ recFee: 9_000_000, maxFee: 10_200_000 });
    // (0.6 × 100 + 0.25 × 90 + 0.15 × 100) × (1 − 0.25 × 0.63)
    expect(assessment.signing).toMatchObject({ score: 82, verdict: 'strong-buy' });
    expect(assessment.reasons.cons.map((reason) => reason.main)).toEqual([
      'Contract expires within 6 months',
      'Currently carrying a serious injury',
    ]);
  });

  it('caps a player graded on attributes only at "Watch (unproven)"', () => {
    const assessment = signingAssessment({
      ...input,
      contractMonthsRemaining: 40,
      injurySeverity: null,
      grading: grading({ basis: 'attributes-only' }),
    });
    expect(assessment.signing.label).toBe('Watch (unproven)');
  });

  it('has neither a verdict nor a fee in Moneyball', () => {
    const assessment = signingAssessment({
      ...input,
      lens: 'moneyball',
      grading: grading({ leagueKnown: false }),
    });
    expect(assessment.signing).toMatchObject({ score: null, verdict: null, label: '—' });
    expect(assessment.fee).toBeNull();
    expect(assessment.risk.score).toBe(71);
  });
});
