import { fromDisplayCurrency, fromPeriod } from '../money/money';
import type { WagePeriod } from '../prefs';
import {
  CORPORATE_FACILITY_LADDER,
  TRAINING_FACILITY_LADDER,
  parseFormNumber,
  type ClubFinderForm,
} from '../shared/filters';

/** The finance and facility filter of the club directory; money in pounds, wage figures weekly. */
export interface ClubDirFilter {
  balance_min?: number;
  balance_max?: number;
  transfer_budget_min?: number;
  transfer_budget_max?: number;
  wage_budget_min?: number;
  wage_budget_max?: number;
  max_wage_min?: number;
  max_wage_max?: number;
  training_facilities_min?: number;
  youth_facilities_min?: number;
  corporate_facilities_min?: number;
  sort?: string;
}

export interface MoneyUnits {
  currency: string;
  period: WagePeriod;
}

function millions(text: string, currency: string): number | undefined {
  const value = parseFormNumber(text);
  return value === null ? undefined : Math.round(fromDisplayCurrency(value * 1_000_000, currency));
}

function weeklyThousands(text: string, units: MoneyUnits): number | undefined {
  const value = parseFormNumber(text);
  if (value === null) return undefined;
  return Math.round(fromDisplayCurrency(fromPeriod(value * 1_000, units.period), units.currency));
}

function rung(text: string, ladder: readonly { key: string; grade: number }[]): number | undefined {
  return ladder.find((step) => step.key === text)?.grade;
}

/**
 * The club directory filter a finder form asks for: balance and transfer budget in millions, wage budget and
 * max wage in thousands per wage period, both in the display currency; facilities by rung key.
 */
export function clubFinderFilter(form: ClubFinderForm, units: MoneyUnits): ClubDirFilter {
  const fields: Record<keyof ClubDirFilter, number | string | undefined> = {
    balance_min: millions(form.balanceMin, units.currency),
    balance_max: millions(form.balanceMax, units.currency),
    transfer_budget_min: millions(form.transferBudgetMin, units.currency),
    transfer_budget_max: millions(form.transferBudgetMax, units.currency),
    wage_budget_min: weeklyThousands(form.wageBudgetMin, units),
    wage_budget_max: weeklyThousands(form.wageBudgetMax, units),
    max_wage_min: weeklyThousands(form.maxWageMin, units),
    max_wage_max: weeklyThousands(form.maxWageMax, units),
    training_facilities_min: rung(form.trainingMin, TRAINING_FACILITY_LADDER),
    youth_facilities_min: rung(form.youthMin, TRAINING_FACILITY_LADDER),
    corporate_facilities_min: rung(form.corporateMin, CORPORATE_FACILITY_LADDER),
    sort: form.sort === '' ? undefined : form.sort,
  };
  return Object.fromEntries(
    Object.entries(fields).filter(([, value]) => value !== undefined),
  ) as ClubDirFilter;
}

/** The limits a filter sets, its sort not counted. */
export function clubFilterLimitCount(filter: ClubDirFilter): number {
  return Object.keys(filter).filter((key) => key !== 'sort').length;
}

/** A filter is active with one limit or a sort key. */
export function isClubFilterActive(filter: ClubDirFilter): boolean {
  return Object.keys(filter).length > 0;
}

/** Where the game's edition does not carry a club's max wage, its limits and sort are not sent. */
export function withoutMaxWage(filter: ClubDirFilter): ClubDirFilter {
  const { max_wage_min: _min, max_wage_max: _max, ...rest } = filter;
  if (rest.sort === 'max_wage') delete rest.sort;
  return rest;
}

/** The rung key that names a training or youth facility level. */
export function trainingRungOf(level: number): string {
  if (level >= 18) return 'stateOfTheArt';
  if (level >= 16) return 'excellent';
  if (level >= 13) return 'great';
  if (level >= 11) return 'good';
  if (level >= 8) return 'average';
  if (level >= 5) return 'basic';
  if (level >= 3) return 'poor';
  return 'minimal';
}

/** The rung key that names a corporate facility level; null outside 0..20 or when missing. */
export function corporateRungOf(level: number | null | undefined): string | null {
  if (level === null || level === undefined || !Number.isFinite(level)) return null;
  const rounded = Math.round(level);
  if (rounded < 0 || rounded > 20) return null;
  if (rounded === 0) return 'none';
  if (rounded <= 2) return 'basic';
  if (rounded <= 5) return 'fairlyBasic';
  if (rounded <= 9) return 'adequate';
  if (rounded <= 12) return 'average';
  if (rounded <= 15) return 'good';
  return 'excellent';
}
