/** The product's own words: never translated, so they read the same in every language. */
export const BRAND = {
  brand: 'FM Tessary',
  brandFm: 'FM ',
  brandTessary: 'Tessary',
  /** Shown where a value is missing. */
  emDash: '—',
  /** Separates items on one line. */
  midDot: '·',
} as const;

/** The brand's accent green. */
export const BRAND_GREEN = '#1fe07f';
