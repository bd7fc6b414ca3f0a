import { getLanguage } from '../prefs';

// Numbers and dates the user reads, in the formats of the page's language: German "20.000", "83,42 %",
// "19. Juni 2027". Machine-facing texts (exports) pass "en" and read the same in every language.

/** British English is the page's "en"; every other tag is a locale of its own. */
export function displayLocale(language: string = getLanguage()): string {
  return language === 'en' ? 'en-GB' : language;
}

function isEnglish(language: string): boolean {
  return language === 'en' || language === 'en-US';
}

// Building a format costs far more than using it; lists format thousands of cells.
const numberFormats = new Map<string, Intl.NumberFormat>();
function numberFormat(locale: string, options: Intl.NumberFormatOptions): Intl.NumberFormat {
  const key = `${locale}|${JSON.stringify(options)}`;
  let format = numberFormats.get(key);
  if (!format) {
    format = new Intl.NumberFormat(locale, options);
    numberFormats.set(key, format);
  }
  return format;
}

/** A count: whole, with the language's grouping ("20.000"). */
export function formatCount(value: number, language?: string): string {
  return numberFormat(displayLocale(language), { maximumFractionDigits: 0 }).format(value);
}

/** A figure with exactly `digits` decimals ("7,12"), grouped above a thousand. */
export function formatDecimal(value: number, digits: number, language?: string): string {
  return numberFormat(displayLocale(language), {
    minimumFractionDigits: digits,
    maximumFractionDigits: digits,
  }).format(value);
}

/** A figure with at most `digits` decimals ("1,5", "2"), grouped above a thousand. */
export function formatUpTo(value: number, digits: number, language?: string): string {
  return numberFormat(displayLocale(language), { maximumFractionDigits: digits }).format(value);
}

/** A figure with a sign in front ("+1,5", "−0,3" as the language writes it). */
export function formatSigned(value: number, digits: number, language?: string): string {
  return numberFormat(displayLocale(language), {
    minimumFractionDigits: digits,
    maximumFractionDigits: digits,
    signDisplay: 'exceptZero',
  }).format(value);
}

/** A percentage given on the 0–100 scale, with `digits` decimals: "83.42%" in English, "83,42 %" in German. */
export function formatPercent(percent: number, digits: number, language?: string): string {
  return numberFormat(displayLocale(language), {
    style: 'percent',
    minimumFractionDigits: digits,
    maximumFractionDigits: digits,
  }).format(percent / 100);
}

const ENGLISH_MONTHS = ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'];

/**
 * A calendar day with the month named: "19 Jun 2027" in English (both spellings), else the language's own
 * ("19. Juni 2027"). The English form is fixed, as the game writes it.
 */
export function formatDayMonthYear(
  year: number,
  month: number,
  day: number,
  language: string = getLanguage(),
): string {
  if (isEnglish(language)) return `${day} ${ENGLISH_MONTHS[month - 1]} ${year}`;
  try {
    return new Intl.DateTimeFormat(displayLocale(language), {
      day: 'numeric',
      month: 'short',
      year: 'numeric',
      timeZone: 'UTC',
    }).format(new Date(Date.UTC(year, month - 1, day)));
  } catch {
    return `${day} ${ENGLISH_MONTHS[month - 1]} ${year}`;
  }
}
