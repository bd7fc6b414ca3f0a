import { beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { initI18n } from '../i18n/i18n';
import {
  CURRENCIES,
  NOT_FOR_SALE,
  abilityBand,
  abilityBandRange,
  abilityColour,
  attributeBand,
  currencyLabel,
  currencySymbol,
  dealClass,
  footLabel,
  formatHeight,
  formatList,
  formatMoney,
  formatMoneyFull,
  formatValue,
  formatWage,
  millionsFieldToPounds,
  percentBand,
  performanceScore,
  poundsToMillionsField,
  ratingBand,
  roundForCurrency,
  starRating,
  sumValues,
  thousandsFieldToWeeklyPounds,
  toDisplayCurrency,
  trendMark,
  valueScore,
  weeklyPoundsToThousandsField,
} from '.';

beforeAll(async () => {
  localStorage.clear();
  await initI18n();
});
beforeEach(() => localStorage.clear());

describe('currency table', () => {
  it('has 52 distinct codes with the pound alone at rate 1 and the dinar alone below 1', () => {
    expect(new Set(CURRENCIES.map((c) => c.code)).size).toBe(52);
    expect(CURRENCIES.filter((c) => c.rate === 1).map((c) => c.code)).toEqual(['GBP']);
    expect(CURRENCIES.filter((c) => c.rate < 1).map((c) => c.code)).toEqual(['KWD']);
  });

  it.each([
    ['EUR', '€ - Euro'],
    ['CZK', 'Czech Koruna'],
  ])('labels %s as %s', (code, label) => {
    expect(currencyLabel(CURRENCIES.find((c) => c.code === code)!)).toBe(label);
  });

  it.each([
    ['EUR', '€'],
    ['CZK', ''],
    ['XYZ', 'XYZ'],
  ])('gives %s the symbol %j', (code, symbol) => {
    expect(currencySymbol(code)).toBe(symbol);
  });
});

describe('conversion and rounding', () => {
  it.each([
    [1_000_000, 'EUR', 1_157_130],
    [1_000_000, 'GBP', 1_000_000],
    [1_000_000, 'XYZ', 1_000_000],
  ])('converts %d pounds to %s as %d', (pounds, code, expected) => {
    expect(toDisplayCurrency(pounds, code)).toBeCloseTo(expected, 4);
  });

  it.each([
    [1234.4, 'GBP', 1234],
    [1234, 'EUR', 1230],
    [1234, 'USD', 1230],
    [123_456, 'JPY', 123_000],
    [12_345_678, 'BYN', 12_300_000],
    [12.6, 'KWD', 13],
    [12.6, 'XYZ', 13],
  ])('rounds %d in %s to %d', (amount, code, expected) => {
    expect(roundForCurrency(amount, code)).toBe(expected);
  });
});

describe('formatMoney in pounds', () => {
  it.each([
    [null, '—'],
    [1_250_000_000, '£1.25B'],
    [2_000_000_000, '£2B'],
    [12_500_000, '£12.5M'],
    [3_000_000, '£3M'],
    [1_000_000, '£1M'],
    [850_000, '£850k'],
    [999_600, '£1000k'],
    [640, '£640'],
    [-1_000_000, '£-1M'],
  ])('shows %j as %s', (pounds, expected) => {
    expect(formatMoney(pounds, 'GBP')).toBe(expected);
  });
});

describe('formatMoney in other currencies', () => {
  it('uses the compact currency format of the locale', () => {
    const expected = new Intl.NumberFormat(undefined, {
      style: 'currency',
      currency: 'EUR',
      notation: 'compact',
      maximumFractionDigits: 1,
    }).format(1_157_130);
    expect(formatMoney(1_000_000, 'EUR')).toBe(expected);
  });

  it('falls back to the code and the rounded amount when the runtime rejects the code', () => {
    expect(formatMoney(1234.6, 'BAD1')).toBe('BAD1 1235');
    expect(formatMoneyFull(1234.6, 'BAD1')).toBe('BAD1 1235');
  });

  it('uses the stored currency when none is given, even one missing from the table', () => {
    localStorage.setItem('fmt_currency', 'EUR');
    expect(formatMoney(1_000_000)).toBe(formatMoney(1_000_000, 'EUR'));
    localStorage.setItem('fmt_currency', 'BAD1');
    expect(formatMoney(1_000)).toBe('BAD1 1000');
  });

  it('shows not-for-sale in every currency', () => {
    expect(formatValue(NOT_FOR_SALE, 'GBP')).toBe('Not for sale');
    expect(formatValue(NOT_FOR_SALE, 'JPY')).toBe('Not for sale');
    expect(formatValue(5_000, 'GBP')).toBe('£5k');
  });

  it('formats a full amount without decimals', () => {
    expect(formatMoneyFull(1234.4, 'GBP')).toBe(
      new Intl.NumberFormat(undefined, {
        style: 'currency',
        currency: 'GBP',
        maximumFractionDigits: 0,
      }).format(1234),
    );
    expect(formatMoneyFull(null, 'GBP')).toBe('—');
  });

  it('joins lists without "and"', () => {
    expect(formatList(['a', 'b', 'c'])).not.toContain('and');
  });
});

describe('wages', () => {
  it.each([
    [52_000, 'pa', 'GBP', '£2.7M p/a'],
    [52_000, 'pw', 'GBP', '£52k p/w'],
    [12_000, 'pm', 'GBP', '£52k p/m'],
    [null, 'pw', 'GBP', '—'],
  ] as const)('shows %j per week as %s in %s', (weekly, period, code, expected) => {
    expect(formatWage(weekly, period, code)).toBe(expected);
  });

  it('stores a wage entry of 10 thousand per month in pounds as 2,308 per week', () => {
    expect(thousandsFieldToWeeklyPounds(10, 'pm', 'GBP')).toBe(2_308);
    expect(weeklyPoundsToThousandsField(2_308, 'pm', 'GBP')).toBe(10.001);
  });

  it('shows value bounds in millions of the display currency and takes entries back to pounds', () => {
    expect(poundsToMillionsField(1_000_000, 'EUR')).toBe(1.15713);
    expect(millionsFieldToPounds(1.15713, 'EUR')).toBe(1_000_000);
  });
});

describe('sumValues', () => {
  it.each([
    [[], null],
    [[10_000_000, NOT_FOR_SALE, null], 20_000_000],
    [[NOT_FOR_SALE], 0],
    [[1, 2], 3],
  ])('sums %j to %j', (values, expected) => {
    expect(sumValues(values)).toBe(expected);
  });
});

describe('units', () => {
  it.each([
    [182.88, 'imperial', '6′0″'],
    [181, 'imperial', '5′11″'],
    [182.8, 'imperial', '6′0″'],
    [181.6, 'cm', '182 cm'],
    [null, 'cm', '—'],
  ] as const)('shows %j in %s as %s', (cm, unit, expected) => {
    expect(formatHeight(cm, unit)).toBe(expected);
  });

  it.each([
    [15, 14, 'R/L'],
    [10, 10, 'R'],
    [13, 12, 'L'],
    [16, 5, 'L'],
    [5, 14, 'R'],
  ])('labels feet left %d right %d as %s', (left, right, expected) => {
    expect(footLabel({ left, right })).toBe(expected);
  });
});

describe('bands', () => {
  it.each([
    [attributeBand, 15, 'exc'],
    [attributeBand, 14, 'good'],
    [attributeBand, 7, 'avg'],
    [attributeBand, 6, 'low'],
    [percentBand, 80, 'exc'],
    [percentBand, 39, 'low'],
    [abilityBand, 150, 'exc'],
    [abilityBand, 149, 'good'],
    [abilityBand, 109, 'avg'],
    [abilityBand, 69, 'low'],
    [ratingBand, 7.4, 'exc'],
    [ratingBand, 7.0, 'good'],
    [ratingBand, 6.59, 'low'],
  ])('%o of %d is %s', (band, value, expected) => {
    expect(band(value)).toBe(expected);
  });

  it('describes ability ranges and colours', () => {
    expect(['exc', 'good', 'avg', 'low'].map((b) => abilityBandRange(b as 'exc'))).toEqual([
      '150+',
      '110-149',
      '70-109',
      '0-69',
    ]);
    expect(abilityColour(null)).toBe('var(--text-faint)');
    expect(abilityColour(160)).toBe('var(--band-exc)');
  });

  it.each([
    [8, '▲▲', 'high'],
    [3, '▲', 'rising'],
    [-2, '▼', 'declining'],
  ])('marks a change of %d with %s', (change, symbol, tier) => {
    expect(trendMark(change)).toMatchObject({ symbol, tier });
  });

  it('marks small changes with nothing', () => {
    expect(trendMark(2)).toBeNull();
    expect(trendMark(-1)).toBeNull();
  });
});

describe('scores', () => {
  it('rates 73 as 3.5 stars', () => {
    expect(starRating(73)).toBe(3.5);
  });

  it.each([
    [null, 900, null],
    [7.1, 3_200, 60],
    [5, 0, 4],
    [9.5, 3_200, 99],
  ])('scores a rating of %j over %d minutes as %j', (rating, minutes, expected) => {
    expect(performanceScore(rating, minutes)).toBe(expected);
  });

  it.each([
    [60, 0, 0, 25, Math.round((60 / 0.42) * 0.72) > 99 ? 99 : Math.round((60 / 0.42) * 0.72)],
    [60, 10_000_000, 0, 25, Math.round((60 / (7 / 7)) * 0.72)],
    [60, 10_000_000, 0, 21, Math.round(60 * 0.72 + 9)],
    [60, NOT_FOR_SALE, 0, 25, null],
    [null, 1, 1, 25, null],
    [4, 10_000_000_000, 1_000_000, 30, 8],
  ])('values performance %j at %j with wage %j aged %d as %j', (perf, value, wage, age, expected) => {
    expect(valueScore(perf, value, wage, age)).toBe(expected);
  });

  it.each([
    [null, 1, null],
    [10, 0, 'free'],
    [10, null, 'free'],
    [50, 1, 'bargain'],
    [26, 1, 'fair'],
    [25, 1, 'over'],
  ])('classes score %j with value %j as %j', (score, value, expected) => {
    expect(dealClass(score, value)).toBe(expected);
  });
});
