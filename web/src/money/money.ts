import { i18n } from '../i18n/i18n';
import { formatLocale, getCurrency, getWagePeriod, type WagePeriod } from '../prefs';
import { CURRENCIES, RATES } from './currencies';

/** The game's marker value (pounds) for a player who is not for sale; never shown as money. */
export const NOT_FOR_SALE = 300_000_000;

/** Multiply a weekly amount by the factor to get the period's amount. */
export const WAGE_PERIOD_FACTORS: Readonly<Record<WagePeriod, number>> = { pw: 1, pm: 52 / 12, pa: 52 };

const DASH = '—';

function positiveRate(code: string): number | null {
  const rate = RATES[code];
  return rate !== undefined && rate > 0 ? rate : null;
}

export function toDisplayCurrency(pounds: number, code: string = getCurrency()): number {
  const rate = positiveRate(code);
  return rate === null ? pounds : pounds * rate;
}

export function fromDisplayCurrency(amount: number, code: string = getCurrency()): number {
  const rate = positiveRate(code);
  return rate === null ? amount : amount / rate;
}

/** Rounds to the currency's natural step: a power of ten that grows with how many units make a pound. */
export function roundForCurrency(amount: number, code: string = getCurrency()): number {
  const rate = positiveRate(code);
  if (rate === null) return Math.round(amount);
  const step = 10 ** Math.ceil(Math.log10(rate));
  return Math.round(amount / step) * step;
}

export function currencySymbol(code: string = getCurrency()): string {
  const currency = CURRENCIES.find((c) => c.code === code);
  return currency ? currency.symbol : code;
}

function rawAmount(code: string, amount: number): string {
  return `${code} ${Math.round(amount)}`;
}

// The pound gets a compact form of its own so that amounts read the same whatever the locale.
function compactPounds(amount: number): string {
  const sign = amount < 0 ? '-' : '';
  const a = Math.abs(amount);
  let digits: string;
  if (a >= 1_000_000_000) digits = `${(a / 1_000_000_000).toFixed(2).replace(/\.?0+$/, '')}B`;
  else if (a >= 1_000_000) digits = `${(a / 1_000_000).toFixed(1).replace(/\.0$/, '')}M`;
  else if (a >= 1_000) digits = `${Math.round(a / 1_000)}k`;
  else digits = `${Math.round(a)}`;
  return `£${sign}${digits}`;
}

export function formatMoney(pounds: number | null | undefined, code: string = getCurrency()): string {
  if (pounds === null || pounds === undefined) return DASH;
  const amount = toDisplayCurrency(pounds, code);
  if (code === 'GBP') return compactPounds(amount);
  try {
    return new Intl.NumberFormat(formatLocale(), {
      style: 'currency',
      currency: code,
      notation: 'compact',
      maximumFractionDigits: 1,
    }).format(amount);
  } catch {
    return rawAmount(code, amount);
  }
}

export function formatMoneyFull(pounds: number | null | undefined, code: string = getCurrency()): string {
  if (pounds === null || pounds === undefined) return DASH;
  const amount = toDisplayCurrency(pounds, code);
  try {
    return new Intl.NumberFormat(formatLocale(), {
      style: 'currency',
      currency: code,
      minimumFractionDigits: 0,
      maximumFractionDigits: 0,
    }).format(amount);
  } catch {
    return rawAmount(code, amount);
  }
}

export function formatValue(pounds: number | null | undefined, code: string = getCurrency()): string {
  if (pounds === NOT_FOR_SALE) return i18n.t('common.notForSale');
  return formatMoney(pounds, code);
}

export function formatList(items: readonly string[]): string {
  try {
    return new Intl.ListFormat(formatLocale(), { type: 'unit', style: 'short' }).format(items);
  } catch {
    return items.join(', ');
  }
}

export function toPeriod(weekly: number, period: WagePeriod = getWagePeriod()): number {
  return weekly * WAGE_PERIOD_FACTORS[period];
}

export function fromPeriod(amount: number, period: WagePeriod = getWagePeriod()): number {
  return amount / WAGE_PERIOD_FACTORS[period];
}

export function wagePeriodLabel(period: WagePeriod = getWagePeriod()): string {
  return i18n.t(`common.wagePeriod.${period}`);
}

export function formatWage(
  weeklyPounds: number | null | undefined,
  period: WagePeriod = getWagePeriod(),
  code: string = getCurrency(),
): string {
  if (weeklyPounds === null || weeklyPounds === undefined) return DASH;
  return `${formatMoney(toPeriod(weeklyPounds, period), code)} ${wagePeriodLabel(period)}`;
}

/**
 * Totals values in pounds; a not-for-sale player counts as the average of the others (0 when there are no
 * others), so a squad total is not dominated by the game's marker value. Null for an empty list.
 */
export function sumValues(values: readonly (number | null | undefined)[]): number | null {
  if (values.length === 0) return null;
  let notForSale = 0;
  let sum = 0;
  let counted = 0;
  for (const value of values) {
    if (value === null || value === undefined) continue;
    if (value === NOT_FOR_SALE) notForSale++;
    else {
      sum += value;
      counted++;
    }
  }
  if (counted === 0) return 0;
  return Math.round(sum + notForSale * (sum / counted));
}

// Filter fields show money in millions (values) or thousands per period (wages) of the user's currency,
// and turn entries back into the pounds per week the back end queries with.

export function poundsToMillionsField(pounds: number, code: string = getCurrency()): number {
  return roundForCurrency(toDisplayCurrency(pounds, code), code) / 1_000_000;
}

export function millionsFieldToPounds(millions: number, code: string = getCurrency()): number {
  return Math.round(fromDisplayCurrency(millions * 1_000_000, code));
}

export function weeklyPoundsToThousandsField(
  weeklyPounds: number,
  period: WagePeriod = getWagePeriod(),
  code: string = getCurrency(),
): number {
  return roundForCurrency(toDisplayCurrency(toPeriod(weeklyPounds, period), code), code) / 1_000;
}

export function thousandsFieldToWeeklyPounds(
  thousands: number,
  period: WagePeriod = getWagePeriod(),
  code: string = getCurrency(),
): number {
  return Math.round(fromDisplayCurrency(fromPeriod(thousands * 1_000, period), code));
}
