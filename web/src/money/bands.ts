export type Band = 'exc' | 'good' | 'avg' | 'low';

function bandOf(value: number, exc: number, good: number, avg: number): Band {
  if (value >= exc) return 'exc';
  if (value >= good) return 'good';
  if (value >= avg) return 'avg';
  return 'low';
}

export function bandColour(band: Band): string {
  return `var(--band-${band})`;
}

/** Attributes, 1 to 20. */
export function attributeBand(value: number): Band {
  return bandOf(value, 15, 11, 7);
}

/** Percentages, 0 to 100. */
export function percentBand(value: number): Band {
  return bandOf(value, 80, 60, 40);
}

/** Ability, 0 to 200, graded like an attribute of a tenth of it. */
export function abilityBand(value: number): Band {
  return attributeBand(value / 10);
}

/** Average match ratings. */
export function ratingBand(value: number): Band {
  return bandOf(value, 7.4, 7.0, 6.6);
}

export function attributeColour(value: number): string {
  return bandColour(attributeBand(value));
}

export function percentColour(value: number): string {
  return bandColour(percentBand(value));
}

export function abilityColour(value: number | null | undefined): string {
  if (value === null || value === undefined) return 'var(--text-faint)';
  return bandColour(abilityBand(value));
}

const ABILITY_BAND_RANGES: Readonly<Record<Band, string>> = {
  exc: '150+',
  good: '110-149',
  avg: '70-109',
  low: '0-69',
};

export function abilityBandRange(band: Band): string {
  return ABILITY_BAND_RANGES[band];
}

export interface TrendMark {
  symbol: string;
  colour: string;
  tier: 'high' | 'rising' | 'declining';
}

export function trendMark(change: number): TrendMark | null {
  if (change >= 8) return { symbol: '▲▲', colour: bandColour('exc'), tier: 'high' };
  if (change >= 3) return { symbol: '▲', colour: bandColour('good'), tier: 'rising' };
  if (change <= -2) return { symbol: '▼', colour: bandColour('low'), tier: 'declining' };
  return null;
}
