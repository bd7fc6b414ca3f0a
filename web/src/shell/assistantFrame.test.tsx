import { act } from 'react';
import { afterEach, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { assistantStore, resetAssistantStoreForTests } from '../assistant';
import { initI18n } from '../i18n';
import { setTransport, type InvokeArgs } from '../ipc';
import type { ManagedScope } from '../saves/types';
import { resetAppInfoForTests } from '../shared/appInfo';
import { appStore, resetAppStoreForTests, type AppState, type Lens } from '../store';
import { useTestRoot } from '../test/reactRoot';
import { readStatus } from '../test/readStatus';
import { flushPromises, ScriptedTransport } from '../test/scriptedTransport';
import { AppFrame, assistantNav } from './AppFrame';

// The frame's side of the assistant: the header's button, the side panel beside the screen, the workspace
// view and the app's screens the answers open.

const view = useTestRoot();
let transport: ScriptedTransport;
let calls: Array<[string, InvokeArgs]>;

beforeAll(async () => {
  await initI18n();
});

beforeEach(() => {
  window.localStorage.clear();
  window.localStorage.setItem('fmt_lang_setup', '1');
  window.localStorage.setItem('fmt_discord_seen', '1');
  resetAppInfoForTests();
  resetAppStoreForTests();
  resetAssistantStoreForTests();
  calls = [];
  transport = new ScriptedTransport(async (command, args) => {
    calls.push([command, args]);
    if (command === 'plugin:app|version') return '1.16.0';
    if (command === 'db_query_players')
      return (
        (args as { filter: { uids?: number[] } }).filter.uids?.map((uid) => ({
          uid,
          common_name: `P${uid}`,
        })) ?? []
      );
    return null;
  });
  setTransport(transport);
});

afterEach(() => {
  setTransport(undefined);
});

const scope = {
  managed_club_id: 10,
  managed_club_name: 'Town',
  managed_nation_id: null,
  managed_nation_name: null,
  roster: [],
} as unknown as ManagedScope;

async function renderApp(state: Partial<AppState> = {}) {
  appStore.setState({
    phase: 'app',
    connState: 'connected',
    scope,
    readStatus: readStatus({ save_id: 's1' }),
    ...state,
  });
  await act(async () => {
    view.root.render(<AppFrame />);
    await flushPromises();
  });
}

const $ = <T extends Element = HTMLElement>(selector: string) => view.container.querySelector<T>(selector);
const assistantButton = () => $<HTMLButtonElement>('button.header-assistant');
const panel = () => $('.app-body > [data-testid="assistant-panel"]');

describe('the assistant in the frame', () => {
  it('has no header button while the game is not connected', async () => {
    await renderApp({ connState: 'no-game' });
    expect(assistantButton()).toBeNull();
    act(() => assistantStore.getState().setOpen(true));
    expect($('[data-testid="assistant-panel"]')).toBeNull();
  });

  it('opens and closes the side panel beside the screen from the header', async () => {
    await renderApp();
    const button = assistantButton()!;
    expect(button.textContent).toBe('Assistant');
    expect(button.title).toBe('Open or close the Assistant Manager');
    expect(button.getAttribute('aria-pressed')).toBe('false');
    expect(panel()).toBeNull();
    await act(async () => {
      button.click();
      await flushPromises();
    });
    expect(panel()).not.toBeNull();
    expect(panel()!.previousElementSibling!.className).toBe('app-main');
    expect(assistantButton()!.getAttribute('aria-pressed')).toBe('true');
    act(() => assistantButton()!.click());
    expect(panel()).toBeNull();
    expect(assistantStore.getState().open).toBe(false);
  });

  it('opens the workspace from the panel, where the button is pressed and goes back', async () => {
    await renderApp({ view: 'team' });
    act(() => assistantStore.getState().setOpen(true));
    await act(async () => {
      $<HTMLButtonElement>('[aria-label="Open the full workspace"]')!.click();
      await flushPromises();
    });
    expect(appStore.getState().view).toBe('assistant');
    expect($('.app-main [data-testid="assistant-workspace"]')).not.toBeNull();
    expect(panel()).toBeNull();
    expect(assistantButton()!.getAttribute('aria-pressed')).toBe('true');
    await act(async () => {
      assistantButton()!.click();
      await flushPromises();
    });
    expect(appStore.getState().view).toBe('team');
    // The panel stayed open behind the view and shows again beside the screen the user came back to.
    expect(panel()).not.toBeNull();
  });
});

describe("the app's screens as the assistant opens them", () => {
  function nav() {
    const lenses: Lens[] = [];
    const feedback: unknown[] = [];
    return {
      lenses,
      feedback,
      nav: assistantNav(
        (lens) => lenses.push(lens),
        (request) => feedback.push(request),
      ),
    };
  }

  it.each<[string, (n: ReturnType<typeof assistantNav>) => void, Partial<AppState>]>([
    ['the analysis view', (n) => n.openAnalysis(), { view: 'analysis', selectedUid: null }],
    ['the player search', (n) => n.openSearch(), { view: 'player', selectedUid: null }],
    ['a player', (n) => n.openPlayer(42), { selectedUid: 42 }],
  ])('opens %s', (_name, run, expected) => {
    appStore.setState({ view: 'assistant', selectedUid: 7 });
    run(nav().nav);
    expect(appStore.getState()).toMatchObject(expected);
  });

  it('requests a lens and reports a problem through the frame', () => {
    const { nav: n, lenses, feedback } = nav();
    n.requestMode('scout');
    n.reportProblem!();
    expect(lenses).toEqual(['scout']);
    expect(feedback).toEqual([{ kind: 'bug' }]);
  });

  it('loads the first three players into Compare', async () => {
    const opened: string[] = [];
    window.addEventListener('fmt:open-compare', () => opened.push('dialog'), { once: true });
    await act(async () => {
      nav().nav.openCompare([4, 5, 6, 7]);
      await flushPromises();
    });
    const [, args] = calls.find(([command]) => command === 'db_query_players')!;
    expect((args as { filter: unknown }).filter).toMatchObject({
      uids: [4, 5, 6],
      limit: 3,
      hide_retiring: false,
      hide_staff_employed: false,
    });
    expect((appStore.getState().compare as Array<{ uid: number }>).map((entry) => entry.uid)).toEqual([
      4, 5, 6,
    ]);
  });

  it('creates a shortlist with the players in the app', () => {
    const n = nav().nav;
    const listId = n.createShortlist('Assistant picks');
    n.addManyToShortlist([8, 9], listId);
    const list = appStore.getState().shortlistColl.lists.find((entry) => entry.id === listId)!;
    expect(list.name).toBe('Assistant picks');
    expect(list.uids).toEqual([8, 9]);
  });
});
