import { afterEach, describe, expect, it } from 'vitest';
import { roleCatalogue } from './catalogue';
import { SCORED_KEYS } from './catalogueData';
import { positionGroupRoles } from './roleModel';
import { buildTopRoleCatalog } from './topRoleCatalog';

afterEach(() => localStorage.clear());

describe('the whole-save Top Role catalogue', () => {
  it('lists each role once, every role of the catalogue, and no AR or AL', () => {
    const catalog = buildTopRoleCatalog();
    const ids = catalog.roles.map((role) => role.id);
    expect(new Set(ids).size).toBe(ids.length);
    expect(new Set(ids)).toEqual(new Set(roleCatalogue().map((role) => role.id)));
    expect(catalog.roles_by_slot.AR).toBeUndefined();
    expect(catalog.roles_by_slot.AL).toBeUndefined();
    expect(Object.keys(catalog.roles_by_slot)).toEqual([
      'GK',
      'DR',
      'DL',
      'DC',
      'DM',
      'MR',
      'ML',
      'MC',
      'AMR',
      'AML',
      'AMC',
      'ST',
      'WBL',
      'WBR',
    ]);
  });

  it('gives each slot the roles of its position group, in the order they were first seen', () => {
    const catalog = buildTopRoleCatalog();
    const idsOf = (slot: string) => catalog.roles_by_slot[slot]!.map((index) => catalog.roles[index]!.id);
    expect(idsOf('DC')).toEqual(positionGroupRoles('DC').map((role) => role.id));
    expect(idsOf('ST')).toEqual(positionGroupRoles('STC').map((role) => role.id));
    expect(idsOf('DM')).toEqual(positionGroupRoles('DMC').map((role) => role.id));
    expect(catalog.roles[0]).toMatchObject({ id: 'Goalkeeper', phase: 'IP', gk: true });
    expect(catalog.roles.find((role) => role.id === 'Poacher')).toMatchObject({ phase: 'IP', gk: false });
  });

  it('counts a wing-back through WBL and WBR, after AL, so the roles before keep their indexes', () => {
    const catalog = buildTopRoleCatalog();
    const idsOf = (slot: string) => catalog.roles_by_slot[slot]!.map((index) => catalog.roles[index]!.id);
    expect(idsOf('WBL')).toEqual(expect.arrayContaining(['WingBack', 'OPWingBack', 'PlaymakingWingBack']));
    expect(idsOf('WBR')).toEqual(idsOf('WBL'));
    const before = new Set(['GK', 'DR', 'DL', 'DC', 'DM', 'MR', 'ML', 'MC', 'AMR', 'AML', 'AMC', 'ST']);
    const lastBefore = Math.max(
      ...Object.entries(catalog.roles_by_slot)
        .filter(([slot]) => before.has(slot))
        .flatMap(([, indexes]) => indexes),
    );
    expect(Math.min(...catalog.roles_by_slot.WBL!.filter((index) => index > lastBefore))).toBe(
      lastBefore + 1,
    );
  });

  it('sends the non-zero scored weights of the current weights, the user overrides included', () => {
    localStorage.setItem(
      'fmt_role_weights',
      JSON.stringify({ Poacher: { Finishing: 80, Pace: 0, Professionalism: 50, Heading: -10 } }),
    );
    const catalog = buildTopRoleCatalog();
    expect(catalog.roles.find((role) => role.id === 'Poacher')!.weights).toEqual([
      ['Finishing', 80],
      ['Heading', -10],
    ]);
    const keeper = catalog.roles.find((role) => role.id === 'Goalkeeper')!;
    expect(keeper.weights).toContainEqual(['Handling', 60]);
    expect(keeper.weights).toContainEqual(['Kicking', 20]);
    expect(keeper.weights.map(([key]) => key)).toEqual(
      SCORED_KEYS.filter((key) => keeper.weights.some(([k]) => k === key)),
    );
  });

  it('sends every role with all-zero weights without weights', () => {
    localStorage.setItem('fmt_role_weights', JSON.stringify({ Poacher: {} }));
    expect(buildTopRoleCatalog().roles.find((role) => role.id === 'Poacher')!.weights).toEqual([]);
  });
});
