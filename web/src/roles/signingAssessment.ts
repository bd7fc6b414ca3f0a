import type { Lens } from '../store/lens';
import { EMPTY_SIGNING, feeBand, signingRisk, signingVerdict } from './signing';
import type { FeeBand, RiskBand, RiskReasonCode, Signing } from './signing';
import { RISK_REASON_TEXTS } from './signing';
import { ageFactor, type MoneyballGrading } from './moneyball';
import { archetypeById, type PerformanceReason } from './moneyballEngine';

export interface AssessmentReason {
  tone: 'good' | 'bad' | 'info';
  main: string;
  detail?: string;
}

export interface AssessmentReasons {
  pros: AssessmentReason[];
  cons: AssessmentReason[];
  notes: AssessmentReason[];
}

export interface SigningAssessment {
  risk: { score: number; band: RiskBand; reasonCodes: RiskReasonCode[] };
  signing: Signing;
  fee: { recFee: number; maxFee: number } | null;
  reasons: AssessmentReasons;
}

/** A badge the list gives the player, offered as a reason for or against him. */
export interface AssessmentBadge {
  tone: 'good' | 'bad' | 'info';
  label: string;
  why: string;
}

export interface AssessmentInput {
  grading: MoneyballGrading;
  age: number;
  value: number | null;
  contractMonthsRemaining: number | null;
  injurySeverity: number | null;
  lens: Lens;
  valueScore: number | null;
  sellOnPct: number | null;
  badges?: readonly AssessmentBadge[];
}

/** How each cohort is named in the elite-production reason. */
const ELITE_COHORT: Readonly<Record<number, string>> = {
  1: 'gk',
  2: 'cb',
  3: 'fb/wb',
  4: 'dm',
  5: 'central / attacking-central mf',
  6: 'wide attackers',
  7: 'strikers',
};

const NO_READING = 'No season statistics have been read for this player yet.';

const PERFORMANCE_NOTES: Readonly<Partial<Record<PerformanceReason, string>>> = {
  'no-stats': 'No match data this season — graded on profile only',
  'no-derivable-metrics': 'Not enough position-relevant stats to grade performance',
  'insufficient-sample': 'Small sample — performance grade is low-confidence',
};

/** Whether the player has yet to prove on the pitch what his attributes promise. */
export function isUnproven(grading: MoneyballGrading): boolean {
  const reason = grading.performance.reason;
  return (
    grading.recommendation.basis === 'attributes-only' ||
    grading.recommendation.lowConfidence ||
    reason === 'insufficient-sample' ||
    reason === 'no-stats'
  );
}

export interface ReasonInput {
  grading: MoneyballGrading;
  lens: Lens;
  riskCodes: readonly RiskReasonCode[];
  sellOnPct: number | null;
  badges?: readonly AssessmentBadge[];
}

/**
 * Why to buy the player and what speaks against him, in a fixed order. The Moneyball lens leaves out what rests on
 * attributes: the quadrant, the archetype and the reference league.
 */
export function verdictReasons({
  grading,
  lens,
  riskCodes,
  sellOnPct,
  badges = [],
}: ReasonInput): AssessmentReasons {
  const moneyball = lens === 'moneyball';
  const pros: AssessmentReason[] = [];
  const cons: AssessmentReason[] = [];
  const notes: AssessmentReason[] = [];
  const pro = (main: string, detail?: string) =>
    pros.push({ tone: 'good', main, ...(detail ? { detail } : {}) });
  const con = (main: string, detail?: string) =>
    cons.push({ tone: 'bad', main, ...(detail ? { detail } : {}) });
  const note = (main: string) => notes.push({ tone: 'info', main });
  const { performance, recommendation, flags, quadrant } = grading;

  const thin =
    grading.lowConfidence ||
    performance.reason === 'insufficient-sample' ||
    performance.reason === 'no-stats';
  if (thin) note('Sample too small to trust finishing/divergence signals');
  else {
    if ((!moneyball && quadrant === 'projection-candidate') || flags.striker === 'buy')
      pro('Underlying numbers outrun current output', 'Buy-low window — production should converge upward');
    if ((!moneyball && quadrant === 'regression-risk') || flags.striker === 'sell-high')
      con(
        'Output is running ahead of the underlying numbers',
        'Sell-high signal — finishing/xG suggests regression',
      );
    if (flags.creator)
      pro('Creates more than the assist column shows', 'High expected assists vs realised assists');
  }

  const S = grading.S;
  if (S !== null && S >= 75) {
    const cohort = ELITE_COHORT[grading.cohort];
    pro(
      cohort ? `Elite production for a ${cohort}` : 'Elite production in his cohort',
      `S composite ${Math.round(S)}/100 within his cohort`,
    );
  } else if (S !== null && S < 35) {
    con('Below-par production in his position group', `S composite ${Math.round(S)}/100`);
  }

  if (recommendation.leagueKnown && recommendation.leagueFactor > 1.1)
    pro(
      'Numbers travel up — stronger league than ours',
      `League factor ×${recommendation.leagueFactor.toFixed(2)}`,
    );

  const archetype = archetypeById(grading.archetypeId);
  if (!moneyball && archetype?.name) note(`Profiles statistically as a ${archetype.name}`);

  for (const code of riskCodes) con(RISK_REASON_TEXTS[code]);

  if (grading.lowConfidence || performance.lowConfidence) {
    const text =
      moneyball && performance.reason === 'no-stats' ? NO_READING : PERFORMANCE_NOTES[performance.reason];
    note(text ?? 'Low-confidence grade — limited data');
  }

  if (!moneyball) {
    if (recommendation.reason === 'no-reference-league')
      note('Pick your club/reference league to league-adjust the recommendation');
    else if (recommendation.basis === 'attributes-only')
      note('Graded on profile only — no usable match data');
  }

  if (sellOnPct !== null && sellOnPct >= 15)
    con(`High sell-on clause (${sellOnPct}%) limits buy-and-flip upside`);

  for (const badge of badges) {
    if (badge.tone === 'bad') con(badge.label, badge.why);
    else pro(badge.label, badge.why);
  }
  return { pros, cons, notes };
}

