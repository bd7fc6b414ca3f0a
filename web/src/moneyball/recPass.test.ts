import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { setTransport, type InvokeArgs } from '../ipc';
import { installRoleCatalogue } from '../roles/catalogue';
import type { ManagedScope } from '../saves/types';
import { createAppStore } from '../store/appStore';
import { enterSave, resetSaveContextForTests } from '../store/saveContext';
import { readStatus } from '../test/readStatus';
import { ScriptedTransport, deferred, flushPromises, scriptedBackEnd } from '../test/scriptedTransport';
import { installMoneyballEngine, type MoneyballEngine } from '../data/moneyballEngine';
import { REC_PAGE_SIZE, RecPassRunner, readPassMarker, weightsHash, type RecInputRow } from './recPass';

const commands = (transport: ScriptedTransport) => transport.calls.map((c) => c.command);

const input = (uid: number, over: Partial<RecInputRow> = {}): RecInputRow => ({
  uid,
  top_ip_attr_pct: 60,
  top_ip_role: 'af',
  best_position_short: 'ST',
  league_reputation: 5000,
  sex: 1,
  ...over,
});

/** Pages of the given rows, then an empty page. */
function pages(rows: RecInputRow[]) {
  return (args: InvokeArgs) => {
    const offset = (args as { offset: number }).offset;
    return rows.slice(offset, offset + REC_PAGE_SIZE);
  };
}

const fakeEngine: MoneyballEngine = {
  breakpointSet: async (_sex, refRep) => ({ groups: [{ cohort: 'ST' }], refRep, refKnown: true }),
  recommendation: (player) => ({ score: player.attrScore, lowConf: player.stats === null }),
};

beforeEach(() => {
  window.localStorage.clear();
  resetSaveContextForTests();
  installRoleCatalogue([]);
  installMoneyballEngine(fakeEngine);
});
afterEach(() => {
  setTransport(undefined);
  installMoneyballEngine(null);
});

const inputs = { refRep: 6000, sex: 1, saveId: 'career', lastReadAt: 100 };

describe('the recommendation pass', () => {
  it('scores every page, stores the scores and marks the save', async () => {
    const transport = scriptedBackEnd({
      db_query_rec_inputs_page: pages([input(1), input(2, { top_ip_attr_pct: null }), input(3, { sex: 0 })]),
      db_query_player_stats_for: () => [{ uid: 1, goals: 3 }],
      db_store_rec_scores: (args) => (args as { rows: unknown[] }).rows.length,
    });
    expect(await new RecPassRunner().run(inputs)).toBe(3);
    const statsCall = transport.calls.find((c) => c.command === 'db_query_player_stats_for');
    expect(statsCall?.args).toEqual({ uids: [1] });
    const store = transport.calls.find((c) => c.command === 'db_store_rec_scores');
    expect(store?.args).toEqual({
      saveId: 'career',
      rows: [
        { uid: 1, rec_score: 60, rec_low_conf: false },
        { uid: 2, rec_score: null, rec_low_conf: null },
        { uid: 3, rec_score: 60, rec_low_conf: true },
      ],
    });
    expect(readPassMarker('career')).toEqual({
      last_read_at: 100,
      refRep: 6000,
      sex: 1,
      weightsHash: weightsHash(),
      engineVersion: 1,
    });
  });

  it('asks nothing the second time with the same reference league and sex', async () => {
    const transport = scriptedBackEnd({
      db_query_rec_inputs_page: pages([input(1)]),
      db_query_player_stats_for: () => [],
      db_store_rec_scores: () => 1,
    });
    const runner = new RecPassRunner();
    await runner.run(inputs);
    const before = transport.calls.length;
    expect(await runner.run({ ...inputs, lastReadAt: 200 })).toBe(0);
    expect(transport.calls.length).toBe(before);
  });

  it('takes an unchanged save from its marker after a restart', async () => {
    const transport = scriptedBackEnd({
      db_query_rec_inputs_page: pages([input(1)]),
      db_query_player_stats_for: () => [],
      db_store_rec_scores: () => 1,
    });
    await new RecPassRunner().run(inputs);
    const before = transport.calls.length;
    expect(await new RecPassRunner().run(inputs)).toBe(0);
    expect(transport.calls.length).toBe(before);
    // Another full read gives another marker.
    expect(await new RecPassRunner().run({ ...inputs, lastReadAt: 300 })).toBe(1);
  });

  it('clears the scores without a reference league and marks the save', async () => {
    const transport = scriptedBackEnd({ db_clear_rec_scores: () => 42 });
    expect(await new RecPassRunner().run({ ...inputs, refRep: null })).toBe(42);
    expect(commands(transport)).toEqual(['db_clear_rec_scores']);
    expect(transport.calls[0]!.args).toEqual({ saveId: 'career' });
    expect(readPassMarker('career')?.refRep).toBeNull();
  });

  it('ends without a marker when the store writes nothing', async () => {
    scriptedBackEnd({
      db_query_rec_inputs_page: pages([input(1)]),
      db_query_player_stats_for: () => [],
      db_store_rec_scores: () => 0,
    });
    const runner = new RecPassRunner();
    expect(await runner.run(inputs)).toBe(0);
    expect(readPassMarker('career')).toBeNull();
  });

  it('works the best roles out once when no row has them, then pages again', async () => {
    const transport = scriptedBackEnd({
      db_query_rec_inputs_page: pages([
        input(1, { top_ip_attr_pct: null }),
        input(2, { top_ip_attr_pct: null }),
      ]),
      db_store_rec_scores: (args) => (args as { rows: unknown[] }).rows.length,
      db_precompute_top_role: () => null,
    });
    expect(await new RecPassRunner().run(inputs)).toBe(2);
    expect(commands(transport)).toEqual([
      'db_query_rec_inputs_page',
      'db_store_rec_scores',
      'db_query_rec_inputs_page',
      'db_precompute_top_role',
      'db_query_rec_inputs_page',
      'db_store_rec_scores',
      'db_query_rec_inputs_page',
    ]);
    expect(readPassMarker('career')).not.toBeNull();
  });

  it('stops an older pass when a newer one starts; only the newer marks the save', async () => {
    const firstPage = deferred<RecInputRow[]>();
    let pageCalls = 0;
    const transport = scriptedBackEnd({
      db_query_rec_inputs_page: (args) => {
        pageCalls++;
        if (pageCalls === 1) return firstPage.promise;
        return pages([input(1)])(args);
      },
      db_query_player_stats_for: () => [],
      db_store_rec_scores: () => 1,
    });
    const runner = new RecPassRunner();
    const older = runner.run(inputs);
    await flushPromises();
    const newer = runner.run({ ...inputs, refRep: 7000 });
    firstPage.resolve([input(9)]);
    expect(await older).toBe(0);
    expect(await newer).toBe(1);
    const stored = transport.calls.filter((c) => c.command === 'db_store_rec_scores');
    expect(stored).toHaveLength(1);
    expect(readPassMarker('career')?.refRep).toBe(7000);
  });

  it('ends before the first page without a Moneyball engine', async () => {
    installMoneyballEngine(null);
    const transport = scriptedBackEnd({});
    await expect(new RecPassRunner().run(inputs)).rejects.toBeTruthy();
    expect(transport.calls).toEqual([]);
    expect(readPassMarker('career')).toBeNull();
  });

  it('hashes the role weights', () => {
    const empty = weightsHash([]);
    expect(empty).toMatch(/^[0-9a-z]+$/);
    const role = {
      id: 'af',
      name: 'Advanced Forward',
      phase: 'IP' as const,
      key: ['Finishing'],
      preferable: [],
      slots: ['ST'],
    };
    expect(weightsHash([role])).not.toBe(empty);
    expect(weightsHash([role])).toBe(weightsHash([{ ...role }]));
    const defaults = weightsHash([role]);
    window.localStorage.setItem('fmt_role_weights', JSON.stringify({ af: { Finishing: 90 } }));
    expect(weightsHash([role])).not.toBe(defaults);
    window.localStorage.removeItem('fmt_role_weights');
    expect(weightsHash([role])).toBe(defaults);
  });
});

