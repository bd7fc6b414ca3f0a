import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { compatErrorText } from '../compat/compatErrorText';
import { connectStatusText } from '../connect/connectStatus';
import { i18n, initI18n } from '../i18n';
import { setTransport } from '../ipc';
import type { ManagedScope, ReadStatus, SaveListEntry } from '../saves/types';
import { liveStatus, liveStatusTip } from '../shell/titleBarState';
import { basePlayerFilter } from '../shared/filters';
import { readStatus } from '../test/readStatus';
import { deferred, flushPromises, scriptedBackEnd, type BackEndScript } from '../test/scriptedTransport';
import { createAppStore } from './appStore';
import { activeHintOf, createLoadGame } from './loadGame';
import { currentEdition, currentGameTime, resetSaveContextForTests } from './saveContext';
import { buildTopRoleCatalog } from '../roles';

const status = readStatus;

const entry: SaveListEntry = {
  file_stem: 'career',
  save_id: 'career',
  last_read_at: 1,
  native_count: 500,
  game_date_packed: null,
  managed_club_name: null,
  managed_nation_name: null,
  needs_reload: false,
  user_label: null,
};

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
const candidate = {
  file_stem: 'fm27_older',
  last_read_at: 5,
  user_label: null,
  certain: false,
  club_name: 'Town',
  tracked_count: 3,
  note_count: 1,
};

const reads = (script: BackEndScript = {}) =>
  scriptedBackEnd({
    reader_status: () => ({ running: true, pid: 4242 }),
    load_game: () => ({
      save_id: 'fm27_career',
      conn_state: 'Disconnected',
      native_count: 500,
      plugin_count: 0,
      adopted_from: [],
      adoption_candidates: [candidate],
      roster,
      active_entity_id: 9,
    }),
    db_query_human_managed: () => scope,
    db_query_read_status: () => status(),
    db_open_saved: () => entry,
    db_sync_tracked_players: () => null,
    scout_status: () => ({ populated: true, count: 321, populated_at: 'x' }),
    db_precompute_top_role: () => null,
    db_precompute_efficiency: () => null,
    ...script,
  });

/** The first page the list asks for in the Full lens, with no filter of the user's. */
const firstPage = { ...basePlayerFilter(), sex: null, scout_fog: false, ability_fog: false };

const english = (key: string, values: Record<string, string>) => i18n.t(key, values);

beforeAll(async () => {
  await initI18n();
});

beforeEach(() => {
  window.localStorage.clear();
  resetSaveContextForTests();
});

afterEach(() => setTransport(undefined));

/** A store with a save open in the given phase, as a reopened save leaves it. */
function storeWithSave(phase: 'app' | 'mode-select') {
  const store = createAppStore();
  store.setState({ phase, connState: 'connected', readStatus: status({ save_id: 'career' }) });
  window.localStorage.setItem('fmt_last_save_stem', 'career');
  return store;
}

