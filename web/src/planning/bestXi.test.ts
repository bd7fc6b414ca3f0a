import { describe, expect, it } from 'vitest';
import { bestXiByFit, type XiCandidate } from './bestXi';

const striker: Record<string, number> = {
  Finishing: 18,
  Composure: 16,
  OffTheBall: 17,
  Pace: 15,
  FirstTouch: 14,
};
const keeper: Record<string, number> = { Reflexes: 18, Handling: 17, OneOnOnes: 16, Positioning: 15 };

function candidate(
  uid: number,
  attributes: Record<string, number>,
  goalkeeper = false,
  familiarity = {},
): XiCandidate {
  return { uid, attributes, goalkeeper, familiarity };
}

describe('The best eleven by role fit', () => {
  it('puts goalkeepers only in goal and leaves a cell open without a player of its kind', () => {
    const xi = bestXiByFit([candidate(1, keeper, true), candidate(2, striker)], ['STC', 'GK', 'DC']);
    expect(xi.cells.map((cell) => cell.uid)).toEqual([2, 1, null]);
    expect(xi.unfilled).toBe(1);
    expect(xi.cells[0]!.ipRoleId).not.toBeNull();
  });

  it('takes the better fit, breaks a tie by the lower uid, and gives the means to one decimal', () => {
    const xi = bestXiByFit(
      [candidate(9, striker), candidate(3, striker), candidate(4, { Finishing: 5 })],
      ['STC', 'STCL'],
    );
    expect(xi.cells.map((cell) => cell.uid)).toEqual([3, 9]);
    const fit = xi.cells[0]!.ipFit!;
    expect(xi.meanIp).toBe(fit);
    expect(Number.isInteger(xi.meanIp! * 10)).toBe(true);
  });

  it('weighs a fit by the familiarity at the cell when the player has familiarity data', () => {
    const natural = candidate(1, striker, false, { ST: 20 });
    const stranger = candidate(2, striker, false, { DC: 20, ST: 1 });
    expect(bestXiByFit([stranger, natural], ['STC']).cells[0]!.uid).toBe(1);
  });

  it('has no means without a filled cell', () => {
    expect(bestXiByFit([], ['GK'])).toMatchObject({ meanIp: null, meanOop: null, unfilled: 1 });
  });
});
