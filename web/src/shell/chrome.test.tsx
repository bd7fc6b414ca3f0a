import { act } from 'react';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { resetAppInfoForTests } from '../shared/appInfo';
import { initI18n } from '../i18n';
import { setTransport } from '../ipc';
import type { ReadStatus } from '../saves/types';
import { appStore, resetAppStoreForTests, type ViewId } from '../store';
import { useTestRoot } from '../test/reactRoot';
import { ScriptedTransport, flushPromises } from '../test/scriptedTransport';
import { AboutDialog } from './AboutDialog';
import { AppFrame } from './AppFrame';
import { CommunityNotice } from './CommunityNotice';
import { Header, type HeaderProps } from './Header';
import { decideCompact, type HeaderMeasure } from './headerLabels';
import { TitleBar, type TitleBarProps } from './TitleBar';
import { isPartialRefresh, liveStatus } from './titleBarState';

const view = useTestRoot();

beforeAll(async () => {
  await initI18n();
});

beforeEach(() => {
  window.localStorage.clear();
  resetAppInfoForTests();
});

afterEach(() => {
  setTransport(undefined);
  vi.unstubAllGlobals();
});

function setChromeLook(look: 'next' | 'classic') {
  window.localStorage.setItem('fmt_flag.ui.next.chrome', look === 'next' ? '1' : '0');
}

function byTestId(id: string): HTMLElement | null {
  return view.container.querySelector(`[data-testid="${id}"]`);
}

function buttonLabelled(label: string): HTMLButtonElement {
  const button = view.container.querySelector<HTMLButtonElement>(`button[aria-label="${label}"]`);
  if (!button) throw new Error(`no button labelled ${label}`);
  return button;
}

/** A back end whose window operations all fail, as they do where the window cannot be moved. */
function failingWindow(): ScriptedTransport {
  const transport = new ScriptedTransport(async (command) => {
    throw `Command ${command} not allowed by ACL`;
  });
  setTransport(transport);
  return transport;
}

describe('title bar', () => {
  const renderBar = (props: TitleBarProps) => act(() => view.root.render(<TitleBar {...props} />));

  it.each([
    ['Minimize', 'plugin:window|minimize'],
    ['Maximize', 'plugin:window|toggle_maximize'],
    ['Close', 'plugin:window|close'],
  ])('button %s calls %s on the main window and ignores its failure', async (label, command) => {
    const transport = failingWindow();
    renderBar({ context: 'No save loaded' });
    await act(async () => {
      buttonLabelled(label).click();
      await flushPromises();
    });
    expect(transport.calls.map((c) => [c.command, c.args])).toEqual([[command, { label: 'main' }]]);
    expect(byTestId('title-bar')).not.toBeNull();
  });

  it.each([
    ['a press drags the window', 1, ['plugin:window|start_dragging']],
    ['a double press maximizes or restores it', 2, ['plugin:window|internal_toggle_maximize']],
  ])('%s', async (_name, detail, commands) => {
    const transport = failingWindow();
    renderBar({ context: 'x' });
    await act(async () => {
      byTestId('title-text')!.dispatchEvent(
        new MouseEvent('mousedown', { bubbles: true, button: 0, detail }),
      );
      await flushPromises();
    });
    expect(transport.calls.map((c) => c.command)).toEqual(commands);
  });

  it('does not drag from a window button or with another mouse button', async () => {
    const transport = failingWindow();
    renderBar({ context: 'x' });
    await act(async () => {
      buttonLabelled('Close').dispatchEvent(
        new MouseEvent('mousedown', { bubbles: true, button: 0, detail: 1 }),
      );
      byTestId('title-bar')!.dispatchEvent(
        new MouseEvent('mousedown', { bubbles: true, button: 2, detail: 1 }),
      );
      await flushPromises();
    });
    expect(transport.calls).toEqual([]);
  });

  it.each([
    {
      look: 'next',
      status: 'live',
      tip: null,
      pill: 'Live',
      title: 'Read from the running game in this session. Reload the save to bring it up to date.',
    },
    { look: 'next', status: 'live', tip: 'Reading pid 42', pill: 'Live', title: 'Reading pid 42' },
    {
      look: 'next',
      status: 'snapshot',
      tip: null,
      pill: 'Saved snapshot',
      title: 'A live read failed, so you are looking at the saved data from the last successful read.',
    },
    { look: 'next', status: null, tip: null, pill: null, title: null },
    { look: 'classic', status: 'live', tip: null, pill: null, title: null },
    { look: 'classic', status: 'snapshot', tip: 'tip', pill: null, title: null },
  ] as const)(
    '$look look with status $status and tip $tip shows the pill $pill',
    ({ look, status, tip, pill, title }) => {
      setChromeLook(look);
      renderBar({ context: 'Town', status, statusTip: tip });
      const shown = byTestId('status-pill');
      expect(shown?.textContent ?? null).toBe(pill);
      expect(shown?.getAttribute('title') ?? null).toBe(title);
    },
  );

  it('shows the brand, the context beside it and the partial badge with its hint', () => {
    renderBar({ context: 'No save loaded', partial: true });
    expect(byTestId('title-bar')!.querySelector('strong')!.textContent).toBe('FM Tessary');
    expect(byTestId('title-text')!.textContent).toBe('No save loaded');
    expect(byTestId('partial-badge')!.textContent).toBe('Squad only');
    expect(byTestId('partial-badge')!.getAttribute('title')).toMatch(/^Your last quick refresh/);
  });

  it('shows neither separator nor context without a context text', () => {
    renderBar({ context: '' });
    expect(byTestId('title-text')).toBeNull();
    expect(byTestId('partial-badge')).toBeNull();
  });
});

