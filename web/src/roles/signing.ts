import { clamp } from '../shared/numbers';

/** What the risk score is computed from. */
export interface RiskInput {
  /** Months of contract left, or none when unknown. */
  contractMonthsRemaining: number | null;
  /** The profile's injury severity: 1 most serious to 5 minor, or none when not injured. */
  injurySeverity: number | null;
  /** Whether the grading knew the strength of the player's league. */
  leagueKnown: boolean;
}

export type RiskBand = 'high' | 'medium' | 'low';

export type RiskReasonCode =
  'contract6m' | 'contract12m' | 'contract18m' | 'injurySerious' | 'injured' | 'leagueUnknown';

export interface SigningRisk {
  score: number;
  band: RiskBand;
  reasons: string[];
  reasonCodes: RiskReasonCode[];
}

/** The text of each risk reason. */
export const RISK_REASON_TEXTS: Readonly<Record<RiskReasonCode, string>> = {
  contract6m: 'Contract expires within 6 months',
  contract12m: 'Contract expires within a year',
  contract18m: 'Under 18 months on contract',
  injurySerious: 'Currently carrying a serious injury',
  injured: 'Currently injured',
  leagueUnknown: 'League strength unknown — production not league-adjusted',
};

/** How risky signing the player is: contract, injury and an unknown league add to a score of 0..100. */
export function signingRisk(input: RiskInput): SigningRisk {
  let score = 0;
  const reasonCodes: RiskReasonCode[] = [];
  const add = (points: number, code: RiskReasonCode) => {
    score += points;
    reasonCodes.push(code);
  };
  const months = input.contractMonthsRemaining;
  if (months !== null && Number.isFinite(months)) {
    if (months < 6) add(35, 'contract6m');
    else if (months < 12) add(22, 'contract12m');
    else if (months < 18) add(10, 'contract18m');
  }
  const severity = input.injurySeverity;
  if (severity !== null && Number.isFinite(severity)) {
    if (severity <= 2) add(28, 'injurySerious');
    else add(12, 'injured');
  }
  if (!input.leagueKnown) add(8, 'leagueUnknown');
  score = clamp(score, 0, 100);
  const band: RiskBand = score >= 45 ? 'high' : score >= 22 ? 'medium' : 'low';
  return { score, band, reasons: reasonCodes.map((code) => RISK_REASON_TEXTS[code]), reasonCodes };
}

export type Verdict = 'strong-buy' | 'buy' | 'watch' | 'hold' | 'avoid';
export type VerdictTone = 'good' | 'info' | 'bad';

export const VERDICTS: Readonly<Record<Verdict, { rank: number; label: string; tone: VerdictTone }>> = {
  avoid: { rank: 0, label: 'Avoid', tone: 'bad' },
  hold: { rank: 1, label: 'Hold', tone: 'info' },
  watch: { rank: 2, label: 'Watch', tone: 'info' },
  buy: { rank: 3, label: 'Buy', tone: 'good' },
  'strong-buy': { rank: 4, label: 'Strong Buy', tone: 'good' },
};

export interface SigningInput {
  recommendationScore: number | null;
  valueScoreScore: number | null;
  riskScore: number;
  ageFactor: number;
  unproven: boolean;
}

export interface Signing {
  score: number | null;
  verdict: Verdict | null;
  label: string;
  tone: VerdictTone;
  unproven: boolean;
}

/** The signing that says nothing: no score, no verdict. */
export const EMPTY_SIGNING: Readonly<Signing> = {
  score: null,
  verdict: null,
  label: '—',
  tone: 'info',
  unproven: false,
};

function isScore(value: number | null): value is number {
  return value !== null && Number.isFinite(value);
}

/**
 * The signing score blends the recommendation, the value score and the age factor, less up to a quarter for risk;
 * a player not yet proven on the pitch is never rated above "Watch".
 */
export function signingVerdict(input: SigningInput): Signing {
  const rec = isScore(input.recommendationScore) ? input.recommendationScore : null;
  const value = isScore(input.valueScoreScore) ? input.valueScoreScore : null;
  if (rec === null && value === null) return { ...EMPTY_SIGNING };
  const r = (rec ?? value) as number;
  const v = value ?? r;
  const a = clamp(((input.ageFactor - 0.8) / 0.5) * 100, 0, 100);
  const blended = 0.6 * r + 0.25 * v + 0.15 * a;
  const risked = blended * (1 - (0.25 * clamp(input.riskScore, 0, 100)) / 100);
  const score = Math.round(clamp(risked, 0, 100));
  const verdict: Verdict =
    score >= 75 ? 'strong-buy' : score >= 60 ? 'buy' : score >= 45 ? 'watch' : score >= 30 ? 'hold' : 'avoid';
  if (input.unproven && VERDICTS[verdict].rank > VERDICTS.watch.rank) {
    return { score, verdict: 'watch', label: 'Watch (unproven)', tone: VERDICTS.watch.tone, unproven: true };
  }
  return { score, verdict, label: VERDICTS[verdict].label, tone: VERDICTS[verdict].tone, unproven: false };
}

export interface FeeBand {
  base: number;
  recFee: number;
  maxFee: number;
  recMultiple: number;
  maxMultiple: number;
  basis: 'recommendation' | 'fallback';
}

const roundTo10k = (amount: number) => Math.round(amount / 10_000) * 10_000;

/** The recommended and the highest fee worth paying for a player of this value; none without a value. */
export function feeBand(value: number | null, recommendationScore: number | null): FeeBand | null {
  if (value === null || !Number.isFinite(value) || value <= 0) return null;
  const withScore = isScore(recommendationScore);
  const recMultiple = withScore ? 0.55 + (clamp(recommendationScore, 0, 100) / 100) * 0.35 : 0.725;
  const maxMultiple = recMultiple + 0.12;
  return {
    base: value,
    recFee: roundTo10k(value * recMultiple),
    maxFee: roundTo10k(value * maxMultiple),
    recMultiple,
    maxMultiple,
    basis: withScore ? 'recommendation' : 'fallback',
  };
}