describe('loadGame', () => {
  it('tells the tracked-player sync the save the read answered', async () => {
    const transport = reads({ db_query_read_status: () => status({ save_id: 'stale' }) });
    await createAppStore().getState().loadGame();
    expect(transport.calls.filter((c) => c.command === 'db_sync_tracked_players').map((c) => c.args)).toEqual(
      [{ uids: [], saveId: 'fm27_career' }],
    );
  });

  it('reads the game, keeps the answer and goes on to the lens choice with the remembered lens', async () => {
    window.localStorage.setItem('fmt_manager_pick', ' 42 ');
    window.localStorage.setItem('fmt_mode.fm27_career', 'scout');
    window.localStorage.setItem(
      'fmt_shortlists.fm27_career',
      JSON.stringify({
        activeId: 'b',
        lists: [
          { id: 'a', name: '', uids: [1, 2] },
          { id: 'b', name: 'B', uids: [2, 3] },
        ],
      }),
    );
    const transport = reads();
    const store = createAppStore();
    store.setState({ selectedUid: 5, readFailure: { detail: 'old' }, enrichEpoch: 3 });
    await store.getState().loadGame();

    expect(store.getState()).toMatchObject({
      phase: 'mode-select',
      mode: 'scout',
      connState: 'connected',
      connError: null,
      readFailure: null,
      source: 'live',
      liveRead: true,
      livePid: 4242,
      liveLost: null,
      staleData: false,
      scope,
      roster,
      readStatus: status(),
      selectedUid: null,
      enrichEpoch: 4,
      scoutPopulated: true,
      scoutCount: 321,
      adoptionCandidates: [candidate],
      adoptionRecovered: false,
    });
    expect([...store.getState().shortlist]).toEqual([1, 2, 3]);
    expect(currentEdition()).toBe('fm27');
    expect(currentGameTime()).toBe(new Date(2026, 7, 5).getTime());
    expect(window.localStorage.getItem('fmt_last_save_stem')).toBe('fm27_career');
    expect(transport.calls.map((c) => [c.command, c.args])).toEqual([
      ['reader_status', {}],
      ['load_game', { activeHint: 42 }],
      ['db_query_human_managed', {}],
      ['db_query_read_status', {}],
      ['db_sync_tracked_players', { uids: [1, 2, 3], saveId: 'fm27_career' }],
      // The managed club's sex and reputation: no answer here, so no caps are asked.
      ['db_query_players', { filter: { ...basePlayerFilter(), club_id: 4, limit: 60 } }],
      ['db_managed_club_reputation', {}],
      ['scout_status', {}],
      ['db_precompute_top_role', { catalog: buildTopRoleCatalog() }],
      ['db_query_players_counted', { filter: firstPage }],
      ['db_precompute_efficiency', { force: true }],
      // No reference league: the recommendation pass clears the stored scores.
      ['db_clear_rec_scores', { saveId: 'fm27_career' }],
    ]);
  });

  it('shows the loading screen and follows the read’s events until it answers', async () => {
    const answer = deferred<unknown>();
    const transport = reads({ load_game: () => answer.promise });
    const store = createAppStore();
    store.setState({ phase: 'connect', connState: 'error', connError: 'earlier' });
    const done = store.getState().loadGame();
    expect(store.getState()).toMatchObject({
      phase: 'loading',
      connState: 'connecting',
      connError: null,
      progress: { phase: 'connecting', done: 0, total: 0 },
      loadEdition: null,
    });
    await flushPromises();
    transport.emit('load-edition', 'fm27');
    transport.emit('load-progress', { phase: 'scan', done: 3, total: 6 });
    transport.emit('load-progress', { phase: 'scan' });
    expect(store.getState()).toMatchObject({
      loadEdition: 'fm27',
      progress: { phase: 'scan', done: 3, total: 6 },
    });
    transport.emit('load-edition', 'fm28');
    expect(store.getState().loadEdition).toBeNull();
    answer.reject('Football Manager is not running');
    await done;
    transport.emit('load-progress', { phase: 'ingest', done: 1, total: 2 });
    expect(store.getState().progress).toEqual({ phase: 'scan', done: 3, total: 6 });
  });

  it.each([
    {
      name: '"not running" without a save: the connect screen waits, no error',
      error: 'Football Manager is not running',
      expected: { phase: 'connect', connState: 'no-game', connError: null, readFailure: null },
      status: 'Waiting for Football Manager…',
    },
    {
      name: 'the no-players refusal of 26.2.1 without a save: the connect screen shows why',
      error: 'compat:read_refused:no_players:26.2.1',
      expected: {
        phase: 'connect',
        connState: 'error',
        connError: 'compat:read_refused:no_players:26.2.1',
        readFailure: null,
      },
      status:
        'FM Tessary connected to Football Manager (26.2.1) but found no players, so nothing was saved and your earlier data is unchanged. Load your career in the game (not the main menu or a loading screen), then try Read again.',
    },
    {
      name: 'the FM27 contract refusal of an unknown store: the text without a store',
      error: 'compat:read_refused:fm27_contract:unknown:27.0.2',
      expected: { phase: 'connect', connState: 'error' },
      status:
        'FM Tessary checked this Football Manager 27 (27.0.2) and its game data did not match what FM Tessary can read safely, so nothing was saved. Send the build details so support can be added.',
    },
    {
      name: 'another error text: shown as it stands',
      error: 'db: disk I/O error',
      expected: { phase: 'connect', connState: 'error', connError: 'db: disk I/O error' },
      status: 'db: disk I/O error',
    },
  ])('$name', async ({ error, expected, status: statusLine }) => {
    const transport = reads({ load_game: () => Promise.reject(error) });
    const store = createAppStore();
    store.setState({ phase: 'connect' });
    await store.getState().loadGame();
    const state = store.getState();
    expect(state).toMatchObject(expected);
    expect(transport.calls.some((c) => c.command === 'db_open_saved')).toBe(false);
    const detail = state.connState === 'error' ? state.connError : null;
    expect(connectStatusText(english, { detail, running: false, edition: null })).toBe(statusLine);
  });

  it('reopens the open save after the no-players refusal and stays in the app with the snapshot notice', async () => {
    const transport = reads({ load_game: () => Promise.reject('compat:read_refused:no_players:26.2.1') });
    const store = storeWithSave('app');
    await store.getState().loadGame();
    const state = store.getState();
    expect(transport.calls.filter((c) => c.command === 'db_open_saved').map((c) => c.args)).toEqual([
      { fileStem: 'career' },
    ]);
    expect(state).toMatchObject({
      phase: 'app',
      connState: 'connected',
      liveRead: false,
      readFailure: { detail: 'compat:read_refused:no_players:26.2.1' },
    });
    expect(liveStatus(state)).toBe('snapshot');
    expect(i18n.t('nextShell.status.snapshot')).toBe('Saved snapshot');
    expect(liveStatusTip(state)).toEqual({ key: 'nextShell.status.snapshotTip' });
    expect(compatErrorText(state.readFailure!.detail!, english)).toContain('found no players');
  });

  it('reopens the open save after "not running" from the lens choice, with no detail, and stays there', async () => {
    reads({ load_game: () => Promise.reject(new Error('Football Manager is NOT RUNNING')) });
    const store = storeWithSave('mode-select');
    await store.getState().loadGame();
    expect(store.getState()).toMatchObject({ phase: 'mode-select', readFailure: { detail: null } });
    store.getState().dismissReadFailure();
    expect(store.getState().readFailure).toBeNull();
  });

  it('falls back to the connect screen when the save open before cannot be reopened', async () => {
    reads({
      load_game: () => Promise.reject('Football Manager is not running'),
      db_open_saved: () => Promise.reject('invalid save id'),
    });
    const store = storeWithSave('app');
    await store.getState().loadGame();
    expect(store.getState()).toMatchObject({ phase: 'connect', connState: 'no-game', readFailure: null });
  });

  it('treats a failing status query after the read as a failed read', async () => {
    reads({ db_query_read_status: () => Promise.reject('no save open') });
    const store = createAppStore();
    await store.getState().loadGame();
    expect(store.getState()).toMatchObject({
      phase: 'connect',
      connState: 'error',
      connError: 'no save open',
    });
  });

  it('leaves the game’s pid unknown when reader_status fails', async () => {
    reads({ reader_status: () => Promise.reject('boom') });
    const store = createAppStore();
    await store.getState().loadGame();
    expect(store.getState()).toMatchObject({ phase: 'mode-select', liveRead: true, livePid: null });
  });

  it('keeps the remembered stem and copies nothing for an answer without a save id', async () => {
    window.localStorage.setItem('fmt_last_save_stem', 'kept');
    const copy = vi.fn();
    reads({
      load_game: () => ({ adopted_from: ['old'] }),
      db_query_read_status: () => status({ save_id: null }),
    });
    const store = createAppStore();
    store.setState({
      loadGame: createLoadGame(store.setState, store.getState, {
        copyAdoptedSettings: copy,
      }),
    });
    await store.getState().loadGame();
    expect(currentEdition()).toBe('fm26');
    expect(window.localStorage.getItem('fmt_last_save_stem')).toBe('kept');
    expect(copy).not.toHaveBeenCalled();
    expect(store.getState()).toMatchObject({
      phase: 'mode-select',
      adoptionRecovered: true,
      adoptionCandidates: [],
    });
  });

  it('copies the per-save settings of every adopted save to the new one', async () => {
    const copy = vi.fn();
    reads({ load_game: () => ({ save_id: 'fm27_career', adopted_from: ['fm27_a', 'fm27_b'] }) });
    const store = createAppStore();
    store.setState({
      loadGame: createLoadGame(store.setState, store.getState, {
        copyAdoptedSettings: copy,
      }),
    });
    await store.getState().loadGame();
    expect(copy.mock.calls).toEqual([
      ['fm27_a', 'fm27_career'],
      ['fm27_b', 'fm27_career'],
    ]);
    expect(store.getState().adoptionRecovered).toBe(true);
  });

  it('answers "no game" at once outside the desktop shell', async () => {
    setTransport(null);
    const store = createAppStore();
    await store.getState().loadGame();
    expect(store.getState()).toMatchObject({ phase: 'connect', connState: 'no-game' });
  });
});