describe('title bar state', () => {
  const status = (full: number | null, fast: number | null) =>
    ({ last_read_at: full, last_fast_read_at: fast }) as ReadStatus;

  it.each([
    [status(100, 200), true],
    [status(200, 100), false],
    [status(100, 100), false],
    [status(null, 200), false],
    [status(100, null), false],
    [null, false],
  ])('partial refresh of %j is %s', (readStatus, expected) => {
    expect(isPartialRefresh(readStatus)).toBe(expected);
  });

  it.each([
    ['connected', true, null, 'live'],
    ['connected', true, { detail: null }, 'snapshot'],
    ['connected', false, null, 'snapshot'],
    ['no-game', true, null, null],
    ['idle', false, null, null],
  ] as const)('%s, live read %s, failure %j gives %s', (connState, liveRead, readFailure, expected) => {
    expect(liveStatus({ connState, liveRead, readFailure })).toBe(expected);
  });
});

describe('about dialog', () => {
  async function renderAbout(version: () => Promise<unknown>, onClose = vi.fn()) {
    setTransport(
      new ScriptedTransport(async (command) => {
        if (command === 'plugin:app|version') return version();
        throw `Command ${command} not found`;
      }),
    );
    await act(async () => {
      view.root.render(<AboutDialog onClose={onClose} />);
      await flushPromises();
    });
    return onClose;
  }

  it('shows the application version in a dialog named after the product', async () => {
    await renderAbout(async () => '1.16.0');
    const dialog = view.container.querySelector('[role="dialog"]')!;
    expect(dialog.getAttribute('aria-label')).toBe('About FM Tessary');
    expect(byTestId('about-version')!.textContent).toBe('Version 1.16.0');
    // The large logo picture, read out as the product's name.
    expect(dialog.querySelector('img.app-logo')!.getAttribute('alt')).toBe('FM Tessary');
  });

  it.each([
    ['cannot be read', () => Promise.reject('Command plugin:app|version not allowed by ACL')],
    ['is empty', async () => ''],
  ])('keeps 0.0.1 when the version %s', async (_name, version) => {
    await renderAbout(version);
    expect(byTestId('about-version')!.textContent).toBe('Version 0.0.1');
  });

  it('closes on the backdrop, the close button and Escape but not on a click inside the panel', async () => {
    const onClose = await renderAbout(async () => '1.16.0');
    act(() => view.container.querySelector<HTMLElement>('.about-tagline')!.click());
    expect(onClose).not.toHaveBeenCalled();
    act(() => byTestId('about-backdrop')!.click());
    expect(onClose).toHaveBeenCalledTimes(1);
    const close = [...view.container.querySelectorAll('button')].find((b) => b.textContent === 'Close')!;
    act(() => close.click());
    expect(onClose).toHaveBeenCalledTimes(2);
    act(() => void window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' })));
    expect(onClose).toHaveBeenCalledTimes(3);
  });
});

describe('header label compaction', () => {
  // Labels need 500 px; the navigation has them all; a roomy search box; nothing in the "yours" group.
  const base: HeaderMeasure = {
    labelledWidth: 500,
    navWidth: 500,
    searchWidth: 300,
    spacerWidth: 0,
    searchFloor: 0,
    identityClipped: false,
    identitySlack: 0,
    labelsTruncated: false,
  };

  it.each<[string, boolean, Partial<HeaderMeasure>, boolean]>([
    ['keeps labels while everything fits', false, {}, false],
    ['keeps its state before the copy is laid out (shown)', false, { labelledWidth: 0, navWidth: 10 }, false],
    ['keeps its state before the copy is laid out (compact)', true, { labelledWidth: 0 }, true],
    ['ignores half a pixel of rounding', false, { navWidth: 499.5 }, false],
    ['compacts when the navigation is squeezed', false, { navWidth: 499.4 }, true],
    ['compacts when the search box drops below 96', false, { searchWidth: 95 }, true],
    ['keeps labels with the search box at 96', false, { searchWidth: 96 }, false],
    ['compacts when a crest is clipped', false, { identityClipped: true }, true],
    ['compacts when a label is cut off', false, { labelsTruncated: true }, true],
    [
      'stays compact while a crest is clipped, however roomy',
      true,
      { identityClipped: true, spacerWidth: 900 },
      true,
    ],
    // Compact at nav 300: labels need 200 more, so leaving takes 224 px of room.
    [
      'stays compact one pixel short of the margin',
      true,
      { navWidth: 300, searchWidth: 96, spacerWidth: 223 },
      true,
    ],
    [
      'leaves compact mode with the margin exactly met',
      true,
      { navWidth: 300, searchWidth: 96, spacerWidth: 224 },
      false,
    ],
    [
      'counts the search box above its own floor only',
      true,
      { navWidth: 300, searchWidth: 324, searchFloor: 120 },
      true,
    ],
    [
      'counts the search box above 96 when its floor is lower',
      true,
      { navWidth: 300, searchWidth: 320, searchFloor: 50 },
      false,
    ],
    [
      'counts the name labels as room',
      true,
      { navWidth: 300, searchWidth: 96, spacerWidth: 100, identitySlack: 124 },
      false,
    ],
  ])('%s', (_name, compact, change, expected) => {
    expect(decideCompact(compact, { ...base, ...change })).toBe(expected);
  });
});

describe('header', () => {
  function renderHeader(props: Partial<HeaderProps> = {}) {
    const handlers = { onBack: vi.fn(), onView: vi.fn(), onAbout: vi.fn() };
    act(() =>
      view.root.render(
        <Header
          view="player"
          lens="full"
          onLens={vi.fn()}
          scope={null}
          roster={[]}
          clubActive={false}
          nationActive={false}
          sexContext={null}
          canGoBack={false}
          availableViews={new Set<ViewId>(['player', 'team'])}
          {...handlers}
          {...props}
        />,
      ),
    );
    return handlers;
  }

  const navButtons = () => [...view.container.querySelectorAll<HTMLButtonElement>('nav button')];

  it.each(['next', 'classic'] as const)(
    '%s look lists the six views in order, the current one marked',
    (look) => {
      setChromeLook(look);
      renderHeader();
      expect(view.container.querySelector('nav')!.getAttribute('aria-label')).toBe('Views');
      expect(navButtons().map((b) => b.dataset.view)).toEqual([
        'analysis',
        'player',
        'team',
        'staff',
        'nation',
        'tactics',
      ]);
      expect(navButtons().map((b) => b.getAttribute('aria-current'))).toEqual([
        null,
        'page',
        null,
        null,
        null,
        null,
      ]);
    },
  );

  it('disables the views without a screen yet, with the coming-soon tip', () => {
    const { onView } = renderHeader();
    const [analysis, , team] = navButtons();
    expect(analysis!.disabled).toBe(true);
    expect(analysis!.title).toBe('Coming soon');
    expect(team!.disabled).toBe(false);
    expect(team!.title).toBe('Team');
    act(() => analysis!.click());
    act(() => team!.click());
    expect(onView.mock.calls).toEqual([['team']]);
  });

  it('enables back only with history and opens the about dialog from the brand', () => {
    const handlers = renderHeader();
    const back = buttonLabelled('Back');
    expect(back.disabled).toBe(true);
    expect(back.title).toBe('Back (Alt+←)');
    act(() => buttonLabelled('About FM Tessary').click());
    expect(handlers.onAbout).toHaveBeenCalledTimes(1);

    renderHeader({ canGoBack: true, onBack: handlers.onBack });
    act(() => buttonLabelled('Back').click());
    expect(handlers.onBack).toHaveBeenCalledTimes(1);
  });

  /** Answers the header's width queries as a window of the given width would. */
  function windowWidth(width: number) {
    vi.stubGlobal('matchMedia', (query: string) => {
      const [, kind, px] = /\((min|max)-width: (\d+)px\)/.exec(query)!;
      const matches = kind === 'min' ? width >= Number(px) : width <= Number(px);
      return {
        matches,
        media: query,
        addEventListener() {},
        removeEventListener() {},
      } as unknown as MediaQueryList;
    });
  }

  it.each([
    ['next', 1699, null, null],
    ['next', 1700, 'FM Tessary', 'FM '],
    ['classic', 1439, null, null],
    ['classic', 1440, 'FM Tessary', 'Tessary'],
  ] as const)('%s look at %i px shows the word mark %j with %j accented', (look, width, mark, accent) => {
    setChromeLook(look);
    windowWidth(width);
    renderHeader();
    const brand = buttonLabelled('About FM Tessary');
    expect(brand.querySelector('.word-mark')?.textContent ?? null).toBe(mark);
    expect(brand.querySelector('.brand-accent')?.textContent ?? null).toBe(accent);
  });

  it.each(['next', 'classic'] as const)(
    '%s look has a measuring copy of the labels, so a label that would be cut gives way to its icon',
    (look) => {
      setChromeLook(look);
      renderHeader();
      expect(byTestId('nav-measure')?.textContent).toBe('AnalysisPlayersTeamStaffNationTactics');
    },
  );

  it('classic look hides the labels when squeezed and shows them again only with the margin to spare', () => {
    setChromeLook('classic');
    const widths = { nav: 500, measure: 500, spacer: 0, header: 0 };
    let resized: () => void = () => {};
    vi.stubGlobal(
      'ResizeObserver',
      class {
        constructor(callback: () => void) {
          resized = callback;
        }
        observe() {}
        disconnect() {}
      },
    );
    vi.spyOn(Element.prototype, 'getBoundingClientRect').mockImplementation(function (this: Element) {
      let width = 0;
      if (this.tagName === 'NAV') width = widths.nav;
      else if (this.getAttribute('data-testid') === 'nav-measure') width = widths.measure;
      else if (this.classList.contains('header-spacer')) width = widths.spacer;
      else if (this.getAttribute('data-testid') === 'app-header') width = widths.header;
      return new DOMRect(0, 0, width, 20);
    });
    renderHeader();
    const header = byTestId('app-header')!;
    const labelsHidden = () => navButtons().map((b) => b.querySelector<HTMLElement>('.nav-label')!.hidden);
    expect(header.classList.contains('compact')).toBe(false);

    widths.nav = 400;
    act(() => resized());
    expect(header.classList.contains('compact')).toBe(true);
    expect(labelsHidden()).toEqual([true, true, true, true, true, true]);
    expect(navButtons()[1]!.getAttribute('aria-label')).toBe('Players');

    // Icons only, the labels need 100 px more: leaving takes 124 px of free room.
    widths.spacer = 123;
    act(() => resized());
    expect(header.classList.contains('compact')).toBe(true);
    widths.spacer = 124;
    act(() => resized());
    expect(header.classList.contains('compact')).toBe(false);
    expect(labelsHidden()).toEqual([false, false, false, false, false, false]);

    // Shown again, the labels are squeezed at once at the same header width: they stay hidden from then on
    // until the header itself grows, so the bar does not flip on every layout.
    widths.nav = 400;
    act(() => resized());
    expect(header.classList.contains('compact')).toBe(true);
    widths.spacer = 400;
    act(() => resized());
    expect(header.classList.contains('compact')).toBe(true);
    widths.header = 1300;
    act(() => resized());
    expect(header.classList.contains('compact')).toBe(false);
  });
});

describe('community notice', () => {
  const notice = () => view.container.querySelector('[role="region"]');
  const button = (text: string) =>
    [...view.container.querySelectorAll('button')].find((b) => b.textContent === text)!;

  it.each([
    ['Not now', []],
    [
      'Join the Discord',
      [['plugin:opener|open_url', { url: 'https://rizedarer.quorvel.es/discord?from=announce' }]],
    ],
  ])('%s hides it for good', async (choice, opened) => {
    const transport = new ScriptedTransport(async () => null);
    setTransport(transport);
    act(() => view.root.render(<CommunityNotice heldBack={false} />));
    expect(notice()!.getAttribute('aria-label')).toBe('Join the FM Tessary community');
    await act(async () => {
      button(choice).click();
      await flushPromises();
    });
    expect(notice()).toBeNull();
    expect(window.localStorage.getItem('fmt_discord_seen')).toBe('1');
    expect(transport.calls.map((c) => [c.command, c.args])).toEqual(opened);

    view.remount();
    act(() => view.root.render(<CommunityNotice heldBack={false} />));
    expect(notice()).toBeNull();
  });

  it('is drawn only while not held back', () => {
    act(() => view.root.render(<CommunityNotice heldBack />));
    expect(notice()).toBeNull();
    act(() => view.root.render(<CommunityNotice heldBack={false} />));
    expect(notice()).not.toBeNull();
  });
});

describe('frame chrome', () => {
  beforeEach(() => {
    resetAppStoreForTests();
    window.localStorage.setItem('fmt_discord_seen', '1');
    window.localStorage.setItem('fmt_lang_setup', '1');
    setTransport(
      new ScriptedTransport(async (command) => (command === 'plugin:app|version' ? '1.16.0' : null)),
    );
  });

  it('titles the connect screen "No save loaded" without a status pill or header', () => {
    appStore.setState({ phase: 'connect', connState: 'connected', liveRead: true });
    act(() => view.root.render(<AppFrame />));
    expect(byTestId('title-text')!.textContent).toBe('No save loaded');
    expect(byTestId('status-pill')).toBeNull();
    expect(byTestId('app-header')).toBeNull();
  });

  it('shows the save line, the badge, the status and the header in the app, whose brand opens the about box', async () => {
    appStore.setState({
      phase: 'app',
      connState: 'connected',
      scope: { managed_club_name: 'Town', managed_nation_name: null } as never,
      readStatus: { save_id: 's1', game_date_packed: null, last_read_at: 1, last_fast_read_at: 2 } as never,
      navHistory: [{ view: 'team', uid: null, team: null, nat: null }],
    });
    act(() => view.root.render(<AppFrame />));
    expect(byTestId('title-text')!.textContent).toBe('Town  ~  Save s1');
    expect(byTestId('partial-badge')).not.toBeNull();
    expect(byTestId('status-pill')!.textContent).toBe('Saved snapshot');

    await act(async () => {
      buttonLabelled('About FM Tessary').click();
      await flushPromises();
    });
    expect(byTestId('about-version')!.textContent).toBe('Version 1.16.0');
    act(() => byTestId('about-backdrop')!.click());
    expect(view.container.querySelector('[role="dialog"]')).toBeNull();

    act(() => buttonLabelled('Back').click());
    expect(appStore.getState().view).toBe('team');
    expect(buttonLabelled('Back').disabled).toBe(true);
  });
});
