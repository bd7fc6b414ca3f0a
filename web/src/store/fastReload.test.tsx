import { act } from 'react';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { initI18n } from '../i18n';
import { setTransport } from '../ipc';
import type { ReadStatus } from '../saves/types';
import { FastReloadToast } from '../shell/FastReloadToast';
import { AppFrame } from '../shell/AppFrame';
import { readStatus } from '../test/readStatus';
import { useTestRoot } from '../test/reactRoot';
import { ScriptedTransport, deferred, flushPromises, scriptedBackEnd } from '../test/scriptedTransport';
import { appStore, createAppStore, resetAppStoreForTests } from './index';
import { buildTopRoleCatalog } from '../roles';

// A save read once, whose fast reload is on offer.
const status = (overrides: Partial<ReadStatus> = {}) =>
  readStatus({
    save_id: 'career',
    last_read_at: 1_000,
    game_date_packed: null,
    fast_reload_available: true,
    ...overrides,
  });

beforeAll(async () => {
  await initI18n();
});

beforeEach(() => window.localStorage.clear());
afterEach(() => {
  setTransport(undefined);
  vi.useRealTimers();
});

describe('fastReloadSquad', () => {
  function storeWithRows(): ReturnType<typeof createAppStore> {
    const store = createAppStore();
    const refreshRows = vi.fn(async () => {});
    store.setState({
      phase: 'app',
      readStatus: status(),
      enriched: new Map<number, unknown>([
        [7, 'seven'],
        [8, 'eight'],
        [9, 'nine'],
      ]) as never,
      enrichEpoch: 4,
      refreshRows,
    });
    return store;
  }

  it.each([
    { uids: [7, 9], refreshed: 2, kept: [8], ok: 2 },
    { uids: [8], refreshed: 1, kept: [7, 9], ok: 1 },
    { uids: [], refreshed: 0, kept: [7, 8, 9], ok: 0 },
    { uids: [7], refreshed: undefined, kept: [8, 9], ok: 1 },
  ])(
    'refreshing $uids drops only their enriched rows and reports $ok players',
    async ({ uids, refreshed, kept, ok }) => {
      const later = status({ last_fast_read_at: 2_000 });
      const transport = scriptedBackEnd({
        fast_reload: () => ({ refreshed, skipped: 1, lastFastReadAt: 2_000, refreshedUids: uids }),
        db_query_read_status: () => later,
      });
      const store = storeWithRows();
      await store.getState().fastReloadSquad();
      const state = store.getState();
      expect([...state.enriched.keys()]).toEqual(kept);
      expect(state.readStatus).toEqual(later);
      expect(state.enrichEpoch).toBe(5);
      expect(state.fastReloadOk).toBe(ok);
      expect(state.fastReloadError).toBeNull();
      expect(state.fastReloading).toBe(false);
      expect(state.refreshRows).toHaveBeenCalledTimes(1);
      expect(transport.calls.map((c) => c.command)).toEqual(['fast_reload', 'db_query_read_status']);
      expect(transport.calls[0]!.args).toEqual({ catalog: buildTopRoleCatalog() });
    },
  );

  it.each([
    { failing: 'fast_reload', text: 'fastReload.stale' },
    { failing: 'db_query_read_status', text: 'No save is open' },
  ])('an error of $failing keeps its text and reloads nothing', async ({ failing, text }) => {
    scriptedBackEnd({
      fast_reload: () =>
        failing === 'fast_reload' ? Promise.reject(text) : { refreshed: 1, refreshedUids: [7] },
      db_query_read_status: () => Promise.reject(text),
    });
    const store = storeWithRows();
    const before = store.getState();
    await store.getState().fastReloadSquad();
    const state = store.getState();
    expect(state.fastReloadError).toBe(text);
    expect(state.fastReloadOk).toBeNull();
    expect(state.fastReloading).toBe(false);
    expect(state.readStatus).toBe(before.readStatus);
    expect(state.enriched).toBe(before.enriched);
    expect(state.enrichEpoch).toBe(4);
    expect(state.refreshRows).not.toHaveBeenCalled();
  });

  it('starts no second refresh while one runs, and clears the last outcome when it starts', async () => {
    const answer = deferred<unknown>();
    const transport = scriptedBackEnd({
      fast_reload: () => answer.promise,
      db_query_read_status: () => status(),
    });
    const store = storeWithRows();
    store.setState({ fastReloadError: 'old', fastReloadOk: 3 });
    const first = store.getState().fastReloadSquad();
    expect(store.getState()).toMatchObject({
      fastReloading: true,
      fastReloadError: null,
      fastReloadOk: null,
    });
    await store.getState().fastReloadSquad();
    expect(transport.calls.filter((c) => c.command === 'fast_reload')).toHaveLength(1);
    answer.resolve({ refreshed: 0, refreshedUids: [] });
    await first;
    expect(store.getState().fastReloading).toBe(false);
  });

  it('dismisses the error and the success apart', () => {
    const store = createAppStore();
    store.setState({ fastReloadError: 'x', fastReloadOk: 2 });
    store.getState().dismissFastReloadError();
    expect(store.getState()).toMatchObject({ fastReloadError: null, fastReloadOk: 2 });
    store.getState().dismissFastReloadOk();
    expect(store.getState().fastReloadOk).toBeNull();
  });
});