function scope(refRep: number | null): ManagedScope {
  return { managed_club_id: 5, reference_league_reputation: refRep } as unknown as ManagedScope;
}

describe('warmMoneyball', () => {
  function storeOn() {
    enterSave('career');
    const store = createAppStore();
    store.setState({
      readStatus: readStatus({ save_id: 'career', last_read_at: 100 }),
      scope: scope(6000),
      ctxSex: 1,
    });
    return store;
  }

  it('refreshes the list under a new pass epoch when scores were stored', async () => {
    const transport = scriptedBackEnd({
      db_query_rec_inputs_page: pages([input(1)]),
      db_query_player_stats_for: () => [],
      db_store_rec_scores: () => 1,
      db_query_players_counted: () => ({ rows: [], total: 0 }),
    });
    const store = storeOn();
    await store.getState().warmMoneyball();
    expect(store.getState().recPassEpoch).toBe(1);
    expect(commands(transport)).toContain('db_query_players_counted');
  });

  it('keeps the marker across a quick refresh that changed only the quick read time', async () => {
    scriptedBackEnd({
      db_query_rec_inputs_page: pages([input(1)]),
      db_query_player_stats_for: () => [],
      db_store_rec_scores: () => 1,
      db_query_players_counted: () => ({ rows: [], total: 0 }),
    });
    const store = storeOn();
    await store.getState().warmMoneyball();
    // A page cache reset (as a reopened save gets) forgets the completed pass; the marker still matches.
    enterSave('career');
    store.setState({
      readStatus: readStatus({ save_id: 'career', last_read_at: 100, last_fast_read_at: 150 }),
    });
    const transport = scriptedBackEnd({});
    await store.getState().warmMoneyball();
    expect(transport.calls).toEqual([]);
    expect(store.getState().recPassEpoch).toBe(1);
  });

  it('ends quietly, refreshing nothing, when a command fails', async () => {
    const transport = scriptedBackEnd({
      db_query_rec_inputs_page: () => Promise.reject('database is locked'),
    });
    const store = storeOn();
    await expect(store.getState().warmMoneyball()).resolves.toBeUndefined();
    expect(store.getState().recPassEpoch).toBe(0);
    expect(commands(transport)).toEqual(['db_query_rec_inputs_page']);
    expect(readPassMarker('career')).toBeNull();
  });

  it('a role-weight change removes every marker and scores again', async () => {
    window.localStorage.setItem('fmt_recpass.other', JSON.stringify({ weightsHash: 'a', engineVersion: 1 }));
    const transport = scriptedBackEnd({
      db_query_rec_inputs_page: pages([input(1)]),
      db_query_player_stats_for: () => [],
      db_store_rec_scores: () => 1,
      db_query_players_counted: () => ({ rows: [], total: 0 }),
      db_precompute_top_role: () => null,
    });
    const store = storeOn();
    await store.getState().warmMoneyball();
    await store.getState().recomputeRoleFit();
    await flushPromises();
    expect(window.localStorage.getItem('fmt_recpass.other')).toBeNull();
    expect(commands(transport).filter((c) => c === 'db_store_rec_scores')).toHaveLength(2);
  });
});
