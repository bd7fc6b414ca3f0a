import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installRatingEngine, uninstallRatingEngineForTests, type RatingEngine } from '../data/engineGlue';
import { setTransport } from '../ipc';
import { installRoleCatalogue } from '../roles/catalogue';
import type { ManagedScope } from '../saves/types';
import { basePlayerFilter } from '../shared/filters';
import { createAppStore } from '../store/appStore';
import { enterSave, resetSaveContextForTests } from '../store/saveContext';
import { readStatus } from '../test/readStatus';
import { ScriptedTransport, flushPromises, scriptedBackEnd } from '../test/scriptedTransport';
import type { PlayerListRow } from '../data/playerTypes';

const row = (uid: number, over: Partial<PlayerListRow> = {}): PlayerListRow => ({ uid, age: 20, ...over });
const rows = (from: number, count: number) => Array.from({ length: count }, (_, i) => row(from + i));
const commands = (transport: ScriptedTransport) => transport.calls.map((c) => c.command);
const filterOf = (transport: ScriptedTransport, command: string) =>
  transport.calls
    .filter((c) => c.command === command)
    .map((c) => (c.args as Record<string, unknown>)['filter'] as Record<string, unknown>);

function storeOn(saveId = 'career') {
  enterSave(saveId);
  const store = createAppStore();
  store.setState({ readStatus: readStatus({ save_id: saveId, last_read_at: 100 }) });
  return store;
}

beforeEach(() => {
  window.localStorage.clear();
  resetSaveContextForTests();
  installRoleCatalogue([]);
  uninstallRatingEngineForTests();
});
afterEach(() => {
  setTransport(undefined);
  vi.useRealTimers();
});

describe('the store’s first filter', () => {
  it('is the base filter with the stored one on its first page', () => {
    window.localStorage.setItem('fmt_search_filter', JSON.stringify({ age_max: 21, offset: 400 }));
    expect(createAppStore().getState().filter).toEqual({ ...basePlayerFilter(), age_max: 21, offset: 0 });
  });

  it.each(['[1,2]', '"text"', '{'])('ignores a stored %s', (stored) => {
    window.localStorage.setItem('fmt_search_filter', stored);
    expect(createAppStore().getState().filter).toEqual(basePlayerFilter());
  });
});