describe('quick refresh toast', () => {
  const view = useTestRoot();
  const toast = () => view.container.querySelector<HTMLElement>('[data-testid="fast-reload-toast"]');
  const reloadButton = () => toast()?.querySelector('button') ?? null;

  function renderToast(error: string | null, ok: number | null = null) {
    const handlers = { onDismissError: vi.fn(), onDismissOk: vi.fn(), onReload: vi.fn() };
    act(() => view.root.render(<FastReloadToast error={error} ok={ok} {...handlers} />));
    return handlers;
  }

  it.each([
    {
      error: 'fastReload.processChanged',
      text: 'Football Manager was restarted, so the saved player locations are no longer valid. Run a full read to refresh.',
      button: true,
    },
    {
      error: 'fastReload.unavailable',
      text: 'No saved player locations yet. Run a full read first, then quick refresh will be available.',
      button: true,
    },
    {
      error: 'fastReload.stale',
      text: "The save has moved in memory, so a quick refresh can't be trusted. Run a full read to refresh.",
      button: true,
    },
    {
      error: 'fastReload.noGameDate',
      text: "The in-game date couldn't be read, so a quick refresh would miss your squad's development. Run a full read to record it.",
      button: true,
    },
    {
      error: 'fastReload.unsupportedGame',
      text: 'The running Football Manager build has not been verified for this version of FM Tessary, so quick refresh was stopped rather than store incorrect data. Check for an FM Tessary update.',
      button: false,
    },
    {
      error: 'fastReload.unknownBuild',
      text: "The running game's version could not be read, so nothing will be read from it. FM Tessary only reads a Football Manager whose version it can confirm.",
      button: false,
    },
    {
      error: 'Football Manager is not running',
      text: 'Quick refresh failed: Football Manager is not running',
      button: false,
    },
    { error: 'no such table: player', text: 'Quick refresh failed: no such table: player', button: false },
  ])('the answer "$error" shows its message, button $button', ({ error, text, button }) => {
    vi.useFakeTimers();
    const handlers = renderToast(error);
    expect(toast()!.getAttribute('role')).toBe('alert');
    expect(toast()!.textContent).toContain(text);
    expect(reloadButton() !== null).toBe(button);
    act(() => vi.advanceTimersByTime(8_999));
    expect(handlers.onDismissError).not.toHaveBeenCalled();
    act(() => vi.advanceTimersByTime(1));
    // Only the refusals a full read cures stay until the user acts.
    expect(handlers.onDismissError).toHaveBeenCalledTimes(button ? 0 : 1);
    act(() => vi.advanceTimersByTime(60_000));
    expect(handlers.onDismissError).toHaveBeenCalledTimes(button ? 0 : 1);
  });

  it('the "Reload save" button dismisses and starts a full read without counting as a click on the toast', () => {
    const handlers = renderToast('fastReload.stale');
    expect(reloadButton()!.textContent).toBe('Reload save');
    act(() => reloadButton()!.click());
    expect(handlers.onDismissError).toHaveBeenCalledTimes(1);
    expect(handlers.onReload).toHaveBeenCalledTimes(1);
  });

  it('a click anywhere on the toast dismisses it', () => {
    const failing = renderToast('fastReload.unsupportedGame');
    act(() => toast()!.click());
    expect(failing.onDismissError).toHaveBeenCalledTimes(1);
    const done = renderToast(null, 3);
    act(() => toast()!.click());
    expect(done.onDismissOk).toHaveBeenCalledTimes(1);
  });

  it('a new error text restarts the time', () => {
    vi.useFakeTimers();
    const handlers = { onDismissError: vi.fn(), onDismissOk: vi.fn(), onReload: vi.fn() };
    const show = (error: string) =>
      act(() => view.root.render(<FastReloadToast error={error} ok={null} {...handlers} />));
    show('first failure');
    act(() => vi.advanceTimersByTime(6_000));
    show('second failure');
    act(() => vi.advanceTimersByTime(6_000));
    expect(handlers.onDismissError).not.toHaveBeenCalled();
    expect(toast()!.textContent).toBe('Quick refresh failed: second failure');
    act(() => vi.advanceTimersByTime(3_000));
    expect(handlers.onDismissError).toHaveBeenCalledTimes(1);
  });

  it.each([
    { n: 0, count: '0 players' },
    { n: 1, count: '1 player' },
    { n: 12, count: '12 players' },
  ])('the success toast counts $n as "$count" and goes after 9 seconds', ({ n, count }) => {
    vi.useFakeTimers();
    const handlers = renderToast(null, n);
    expect(toast()!.getAttribute('title')).toBe('Quick refresh finished');
    expect(toast()!.textContent).toBe(
      `Squad refreshed. ${count} updated. The save date above still shows your last full read, which covers everyone else. Anyone who joined since then — a new signing, a youth intake — needs a full read to appear.`,
    );
    expect(reloadButton()).toBeNull();
    act(() => vi.advanceTimersByTime(9_000));
    expect(handlers.onDismissOk).toHaveBeenCalledTimes(1);
  });

  it('shows the error over the success, and nothing without either', () => {
    renderToast('fastReload.stale', 4);
    expect(toast()!.getAttribute('role')).toBe('alert');
    renderToast(null, null);
    expect(toast()).toBeNull();
  });
});

