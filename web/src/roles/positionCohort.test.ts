import { describe, expect, it } from 'vitest';
import table from './positionCohortCases.json';
import { positionCohort } from './positionCohort';

describe('positionCohort', () => {
  it('agrees with the back end on the shared table of position texts', () => {
    for (const [position, cohort] of table.cases as Array<[string, number]>) {
      expect([position, positionCohort(position)]).toEqual([position, cohort]);
    }
  });

  it('takes a missing position as the empty text', () => {
    expect(positionCohort(null)).toBe(5);
    expect(positionCohort(undefined)).toBe(5);
  });
});