describe('refreshRows', () => {
  it('fetches the counted first page with the lens transform, then only rows while the count is cached', async () => {
    const transport = scriptedBackEnd({
      db_query_players_counted: () => ({ rows: rows(1, 200), total: 950 }),
      db_query_players: () => rows(1, 200),
      db_query_player_attrs: () => [],
    });
    const store = storeOn();
    store.setState({ mode: 'scout', ctxSex: 1 });
    await store.getState().refreshRows();
    expect(store.getState()).toMatchObject({
      matchTotal: 950,
      hasMore: true,
      loadingRows: false,
      rowsError: false,
    });
    expect(filterOf(transport, 'db_query_players_counted')[0]).toEqual({
      ...basePlayerFilter(),
      sex: 1,
      scout_fog: true,
      ability_fog: false,
    });
    // Only the sort changes: the count is the one already known.
    store.getState().setSort('age', 'asc');
    await flushPromises();
    expect(commands(transport).filter((c) => c.startsWith('db_query_players'))).toEqual([
      'db_query_players_counted',
      'db_query_players',
    ]);
    expect(store.getState().matchTotal).toBe(950);
    expect(JSON.parse(window.localStorage.getItem('fmt_search_filter')!)).toMatchObject({ sort_by: 'age' });
  });

  it('never caches a count of a search by transfer interest', async () => {
    const transport = scriptedBackEnd({
      db_query_players_counted: () => ({ rows: [], total: 3 }),
      db_count_players: () => 3,
    });
    const store = storeOn('fm27_career');
    store.setState({ filter: { ...basePlayerFilter(), interest27: 'interested' } });
    await store.getState().refreshRows();
    await store.getState().refreshRows();
    await store.getState().refreshCount();
    await store.getState().refreshCount();
    expect(commands(transport)).toEqual([
      'db_query_players_counted',
      'db_query_players_counted',
      'db_count_players',
      'db_count_players',
    ]);
  });

  it('forgets the counts when another save opens', async () => {
    const transport = scriptedBackEnd({ db_query_players_counted: () => ({ rows: [], total: 3 }) });
    const store = storeOn();
    await store.getState().refreshRows();
    enterSave('career');
    await store.getState().refreshRows();
    expect(commands(transport)).toEqual(['db_query_players_counted', 'db_query_players_counted']);
  });

  it('keeps the rows of the later of two refreshes answered out of order', async () => {
    const transport = new ScriptedTransport();
    setTransport(transport);
    const store = storeOn();
    const first = store.getState().refreshRows();
    const second = store.getState().refreshRows();
    transport.pending('db_query_players_counted');
    const later = transport.pending('db_query_players_counted');
    later.answer.resolve({ rows: [row(2)], total: 1 });
    await second;
    transport.calls[0]!.answer.resolve({ rows: [row(1)], total: 1 });
    await first;
    expect(store.getState().rows.map((r) => r.uid)).toEqual([2]);
  });

  it('leaves the newer filter and its count when an older page answers while the next search waits', async () => {
    vi.useFakeTimers();
    const transport = new ScriptedTransport();
    setTransport(transport);
    const store = storeOn();
    const first = store.getState().refreshRows();
    store.getState().applyFilterPatch({ age_min: 40, age_max: 20 });
    transport.pending('db_count_players').answer.resolve(0);
    await flushPromises();
    transport.pending('db_query_players_counted').answer.resolve({ rows: [row(1)], total: 388 });
    await first;
    expect(store.getState().filter).toMatchObject({ age_min: 40, age_max: 20 });
    expect(store.getState().matchTotal).toBe(0);
  });

  it('shows a failed first page as the list’s error and keeps the count', async () => {
    scriptedBackEnd({ db_query_players_counted: () => Promise.reject('database is locked') });
    const store = storeOn();
    store.setState({ rows: [row(1)], matchTotal: 40, hasMore: true });
    await store.getState().refreshRows();
    expect(store.getState()).toMatchObject({
      rows: [],
      rowsError: true,
      hasMore: false,
      loadingRows: false,
      matchTotal: 40,
    });
  });

  it('fetches once for two filter edits within 280 ms', async () => {
    vi.useFakeTimers();
    const transport = scriptedBackEnd({
      db_query_players: () => [],
      db_count_players: () => 0,
    });
    const store = storeOn();
    store.getState().applyFilterPatch({ age_max: 21 });
    await vi.advanceTimersByTimeAsync(200);
    store.getState().applyFilterPatch({ age_min: 17 });
    await vi.advanceTimersByTimeAsync(279);
    expect(commands(transport)).toEqual(['db_count_players', 'db_count_players']);
    await vi.advanceTimersByTimeAsync(1);
    // The second edit's count is known by now, so the page asks for rows alone.
    expect(commands(transport).slice(2)).toEqual(['db_query_players']);
    expect(filterOf(transport, 'db_query_players')[0]).toMatchObject({ age_max: 21, age_min: 17, offset: 0 });
  });

  it('asks no separate count while a role-fit filter is active', async () => {
    vi.useFakeTimers();
    const transport = scriptedBackEnd({
      db_query_players_counted: () => ({ rows: [], total: 0 }),
      db_count_players: () => 0,
    });
    const store = storeOn();
    store.getState().applyFilterPatch({ role_attr_weights: [['Pace', 3]], role_fit_min: 60 });
    await vi.advanceTimersByTimeAsync(300);
    expect(commands(transport)).toEqual(['db_query_players_counted']);
  });
});

