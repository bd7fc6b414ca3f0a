import { describe, expect, it } from 'vitest';
import type { PlayerFilter } from '../shared/filters';
import { isFullyKnown, positionGroupOf } from '../shared/players';
import { lensHelpers, withLensFog } from './lensFog';

describe('the lens transform', () => {
  const filter = { ca_min: 100, pa_max: 180, gem_only: true, sort_by: 'top_oop_proj_pct', age_max: 21 };

  it('clears ability criteria and maps the sort in Full with ability hidden', () => {
    expect(withLensFog(filter, 'full', true)).toEqual({
      ca_min: null,
      ca_max: null,
      pa_min: null,
      pa_max: null,
      gem_only: null,
      role_fit_current_only: true,
      sort_by: 'top_oop_pct',
      age_max: 21,
      scout_fog: false,
      ability_fog: false,
    });
    expect(withLensFog({} as PlayerFilter, 'full', true).sort_by).toBe('value');
    expect(withLensFog({ sort_by: 'pa' }, 'full', true).sort_by).toBe('value');
  });

  it.each([
    { lens: 'full', scout: false, ability: false },
    { lens: 'scout', scout: true, ability: false },
    { lens: 'moneyball', scout: false, ability: true },
  ] as const)('marks the fog flags of $lens and keeps its criteria', ({ lens, scout, ability }) => {
    expect(withLensFog(filter, lens, lens !== 'full')).toEqual({
      ...filter,
      scout_fog: scout,
      ability_fog: ability,
    });
  });

  it('answers the lens questions', () => {
    expect(lensHelpers('full', true)).toEqual({
      abilityShown: false,
      abilityHiddenInFull: true,
      prospectLens: 'scout',
      roleScoresAllowed: true,
    });
    expect(lensHelpers('moneyball', false)).toMatchObject({
      abilityShown: false,
      prospectLens: 'moneyball',
      roleScoresAllowed: false,
    });
  });
});

describe('position groups and full knowledge', () => {
  it.each([
    ['GK', 'GK'],
    ['STC', 'ST'],
    ['AML', 'W'],
    ['MR', 'W'],
    ['AMC', 'AM'],
    ['DM', 'DM'],
    ['MC', 'CM'],
    ['WBL', 'FB'],
    ['DR', 'FB'],
    ['DC', 'CB'],
    ['', 'CM'],
    ['XY', 'CM'],
  ])('puts %s in %s', (code, group) => {
    expect(positionGroupOf(code)).toBe(group);
  });

  it('knows a player fully when he is ours, at knowledge 5 or scouted to 100', () => {
    expect(isFullyKnown({ is_ours: true })).toBe(true);
    expect(isFullyKnown({ knowledge_level: 5 })).toBe(true);
    expect(isFullyKnown({ scout_percentile: 100 })).toBe(true);
    expect(isFullyKnown({ knowledge_level: 4, scout_percentile: 99 })).toBe(false);
    expect(isFullyKnown({})).toBe(false);
  });
});
