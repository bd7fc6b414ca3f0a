import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { setTransport } from '../ipc';
import { installMoneyballEngine } from '../data/moneyballEngine';
import type { AdoptionCandidate, ManagedScope, ReadStatus, SaveListEntry } from '../saves/types';
import { basePlayerFilter } from '../shared/filters';
import { deferred, flushPromises, scriptedBackEnd } from '../test/scriptedTransport';
import { createAppStore } from './appStore';
import { MANAGER_PICK_KEY } from './jobsSlice';
import { currentEdition, resetSaveContextForTests } from './saveContext';

const status = (saveId: string): ReadStatus =>
  ({ save_id: saveId, native_count: 10, game_date_packed: null }) as unknown as ReadStatus;

const club = {
  entity_id: 10,
  club_id: 10,
  club_name: 'Town',
  nation_id: null,
  nation_name: null,
  primary: true,
  manual: false,
};
const nation = {
  entity_id: 20,
  club_id: null,
  club_name: null,
  nation_id: 20,
  nation_name: 'Wales',
  primary: false,
  manual: false,
};
const scope = (over: Partial<ManagedScope> = {}) =>
  ({
    human_uid: 1,
    managed_club_id: 10,
    managed_nation_id: null,
    roster: [club, nation],
    ...over,
  }) as ManagedScope;

const candidate = (stem: string): AdoptionCandidate => ({
  file_stem: stem,
  certain: false,
  user_label: null,
  club_name: null,
  last_read_at: null,
  tracked_count: 0,
  note_count: 0,
});

beforeEach(() => {
  window.localStorage.clear();
  resetSaveContextForTests();
});
afterEach(() => setTransport(undefined));

describe('adoption actions', () => {
  it('adopts, carries the page data over once, syncs the merged shortlists and raises the notice', async () => {
    window.localStorage.setItem(
      'fmt_shortlists.old',
      JSON.stringify({ activeId: 'default', lists: [{ id: 'default', name: 'Shortlist', uids: [5] }] }),
    );
    const transport = scriptedBackEnd({ db_adopt_save: () => null, db_sync_tracked_players: () => null });
    const store = createAppStore();
    store.setState({ readStatus: status('new'), adoptionCandidates: [candidate('old'), candidate('other')] });

    await store.getState().adoptSave('old');
    expect(store.getState().adoptionCandidates.map((c) => c.file_stem)).toEqual(['other']);
    expect(store.getState().adoptionRecovered).toBe(true);
    expect(window.localStorage.getItem('fmt_adopted_done.new::old')).toBe('1');
    expect(transport.calls.map((c) => [c.command, c.args])).toEqual([
      ['db_adopt_save', { sourceStem: 'old' }],
      ['db_sync_tracked_players', { uids: [5], saveId: 'new' }],
      ['db_query_players_counted', { filter: expect.objectContaining({ offset: 0, limit: 200 }) }],
    ]);
    store.getState().dismissAdoptionToast();
    expect(store.getState().adoptionRecovered).toBe(false);
  });

  it('keeps the candidate when adopting or declining is refused', async () => {
    scriptedBackEnd({
      db_adopt_save: () => Promise.reject('no such save on disk: old'),
      db_adoption_decline: () => Promise.reject('No save is open'),
    });
    const store = createAppStore();
    store.setState({ readStatus: status('new'), adoptionCandidates: [candidate('old')] });
    await expect(store.getState().adoptSave('old')).rejects.toBe('no such save on disk: old');
    await expect(store.getState().declineAdoption('old')).rejects.toBe('No save is open');
    expect(store.getState().adoptionCandidates).toHaveLength(1);
    expect(store.getState().adoptionRecovered).toBe(false);
    expect(window.localStorage.getItem('fmt_adopted_done.new::old')).toBeNull();
  });

  it('declines and drops the candidate', async () => {
    const transport = scriptedBackEnd({ db_adoption_decline: () => null });
    const store = createAppStore();
    store.setState({ adoptionCandidates: [candidate('old')] });
    await store.getState().declineAdoption('old');
    expect(store.getState().adoptionCandidates).toEqual([]);
    expect(transport.calls[0]!.args).toEqual({ sourceStem: 'old' });
  });
});

