import { afterEach, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { i18n, initI18n } from '../i18n';
import { setTransport } from '../ipc';
import { deleteFilterPreset, listFilterPresets, saveFilterPreset } from '../prefs';
import type { ManagedReach } from '../saves/managedReach';
import { basePlayerFilter, emptyPlayerFilter } from '../shared/filters';
import { ScriptedTransport } from '../test/scriptedTransport';
import { filterChips } from './filterChips';
import {
  activeFilterChips,
  quickPresetPatch,
  quickPresets,
  searchSuggestions,
  suggestionPatch,
} from './suggestions';

const t = (key: string, options?: Record<string, unknown>) => i18n.t(key, options ?? {});

beforeAll(async () => {
  await initI18n();
});
beforeEach(() => window.localStorage.clear());
afterEach(() => setTransport(undefined));

const REACH: ManagedReach = {
  clubRep: 6000,
  leagueRep: 7000,
  valueCap: 20_000_000,
  wageCap: 60_000,
  leagueTier: 1,
  leagueNationId: 3,
};
const DATE = 2026 * 131_072 + 217 * 256;

const ids = (list: { id: string }[]) => list.map((s) => s.id);
const byId = (list: ReturnType<typeof searchSuggestions>, id: string) => list.find((s) => s.id === id)!;

describe('searchSuggestions', () => {
  it('starts every suggestion from the transfer reach, and from nothing without a reach record', () => {
    const within = searchSuggestions({ reach: REACH, gameDate: DATE, lens: 'full', hideAbility: false }, t);
    expect(
      within.every((s) => s.patch.reach_managed_club_rep === 6000 && s.patch.reach_threshold_x100 === 130),
    ).toBe(true);
    expect(byId(within, 'pace').patch.attr_minimums).toEqual([
      ['Pace', 16],
      ['Acceleration', 15],
    ]);
    const plain = searchSuggestions({ reach: null, gameDate: DATE, lens: 'full', hideAbility: false }, t);
    expect(byId(plain, 'best-value').patch).toEqual({});
    expect(byId(plain, 'wonderkids')).toMatchObject({
      patch: { age_max: 21, pa_min: 140 },
      sortBy: 'pa',
      label: 'Wonderkids',
    });
  });

  it('drops ability from the full lens with ability hidden', () => {
    const list = searchSuggestions({ reach: null, gameDate: DATE, lens: 'full', hideAbility: true }, t);
    expect(ids(list)).not.toContain('bargains');
    expect(byId(list, 'wonderkids')).toMatchObject({ patch: { age_max: 21 }, sortBy: 'value' });
    expect(byId(list, 'wonderkids').patch.pa_min).toBeUndefined();
    expect(byId(list, 'prime').sortBy).toBe('avg_rating');
  });

  it('has no Overpriced in Scout, whose Gems sort by value ascending', () => {
    const list = searchSuggestions({ reach: null, gameDate: DATE, lens: 'scout', hideAbility: false }, t);
    expect(ids(list)).not.toContain('overpriced');
    expect(byId(list, 'gems')).toMatchObject({ patch: { gem_only: true }, sortBy: 'value', sortDir: 'asc' });
  });

  it('asks for appearances in Moneyball', () => {
    const list = searchSuggestions({ reach: null, gameDate: DATE, lens: 'moneyball', hideAbility: false }, t);
    expect(byId(list, 'wonderkids').patch).toEqual({ age_max: 21, apps_min: 5 });
    expect(byId(list, 'gems')).toMatchObject({ patch: { age_max: 23, apps_min: 5 }, sortBy: 'eff_score' });
    expect(ids(list)).toContain('overpriced');
  });

  it('offers the expiring searches only with a game date', () => {
    const dated = searchSuggestions({ reach: null, gameDate: DATE, lens: 'full', hideAbility: false }, t);
    expect(byId(dated, 'expiring').patch.contract_expiry_max_packed).toBe(DATE + 131_072);
    expect(ids(dated)).toContain('window_free');
    const undated = searchSuggestions({ reach: null, gameDate: 0, lens: 'full', hideAbility: false }, t);
    expect(ids(undated)).not.toContain('expiring');
    expect(ids(undated)).not.toContain('window_free');
  });

  it('names the currency in the best-value tooltip', () => {
    const list = searchSuggestions({ reach: null, gameDate: DATE, lens: 'full', hideAbility: false }, t);
    expect(byId(list, 'best-value').desc).toBe('Most output per £ spent');
  });
});

describe('applying a suggestion', () => {
  const context = { natName: String, compName: String, shortlist: { on: true, listName: 'A' } };
  it('counts neither the reach nor the shortlist chip as an active filter', () => {
    const filter = { ...basePlayerFilter(), reach_managed_club_rep: 5000, reach_threshold_x100: 130 };
    expect(activeFilterChips(filterChips(filter, context, t))).toEqual([]);
    expect(activeFilterChips(filterChips({ ...filter, age_min: 20 }, context, t))).toHaveLength(1);
  });

  it('combines by keeping the old fields, replaces by clearing every criterion first', () => {
    const gems = byId(
      searchSuggestions({ reach: null, gameDate: DATE, lens: 'full', hideAbility: true }, t),
      'gems',
    );
    const combined = suggestionPatch(gems, true, 'full', true);
    expect(combined).toEqual({
      age_max: 23,
      apps_min: 5,
      ca_min: null,
      ca_max: null,
      pa_min: null,
      pa_max: null,
      gem_only: null,
      sort_by: 'eff_score',
      sort_dir: 'desc',
    });
    const replaced = suggestionPatch(gems, false, 'full', true);
    expect(replaced).toMatchObject({
      ...emptyPlayerFilter(),
      age_max: 23,
      apps_min: 5,
      sort_by: 'eff_score',
    });
    expect(replaced.limit).toBeUndefined();
  });
});

describe('quick presets', () => {
  it('leaves out the ability presets with ability hidden, and the expiring one without a date', () => {
    const labels = (list: { label: string }[]) => list.map((p) => p.label);
    const full = quickPresets({ gameDate: DATE, reach: REACH, hideAbility: false, fm27: false }, t);
    expect(labels(full).slice(0, 2)).toEqual(['Wonderkids ≤20', 'Gems 💎']);
    expect(labels(full)).toContain('Realistic loan target');
    const hidden = quickPresets({ gameDate: 0, reach: null, hideAbility: true, fm27: false }, t);
    expect(labels(hidden)).not.toContain('Wonderkids ≤20');
    expect(labels(hidden)).not.toContain('Gems 💎');
    expect(labels(hidden)).not.toContain('Expiring ≤ 1y');
    expect(labels(hidden)).not.toContain('Realistic loan target');
  });

  it('asks each percentile of a statistical preset and leaves a failed one out', async () => {
    const transport = new ScriptedTransport(async (_command, args) => {
      const metric = (args as { metric: string }).metric;
      if (metric === 'tackles_won') throw 'database is locked';
      if (metric === 'pass_pct') return null;
      return 1.8;
    });
    setTransport(transport);
    const preset = quickPresets({ gameDate: DATE, reach: null, hideAbility: false, fm27: false }, t).find(
      (p) => p.label === 'Ball-playing CB',
    )!;
    const patch = await quickPresetPatch(preset, 'full', false);
    expect(transport.calls.map((c) => c.args)).toEqual([
      { metric: 'interceptions', slot: 'DC', per90: true, pct: 60 },
      { metric: 'tackles_won', slot: 'DC', per90: true, pct: 60 },
      { metric: 'pass_pct', slot: 'DC', per90: false, pct: 70 },
    ]);
    expect(patch).toMatchObject({
      slots: ['DC'],
      minutes_min: 450,
      sort_by: 'interceptions',
      stat_filters: [{ metric: 'interceptions', min: 1.8, per90: true }],
    });
    expect(patch.age_min).toBeNull();
  });

  it('applies the preset’s fields when every percentile fails', async () => {
    setTransport(new ScriptedTransport(async () => Promise.reject('failed')));
    const preset = quickPresets({ gameDate: DATE, reach: null, hideAbility: false, fm27: false }, t).find(
      (p) => p.label === 'Clinical finisher',
    )!;
    const patch = await quickPresetPatch(preset, 'full', false);
    expect(patch.stat_filters).toEqual([]);
    expect(patch.slots).toEqual(['STC']);
  });
});

describe('saved filters', () => {
  it('saves nothing under a blank name', () => {
    expect(saveFilterPreset('   ', { age_max: 21 })).toEqual([]);
    expect(listFilterPresets()).toEqual([]);
  });

  it('moves a name saved again to the end, without its page offset and sex', () => {
    saveFilterPreset('Kids', { age_max: 21 });
    saveFilterPreset('Old', { age_min: 30 });
    const list = saveFilterPreset(' Kids ', { age_max: 19, offset: 400, sex: 1 });
    expect(list).toEqual([
      { name: 'Old', filter: { age_min: 30 } },
      { name: 'Kids', filter: { age_max: 19 } },
    ]);
    expect(deleteFilterPreset('Old')).toEqual([{ name: 'Kids', filter: { age_max: 19 } }]);
  });
});