describe('quick refresh in the frame', () => {
  const view = useTestRoot();
  const $ = (selector: string) => view.container.querySelector<HTMLElement>(selector);

  beforeEach(() => {
    resetAppStoreForTests();
    window.localStorage.setItem('fmt_discord_seen', '1');
    window.localStorage.setItem('fmt_lang_setup', '1');
    window.localStorage.setItem('fmt_flag.ui.next.chrome', '0');
    setTransport(new ScriptedTransport(async () => null));
  });

  it.each([
    { available: true, running: false, offered: true },
    { available: false, running: false, offered: false },
    { available: true, running: true, offered: false },
  ])(
    'with fast_reload_available $available and a refresh running $running the menu offers it: $offered',
    ({ available, running, offered }) => {
      appStore.setState({
        phase: 'app',
        connState: 'connected',
        readStatus: status({ fast_reload_available: available }),
        fastReloading: running,
      });
      act(() => view.root.render(<AppFrame />));
      act(() => $('.header-main-menu button')!.click());
      expect($('[data-menu-entry="reload"]')).not.toBeNull();
      expect($('[data-menu-entry="quickRefresh"]') !== null).toBe(offered);
    },
  );

  it('shows the toast of the store and runs a full read from its button', async () => {
    const loadGame = vi.fn(async () => {});
    appStore.setState({
      phase: 'app',
      connState: 'connected',
      readStatus: status(),
      fastReloadError: 'fastReload.processChanged',
      loadGame,
    });
    act(() => view.root.render(<AppFrame />));
    await act(async () => {
      $('[data-testid="fast-reload-toast"] button')!.click();
      await flushPromises();
    });
    expect(loadGame).toHaveBeenCalledTimes(1);
    expect(appStore.getState().fastReloadError).toBeNull();
    expect($('[data-testid="fast-reload-toast"]')).toBeNull();
  });
});
