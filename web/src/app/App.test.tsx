import { act } from 'react';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { initI18n } from '../i18n';
import { setTransport } from '../ipc';
import { appStore, resetAppStoreForTests } from '../store';
import { useTestRoot } from '../test/reactRoot';
import { deferred, flushPromises, scriptedBackEnd, type BackEndScript } from '../test/scriptedTransport';
import { App } from './App';
import { resetAppInfoForTests } from '../shared/appInfo';

const view = useTestRoot();

beforeAll(async () => {
  await initI18n();
});

beforeEach(() => {
  window.localStorage.clear();
  resetAppInfoForTests();
  resetAppStoreForTests();
});

afterEach(() => {
  setTransport(undefined);
  vi.useRealTimers();
});

function byTestId(id: string): HTMLElement | null {
  return view.container.querySelector(`[data-testid="${id}"]`);
}

const NO_SAVE = 'no saved data on disk yet — read a save from FM first';

/** A back end without stored saves, whose other answers come from `answers` (a missing one is refused). */
const backEnd = (answers: BackEndScript = {}) =>
  scriptedBackEnd({
    db_open_saved: () => {
      throw NO_SAVE;
    },
    ...answers,
  });

async function renderApp(): Promise<void> {
  await act(async () => view.root.render(<App />));
  await act(flushPromises);
}

describe('App', () => {
  it('shows the frame alone, with no strip of system or log text under it', async () => {
    const transport = backEnd({ sys_windows_version: () => 'Debian GNU/Linux 12 (bookworm)' });
    await renderApp();
    act(() => transport.emit('log://log', { message: '[breadcrumb] /home/user/secret', level: 3 }));
    expect(view.container.children).toHaveLength(1);
    expect(view.container.firstElementChild?.className).toBe('app-frame');
    expect(view.container.textContent).not.toContain('bookworm');
    expect(view.container.textContent).not.toContain('breadcrumb');
  });

  it('shows the connect screen without a back end, with an unknown game status and no poll', async () => {
    setTransport(null);
    await renderApp();
    expect(view.container.querySelector('h1')?.textContent).toBe('Connect to your live save');
    expect(byTestId('title-text')?.textContent).toBe('No save loaded');
    expect(byTestId('connect-status')?.textContent).toBe('Waiting for Football Manager…');
  });

  it('keeps waiting while reader_status is refused, and follows the game once it answers', async () => {
    vi.useFakeTimers();
    let readerStatus: () => unknown = () => Promise.reject('Command reader_status not found');
    const transport = backEnd({ reader_status: () => readerStatus(), compat_status: () => ({}) });
    await renderApp();
    expect(appStore.getState().phase).toBe('connect');
    expect(byTestId('connect-status')?.dataset.live).toBe('false');

    readerStatus = () => ({ running: true, pid: 7 });
    await act(() => vi.advanceTimersByTimeAsync(2_000));
    expect(byTestId('connect-status')?.dataset.live).toBe('true');
    expect(appStore.getState().detected).toBe(true);

    readerStatus = () => Promise.reject('gone');
    await act(() => vi.advanceTimersByTimeAsync(2_000));
    expect(byTestId('connect-status')?.dataset.live).toBe('true');
    expect(transport.calls.filter((c) => c.command === 'reader_status')).toHaveLength(3);
  });

  it('words a failed database update on the connect screen', async () => {
    backEnd({ db_open_saved: () => Promise.reject('compat:db_update:backup_failed:disk full') });
    await renderApp();
    expect(byTestId('connect-status')?.textContent).toMatch(/^Your FM Tessary data was not updated/);
  });

  it('offers the lens choice for a stored save and remembers the lens picked', async () => {
    window.localStorage.setItem('fmt_last_save_stem', 'fm27_a');
    window.localStorage.setItem('fmt_flag.ui.next.system', '0');
    window.localStorage.setItem('fmt_lang_setup', '1');
    backEnd({
      db_open_saved: () => ({ file_stem: 'fm27_a', needs_reload: false }),
      db_query_human_managed: () => ({ managed_club_name: 'Town', managed_nation_name: null, roster: [] }),
      db_query_read_status: () => ({ save_id: 'fm27_a', native_count: 3, game_date_packed: null }),
    });
    await renderApp();
    expect(byTestId('title-text')?.textContent).toBe('Town  ~  Save fm27_a');
    const buttons = [...view.container.querySelectorAll<HTMLButtonElement>('.lens-choice [data-lens]')];
    expect(buttons.map((b) => b.dataset.lens)).toEqual(['full', 'moneyball', 'scout']);

    act(() => buttons[2]!.click());
    expect(appStore.getState()).toMatchObject({ phase: 'app', mode: 'scout' });
    expect(window.localStorage.getItem('fmt_mode.fm27_a')).toBe('scout');
    expect(view.container.querySelector('.lens-choice')).toBeNull();
  });

  it('reads the running game from the connect screen: loading screen, lens choice', async () => {
    window.localStorage.setItem('fmt_lang_setup', '1');
    const answer = deferred<unknown>();
    const transport = backEnd({
      reader_status: () => ({ running: true, pid: 7 }),
      compat_status: () => ({}),
      load_game: () => answer.promise,
      db_query_human_managed: () => ({ managed_club_name: 'Town', managed_nation_name: null, roster: [] }),
      db_query_read_status: () => ({ save_id: 'career', native_count: 3, game_date_packed: null }),
    });
    await renderApp();
    expect(byTestId('connect-read')?.textContent).toBe('Read this save');
    await act(async () => byTestId('connect-read')!.click());
    expect(byTestId('title-text')?.textContent).toBe('Reading save…');
    expect(byTestId('loading-count')?.textContent).toBe('Attaching to the FM process…');

    act(() => transport.emit('load-progress', { phase: 'ingest', done: 1_500, total: 3_000 }));
    expect(byTestId('loading-count')?.textContent).toBe('1,500 / 3,000 players');
    await act(async () => {
      answer.resolve({ save_id: 'career', adopted_from: [], adoption_candidates: [] });
      await flushPromises();
    });
    await act(flushPromises);
    expect(appStore.getState().phase).toBe('mode-select');
    expect(view.container.querySelector('.lens-choice h1')?.textContent).toBe('Choose a lens');
    expect(byTestId('loading-screen')).toBeNull();
  });
});
