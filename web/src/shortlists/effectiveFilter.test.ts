import { describe, expect, it } from 'vitest';
import type { CatalogueRole, EditionState } from '../roles/catalogue';
import { catalogRoleForWeights, roleWeightsUsable } from '../roles/catalogue';
import { basePlayerFilter, emptyPlayerFilter, type PlayerFilter } from '../shared/filters';
import { defaultCollection } from './collection';
import { COUNT_CACHE_SIZE, CountCache, countCacheKey } from '../players/countCache';
import {
  effectiveFilter,
  lensFilterPatch,
  reachClearPatch,
  roleFitFilterActive,
  type EffectiveFilterContext,
} from './effectiveFilter';

const fm26: EditionState = { edition: 'fm26', fm27: false, catalogueUsable: true };
const fm27: EditionState = { edition: 'fm27', fm27: true, catalogueUsable: false };
const fm27Certified: EditionState = { edition: 'fm27', fm27: true, catalogueUsable: true };

const context = (over: Partial<EffectiveFilterContext> = {}): EffectiveFilterContext => ({
  edition: fm26,
  shortlistView: false,
  shortlistColl: defaultCollection(),
  ...over,
});

const transferReach: PlayerFilter = {
  reach_managed_club_rep: 5000,
  reach_managed_league_rep: 6000,
  reach_threshold_x100: 130,
  reach_value_cap: 1,
  reach_wage_cap: 2,
  reach_managed_league_tier: 1,
  reach_managed_league_nation_id: 7,
  exclude_not_for_sale: true,
  exclude_free_agents: true,
};

const reachCleared = {
  reach_managed_club_rep: null,
  reach_managed_league_rep: null,
  reach_threshold_x100: null,
  reach_value_cap: null,
  reach_wage_cap: null,
  reach_managed_league_tier: null,
  reach_managed_league_nation_id: null,
};

const roles: CatalogueRole[] = [
  {
    id: 'oop-a',
    name: 'Stopper',
    phase: 'OOP',
    key: ['Tackling'],
    preferable: ['Pace'],
    slots: ['DCL', 'DC'],
  },
  { id: 'ip-a', name: 'Runner', phase: 'IP', key: ['Pace'], preferable: ['Dribbling'], slots: ['AMR'] },
  { id: 'ip-b', name: 'Twin', phase: 'IP', key: ['Tackling'], preferable: ['Pace'], slots: ['DM'] },
];