describe('loadMore', () => {
  it('appends only new rows and starts the next page after the duplicates it skipped', async () => {
    const pages: PlayerListRow[][] = [
      [row(3), row(4), row(5)],
      [row(6), row(7), row(8)],
    ];
    const transport = scriptedBackEnd({
      db_query_players_counted: () => ({ rows: [row(1), row(2), row(3)], total: 9 }),
      db_query_players: () => pages.shift(),
      db_query_player_attrs: () => [],
    });
    const store = storeOn();
    store.setState({ filter: { ...basePlayerFilter(), limit: 3 } });
    await store.getState().refreshRows();
    await store.getState().loadMore();
    expect(store.getState().rows.map((r) => r.uid)).toEqual([1, 2, 3, 4, 5]);
    await store.getState().loadMore();
    expect(store.getState().rows.map((r) => r.uid)).toEqual([1, 2, 3, 4, 5, 6, 7, 8]);
    expect(filterOf(transport, 'db_query_players').map((f) => f['offset'])).toEqual([3, 6]);
    expect(store.getState().matchTotal).toBe(9);
  });

  it('drops a page that answers after a new first page, and does nothing without more', async () => {
    const transport = new ScriptedTransport();
    setTransport(transport);
    const store = storeOn();
    store.setState({ rows: [row(1)], hasMore: true, filter: { ...basePlayerFilter(), limit: 1 } });
    const more = store.getState().loadMore();
    const refresh = store.getState().refreshRows();
    transport.pending('db_query_players_counted').answer.resolve({ rows: [row(9)], total: 1 });
    await refresh;
    transport.pending('db_query_players').answer.resolve([row(2)]);
    await more;
    expect(store.getState().rows.map((r) => r.uid)).toEqual([9]);
    expect(store.getState().loadingMore).toBe(false);
    store.setState({ hasMore: false });
    await store.getState().loadMore();
    expect(transport.calls.filter((c) => c.command === 'db_query_players')).toHaveLength(1);
  });
});

describe('enrichment', () => {
  it('asks once per epoch for rows not enriched and merges the records in slices', async () => {
    vi.useFakeTimers();
    const answer = rows(1, 45).map((r) => ({
      uid: r.uid,
      attributes: [
        { attr_key: 'Pace', true_value: 12, knowledge: 'unknown', masked_min: null, masked_max: null },
      ],
      positions: [],
    }));
    const transport = scriptedBackEnd({ db_query_player_attrs: () => answer });
    const store = storeOn();
    store.setState({ rows: rows(1, 45) });
    const done = store.getState().enrichRows(rows(1, 45).map((r) => r.uid));
    await flushPromises();
    expect(store.getState().enriched.size).toBe(20);
    await vi.runAllTimersAsync();
    await done;
    expect(store.getState().enriched.size).toBe(45);
    expect(store.getState().enriched.get(1)).toEqual({
      attrs: { Pace: 12 },
      knowledge: { Pace: 'unknown' },
      canonical: null,
      summary: { bestRoles: [], bestIpRoles: [], bestOopRoles: [], allRoleFits: [] },
    });
    await store.getState().enrichRows([1, 2, 99]);
    expect(transport.calls).toHaveLength(1);
  });
});

describe('deriveCtxSex', () => {
  const club = { managed_club_id: 10, managed_league_reputation: 7000 } as ManagedScope;
  const probes = (men: unknown, women: unknown, sample: unknown = []) =>
    scriptedBackEnd({
      db_query_players: (args) => {
        const filter = (args as Record<string, unknown>)['filter'] as { sex?: number; club_id?: number };
        if (filter.club_id !== undefined) return sample;
        const answer = filter.sex === 1 ? men : women;
        return answer instanceof Error ? Promise.reject(answer.message) : answer;
      },
      db_managed_club_reputation: () => 5000,
      db_managed_value_cap: () => Promise.reject('x'),
      db_managed_wage_cap: () => 900,
    });

  it.each([
    { name: 'both sexes, scope women', men: [row(1)], women: [row(2)], scope: 0, ctxSex: 0, mixed: true },
    { name: 'both sexes, no scope', men: [row(1)], women: [row(2)], scope: null, ctxSex: null, mixed: true },
    { name: 'men only, whatever the scope', men: [row(1)], women: [], scope: 0, ctxSex: null, mixed: false },
    {
      name: 'a failed probe',
      men: [row(1)],
      women: new Error('locked'),
      scope: 1,
      ctxSex: null,
      mixed: false,
    },
  ])('without a club: $name', async ({ men, women, scope, ctxSex, mixed }) => {
    const transport = probes(men, women);
    const store = storeOn();
    store.setState({ sexScope: scope as 0 | 1 | null, managedReach: { clubRep: 1 } as never });
    await store.getState().deriveCtxSex();
    expect(store.getState()).toMatchObject({ ctxSex, genderMixed: mixed, managedReach: null });
    expect(store.getState().filter.sex).toBe(ctxSex);
    expect(filterOf(transport, 'db_query_players')).toEqual([
      { ...basePlayerFilter(), sex: 1, limit: 1 },
      { ...basePlayerFilter(), sex: 0, limit: 1 },
    ]);
  });

  it('takes a managed club’s majority sex and reach, then probes the other sex', async () => {
    const transport = probes([], [row(5)], [{ sex: 1 }, { sex: 1 }, { sex: 0 }, { sex: null }]);
    const store = storeOn();
    store.setState({ scope: club });
    await store.getState().deriveCtxSex();
    expect(store.getState()).toMatchObject({
      ctxSex: 1,
      genderMixed: true,
      managedReach: { clubRep: 5000, leagueRep: 7000, valueCap: null, wageCap: 900 },
    });
    expect(store.getState().filter.sex).toBe(1);
    expect(filterOf(transport, 'db_query_players')).toEqual([
      { ...basePlayerFilter(), club_id: 10, limit: 60 },
      { ...basePlayerFilter(), sex: 0, limit: 1 },
    ]);
  });

  it('leaves the sex alone when the club’s sample has no majority, and only updates the reach', async () => {
    const transport = probes([], [], [{ sex: 1 }, { sex: 0 }]);
    const store = storeOn();
    store.setState({ scope: club, ctxSex: 0, genderMixed: true });
    await store.getState().deriveCtxSex();
    expect(store.getState()).toMatchObject({ ctxSex: 0, genderMixed: true, managedReach: { clubRep: 5000 } });
    expect(commands(transport).filter((c) => c === 'db_query_players')).toHaveLength(1);
  });
});