describe('openSaved', () => {
  it('brings the save’s shortlists, Scout status and figures along, in order', async () => {
    window.localStorage.setItem('fmt_shortlist.career', JSON.stringify([7, 'x', 8]));
    const transport = reads({ db_query_read_status: () => status({ save_id: 'career' }) });
    const store = createAppStore();
    expect(await store.getState().openSaved('career')).toBe(true);
    expect(transport.calls.map((c) => [c.command, c.args])).toEqual([
      ['db_open_saved', { fileStem: 'career' }],
      ['db_query_human_managed', {}],
      ['db_query_read_status', {}],
      ['db_sync_tracked_players', { uids: [7, 8], saveId: 'career' }],
      ['db_query_players', { filter: { ...basePlayerFilter(), club_id: 4, limit: 60 } }],
      ['db_managed_club_reputation', {}],
      ['scout_status', {}],
      ['db_query_players_counted', { filter: firstPage }],
      ['db_precompute_top_role', { catalog: buildTopRoleCatalog() }],
      ['db_query_players_counted', { filter: firstPage }],
      ['db_precompute_efficiency', { force: false }],
      ['db_clear_rec_scores', { saveId: 'career' }],
    ]);
    expect(store.getState()).toMatchObject({ phase: 'mode-select', liveRead: false, scoutCount: 321 });
  });

  it('leaves the best-role figures of a save that has them, and sends the catalogue when their projections lack', async () => {
    const ranked = { uid: 1, top_ip_pct: 50, top_ip_proj_pct: 60 };
    for (const [rows, sent] of [
      [[ranked, { uid: 2 }], false],
      [[{ ...ranked, top_ip_proj_pct: null }], true],
      [[], true],
    ] as const) {
      const transport = reads({
        db_query_read_status: () => status({ save_id: 'career' }),
        db_query_players_counted: () => ({ rows, total: rows.length }),
      });
      expect(await createAppStore().getState().openSaved('career')).toBe(true);
      const commands = transport.calls.map((call) => call.command);
      expect(commands.includes('db_precompute_top_role'), JSON.stringify(rows)).toBe(sent);
      if (sent) {
        const after = commands.slice(commands.indexOf('db_precompute_top_role') + 1);
        expect(after.some((command) => command.startsWith('db_query_players'))).toBe(true);
      }
    }
  });

  it('stores no Scout knowledge when scout_status fails', async () => {
    reads({
      db_query_read_status: () => status({ save_id: 'career' }),
      scout_status: () => Promise.reject('x'),
    });
    const store = createAppStore();
    store.setState({ scoutPopulated: true, scoutCount: 9 });
    expect(await store.getState().openSaved('career')).toBe(true);
    expect(store.getState()).toMatchObject({ scoutPopulated: false, scoutCount: 0 });
  });
});

describe('the manager pick sent as activeHint', () => {
  it.each([
    { stored: null, hint: null },
    { stored: '17', hint: 17 },
    { stored: '  17  ', hint: 17 },
    { stored: '', hint: 0 },
    { stored: '   ', hint: 0 },
    { stored: 'club', hint: null },
    { stored: 'Infinity', hint: null },
    { stored: '-3', hint: -3 },
  ])('"$stored" sends $hint', async ({ stored, hint }) => {
    expect(activeHintOf(stored)).toBe(hint);
    if (stored !== null) window.localStorage.setItem('fmt_manager_pick', stored);
    const transport = reads();
    await createAppStore().getState().loadGame();
    expect(transport.calls.find((c) => c.command === 'load_game')?.args).toEqual({ activeHint: hint });
  });
});
