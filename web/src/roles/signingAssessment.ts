import type { Lens } from '../store';
import { EMPTY_SIGNING, feeBand, signingRisk, signingVerdict } from '../profile/signing';
import type { RiskBand, Signing, Verdict, VerdictTone } from '../profile/signing';
import { ageFactor, type MoneyballGrading } from './moneyball';

export interface AssessmentReason {
  tone: 'good' | 'bad' | 'info';
  main: string;
  detail?: string;
}

export interface SigningAssessment {
  risk: { score: number; band: RiskBand };
  signing: {
    score: number | null;
    verdict: Verdict | null;
    label: string;
    tone: VerdictTone;
    unproven: boolean;
  };
  fee: { recFee: number; maxFee: number } | null;
  reasons: { pros: AssessmentReason[]; cons: AssessmentReason[]; notes: AssessmentReason[] };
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
}

function isUnproven(grading: MoneyballGrading): boolean {
  const reason = grading.performance.reason;
  return (
    grading.recommendation.basis === 'attributes-only' ||
    grading.performance.lowConfidence ||
    reason === 'insufficient-sample' ||
    reason === 'no-stats'
  );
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
  const band = moneyball ? null : feeBand(input.value, grading.recommendation.score);
  return {
    risk: { score: risk.score, band: risk.band },
    signing,
    fee: band ? { recFee: band.recFee, maxFee: band.maxFee } : null,
    reasons: {
      pros: [],
      cons: risk.reasons.map((main) => ({ tone: 'bad' as const, main })),
      notes: [],
    },
  };
}
