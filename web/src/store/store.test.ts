import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { setTransport, type InvokeArgs } from '../ipc';
import type { ManagedScope, ReadStatus, SaveListEntry } from '../saves/types';
import { readStatus } from '../test/readStatus';
import { ScriptedTransport } from '../test/scriptedTransport';
import { createAppStore } from './appStore';
import type { NavPlace } from './navigation';
import { currentEdition, currentGameTime, registerSaveCache, resetSaveContextForTests } from './saveContext';

function entry(overrides: Partial<SaveListEntry> = {}): SaveListEntry {
  return {
    file_stem: 'fm27_career',
    save_id: 'fm27_career',
    last_read_at: 1,
    native_count: 500,
    game_date_packed: null,
    managed_club_name: null,
    managed_nation_name: null,
    needs_reload: false,
    user_label: null,
    ...overrides,
  };
}

const status = readStatus;

const roster = [
  {
    entity_id: 9,
    club_id: 4,
    club_name: 'Town',
    nation_id: null,
    nation_name: null,
    primary: true,
    manual: false,
  },
];
const scope = { human_uid: 9, managed_club_id: 4, roster } as unknown as ManagedScope;

const NO_SAVE = 'no saved data on disk yet — read a save from FM first';

/** Stored saves by stem; null opens the newest (the first). */
function backEnd(saves: Record<string, SaveListEntry | string>, readStatus = status()): ScriptedTransport {
  const transport = new ScriptedTransport(async (command: string, args: InvokeArgs) => {
    if (command === 'db_open_saved') {
      const stem = (args as { fileStem: string | null }).fileStem;
      const answer = stem === null ? Object.values(saves)[0] : saves[stem];
      if (answer === undefined) throw NO_SAVE;
      if (typeof answer === 'string') throw answer;
      return answer;
    }
    if (command === 'db_list_saves')
      return Object.entries(saves).map(([stem, answer]) =>
        typeof answer === 'string' ? entry({ file_stem: stem, save_id: stem }) : answer,
      );
    if (command === 'db_query_human_managed') return scope;
    if (command === 'db_query_read_status') return readStatus;
    throw `Command ${command} not found`;
  });
  setTransport(transport);
  return transport;
}

const openedStems = (transport: ScriptedTransport) =>
  transport.calls.filter((c) => c.command === 'db_open_saved').map((c) => c.args);

beforeEach(() => {
  window.localStorage.clear();
  resetSaveContextForTests();
});

afterEach(() => setTransport(undefined));

describe('boot', () => {
  it('shows the connect screen when no save is stored', async () => {
    const transport = backEnd({});
    const store = createAppStore();
    await store.getState().boot();
    expect(store.getState()).toMatchObject({ phase: 'connect', connState: 'idle', readStatus: null });
    expect(openedStems(transport)).toEqual([]);
  });

  it('still tries the newest save when the saves cannot be listed', async () => {
    window.localStorage.setItem('fmt_last_save_stem', 'gone');
    const transport = new ScriptedTransport(async (command: string) => {
      if (command === 'db_open_saved') throw NO_SAVE;
      throw 'the data folder cannot be read';
    });
    setTransport(transport);
    const store = createAppStore();
    await store.getState().boot();
    expect(openedStems(transport)).toEqual([{ fileStem: 'gone' }, { fileStem: null }]);
    expect(store.getState().phase).toBe('connect');
  });

  it('shows the connect screen at once outside the desktop shell', async () => {
    setTransport(null);
    const store = createAppStore();
    await store.getState().boot();
    expect(store.getState().phase).toBe('connect');
  });

  it('reopens the save used last and shows the lens choice with its remembered lens', async () => {
    window.localStorage.setItem('fmt_last_save_stem', 'fm27_career');
    window.localStorage.setItem('fmt_mode.fm27_career', 'moneyball');
    const transport = backEnd({
      older: entry({ file_stem: 'older' }),
      fm27_career: entry({ needs_reload: true }),
    });
    const store = createAppStore();
    await store.getState().boot();
    expect(openedStems(transport)).toEqual([{ fileStem: 'fm27_career' }]);
    expect(store.getState()).toMatchObject({
      phase: 'mode-select',
      mode: 'moneyball',
      connState: 'connected',
      scope,
      roster,
      readStatus: status(),
      staleData: true,
      enrichEpoch: 1,
    });
    expect(currentEdition()).toBe('fm27');
    expect(currentGameTime()).toBe(new Date(2026, 7, 5).getTime());
  });

  it('falls back to the newest save when the one used last is gone, and remembers its stem', async () => {
    window.localStorage.setItem('fmt_last_save_stem', 'gone');
    const transport = backEnd(
      { newest: entry({ file_stem: 'newest', save_id: 'newest' }) },
      status({ save_id: 'newest' }),
    );
    const store = createAppStore();
    await store.getState().boot();
    expect(openedStems(transport)).toEqual([{ fileStem: 'gone' }, { fileStem: null }]);
    expect(store.getState().phase).toBe('mode-select');
    expect(currentEdition()).toBe('fm26');
    expect(window.localStorage.getItem('fmt_last_save_stem')).toBe('newest');
  });

  it('reports a failed database update on the connect screen', async () => {
    const failure = 'compat:db_update:update_failed:/data/backups/fm27_career.sqlite';
    backEnd({ fm27_career: failure });
    const store = createAppStore();
    await store.getState().boot();
    expect(store.getState()).toMatchObject({ phase: 'connect', connState: 'error', connError: failure });
  });
});

