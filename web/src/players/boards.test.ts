import { describe, expect, it } from 'vitest';
import { dealPicks } from './deals';
import { top10Filters } from './top10';
import type { PlayerFilter } from '../shared';
import type { PlayerListRow } from '../data/playerTypes';

describe('the Top-10 queries', () => {
  const base = {
    filter: { apps_min: 2, age_max: 25, sort_by: 'value' },
    sex: 1,
    effective: (f: PlayerFilter) => f,
  };

  it('rank by ability outside evidence mode, with the familiarity floor at a chosen position', () => {
    const filters = top10Filters({ ...base, slot: 'DC', lens: 'full', hideAbility: false });
    expect(filters.best).toMatchObject({
      sort_by: 'ca',
      slot: 'DC',
      slot_familiarity_min: 16,
      limit: 10,
      offset: 0,
      sex: 1,
    });
    expect(filters.best.apps_min).toBe(2);
    expect(filters.bargain).toMatchObject({ sort_by: 'eff_score', sort_dir: 'desc' });
    expect(filters.promising).toMatchObject({ sort_by: 'pa', age_max: 21 });
    expect(filters.best).toMatchObject({ scout_fog: false, ability_fog: false });
  });

  it('rank by season rating over five appearances in evidence mode', () => {
    for (const [lens, hideAbility] of [
      ['moneyball', false],
      ['full', true],
    ] as const) {
      const filters = top10Filters({ ...base, slot: null, lens, hideAbility });
      expect(filters.best).toMatchObject({ sort_by: 'avg_rating', apps_min: 5 });
      expect(filters.promising).toMatchObject({ sort_by: 'avg_rating', apps_min: 5, age_max: 21 });
    }
  });
});

describe('the deals bar', () => {
  const row = (uid: number, extra: Partial<PlayerListRow>): PlayerListRow => ({
    uid,
    age: 25,
    avg_rating: 7,
    minutes: 1000,
    wage_native: 10_000,
    ...extra,
  });

  it('picks best value, overpriced, prospect and form from the loaded rows', () => {
    const rows = [
      row(1, { value_native: 500_000, avg_rating: 7.2 }),
      row(2, { value_native: 40_000_000, avg_rating: 6.6 }),
      row(3, {
        value_native: 9_000_000,
        wage_native: 150_000,
        age: 19,
        pa: 170,
        ca: 120,
        avg_rating: 7.5,
        minutes: 950,
      }),
    ];
    const picks = dealPicks(rows, 'full');
    expect(picks.map((pick) => [pick.kind, pick.row.uid])).toEqual([
      ['bestValue', 1],
      ['overpriced', 2],
      ['prospect', 3],
      ['inForm', 3],
    ]);
    expect(dealPicks(rows, 'moneyball').map((pick) => pick.kind)).not.toContain('prospect');
  });

  it('hides the overpriced pick when the only expensive player is the best value', () => {
    const picks = dealPicks([row(1, { value_native: 20_000_000, avg_rating: 8 })], 'full');
    expect(picks.map((pick) => pick.kind)).toEqual(['bestValue', 'inForm']);
  });

  it('counts only realistic rows once any row has a transfer verdict', () => {
    const rows = [
      row(1, { value_native: 500_000, transfer_realism: 'not_considered', avg_rating: 9 }),
      row(2, { value_native: 500_000, transfer_realism: 'realistic' }),
    ];
    expect(dealPicks(rows, 'full').find((pick) => pick.kind === 'bestValue')!.row.uid).toBe(2);
  });
});