describe('the effective filter', () => {
  it('asks for uid -1 when the shortlist view shows an empty list, so that nobody matches', () => {
    const filter = effectiveFilter(basePlayerFilter(), context({ shortlistView: true }));
    expect(filter.uids).toEqual([-1]);
  });

  it('narrows the shortlist view to the active list, else the first', () => {
    const shortlistColl = {
      activeId: 'gone',
      lists: [
        { id: 'a', name: 'A', uids: [4, 5] },
        { id: 'b', name: 'B', uids: [6] },
      ],
    };
    expect(effectiveFilter({}, context({ shortlistView: true, shortlistColl })).uids).toEqual([4, 5]);
    expect(
      effectiveFilter(
        {},
        context({ shortlistView: true, shortlistColl: { ...shortlistColl, activeId: 'b' } }),
      ).uids,
    ).toEqual([6]);
    expect(effectiveFilter({ uids: [1] }, context({ shortlistColl })).uids).toEqual([1]);
  });

  it('takes a transfer reach off on FM27 with its not-for-sale exclusion, and keeps the stored filter', () => {
    const stored = { ...basePlayerFilter(), ...transferReach };
    const filter = effectiveFilter(stored, context({ edition: fm27 }));
    expect(filter).toMatchObject({ ...reachCleared, exclude_not_for_sale: null, exclude_free_agents: true });
    expect(stored.reach_threshold_x100).toBe(130);
    expect(effectiveFilter(stored, context()).reach_threshold_x100).toBe(130);
  });

  it('takes a loan reach off on FM27 with the free-agent and loan-blocked exclusions', () => {
    expect(reachClearPatch({ reach_threshold_x100: 160 })).toEqual({
      ...reachCleared,
      exclude_free_agents: null,
      exclude_loan_blocked: null,
    });
    expect(reachClearPatch({ reach_threshold_x100: null })).toBeNull();
  });

  it.each([
    { name: 'any list kept on FM26', edition: fm26, weights: [['Finishing', 2]], kept: true },
    {
      name: 'a catalogue role kept on a certified FM27',
      edition: fm27Certified,
      weights: [
        ['Dribbling', 1],
        ['Pace', 3],
      ],
      kept: true,
    },
    {
      name: 'no catalogue role dropped on FM27',
      edition: fm27Certified,
      weights: [['Pace', 3]],
      kept: false,
    },
    {
      name: 'a catalogue role dropped while FM27 is not certified',
      edition: fm27,
      weights: [
        ['Pace', 3],
        ['Dribbling', 1],
      ],
      kept: false,
    },
  ] as Array<{ name: string; edition: EditionState; weights: Array<[string, number]>; kept: boolean }>)(
    'role weights: $name',
    ({ edition, weights, kept }) => {
      const filter: PlayerFilter = {
        role_attr_weights: weights,
        role_fit_slots: ['ST'],
        role_fit_min: 50,
        role_fit_max: 90,
      };
      expect(roleWeightsUsable(weights, edition, roles)).toBe(kept);
      // The page's own catalogue is empty: only FM26 keeps a role filter through the real effective filter.
      const result = effectiveFilter(filter, context({ edition }));
      const keptHere = edition.fm27 ? false : kept;
      expect(result).toMatchObject(
        keptHere
          ? filter
          : { role_attr_weights: [], role_fit_slots: [], role_fit_min: null, role_fit_max: null },
      );
    },
  );

  it('finds the first role with the same weights as a set, in-possession roles first', () => {
    expect(
      catalogRoleForWeights(
        [
          ['Pace', 1],
          ['Tackling', 3],
        ],
        roles,
      ),
    ).toBe('ip-b');
    expect(
      catalogRoleForWeights(
        [
          ['Pace', 3],
          ['Dribbling', 1],
        ],
        roles,
      ),
    ).toBe('ip-a');
    expect(
      catalogRoleForWeights(
        [
          ['Pace', 3],
          ['Dribbling', 1],
          ['Pace', 3],
        ],
        roles,
      ),
    ).toBe('');
    expect(catalogRoleForWeights([['Pace', 3]], roles)).toBe('');
    expect(catalogRoleForWeights([], roles)).toBe('');
  });

  it('calls a role filter active only with weights and a bound', () => {
    expect(roleFitFilterActive({ role_attr_weights: [['Pace', 3]], role_fit_min: 0 })).toBe(true);
    expect(roleFitFilterActive({ role_attr_weights: [['Pace', 3]] })).toBe(false);
    expect(roleFitFilterActive({ role_fit_max: 80 })).toBe(false);
  });

  it('clears the criteria a lens cannot search when a preset is applied', () => {
    expect(lensFilterPatch('full', false)).toEqual({});
    expect(lensFilterPatch('full', true)).toEqual({
      ca_min: null,
      ca_max: null,
      pa_min: null,
      pa_max: null,
      gem_only: null,
    });
    expect(lensFilterPatch('scout', false)).toEqual({
      ca_min: null,
      ca_max: null,
      pa_min: null,
      pa_max: null,
    });
    expect(lensFilterPatch('moneyball', true)).toEqual({
      ca_min: null,
      ca_max: null,
      pa_min: null,
      pa_max: null,
    });
  });

  it('empties every criterion but keeps sort, page size and sex untouched', () => {
    const empty = emptyPlayerFilter();
    for (const key of ['limit', 'offset', 'sort_by', 'sort_dir', 'sex', 'uids'])
      expect(empty).not.toHaveProperty(key);
    expect(empty).toMatchObject({
      q: null,
      slots: [],
      stat_filters: [],
      hide_retiring: true,
      position_exact: false,
    });
  });
});

describe('the count cache', () => {
  const keyContext = { saveId: 's', readAt: 10, recPassEpoch: 2 };

  it('keys by save, read and pass, with the criteria sorted and paging, sort and empty values left out', () => {
    const key = countCacheKey(
      { sort_by: 'ca', limit: 5, offset: 9, sort_dir: 'asc', q: 'ab', age_max: 20, club_id: null, uids: [1] },
      keyContext,
    );
    expect(key).toBe('s::10::2::[["age_max",20],["q","ab"],["uids",[1]]]');
    expect(countCacheKey({ q: 'ab', age_max: 20, uids: [1] }, keyContext)).toBe(key);
    expect(countCacheKey({}, { saveId: null, readAt: null, recPassEpoch: 0 })).toBe('x::x::0::[]');
  });

  it('forgets its oldest key when a 65th arrives, and an update keeps its place', () => {
    const cache = new CountCache();
    for (let i = 0; i < COUNT_CACHE_SIZE; i += 1) cache.set(`k${i}`, i);
    cache.set('k0', 100);
    cache.set('new', 1);
    expect(cache.size).toBe(COUNT_CACHE_SIZE);
    expect(cache.get('k0')).toBeUndefined();
    expect(cache.get('k1')).toBe(1);
    expect(cache.get('new')).toBe(1);
  });
});
