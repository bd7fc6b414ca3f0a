import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  PREF_REGISTRY,
  PrefStore,
  applyColumnOrder,
  applyFlagClasses,
  classifyPrefKey,
  countContentGroups,
  getColumnOrder,
  getCurrency,
  getDensity,
  getRevealWarn,
  getUiZoom,
  getWagePeriod,
  installFlagClassSync,
  isFlagOn,
  listFilterPresets,
  migratePrefs,
  resetPrefs,
  saveFilterPreset,
  saveSearchFilter,
  loadSearchFilter,
  setColumnOrder,
  setFlagOn,
} from '.';

beforeEach(() => localStorage.clear());
afterEach(() => {
  localStorage.clear();
  document.body.className = '';
});

describe('PrefStore', () => {
  it('knows 45 registry keys', () => {
    expect(PREF_REGISTRY).toHaveLength(45);
    expect(new Set(PREF_REGISTRY).size).toBe(45);
  });

  it('falls back to the default only when nothing is stored, and getJSON never consults defaults', () => {
    expect(PrefStore.get('fmt_channel')).toBe('Stable');
    expect(PrefStore.get('fmt_unknown')).toBeNull();
    localStorage.setItem('fmt_channel', '');
    expect(PrefStore.get('fmt_channel')).toBe('');
    expect(PrefStore.getJSON('fmt_density')).toBeNull();
    localStorage.setItem('fmt_x', '{bad');
    expect(PrefStore.getJSON('fmt_x')).toBeNull();
  });

  it('removes the key on a null value and still raises fmt:pref with val null', () => {
    const seen: unknown[] = [];
    const listener = (e: Event) => seen.push((e as CustomEvent).detail);
    window.addEventListener('fmt:pref', listener);
    PrefStore.set('fmt_density', 'compact');
    PrefStore.set('fmt_density', null);
    window.removeEventListener('fmt:pref', listener);
    expect(localStorage.getItem('fmt_density')).toBeNull();
    expect(seen).toEqual([
      { key: 'fmt_density', val: 'compact' },
      { key: 'fmt_density', val: null },
    ]);
  });

  it('still raises fmt:pref when the storage refuses the write', () => {
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new Error('quota');
    });
    const listener = vi.fn();
    window.addEventListener('fmt:pref', listener);
    expect(() => PrefStore.set('fmt_density', 'compact')).not.toThrow();
    window.removeEventListener('fmt:pref', listener);
    expect(listener).toHaveBeenCalledOnce();
  });

  it.each([
    ['fmt_currency', '', () => getCurrency(), 'GBP'],
    ['fmt_ui_zoom', '105', () => getUiZoom(), 100],
    ['fmt_ui_zoom', '125', () => getUiZoom(), 125],
    ['fmt_density', 'dense', () => getDensity(), 'spacious'],
    ['fmt_wage_period', 'pd', () => getWagePeriod(), 'pw'],
    ['fmt_reveal_warn', '0', () => getRevealWarn(), false],
    ['fmt_reveal_warn', 'yes', () => getRevealWarn(), false],
  ])('reads stored %s %j through its accessor as %j', (key, stored, read, expected) => {
    localStorage.setItem(key, stored);
    expect(read()).toBe(expected);
  });

  it('reads an absent reveal warning as on', () => {
    expect(getRevealWarn()).toBe(true);
  });
});

describe('migratePrefs', () => {
  it.each([
    ['no version', null],
    ['version 0', '0'],
    ['version 2', '2'],
    ['an unparsable version', 'abc'],
  ])('from %s appends rec to column lists that lack it and stores version 3', (_label, version) => {
    if (version !== null) localStorage.setItem('fmt_prefs_version', version);
    localStorage.setItem('fmt_cols', JSON.stringify(['name', 'age']));
    localStorage.setItem('fmt_mb_cols', JSON.stringify(['rec', 'name']));
    migratePrefs();
    expect(JSON.parse(localStorage.getItem('fmt_cols')!)).toEqual(['name', 'age', 'rec']);
    expect(JSON.parse(localStorage.getItem('fmt_mb_cols')!)).toEqual(['rec', 'name']);
    expect(localStorage.getItem('fmt_prefs_version')).toBe('3');
    migratePrefs();
    expect(JSON.parse(localStorage.getItem('fmt_cols')!)).toEqual(['name', 'age', 'rec']);
  });

  it('leaves values that are not lists of texts alone', () => {
    localStorage.setItem('fmt_cols', '{"a":1}');
    localStorage.setItem('fmt_mb_cols', '[1,2]');
    migratePrefs();
    expect(localStorage.getItem('fmt_cols')).toBe('{"a":1}');
    expect(localStorage.getItem('fmt_mb_cols')).toBe('[1,2]');
  });

  it('rewrites version 4 as 3 and changes nothing else', () => {
    localStorage.setItem('fmt_prefs_version', '4');
    localStorage.setItem('fmt_cols', JSON.stringify(['name']));
    migratePrefs();
    expect(localStorage.getItem('fmt_prefs_version')).toBe('3');
    expect(localStorage.getItem('fmt_cols')).toBe('["name"]');
  });
});

