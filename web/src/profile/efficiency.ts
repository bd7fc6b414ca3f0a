import { clamp } from '../shared/numbers';

/** The value the game gives a player who is not for sale. */
export const NOT_FOR_SALE = 300_000_000;

/** The season's rating as a 4..99 score, a fifth of it from minutes played; none without a rating. */
export function ratingScore(rating: number | null, minutes: number | null): number | null {
  if (rating === null) return null;
  const score = Math.round(((rating - 5.6) / 3) * 100 * 0.8 + ((minutes ?? 0) / 3200) * 100 * 0.2);
  return clamp(score, 4, 99);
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
  const score = ratingScore(input.rating, input.minutes);
  if (score === null || input.value === NOT_FOR_SALE) return null;
  const cost =
    !input.value || input.value <= 0
      ? 0.42
      : clamp(Math.log10(Math.max(input.value, 50_000)) / 7 + (input.wage ?? 0) / 260_000, 0.34, 1.45);
  const youth = input.age !== null && input.age <= 21 ? 9 : 0;
  return clamp(Math.round((score / cost) * 0.72 + youth), 8, 99);
}

export type EfficiencyTag = 'free' | 'bargain' | 'fair' | 'over';

/** The tag of an efficiency: a player without a value is a free agent, whatever his efficiency. */
export function efficiencyTag(efficiency: number | null, value: number | null): EfficiencyTag | null {
  if (efficiency === null) return null;
  if (!value || value <= 0) return 'free';
  if (efficiency >= 50) return 'bargain';
  if (efficiency >= 26) return 'fair';
  return 'over';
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
  return key.endsWith('_pct') ? `${Math.round(value * 100)}%` : value.toFixed(2);
}
