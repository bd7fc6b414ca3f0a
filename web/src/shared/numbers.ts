/** The value when it is a finite number; null when it is missing, not a number, NaN or infinite. */
export function finiteNumber(value: unknown): number | null {
  return typeof value === 'number' && Number.isFinite(value) ? value : null;
}

/** The value rounded to two decimals. */
export function round2(value: number): number {
  return Math.round(value * 100) / 100;
}