describe('findSimilarPlayers', () => {
  const reach = { clubRep: 5000, leagueRep: 6000, valueCap: 9, wageCap: 8, leagueTier: 1, leagueNationId: 3 };

  it('in Moneyball sets only the position group and the transfer reach, without asking for attributes', async () => {
    const transport = scriptedBackEnd({
      db_query_players_counted: () => ({ rows: [], total: 0 }),
      db_count_players: () => 0,
    });
    const store = storeOn();
    store.setState({ mode: 'moneyball', managedReach: reach, selectedUid: 4, view: 'team' });
    await store.getState().findSimilarPlayers(row(4, { best_position_short: 'AML' }));
    expect(commands(transport)).not.toContain('db_query_player_attrs');
    const filter = store.getState().filter;
    expect(filter).toMatchObject({
      slots: ['AMR'],
      reach_threshold_x100: 130,
      reach_value_cap: 9,
      role_attr_weights: [],
    });
    expect(store.getState()).toMatchObject({ selectedUid: null, view: 'player' });
    expect(filterOf(transport, 'db_query_players_counted').at(-1)).toMatchObject({
      ability_fog: true,
      slots: ['AMR'],
    });
  });

  it('on FM27 has the reach part taken off by the effective filter', async () => {
    const transport = scriptedBackEnd({
      db_query_players_counted: () => ({ rows: [], total: 0 }),
      db_count_players: () => 0,
    });
    const store = storeOn('fm27_career');
    store.setState({ mode: 'moneyball', managedReach: reach });
    await store.getState().findSimilarPlayers(row(4, { best_position_short: 'DCL' }));
    expect(store.getState().filter.reach_threshold_x100).toBe(130);
    expect(filterOf(transport, 'db_query_players_counted').at(-1)).toMatchObject({
      slots: ['DC'],
      reach_threshold_x100: null,
      exclude_not_for_sale: null,
    });
  });

  it('outside Moneyball adds the best in-possession role of his rating', async () => {
    installRoleCatalogue([
      {
        id: 'poacher',
        name: 'Poacher',
        phase: 'IP',
        key: ['Finishing'],
        preferable: ['Pace'],
        slots: ['STCL', 'STC'],
      },
    ]);
    const engine: RatingEngine = {
      RATED_ATTRIBUTE_KEYS: ['Finishing', 'Pace'],
      playerTypeOf: () => 'OUTFIELD',
      summarisePlayer: () => ({
        bestIpRoles: [{ roleId: 'poacher', slot: 'STC', pct: 71, name: 'Poacher' }],
      }),
      knowledgeModel: () => ({}),
      roleWeightsFromPositions: () => ({}),
      foggedSummary: () => ({}),
    };
    installRatingEngine(engine);
    scriptedBackEnd({
      db_query_player_attrs: () => [{ uid: 4, attributes: [], positions: [{ slot: 'ST', familiarity: 20 }] }],
      db_query_players_counted: () => ({ rows: [], total: 0 }),
      db_count_players: () => 0,
    });
    const store = storeOn();
    await store.getState().findSimilarPlayers(row(4, { best_position_short: 'ST' }));
    expect(store.getState().filter).toMatchObject({
      slots: ['STC'],
      role_attr_weights: [
        ['Finishing', 3],
        ['Pace', 1],
      ],
      role_fit_min: 50,
      role_fit_slots: ['ST'],
      reach_threshold_x100: null,
    });
  });
});

