import { describe, expect, it } from 'vitest';
import { emptyClubFinderForm, type ClubFinderForm } from '../shared/filters';
import {
  clubFilterLimitCount,
  clubFinderFilter,
  corporateRungOf,
  isClubFilterActive,
  trainingRungOf,
  withoutMaxWage,
} from './clubFinder';

const POUNDS_WEEKLY = { currency: 'GBP', period: 'pw' } as const;

function form(fields: Partial<ClubFinderForm>): ClubFinderForm {
  return { ...emptyClubFinderForm(), ...fields };
}

describe('The club finder form', () => {
  it.each([
    ['1,5', 1_500_000],
    ['2', 2_000_000],
    ['0.25', 250_000],
    [' 3 ', 3_000_000],
  ])('reads a balance of %s million as %d pounds', (text, pounds) => {
    expect(clubFinderFilter(form({ balanceMin: text }), POUNDS_WEEKLY)).toEqual({ balance_min: pounds });
  });

  it.each(['1,000,000', '-', '.', '', 'abc'])('sets no limit for "%s"', (text) => {
    expect(clubFinderFilter(form({ balanceMin: text, wageBudgetMax: text }), POUNDS_WEEKLY)).toEqual({});
  });

  it('turns thousands per wage period into a weekly amount', () => {
    expect(clubFinderFilter(form({ wageBudgetMin: '52' }), { currency: 'GBP', period: 'pa' })).toEqual({
      wage_budget_min: 1000,
    });
    expect(clubFinderFilter(form({ maxWageMax: '13' }), { currency: 'GBP', period: 'pm' })).toEqual({
      max_wage_max: 3000,
    });
  });

  it('divides by the display currency rate', () => {
    const filter = clubFinderFilter(form({ transferBudgetMax: '10' }), { currency: 'EUR', period: 'pw' });
    expect(filter.transfer_budget_max).toBeGreaterThan(0);
    expect(filter.transfer_budget_max).toBeLessThan(10_000_000);
  });

  it('takes facility minimums from the rungs and the sort key as chosen', () => {
    const filter = clubFinderFilter(
      form({ trainingMin: 'great', youthMin: 'stateOfTheArt', corporateMin: 'adequate', sort: 'balance' }),
      POUNDS_WEEKLY,
    );
    expect(filter).toEqual({
      training_facilities_min: 13,
      youth_facilities_min: 18,
      corporate_facilities_min: 6,
      sort: 'balance',
    });
    expect(clubFilterLimitCount(filter)).toBe(3);
  });

  it('is active with a sort key alone, and not when empty', () => {
    expect(isClubFilterActive(clubFinderFilter(form({ sort: 'wage_budget' }), POUNDS_WEEKLY))).toBe(true);
    expect(clubFilterLimitCount(clubFinderFilter(form({ sort: 'wage_budget' }), POUNDS_WEEKLY))).toBe(0);
    expect(isClubFilterActive(clubFinderFilter(emptyClubFinderForm(), POUNDS_WEEKLY))).toBe(false);
  });

  it('drops the max wage limits and sort where the edition has none', () => {
    expect(withoutMaxWage({ max_wage_min: 1, max_wage_max: 2, sort: 'max_wage', balance_min: 5 })).toEqual({
      balance_min: 5,
    });
    expect(withoutMaxWage({ sort: 'balance' })).toEqual({ sort: 'balance' });
  });
});

describe('Facility rung names', () => {
  it.each([
    [0, 'minimal'],
    [2, 'minimal'],
    [3, 'poor'],
    [5, 'basic'],
    [7, 'basic'],
    [8, 'average'],
    [10, 'average'],
    [11, 'good'],
    [13, 'great'],
    [15, 'great'],
    [16, 'excellent'],
    [17, 'excellent'],
    [18, 'stateOfTheArt'],
    [20, 'stateOfTheArt'],
  ])('names training level %d %s', (level, key) => {
    expect(trainingRungOf(level)).toBe(key);
  });

  it.each([
    [null, null],
    [-1, null],
    [21, null],
    [0, 'none'],
    [0.4, 'none'],
    [1, 'basic'],
    [2, 'basic'],
    [3, 'fairlyBasic'],
    [5.6, 'adequate'],
    [9, 'adequate'],
    [10, 'average'],
    [12, 'average'],
    [13, 'good'],
    [16, 'excellent'],
    [20, 'excellent'],
  ])('names corporate level %s %s', (level, key) => {
    expect(corporateRungOf(level)).toBe(key);
  });
});