describe('openSaved', () => {
  it.each([
    { name: 'no save id', readStatus: status({ save_id: null }) },
    { name: 'no players', readStatus: status({ native_count: 0 }) },
  ])('refuses a save with $name and leaves the store as it was', async ({ readStatus }) => {
    backEnd({ fm27_career: entry() }, readStatus);
    const store = createAppStore();
    const before = store.getState();
    expect(await store.getState().openSaved('fm27_career')).toBe(false);
    expect(store.getState()).toBe(before);
  });

  it('stays quiet about an ordinary open failure', async () => {
    backEnd({ x: 'invalid save id' });
    const store = createAppStore();
    expect(await store.getState().openSaved('x')).toBe(false);
    expect(store.getState().connState).toBe('idle');
    expect(store.getState().source).toBeNull();
  });

  it('clears the selection, the live-read fields, the compare trays and the per-save caches', async () => {
    backEnd({ fm27_career: entry() });
    let cleared = 0;
    registerSaveCache(() => (cleared += 1));
    const store = createAppStore();
    store.setState({
      selectedUid: 5,
      viewedClubId: 1,
      viewedNationId: 2,
      liveRead: true,
      livePid: 44,
      liveLost: 'closed',
      compare: [1],
      staffCompare: [{ uid: 2 }],
      enriched: new Map([[5, {}]]) as never,
      mode: 'scout',
    });
    expect(await store.getState().openSaved()).toBe(true);
    expect(store.getState()).toMatchObject({
      selectedUid: null,
      viewedClubId: null,
      viewedNationId: null,
      source: 'live',
      liveRead: false,
      livePid: null,
      liveLost: null,
      compare: [],
      staffCompare: [],
      enriched: new Map(),
      mode: 'scout',
    });
    expect(cleared).toBe(1);
  });

  it('ignores a stored lens that is not a lens id', async () => {
    window.localStorage.setItem('fmt_mode.fm27_career', 'fog');
    backEnd({ fm27_career: entry() });
    const store = createAppStore();
    store.setState({ mode: 'scout' });
    await store.getState().openSaved('fm27_career');
    expect(store.getState().mode).toBe('scout');
  });
});

describe('pickMode', () => {
  it('enters the app and remembers the lens for the open save only', async () => {
    backEnd({ fm27_career: entry() });
    const store = createAppStore();
    store.getState().pickMode('scout');
    expect(store.getState()).toMatchObject({ mode: 'scout', phase: 'app' });
    expect(window.localStorage.length).toBe(0);
    await store.getState().openSaved();
    store.getState().pickMode('moneyball');
    expect(window.localStorage.getItem('fmt_mode.fm27_career')).toBe('moneyball');
  });
});

describe('stored preferences', () => {
  it.each([
    { stored: '0', scope: 0 },
    { stored: '1', scope: 1 },
    { stored: '2', scope: null },
    { stored: null, scope: null },
  ])('sex scope "$stored" starts as $scope', ({ stored, scope: expected }) => {
    if (stored !== null) window.localStorage.setItem('fmt_sex_scope', stored);
    expect(createAppStore().getState().sexScope).toBe(expected);
  });

  it('keeps the hide-ability flag as "1" or removes it', () => {
    const store = createAppStore();
    store.getState().setHideAbility(true);
    expect(window.localStorage.getItem('fmt_hide_ability')).toBe('1');
    expect(createAppStore().getState().hideAbility).toBe(true);
    store.getState().setHideAbility(false);
    expect(window.localStorage.getItem('fmt_hide_ability')).toBeNull();
    expect(store.getState().hideAbility).toBe(false);
  });
});