/**
 * The transfer recommendation of a graded player: his risk, a signing verdict and, outside Moneyball, the fee band
 * worth paying, with the reasons behind them.
 */
export function signingAssessment(input: AssessmentInput): SigningAssessment {
  const { grading } = input;
  const risk = signingRisk({
    contractMonthsRemaining: input.contractMonthsRemaining,
    injurySeverity: input.injurySeverity,
    leagueKnown: grading.recommendation.leagueKnown,
  });
  const moneyball = input.lens === 'moneyball';
  const signing: Signing = moneyball
    ? { ...EMPTY_SIGNING }
    : signingVerdict({
        recommendationScore: grading.recommendation.score,
        valueScoreScore: input.valueScore,
        riskScore: risk.score,
        ageFactor: ageFactor(input.age),
        unproven: isUnproven(grading),
      });
  const band: FeeBand | null = moneyball ? null : feeBand(input.value, grading.recommendation.score);
  return {
    risk: { score: risk.score, band: risk.band, reasonCodes: risk.reasonCodes },
    signing,
    fee: band ? { recFee: band.recFee, maxFee: band.maxFee } : null,
    reasons: verdictReasons({
      grading,
      lens: input.lens,
      riskCodes: risk.reasonCodes,
      sellOnPct: input.sellOnPct,
      badges: input.badges ?? [],
    }),
  };
}

const roundTo10k = (amount: number) => Math.round(amount / 10_000) * 10_000;

/**
 * What the player may fetch when sold on: his value carried forward by the age factor to three years on (at most
 * to 27, never back), lifted for a potential above 150, as a range of 0.8 to 1.15 times that.
 */
export function resaleProjection(
  value: number | null,
  age: number,
  pa: number | null,
): { low: number; high: number } | null {
  if (value === null || !Number.isFinite(value) || value <= 0) return null;
  const later = Math.max(age, Math.min(27, age + 3));
  let projected = value * (ageFactor(later) / ageFactor(age));
  if (pa !== null && Number.isFinite(pa)) projected *= 1 + Math.max(0, (pa - 150) / 200) * 0.4;
  return { low: roundTo10k(projected * 0.8), high: roundTo10k(projected * 1.15) };
}

/** The production band of S in the narrative. */
export function productionBand(S: number | null): 'elite' | 'above-average' | 'average' | 'below-par' | null {
  if (S === null) return null;
  if (S >= 75) return 'elite';
  if (S >= 55) return 'above-average';
  if (S >= 40) return 'average';
  return 'below-par';
}

/**
 * The verdict panel's one sentence: the verdict, how the player produces for his cohort and, with a fee band, what
 * to bid. Fees come formatted by the caller.
 */
export function verdictNarrative(
  signing: Signing,
  grading: MoneyballGrading,
  fee: { recFee: string; maxFee: string } | null,
): string {
  const band = productionBand(grading.S);
  const production = band
    ? `${band} production among ${grading.cohortLabel}`
    : `no production grade yet among ${grading.cohortLabel}`;
  const lead = signing.verdict
    ? `${signing.label}: ${production}`
    : `${production[0]!.toUpperCase()}${production.slice(1)}`;
  return fee ? `${lead}; bid around ${fee.recFee}, no more than ${fee.maxFee}.` : `${lead}.`;
}
