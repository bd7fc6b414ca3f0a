/** The value when it is a finite number; null when it is missing, not a number, NaN or infinite. */
export function finiteNumber(value: unknown): number | null {
  return typeof value === 'number' && Number.isFinite(value) ? value : null;
}

/** The value rounded to two decimals. */
export function round2(value: number): number {
  return Math.round(value * 100) / 100;
}

/** The value held between low and high. */
export function clamp(value: number, low: number, high: number): number {
  return Math.min(high, Math.max(low, value));
}

/** Whether the value is a finite number (not missing, NaN or infinite). */
export function isFiniteNumber(value: number | null | undefined): value is number {
  return typeof value === 'number' && Number.isFinite(value);
}