const place = (
  view: NavPlace['view'],
  uid: number | null = null,
  over: Partial<NavPlace> = {},
): NavPlace => ({
  view,
  uid,
  team: null,
  nat: null,
  ...over,
});

/** Lets the navigation batch of the current task close. */
const endOfTask = () => Promise.resolve();

describe('navigation', () => {
  it('records one entry, the place before both changes, for changes made in one task', async () => {
    const store = createAppStore();
    store.getState().select(7);
    store.getState().setView('staff');
    await endOfTask();
    expect(store.getState()).toMatchObject({ view: 'staff', selectedUid: 7, navHistory: [place('player')] });
  });

  it('records nothing when the task ends where it started', async () => {
    const store = createAppStore();
    store.getState().navigate({ view: 'team', team: { id: 3, name: 'Town' } });
    store.getState().navigate({ view: 'player', team: null });
    await endOfTask();
    expect(store.getState().navHistory).toEqual([]);
  });

  it('tells places apart by the club id, not its name', async () => {
    const store = createAppStore();
    store.setState({ view: 'team', navTeam: { id: 3, name: 'Town' } });
    store.getState().navigate({ team: { id: 3, name: 'Town FC' } });
    await endOfTask();
    expect(store.getState().navHistory).toEqual([]);
    store.getState().navigate({ team: { id: 4, name: 'City' } });
    await endOfTask();
    expect(store.getState().navHistory).toEqual([place('team', null, { team: { id: 3, name: 'Town FC' } })]);
  });

  it('keeps the newest 100 places', async () => {
    const store = createAppStore();
    for (let uid = 1; uid <= 101; uid++) {
      store.getState().select(uid);
      await endOfTask();
    }
    const history = store.getState().navHistory;
    expect(history).toHaveLength(100);
    expect(history[0]).toEqual(place('player', 1));
    expect(history.at(-1)).toEqual(place('player', 100));
  });

  it('keeps an open profile open when only the view changes', async () => {
    const store = createAppStore();
    store.getState().select(7);
    store.getState().setView('nation');
    expect(store.getState().selectedUid).toBe(7);
  });

  it('goes back through the places and does nothing with an empty history', async () => {
    const store = createAppStore();
    store.getState().goBack();
    expect(store.getState()).toMatchObject({ view: 'player', navHistory: [] });

    store.getState().navigate({ view: 'nation', nat: 12 });
    await endOfTask();
    store.getState().select(7);
    store.getState().setViewed(3, 12);
    await endOfTask();
    store.getState().navigate({ view: 'staff', uid: null });
    await endOfTask();
    expect(store.getState()).toMatchObject({ viewedClubId: null, viewedNationId: null });

    store.getState().goBack();
    store.getState().setViewed(3, 12);
    expect(store.getState()).toMatchObject({ view: 'nation', selectedUid: 7, navNat: 12 });
    store.getState().goBack();
    // Back at a place without a player: the profile's club and nation no longer apply.
    expect(store.getState()).toMatchObject({
      view: 'nation',
      selectedUid: null,
      navNat: 12,
      viewedClubId: null,
      viewedNationId: null,
    });
    store.getState().goBack();
    expect(store.getState()).toMatchObject({ view: 'player', navNat: null, navHistory: [] });
  });

  it('keeps the viewed club and nation when going back to a profile', async () => {
    const store = createAppStore();
    store.getState().select(7);
    await endOfTask();
    store.getState().setViewed(3, 12);
    store.getState().select(8);
    store.getState().setViewed(5, 6);
    await endOfTask();
    store.getState().goBack();
    expect(store.getState()).toMatchObject({ selectedUid: 7, viewedClubId: 5, viewedNationId: 6 });
  });

  it('records nothing for a navigation that a back step in the same task cancelled', async () => {
    const store = createAppStore();
    store.getState().setView('staff');
    await endOfTask();
    store.getState().setView('tactics');
    store.getState().goBack();
    await endOfTask();
    expect(store.getState()).toMatchObject({ view: 'player', navHistory: [] });
  });
});