describe('reset classes', () => {
  it.each([
    ['fmt_prefs_version', 'protected'],
    ['fmt_fog_salt', 'protected'],
    ['fmt_install_id', 'protected'],
    ['fmt_adopted_done.s1::s0', 'protected'],
    ['fmt_shortlists.s1', 'shortlists'],
    ['fmt_shortlist', 'shortlists'],
    ['fmt_formation2.s1', 'formations'],
    ['fmt_depthorder.s1::GK', 'formations'],
    ['fmt_formation_phase.s1', 'preference'],
    ['fmt_filter_presets', 'presets'],
    ['fmt_role_weights', 'weights'],
    ['fmt_aim_conv::openai', 'plans'],
    ['fmt_reveal_attrs.s1', 'reveals'],
    ['fmt_density', 'preference'],
    ['fmt_shortlist_view', 'preference'],
  ])('classifies %s as %s', (key, expected) => {
    expect(classifyPrefKey(key)).toBe(expected);
  });

  function seed() {
    for (const key of [
      'fmt_density',
      'fmt_formation_phase.s1',
      'fmt_shortlists.s1',
      'fmt_formation2.s1',
      'fmt_fog_salt',
      'fmt_install_id',
      'fmt_lang_setup',
    ])
      localStorage.setItem(key, '1');
    localStorage.setItem('other_key', 'x');
  }

  it('keeps content and protected keys when content is not deleted', () => {
    seed();
    const reset = vi.fn();
    window.addEventListener('fmt:columns-reset', reset);
    resetPrefs({ deleteContent: false });
    window.removeEventListener('fmt:columns-reset', reset);
    expect(Object.keys(localStorage).sort()).toEqual([
      'fmt_fog_salt',
      'fmt_formation2.s1',
      'fmt_install_id',
      'fmt_prefs_version',
      'fmt_shortlists.s1',
      'other_key',
    ]);
    expect(localStorage.getItem('fmt_prefs_version')).toBe('3');
    expect(reset).toHaveBeenCalledOnce();
  });

  it('also removes content when asked to', () => {
    seed();
    resetPrefs({ deleteContent: true });
    expect(Object.keys(localStorage).sort()).toEqual([
      'fmt_fog_salt',
      'fmt_install_id',
      'fmt_prefs_version',
      'other_key',
    ]);
  });

  it('counts stored keys per content group in group order', () => {
    seed();
    localStorage.setItem('fmt_shortlist.s0', '[]');
    expect(countContentGroups()).toEqual([
      { group: 'shortlists', keys: 2 },
      { group: 'formations', keys: 1 },
    ]);
  });
});

describe('player list preferences', () => {
  it('reads the older plain-list column order as the player list with value2 renamed', () => {
    localStorage.setItem('fmt_colorder', JSON.stringify(['name', 'value2', 'age']));
    expect(getColumnOrder()).toEqual(['name', 'value', 'age']);
    setColumnOrder(['b', 'a'], 'staff');
    expect(getColumnOrder('staff')).toEqual(['b', 'a']);
    expect(getColumnOrder()).toEqual(['name', 'value', 'age']);
  });

  it('applies a saved order with duplicates and unknown columns', () => {
    expect(applyColumnOrder(['a', 'b', 'c', 'd'], ['c', 'x', 'c', 'a'])).toEqual(['c', 'a', 'b', 'd']);
    expect(applyColumnOrder(['a', 'b'], [])).toEqual(['a', 'b']);
    expect(applyColumnOrder(['a', 'b'], null)).toEqual(['a', 'b']);
  });

  it('stores the search filter without paging, sex and uids', () => {
    saveSearchFilter({ limit: 200, offset: 400, sex: 'male', uids: [1], age_min: 18 });
    expect(loadSearchFilter()).toEqual({ limit: 200, age_min: 18 });
    localStorage.setItem('fmt_search_filter', '[1]');
    expect(loadSearchFilter()).toBeNull();
  });

  it('saves a preset under its trimmed name, replacing and moving an earlier one', () => {
    saveFilterPreset('Wingers', { a: 1 });
    saveFilterPreset('Keepers', { b: 1 });
    const list = saveFilterPreset('  Wingers ', { a: 2, offset: 5, sex: 'x' });
    expect(list).toEqual([
      { name: 'Keepers', filter: { b: 1 } },
      { name: 'Wingers', filter: { a: 2 } },
    ]);
    expect(saveFilterPreset('   ', { c: 1 })).toEqual(list);
    localStorage.setItem(
      'fmt_filter_presets',
      JSON.stringify([
        { name: 1, filter: {} },
        { name: 'ok', filter: {} },
      ]),
    );
    expect(listFilterPresets()).toEqual([{ name: 'ok', filter: {} }]);
  });
});

describe('feature flags', () => {
  it('defaults on, honours stored states, and is all off under the classic layout', () => {
    setFlagOn('ui.next.club', false);
    expect(isFlagOn('ui.next.club')).toBe(false);
    expect(isFlagOn('ui.next.nation')).toBe(true);
    localStorage.setItem('fmt_flag.ui.next.nation', '1');
    localStorage.setItem('fmt_layout_classic', '1');
    expect(isFlagOn('ui.next.nation')).toBe(false);
  });

  it('keeps the body classes in step with the flags without a reload', () => {
    const stop = installFlagClassSync(window);
    expect(document.body.classList.contains('fmt-next-club')).toBe(true);
    PrefStore.set('fmt_layout_classic', '1');
    expect(document.body.classList.contains('fmt-next-club')).toBe(false);
    expect(document.body.classList.contains('fmt-next')).toBe(false);
    PrefStore.set('fmt_layout_classic', null);
    expect(document.body.classList.contains('fmt-next-club')).toBe(true);
    setFlagOn('ui.next.club', false);
    expect(document.body.classList.contains('fmt-next-club')).toBe(false);
    stop();
    applyFlagClasses(document);
  });
});
