import { afterEach, describe, expect, it } from 'vitest';
import { installRoleCatalogue, playerTypeOf, type RolePlayer } from '../roles';
import {
  bestFitByShortPosition,
  bestFoggedRoleAtPosition,
  bestRoleAtPosition,
  bestRolesForNaturalPositions,
  scoutedPositionFitSearch,
  shortPosition,
  type FitPlayer,
  type FitRole,
} from './roleFit';
import { compareSortValues, sortRowsByKeys } from './sortTiers';
import { roleFitsByPhase } from '../roles';

afterEach(() => {
  localStorage.clear();
  installRoleCatalogue(null);
});

const CENTRE_BACK = {
  Heading: 15,
  Marking: 14,
  Tackling: 16,
  Anticipation: 13,
  Positioning: 15,
  JumpingReach: 14,
};

function player(attributes: Record<string, number>, positionFamiliarity: Record<string, number>): RolePlayer {
  return { uid: 7, attributes, positionFamiliarity, type: playerTypeOf(positionFamiliarity) };
}

describe('best role at a position', () => {
  it.each([
    ['STCL', 'ST'],
    ['DMCR', 'DM'],
    ['AMCL', 'AMC'],
    ['AML', 'AML'],
    ['WBR', 'WBR'],
    ['MCL', 'MC'],
    ['M', 'MC'],
    ['dcr', 'DC'],
    ['DL', 'DL'],
    ['GK', 'GK'],
  ])('shortens %s to %s', (slot, short) => {
    expect(shortPosition(slot)).toBe(short);
  });

  it('gives familiarity 1 at DC no answer but an as-if-natural one with factor 1', () => {
    const cb = player(CENTRE_BACK, { DC: 1, DL: 15 });
    expect(bestRoleAtPosition(cb, 'DC', 'IP')).toBeNull();
    expect(bestRoleAtPosition(cb, 'DC', 'IP', { asIfNatural: true })).toMatchObject({
      pos: 'DC',
      roleId: 'NoNonsenseCentreBack',
      factor: 1,
      familiarity: 1,
      hypothetical: true,
    });
  });

  it('weights the fit by the familiarity of the slot asked, ST at STC', () => {
    const cb = player(CENTRE_BACK, { DC: 9 });
    const answer = bestRoleAtPosition(cb, 'DC', 'IP')!;
    expect(answer.factor).toBe(0.5);
    expect(answer.pct).toBe(Math.round(answer.attrPct * 0.5 * 100) / 100);
    const striker = player({ Finishing: 18 }, { STC: 20 });
    expect(bestRoleAtPosition(striker, 'ST', 'IP')).toMatchObject({ roleId: 'Poacher', familiarity: 20 });
  });

  it('keeps goalkeepers and outfield players to their roles, and lets a player of both kinds take either', () => {
    const keeper = player({ Handling: 15 }, { GK: 20, DC: 5 });
    expect(bestRoleAtPosition(keeper, 'DC', 'IP')).toBeNull();
    expect(bestRoleAtPosition(player(CENTRE_BACK, { DC: 20, GK: 5 }), 'GK', 'IP')).toBeNull();
    const both = player({ Handling: 15, ...CENTRE_BACK }, { GK: 20, DC: 15 });
    expect(bestRoleAtPosition(both, 'GK', 'IP')).not.toBeNull();
    expect(bestRoleAtPosition(both, 'DC', 'IP')).not.toBeNull();
  });

  it('prefers the fogged range with the larger sum, the earlier on equal sums', () => {
    const roles: FitRole[] = [
      { id: 'a', name: 'A', phase: 'IP', gk: false, slots: ['DC'], weights: [] },
      { id: 'b', name: 'B', phase: 'IP', gk: false, slots: ['DC'], weights: [] },
      { id: 'c', name: 'C', phase: 'IP', gk: false, slots: ['DC'], weights: [] },
    ];
    const ranges: Record<string, { lo: number; hi: number }> = {
      a: { lo: 30, hi: 65 },
      b: { lo: 40, hi: 60 },
      c: { lo: 45, hi: 55 },
    };
    const fitPlayer: FitPlayer = {
      positionFamiliarity: { DC: 20 },
      isGoalkeeper: false,
      attrPct: () => null,
      attrInterval: (role) => ranges[role.id] ?? null,
    };
    expect(scoutedPositionFitSearch(fitPlayer, 'DC', 'IP', roles)).toMatchObject({
      roleId: 'b',
      lo: 40,
      hi: 60,
    });
  });

  it('answers the fogged form as a range around the exact fit', () => {
    const cb = player(CENTRE_BACK, { DC: 20 });
    const exact = bestRoleAtPosition(cb, 'DC', 'IP')!;
    const fogged = bestFoggedRoleAtPosition(cb, { Heading: 'unknown' }, 'DC', 'IP')!;
    expect(fogged.roleId).toBe('NoNonsenseCentreBack');
    expect(fogged.lo).toBeLessThanOrEqual(exact.pct);
    expect(fogged.hi).toBeGreaterThanOrEqual(exact.pct);
  });

  it('finds the best fit per short position and over the natural positions', () => {
    const cb = player(CENTRE_BACK, { DC: 20, DCL: 18 });
    const perShort = bestFitByShortPosition(cb, roleFitsByPhase(cb).IP);
    expect(perShort.get('DC')?.fit.roleId).toBe('NoNonsenseCentreBack');
    const natural = bestRolesForNaturalPositions(cb, { nat: ['DC'] });
    expect(natural.IP).toMatchObject({ id: 'NoNonsenseCentreBack' });
    // A natural position with roles in the phase that he fits nowhere: none.
    expect(bestRolesForNaturalPositions(cb, { nat: ['ST'] }).IP).toBeNull();
    expect(bestRolesForNaturalPositions(null, { nat: ['DC'] })).toEqual({ IP: null, OOP: null });
  });
});

describe('column sorting', () => {
  const rows = [
    { id: 1, name: 'Émile', age: null },
    { id: 2, name: 'adam', age: 20 },
    { id: 3, name: '', age: 25 },
    { id: 4, name: 'Zoe', age: 20 },
  ];
  const valueOf = (row: (typeof rows)[number], id: string) => (id === 'name' ? row.name : row.age);

  it('puts empty cells last in both directions, with text and number keys side by side', () => {
    const up = sortRowsByKeys(rows, [{ id: 'name', dir: 1 }], valueOf).map((r) => r.id);
    const down = sortRowsByKeys(rows, [{ id: 'name', dir: -1 }], valueOf).map((r) => r.id);
    expect(up).toEqual([2, 1, 4, 3]);
    expect(down).toEqual([4, 1, 2, 3]);
    const mixed = sortRowsByKeys(
      rows,
      [
        { id: 'age', dir: -1 },
        { id: 'name', dir: 1 },
      ],
      valueOf,
    ).map((r) => r.id);
    expect(mixed).toEqual([3, 2, 4, 1]);
    expect(compareSortValues('b', 'a', 1)).toBeGreaterThan(0);
  });
});
