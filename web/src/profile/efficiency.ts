import { dealClass, performanceScore, valueScore, type DealClass } from '../money/scores';
import { formatDecimal, formatPercent } from '../i18n/format';

export { NOT_FOR_SALE } from '../money/money';

// The efficiency panel's figures are the list's own efficiency score and class.

/** The season's rating as a 4..99 score, a fifth of it from minutes played; none without a rating. */
export function ratingScore(rating: number | null, minutes: number | null): number | null {
  return performanceScore(rating, minutes);
}

export interface EfficiencyInput {
  rating: number | null;
  minutes: number | null;
  value: number | null;
  wage: number | null;
  age: number | null;
}

/** Output for cost, 8..99, with 9 points more up to age 21; none without a rating or for a player not for sale. */
export function outputEfficiency(input: EfficiencyInput): number | null {
  return valueScore(ratingScore(input.rating, input.minutes), input.value, input.wage, input.age ?? 99);
}

export type EfficiencyTag = DealClass;

/** The tag of an efficiency: a player without a value is a free agent, whatever his efficiency. */
export function efficiencyTag(efficiency: number | null, value: number | null): EfficiencyTag | null {
  return dealClass(efficiency, value);
}

export const TAG_COLOURS: Readonly<Record<EfficiencyTag, string>> = {
  bargain: 'var(--band-exc)',
  fair: 'var(--band-avg)',
  over: 'var(--band-low)',
  free: 'var(--band-good)',
};

/** A per-90 bar's value: ratios as a whole per cent, the rest with two decimals. */
export function metricValueText(key: string, value: number | null | undefined): string {
  if (typeof value !== 'number' || !Number.isFinite(value)) return '—';
  return key.endsWith('_pct') ? formatPercent(value * 100, 0) : formatDecimal(value, 2);
}