describe('text search, sex scope, shortlist view and hidden ability', () => {
  const quiet = () =>
    scriptedBackEnd({ db_query_players_counted: () => ({ rows: [], total: 0 }), db_count_players: () => 0 });

  it('sets the text search and takes it away again', async () => {
    quiet();
    const store = storeOn();
    store.getState().setSearch('Silva');
    expect(store.getState()).toMatchObject({ search: 'Silva', filter: { q: 'Silva', offset: 0 } });
    store.getState().setSearch('');
    expect(store.getState().filter).not.toHaveProperty('q');
    expect(JSON.parse(window.localStorage.getItem('fmt_search_filter')!)).not.toHaveProperty('q');
  });

  it('stores the sex scope and searches with it', async () => {
    const transport = quiet();
    const store = storeOn();
    store.getState().setSexScope(0);
    await flushPromises();
    expect(window.localStorage.getItem('fmt_sex_scope')).toBe('0');
    expect(filterOf(transport, 'db_query_players_counted').at(-1)).toMatchObject({ sex: 0 });
    store.getState().setSexScope(null);
    expect(window.localStorage.getItem('fmt_sex_scope')).toBe('');
    expect(store.getState().ctxSex).toBeNull();
  });

  it('switches the shortlist view on with its count and rows', async () => {
    const transport = quiet();
    const store = storeOn();
    store.getState().setShortlistView(true);
    await flushPromises();
    expect(window.localStorage.getItem('fmt_shortlist_view')).toBe('1');
    expect(commands(transport)).toEqual(['db_count_players', 'db_query_players_counted']);
    expect(filterOf(transport, 'db_count_players')[0]!['uids']).toEqual([-1]);
  });

  it.each([
    { name: 'a CA bound', filter: { ca_min: 120 }, patched: { ca_min: null, sort_by: 'value' } },
    { name: 'a projected sort', filter: { sort_by: 'top_ip_proj_pct' }, patched: { sort_by: 'top_ip_pct' } },
    {
      name: 'gems only, sorted by age',
      filter: { gem_only: true, sort_by: 'age' },
      patched: { gem_only: null, sort_by: 'age' },
    },
  ])('hiding ability takes $name out of the filter', async ({ filter, patched }) => {
    vi.useFakeTimers();
    quiet();
    const store = storeOn();
    store.setState({ filter: { ...basePlayerFilter(), ...filter } });
    store.getState().setHideAbility(true);
    expect(store.getState().filter).toMatchObject(patched);
    expect(window.localStorage.getItem('fmt_hide_ability')).toBe('1');
  });

  it('hiding ability with nothing to hide only refreshes, after the debounce', async () => {
    vi.useFakeTimers();
    const transport = quiet();
    const store = storeOn();
    store.getState().setHideAbility(true);
    expect(store.getState().filter.sort_by).toBeUndefined();
    await vi.advanceTimersByTimeAsync(280);
    expect(filterOf(transport, 'db_query_players_counted')[0]).toMatchObject({
      sort_by: 'value',
      role_fit_current_only: true,
    });
    store.getState().setHideAbility(false);
    expect(window.localStorage.getItem('fmt_hide_ability')).toBeNull();
  });
});

describe('the lens choice', () => {
  it('searches again when the rows were found through another lens, and not otherwise', async () => {
    const transport = scriptedBackEnd({
      db_query_players_counted: () => ({ rows: [], total: 0 }),
      db_query_players: () => [],
    });
    const store = storeOn();
    await store.getState().refreshRows();
    store.setState({ mode: 'scout', phase: 'mode-select' });
    store.getState().pickMode('scout');
    await flushPromises();
    // The Scout search is another search: its count is not the Full one's.
    expect(filterOf(transport, 'db_query_players_counted').at(-1)).toMatchObject({ scout_fog: true });
    expect(store.getState().rowsLens).toBe('scout');
    store.getState().pickMode('scout');
    await flushPromises();
    expect(commands(transport)).toEqual(['db_query_players_counted', 'db_query_players_counted']);
  });
});
