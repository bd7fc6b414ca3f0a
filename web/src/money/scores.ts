import { clamp } from '../shared/numbers';
import { NOT_FOR_SALE } from './money';

export type DealClass = 'free' | 'bargain' | 'fair' | 'over';

/** 0 to 5 stars in half steps from a 0 to 100 score. */
export function starRating(score: number): number {
  return Math.round(score / 10) / 2;
}

/** Blends the average rating (most of the score) with playing time, held between 4 and 99. */
export function performanceScore(
  averageRating: number | null | undefined,
  minutes: number | null | undefined,
): number | null {
  if (averageRating === null || averageRating === undefined) return null;
  const m = minutes ?? 0;
  return clamp(Math.round(((averageRating - 5.6) / 3) * 100 * 0.8 + (m / 3_200) * 100 * 0.2), 4, 99);
}

/** Performance for the money: dearer players (by value and wage) need more performance for the same score. */
export function valueScore(
  performance: number | null | undefined,
  valuePounds: number | null | undefined,
  weeklyWagePounds: number | null | undefined,
  age: number,
): number | null {
  if (performance === null || performance === undefined || valuePounds === NOT_FOR_SALE) return null;
  const v = valuePounds ?? 0;
  const w = weeklyWagePounds ?? 0;
  const divisor = v <= 0 ? 0.42 : clamp(Math.log10(Math.max(v, 50_000)) / 7 + w / 260_000, 0.34, 1.45);
  const youthBonus = age <= 21 ? 9 : 0;
  return clamp(Math.round((performance / divisor) * 0.72 + youthBonus), 8, 99);
}

export function dealClass(
  score: number | null | undefined,
  valuePounds: number | null | undefined,
): DealClass | null {
  if (score === null || score === undefined) return null;
  if (!valuePounds) return 'free';
  if (score >= 50) return 'bargain';
  if (score >= 26) return 'fair';
  return 'over';
}

/** The verdict's sort value: bargains and free players first, then fair, then over, each by efficiency. */
export function verdictSortValue(verdict: DealClass | null, efficiency: number | null | undefined): number {
  const weight =
    verdict === 'bargain' || verdict === 'free' ? 3 : verdict === 'fair' ? 2 : verdict === 'over' ? 1 : 0;
  const score = efficiency === null || efficiency === undefined ? 0 : clamp(efficiency, -9_999, 9_999);
  return weight * 100_000 + score;
}