describe('job actions', () => {
  it('sets the managed club, takes the new scope and settles the reach', async () => {
    const transport = scriptedBackEnd({
      db_set_managed_club: () => null,
      db_query_human_managed: () => scope({ managed_club_id: 11 }),
      db_query_players: () => [{ sex: 0 }, { sex: 0 }, { sex: 1 }],
      db_managed_club_reputation: () => 4000,
      db_managed_value_cap: () => 15_000_000,
      db_managed_wage_cap: () => 50_000,
    });
    const store = createAppStore();
    await store.getState().setManagedClub(11);
    expect(transport.calls[0]).toMatchObject({ command: 'db_set_managed_club', args: { clubId: 11 } });
    expect(store.getState().scope?.managed_club_id).toBe(11);
    expect(store.getState().ctxSex).toBe(0);
    expect(store.getState().managedReach).toEqual({
      clubRep: 4000,
      leagueRep: 4000,
      valueCap: 15_000_000,
      wageCap: 50_000,
      leagueTier: null,
      leagueNationId: null,
    });
  });

  it.each([
    ['setManagedClub', 'db_set_managed_club'],
    ['setReferenceLeague', 'db_set_reference_league'],
  ] as const)(
    '%s answers once the list shows the choice and scores the save behind it',
    async (action, command) => {
      // A recommendation pass over a large save takes long; the dialog that made the choice must not wait for it.
      const breakpoints = deferred<never>();
      const asked: Array<number | null> = [];
      installMoneyballEngine({
        breakpointSet: (_sex, refRep) => {
          asked.push(refRep);
          return breakpoints.promise;
        },
        recommendation: () => ({ score: null, lowConf: false }),
      });
      try {
        const transport = scriptedBackEnd({
          [command]: () => null,
          db_query_human_managed: () => scope({ managed_club_id: 11, reference_league_reputation: 6000 }),
          db_query_players: () => [],
          db_query_players_counted: () => ({ rows: [], total: 0 }),
          db_managed_club_reputation: () => 4000,
          db_managed_value_cap: () => null,
          db_managed_wage_cap: () => null,
        });
        const store = createAppStore();
        await store.getState()[action](11);
        expect(transport.calls.map((c) => c.command)).toContain('db_query_human_managed');
        await flushPromises();
        expect(asked).toContain(6000);
      } finally {
        breakpoints.reject('done');
        installMoneyballEngine(null);
      }
    },
  );

  it('hands back a refused club and keeps the scope', async () => {
    scriptedBackEnd({ db_set_managed_club: () => Promise.reject('No save is open') });
    const store = createAppStore();
    await expect(store.getState().setManagedClub(3)).rejects.toBe('No save is open');
    expect(store.getState().scope).toBeNull();
  });

  it('stores the roster of an add even when the scope cannot be asked', async () => {
    scriptedBackEnd({
      db_add_manual_manager: () => [club, nation],
      db_query_human_managed: () => Promise.reject('poisoned lock: another task failed inside'),
    });
    const store = createAppStore();
    await store.getState().addManualManager(20, true);
    expect(store.getState().roster).toEqual([club, nation]);
  });

  it('switches the manager: the new save, its scope and status, the pick remembered', async () => {
    const entry = { file_stem: '20', save_id: '10', needs_reload: true } as SaveListEntry;
    const transport = scriptedBackEnd({
      db_switch_manager: () => entry,
      db_query_human_managed: () => scope({ managed_club_id: null, managed_nation_id: 20 }),
      db_query_read_status: () => status('fm27_10'),
      db_sync_tracked_players: () => null,
    });
    const store = createAppStore();
    store.setState({ selectedUid: 5, view: 'team', filter: { age_max: 21, limit: 50, offset: 400 } });
    await store.getState().switchManager(20, true);
    // The new manager's search starts from the base filter, which is not kept for the next run.
    expect(store.getState().filter).toEqual({ ...basePlayerFilter(), sex: null });
    expect(window.localStorage.getItem('fmt_search_filter')).toBeNull();
    expect(transport.calls[0]).toMatchObject({
      command: 'db_switch_manager',
      args: { targetEntityId: 20, targetIsNation: true },
    });
    const state = store.getState();
    expect(state.scope?.managed_nation_id).toBe(20);
    expect(state.readStatus?.save_id).toBe('fm27_10');
    expect(state.staleData).toBe(true);
    expect(state.selectedUid).toBeNull();
    expect(state.view).toBe('player');
    expect(state.managedReach).toBeNull();
    expect(currentEdition()).toBe('fm27');
    expect(window.localStorage.getItem('fmt_last_save_stem')).toBe('20');
    expect(window.localStorage.getItem(MANAGER_PICK_KEY)).toBe('20');
  });

  it('remembers the pick as soon as the switch is made, before the list has refreshed', async () => {
    const entry = { file_stem: '20', save_id: '10', needs_reload: false } as SaveListEntry;
    const never = new Promise(() => {});
    scriptedBackEnd({
      db_switch_manager: () => entry,
      db_query_human_managed: () => scope({ managed_club_id: null, managed_nation_id: 20 }),
      db_query_read_status: () => status('10'),
      db_sync_tracked_players: () => null,
      db_query_players: () => never,
    });
    const store = createAppStore();
    void store.getState().switchManager(20, true);
    await flushPromises();
    expect(window.localStorage.getItem('fmt_last_save_stem')).toBe('20');
    expect(window.localStorage.getItem(MANAGER_PICK_KEY)).toBe('20');
  });

  it('changes nothing when the switch fails', async () => {
    scriptedBackEnd({
      db_switch_manager: () => Promise.reject("target manager not found in this save's roster"),
    });
    const store = createAppStore();
    store.setState({ scope: scope(), selectedUid: 5 });
    await store.getState().switchManager(20, false);
    expect(store.getState().scope).toEqual(scope());
    expect(store.getState().selectedUid).toBe(5);
    expect(window.localStorage.getItem(MANAGER_PICK_KEY)).toBeNull();
  });
});
