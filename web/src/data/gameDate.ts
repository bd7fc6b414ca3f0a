import { formatDayMonthYear } from '../i18n/format';
import { finiteNumber } from '../shared/numbers';

// Packed game dates: (year << 17) + (day of the year << 8); the low byte is always 0. 0 or below means none.

const YEAR_UNIT = 131_072;
const DAY_UNIT = 256;
const MIN_YEAR = 1900;
const MAX_YEAR = 2200;
const MAX_MONTHS_AHEAD = 60;

export interface GameDate {
  year: number;
  /** 1 to 12. */
  month: number;
  day: number;
  dayOfYear: number;
}

function isLeapYear(year: number): boolean {
  return (year % 4 === 0 && year % 100 !== 0) || year % 400 === 0;
}

function monthLengths(year: number): number[] {
  return [31, isLeapYear(year) ? 29 : 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31];
}

function packGameDate(year: number, dayOfYear: number): number {
  return year * YEAR_UNIT + dayOfYear * DAY_UNIT;
}

export function decodeGameDate(packed: number | null | undefined): GameDate | null {
  if (packed === null || packed === undefined || !Number.isFinite(packed) || packed <= 0) return null;
  const year = Math.trunc(packed / YEAR_UNIT);
  const dayOfYear = Math.trunc(packed / DAY_UNIT) & 511;
  if (year < MIN_YEAR || year > MAX_YEAR || dayOfYear < 1 || dayOfYear > 366) return null;
  let rest = dayOfYear;
  const lengths = monthLengths(year);
  for (let month = 0; month < 12; month++) {
    const length = lengths[month]!;
    if (rest <= length) return { year, month: month + 1, day: rest, dayOfYear };
    rest -= length;
  }
  return null; // day 366 of a common year
}

/** The date as the user reads it, in the page's language unless one is given ("en" for exports). */
export function formatGameDate(packed: number | null | undefined, language?: string): string | null {
  const date = decodeGameDate(packed);
  if (!date) return null;
  return formatDayMonthYear(date.year, date.month, date.day, language);
}

/** The date as days since 1 January 1970 (UTC), for counting days between dates; null without a date. */
export function gameDayNumber(packed: number | null | undefined): number | null {
  if (packed === null || packed === undefined || !Number.isFinite(packed) || packed <= 0) return null;
  const year = Math.trunc(packed / YEAR_UNIT);
  const dayOfYear = Math.trunc(packed / DAY_UNIT) & 511;
  if (dayOfYear < 1 || dayOfYear > 366) return null;
  return Date.UTC(year, 0, dayOfYear) / 86_400_000;
}

/** Midnight, local time, of the date, as a time value. */
export function gameDateToTime(packed: number | null | undefined): number | null {
  const date = decodeGameDate(packed);
  if (!date) return null;
  // Built from its parts rather than parsed from text: engines disagree on how they read date texts.
  const midnight = new Date(date.year, date.month - 1, date.day);
  return midnight.getTime();
}

export function addMonthsToGameDate(packed: number | null | undefined, months: number): number | null {
  const date = decodeGameDate(packed);
  if (!date || !Number.isInteger(months)) return null;
  const count = date.year * 12 + (date.month - 1) + months;
  const year = Math.floor(count / 12);
  const month = count - year * 12; // 0 to 11, also for negative counts
  const lengths = monthLengths(year);
  const day = Math.min(date.day, lengths[month]!);
  let dayOfYear = day;
  for (let m = 0; m < month; m++) dayOfYear += lengths[m]!;
  return packGameDate(year, dayOfYear);
}

/** The date a whole number of months (1 to 60; more counts as 60) after the start. */
export function gameDateInMonths(start: number | null | undefined, monthsText: string): number | null {
  const trimmed = monthsText.trim();
  if (!/^\d+$/.test(trimmed)) return null;
  const months = Number(trimmed);
  if (months <= 0) return null;
  return addMonthsToGameDate(start, Math.min(months, MAX_MONTHS_AHEAD));
}

/** The month count (as text) that takes the start to the target; "" when none does. */
export function monthsBetweenGameDates(
  start: number | null | undefined,
  target: number | null | undefined,
): string {
  if (start === null || start === undefined || target === null || target === undefined || start <= 0)
    return '';
  for (let n = 1; n <= MAX_MONTHS_AHEAD; n++) {
    if (addMonthsToGameDate(start, n) === target) return String(n);
  }
  // Older stored filters moved the year field alone.
  if (target === start + YEAR_UNIT) return '12';
  return '';
}

/** Whole months from the save's date to the end of the contract; none when either date is unknown. */
export function monthsOfContractLeft(expiry: unknown, today: number | null | undefined): number | null {
  const end = decodeGameDate(finiteNumber(expiry));
  const now = decodeGameDate(today);
  if (!end || !now) return null;
  return end.year * 12 + end.month - (now.year * 12 + now.month);
}
