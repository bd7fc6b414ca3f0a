import { act } from 'react';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { resetAppInfoForTests } from '../shared/appInfo';
import { initI18n } from '../i18n';
import { setTransport } from '../ipc';
import { setDensity, setUiZoom } from '../prefs';
import type { ManagedScope, ManagerEntry, ReadStatus } from '../saves/types';
import { appStore, resetAppStoreForTests, type AppState } from '../store';
import { useTestRoot } from '../test/reactRoot';
import { ScriptedTransport, flushPromises } from '../test/scriptedTransport';
import { AppFrame, clubChipActive, nationChipActive, viewRequest } from './AppFrame';
import { ErrorBoundary, errorDetails } from './ErrorBoundary';
import { densityFor, LARGE_SAVE_EVENT } from './frameEnv';
import { openLogsFolder } from '../shared/frameLinks';
import { Header, type HeaderProps } from './Header';
import { LensChoice } from './LensChoice';
import { needsRevealConfirm } from './lensRequest';
import { activeJob } from './ManagerSwitcher';
import { visibleNotices, type NoticeInput } from './NoticeBars';
import { liveStatusTip } from './titleBarState';
import { nationDisplayName } from '../shared/YoursGroup';

const view = useTestRoot();

beforeAll(async () => {
  await initI18n();
});

beforeEach(() => {
  window.localStorage.clear();
  window.localStorage.setItem('fmt_lang_setup', '1');
  resetAppInfoForTests();
  resetAppStoreForTests();
});

afterEach(() => {
  setTransport(undefined);
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

const $ = <T extends Element = HTMLElement>(selector: string) => view.container.querySelector<T>(selector);
const $$ = <T extends Element = HTMLElement>(selector: string) => [
  ...view.container.querySelectorAll<T>(selector),
];
const buttonWithText = (text: string) => $$<HTMLButtonElement>('button').find((b) => b.textContent === text);

function setLook(flag: 'ui.next.chrome' | 'ui.next.system', next: boolean) {
  window.localStorage.setItem(`fmt_flag.${flag}`, next ? '1' : '0');
}

/** Answers the width queries as a window of the given width would. */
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

describe('notice bars', () => {
  const quiet: NoticeInput = {
    largeSave: false,
    connected: true,
    staleData: false,
    appVersion: '1.16.0',
    readerVersion: '1.16.0',
    dismissedVersion: null,
    hasReadStatus: true,
    managedClubId: 10,
    managedNationId: null,
  };

  it.each<[string, Partial<NoticeInput>, string[]]>([
    ['nothing for an up-to-date save with a club', {}, []],
    ['the large-save warning even when offline', { largeSave: true, connected: false }, ['largeSave']],
    [
      'stale data, which stands in for the updated notice',
      { staleData: true, readerVersion: '1.15.0' },
      ['stale'],
    ],
    ['the updated notice for a save read by an older version', { readerVersion: '1.15.0' }, ['updated']],
    ['no updated notice while the version is unknown', { readerVersion: '1.15.0', appVersion: null }, []],
    ['no updated notice without a reader version', { readerVersion: null }, []],
    [
      'no updated notice once dismissed at this version',
      { readerVersion: '1.15.0', dismissedVersion: '1.16.0' },
      [],
    ],
    [
      'the updated notice again after an update past the dismissal',
      { readerVersion: '1.15.0', appVersion: '1.17.0', dismissedVersion: '1.16.0' },
      ['updated'],
    ],
    ['no club and no nation', { managedClubId: null }, ['noClub']],
    ['a nation job is a job', { managedClubId: null, managedNationId: 5 }, []],
    ['nothing about the club without a read status', { managedClubId: null, hasReadStatus: false }, []],
    [
      'nothing but the large save while not connected',
      { connected: false, staleData: true, managedClubId: null },
      [],
    ],
  ])('shows %s', (_name, change, expected) => {
    expect(visibleNotices({ ...quiet, ...change })).toEqual(expected);
  });
});

describe('lens request', () => {
  it.each([
    ['full', 'scout', false, true, true],
    ['full', 'scout', true, true, false],
    ['full', 'scout', false, false, false],
    ['moneyball', 'scout', false, true, false],
    ['full', 'moneyball', false, true, false],
    ['scout', 'full', false, true, false],
  ] as const)('%s from %s (suppressed %s, warning %s) asks: %s', (to, from, suppressed, warn, asks) => {
    expect(needsRevealConfirm(to, from, suppressed, warn)).toBe(asks);
  });
});

describe('density', () => {
  it.each([
    [1239, 'spacious', 'compact'],
    [1240, 'spacious', 'spacious'],
    [1240, 'compact', 'compact'],
    [1920, 'spacious', 'spacious'],
  ] as const)('a %i px window with %s preferred is %s', (width, preference, expected) => {
    expect(densityFor(width, preference)).toBe(expected);
  });
});

describe('status tip', () => {
  const base = {
    connState: 'connected',
    liveRead: false,
    readFailure: null,
    liveLost: null,
    detected: false,
    readStatus: { last_read_at: 1_700_000_000 } as ReadStatus,
  } as const;

  it.each<[string, Partial<AppState>, string | null]>([
    ['live', { liveRead: true }, 'nextShell.status.liveTip'],
    [
      'a failed read over a live one',
      { liveRead: true, readFailure: { detail: 'x' } },
      'nextShell.status.snapshotTip',
    ],
    ['a restarted game', { liveLost: 'restarted', detected: true }, 'nextShell.status.restartedTip'],
    ['a closed game', { liveLost: 'closed', detected: false }, 'nextShell.status.closedTip'],
    ['a reopened save with its read date', {}, 'nextShell.status.savedTip'],
    [
      'a reopened save never read',
      { readStatus: { last_read_at: 0 } as ReadStatus },
      'nextShell.status.savedTipNoDate',
    ],
    ['nothing offline', { connState: 'no-game' }, null],
  ])('for %s', (_name, change, key) => {
    expect(liveStatusTip({ ...base, ...change } as Parameters<typeof liveStatusTip>[0])?.key ?? null).toBe(
      key,
    );
  });
});

describe('manager jobs', () => {
  const job = (entity_id: number, club: string | null, nation: string | null): ManagerEntry => ({
    entity_id,
    club_id: club ? entity_id : null,
    club_name: club,
    nation_id: nation ? entity_id : null,
    nation_name: nation,
    primary: false,
    manual: false,
  });
  const roster = [job(1, 'Town', null), job(7, null, 'Wales'), job(7, 'Seven FC', null)];

  it.each([
    ['the club job with the managed club id', 7, null, 'Seven FC'],
    ['the nation job without a managed club', null, 7, 'Wales'],
    ['the first job when nothing matches', 99, null, 'Town'],
  ])('picks %s', (_name, clubId, nationId, name) => {
    const active = activeJob(roster, clubId, nationId)!;
    expect(active.club_name ?? active.nation_name).toBe(name);
  });

  it.each([
    ['The Netherlands', 'Netherlands'],
    ['the Gambia', 'Gambia'],
    ['Theland', 'Theland'],
  ])('shows the nation %s as %s', (name, shown) => {
    expect(nationDisplayName(name)).toBe(shown);
  });
});

describe('header chips and view requests', () => {
  const place = {
    selectedUid: null,
    view: 'player',
    viewedClubId: null,
    viewedNationId: null,
    navTeam: null,
    navNat: null,
  } as const;

  it.each<[string, Partial<AppState>, boolean, boolean]>([
    [
      'a profile of one of your players',
      { selectedUid: 1, viewedClubId: 10, viewedNationId: 20 },
      true,
      true,
    ],
    [
      'a profile of another club\u2019s player',
      { selectedUid: 1, viewedClubId: 11, view: 'team', navTeam: { id: 10, name: 'T' } },
      false,
      false,
    ],
    ['your club\u2019s page', { view: 'team', navTeam: { id: 10, name: 'T' } }, true, false],
    ['your nation\u2019s page', { view: 'nation', navNat: 20 }, false, true],
    ['the player list', {}, false, false],
  ])('in %s', (_name, change, club, nation) => {
    const state = { ...place, ...change };
    expect(clubChipActive(state, 10)).toBe(club);
    expect(nationChipActive(state, 20)).toBe(nation);
  });

  it.each([
    ['team', { view: 'team', uid: null, team: null }],
    ['nation', { view: 'nation', uid: null, nat: null }],
    ['staff', { view: 'staff', uid: null }],
  ] as const)('the %s button closes the profile', (target, request) => {
    expect(viewRequest(target)).toEqual(request);
  });
});

describe('error boundary', () => {
  function Broken(): never {
    throw new TypeError('no rows');
  }

  it('contains a failing view, copies its details and draws it again on "Try again"', async () => {
    const logged = vi.spyOn(console, 'error').mockImplementation(() => {});
    const writeText = vi.fn(async (_text: string) => {});
    vi.stubGlobal('navigator', { ...navigator, clipboard: { writeText } });
    let fail = true;
    const Maybe = () => (fail ? <Broken /> : <p>drawn</p>);
    act(() =>
      view.root.render(
        <ErrorBoundary>
          <Maybe />
        </ErrorBoundary>,
      ),
    );
    const alert = $('[role="alert"]')!;
    expect(alert.querySelector('h2')!.textContent).toBe('This screen hit an error');
    expect(alert.querySelector('p')!.textContent).toBe(
      'The rest of the app is fine — you can go back or copy the technical details to report it. (no rows)',
    );
    expect(logged.mock.calls.some((call) => call[0] === '[boundary]')).toBe(true);

    act(() => buttonWithText('Copy details')!.click());
    expect(writeText).toHaveBeenCalledTimes(1);
    expect(writeText.mock.calls[0]![0]).toMatch(
      /^TypeError: no rows\n[\s\S]*\n--- component stack ---\n[\s\S]*Broken/,
    );

    fail = false;
    act(() => buttonWithText('Try again')!.click());
    expect($('[role="alert"]')).toBeNull();
    expect(view.container.textContent).toBe('drawn');
  });

  it('joins name, message, stack and component stack', () => {
    const error = new RangeError('bad');
    error.stack = 'at x';
    expect(errorDetails(error, '\n    in View')).toBe(
      'RangeError: bad\nat x\n--- component stack ---\n    in View',
    );
  });
});

describe('header', () => {
  function renderHeader(props: Partial<HeaderProps> = {}) {
    const onLens = vi.fn();
    act(() =>
      view.root.render(
        <Header
          view="player"
          lens="scout"
          onLens={onLens}
          scope={{ clubId: 10, clubName: 'Town', nationId: null, nationName: null }}
          roster={[]}
          clubActive={false}
          nationActive={false}
          sexContext={null}
          canGoBack={false}
          onBack={vi.fn()}
          onView={vi.fn()}
          onAbout={vi.fn()}
          availableViews={new Set()}
          {...props}
        />,
      ),
    );
    return onLens;
  }

  const openMenu = () => act(() => $<HTMLButtonElement>('.header-main-menu button')!.click());
  const menuEntries = () => $$('[role="menu"] [data-menu-entry]').map((e) => e.dataset.menuEntry);

  it.each([
    [false, ['palette', 'reload', 'settings', 'logs', 'companionMod', 'feedback', 'support']],
    [true, ['palette', 'reload', 'quickRefresh', 'settings', 'logs', 'companionMod', 'feedback', 'support']],
  ])('classic menu with quick refresh offered %s lists its entries in order', (offered, entries) => {
    setLook('ui.next.chrome', false);
    renderHeader(offered ? { onQuickRefresh: vi.fn() } : {});
    openMenu();
    expect(menuEntries()).toEqual(entries);
  });

  it('disables entries without an action, with the coming-soon tip, and runs the others then closes', () => {
    setLook('ui.next.chrome', false);
    const onOpenLogs = vi.fn();
    renderHeader({ onOpenLogs });
    openMenu();
    const settings = $<HTMLButtonElement>('[data-menu-entry="settings"]')!;
    expect(settings.disabled).toBe(true);
    expect(settings.title).toBe('Coming soon');
    act(() => $<HTMLButtonElement>('[data-menu-entry="logs"]')!.click());
    expect(onOpenLogs).toHaveBeenCalledTimes(1);
    expect($('[role="menu"]')).toBeNull();
  });

  const club = (id: number, manual = false): ManagerEntry => ({
    entity_id: id,
    club_id: id,
    club_name: 'Town',
    nation_id: null,
    nation_name: null,
    primary: !manual,
    manual,
  });
  const nation = (id: number, manual = false): ManagerEntry => ({
    entity_id: id,
    club_id: null,
    club_name: null,
    nation_id: id,
    nation_name: 'Wales',
    primary: !manual,
    manual,
  });
  const bothNames = { clubId: 10, clubName: 'Town', nationId: 2, nationName: 'Wales' };

  it.each([
    ['an empty roster', [], undefined, true],
    ['a club job only', [club(10)], undefined, true],
    ['a club job only, though the scope names a nation too', [club(10)], bothNames, true],
    ['a national team only', [nation(2)], undefined, true],
    ['a club and a national team', [club(10), nation(2, true)], undefined, false],
    ['a club and a national team, though the scope names no nation', [club(10), nation(2)], undefined, false],
    [
      'one job naming a club and a nation',
      [{ ...club(10), nation_id: 2, nation_name: 'Wales' }],
      undefined,
      false,
    ],
  ])('with %s the header offers the manual job: %s', (_name, roster, scope, offered) => {
    setLook('ui.next.chrome', true);
    renderHeader({ roster, ...(scope ? { scope } : {}) });
    openMenu();
    expect(menuEntries().includes('manualJob')).toBe(offered);
    act(() => view.root.render(null));
    setLook('ui.next.chrome', false);
    windowWidth(1920);
    renderHeader({ roster, ...(scope ? { scope } : {}) });
    expect($('.yours-manual') !== null).toBe(offered);
  });

  it.each([
    [1840, true],
    [1841, false],
  ])('classic header at %i px has the lens in the menu: %s', (width, inMenu) => {
    setLook('ui.next.chrome', false);
    windowWidth(width);
    const onLens = renderHeader();
    expect($('.lens-switch') === null).toBe(inMenu);
    openMenu();
    const row = $('[data-menu-row="lens"]');
    expect(row !== null).toBe(inMenu);
    if (row) {
      expect($$('[data-menu-row="lens"] button').map((b) => b.dataset.lens)).toEqual([
        'scout',
        'full',
        'moneyball',
      ]);
      act(() => $<HTMLButtonElement>('[data-menu-row="lens"] [data-lens="moneyball"]')!.click());
      expect(onLens).toHaveBeenCalledWith('moneyball');
    }
  });

  it.each([
    [true, ['full', 'scout', 'moneyball']],
    [false, ['scout', 'full', 'moneyball']],
  ])('the lens switch (next %s) lists %j and ignores a click on the current lens', (next, order) => {
    setLook('ui.next.chrome', next);
    windowWidth(1920);
    const onLens = renderHeader();
    const items = $$<HTMLButtonElement>('.lens-switch [data-lens]');
    expect(items.map((b) => b.dataset.lens)).toEqual(order);
    act(() => $<HTMLButtonElement>('.lens-switch [data-lens="scout"]')!.click());
    expect(onLens).not.toHaveBeenCalled();
    act(() => $<HTMLButtonElement>('.lens-switch [data-lens="full"]')!.click());
    expect(onLens).toHaveBeenCalledWith('full');
  });

  it.each([
    ['one job: no switcher', 1, false],
    ['two jobs: a switcher, disabled until switching exists', 2, true],
  ])('%s', (_name, jobs, shown) => {
    const roster = Array.from({ length: jobs }, (_, i) => ({
      entity_id: i + 10,
      club_id: i + 10,
      club_name: `Club ${i}`,
      nation_id: null,
      nation_name: null,
      primary: i === 0,
      manual: false,
    }));
    renderHeader({ roster });
    const button = $<HTMLButtonElement>('.manager-switcher-button');
    expect(button !== null).toBe(shown);
    if (button) {
      expect(button.disabled).toBe(true);
      expect(button.textContent).toContain('Club 0');
    }
  });

  it('shows a club known only by id as a pending chip leading to the club picker', () => {
    const onPickClub = vi.fn();
    renderHeader({ scope: { clubId: 42, clubName: null, nationId: null, nationName: null }, onPickClub });
    const chip = $<HTMLButtonElement>('[data-yours="pending"]')!;
    expect(chip.textContent).toBe('Club #42');
    act(() => chip.click());
    expect(onPickClub).toHaveBeenCalledTimes(1);
  });

  it.each([
    [undefined, false, 'Your club, Town — coming soon'],
    [vi.fn(), false, 'Open your club, Town'],
    [vi.fn(), true, 'Viewing your club, Town'],
  ])('the club chip with an opener %# tips "%s"', (onYourClub, active, tip) => {
    renderHeader({ onYourClub, clubActive: active });
    const chip = $<HTMLButtonElement>('[data-yours="club"]')!;
    expect(chip.title).toBe(tip);
    expect(chip.disabled).toBe(onYourClub === undefined);
  });

  const nationJob = (entity_id: number, nation: string): ManagerEntry => ({
    entity_id,
    club_id: null,
    club_name: null,
    nation_id: entity_id,
    nation_name: nation,
    primary: false,
    manual: false,
  });

  it.each([
    ['next chip', true, '[data-yours="nation"]', 18],
    ['classic chip', false, '[data-yours="nation"]', 15],
    ['job switcher', true, '.manager-switcher-button', 15],
  ])("the %s shows the user's nation by its game id's flag, %i pixels wide", (_where, next, at, width) => {
    setLook('ui.next.chrome', next);
    // The name would lead to another flag: the game's nation id (801, Wales) decides.
    renderHeader({
      scope: { clubId: null, clubName: null, nationId: 801, nationName: 'Scotland' },
      roster: [nationJob(801, 'Scotland'), nationJob(793, 'Scotland')],
    });
    const flag = $<HTMLImageElement>(`${at} img.nation-flag`)!;
    expect(flag.dataset.flag).toBe('gb-wls');
    expect(flag.style.width).toBe(`${width}px`);
  });
});

describe('lens choice', () => {
  function renderChoice(next: boolean) {
    setLook('ui.next.system', next);
    const onPick = vi.fn();
    act(() => view.root.render(<LensChoice onPick={onPick} />));
    return onPick;
  }
  const press = (key: string, init: KeyboardEventInit = {}, target: EventTarget = window) =>
    act(() => {
      target.dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true, ...init }));
    });

  it.each([
    [true, ['full', 'scout', 'moneyball']],
    [false, ['full', 'moneyball', 'scout']],
  ])('next look %s orders the lenses %j', (next, order) => {
    renderChoice(next);
    expect($$('[data-lens]').map((e) => e.dataset.lens)).toEqual(order);
  });

  it('picks by number key in the next look, but not with a modifier or while typing', () => {
    const onPick = renderChoice(true);
    press('2', { ctrlKey: true });
    press('3', { altKey: true });
    const input = document.createElement('input');
    view.container.append(input);
    press('1', {}, input);
    expect(onPick).not.toHaveBeenCalled();
    press('2');
    expect(onPick).toHaveBeenCalledWith('scout');
  });

  it('has no key shortcuts in the classic look', () => {
    const onPick = renderChoice(false);
    press('1');
    expect(onPick).not.toHaveBeenCalled();
  });

  it.each([
    [false, 'Ability', '138'],
    [true, 'Performance', 'B+'],
  ])('the Full card with hidden ability %s starts with %s', (hidden, label, value) => {
    appStore.setState({ hideAbility: hidden });
    renderChoice(true);
    const tile = $('[data-lens="full"] .lens-tile')!;
    expect(tile.querySelector('span')!.textContent).toBe(label);
    expect(tile.querySelector('strong')!.textContent).toBe(value);
  });
});

describe('app frame', () => {
  let transport: ScriptedTransport;
  const scope = {
    managed_club_id: 10,
    managed_club_name: 'Town',
    managed_nation_id: null,
    managed_nation_name: null,
    roster: [],
  } as unknown as ManagedScope;

  beforeEach(() => {
    window.localStorage.setItem('fmt_discord_seen', '1');
    transport = new ScriptedTransport(async (command) =>
      command === 'plugin:app|version' ? '1.16.0' : null,
    );
    setTransport(transport);
  });

  async function renderApp(state: Partial<AppState> = {}) {
    appStore.setState({
      phase: 'app',
      connState: 'connected',
      scope,
      readStatus: { save_id: 's1', reader_version: '1.16.0' } as ReadStatus,
      ...state,
    });
    await act(async () => {
      view.root.render(<AppFrame />);
      await flushPromises();
    });
  }
  const notices = () => $$('[data-notice]').map((e) => e.dataset.notice);

  it('shows the large-save warning on each event and holds the community notice back meanwhile', async () => {
    window.localStorage.removeItem('fmt_discord_seen');
    await renderApp();
    const community = () => $('[aria-label="Join the FM Tessary community"]');
    expect(community()).not.toBeNull();
    act(() => transport.emit(LARGE_SAVE_EVENT, null));
    expect(notices()).toEqual(['largeSave']);
    expect($('[data-notice="largeSave"]')!.getAttribute('role')).toBe('alert');
    expect(community()).toBeNull();
    act(() => $<HTMLButtonElement>('[data-notice="largeSave"] button')!.click());
    expect(notices()).toEqual([]);
    expect(community()).not.toBeNull();
    act(() => transport.emit(LARGE_SAVE_EVENT, null));
    expect(notices()).toEqual(['largeSave']);
  });

  it('dismisses the updated notice for this version only', async () => {
    await renderApp({ readStatus: { save_id: 's1', reader_version: '1.15.0' } as ReadStatus });
    expect(notices()).toEqual(['updated']);
    expect($('[data-notice="updated"]')!.textContent).toContain('FM Tessary updated to v1.16.0.');
    expect($('[data-notice="updated"]')!.textContent).toContain('read by v1.15.0.');
    act(() => buttonWithText('Dismiss')!.click());
    expect(notices()).toEqual([]);
    expect(window.localStorage.getItem('fmt_reload_dismissed')).toBe('1.16.0');
  });

  it('switches the manager from the header and opens the club picker from the no-club bar', async () => {
    const job = (id: number, club: string | null, nation: string | null) => ({
      entity_id: id,
      club_id: club ? id : null,
      club_name: club,
      nation_id: nation ? id : null,
      nation_name: nation,
      primary: club !== null,
      manual: false,
    });
    const roster = [job(10, 'Town', null), job(20, null, 'Wales')];
    await renderApp({ scope: { ...scope, managed_club_id: null, managed_club_name: null, roster } });
    const switchManager = vi.fn(async () => {});
    act(() => appStore.setState({ switchManager }));
    const switcher = $<HTMLButtonElement>('button[aria-label="Switch manager"]')!;
    expect(switcher.disabled).toBe(false);
    act(() => switcher.click());
    act(() => buttonWithText('Wales')!.click());
    expect(switchManager).toHaveBeenCalledWith(20, true);
    // No club and no nation: the bar's button opens "Set your club".
    expect(notices()).toEqual(['noClub']);
    expect($('[data-notice="noClub"]')!.textContent).toContain(
      "We couldn't detect the club you're managing.",
    );
    const setClub = buttonWithText('Set your club')!;
    expect(setClub.disabled).toBe(false);
    act(() => setClub.click());
    expect($('[role="dialog"][aria-labelledby="set-club-title"]')).not.toBeNull();
  });

  it('asks "Same career?" whenever the store holds a candidate and shows the notice after adopting', async () => {
    const candidate = {
      file_stem: 'old',
      certain: false,
      user_label: 'Derby days',
      club_name: null,
      last_read_at: null,
      tracked_count: 3,
      note_count: 1,
    };
    await renderApp({ phase: 'mode-select', adoptionCandidates: [candidate] });
    expect(document.body.textContent).toContain(
      'This looks like the same career as Derby days (last read —).',
    );
    const adoptSave = vi.fn(async () => {
      appStore.setState({ adoptionCandidates: [], adoptionRecovered: true });
    });
    act(() => appStore.setState({ adoptSave }));
    await act(async () => buttonWithText('Adopt')!.click());
    expect(adoptSave).toHaveBeenCalledWith('old');
    expect(document.body.textContent).not.toContain('Same career?');
    expect(document.body.textContent).toContain(
      'Recovered your watchlist and plans from your previous save data.',
    );
  });

  it('reads the game again from the stale bar\u2019s reload', async () => {
    await renderApp({ staleData: true });
    const loadGame = vi.fn(async () => {});
    act(() => appStore.setState({ loadGame }));
    act(() => buttonWithText('Reload from FM')!.click());
    expect(loadGame).toHaveBeenCalledTimes(1);
  });

  it('asks before leaving Scout for Full, and not again after "don\u2019t ask again"', async () => {
    setLook('ui.next.chrome', true);
    await renderApp({ mode: 'scout' });
    const choose = (lens: string) =>
      act(() => $<HTMLButtonElement>(`.lens-switch [data-lens="${lens}"]`)!.click());
    const dialog = () => $('[role="alertdialog"]');

    choose('full');
    expect(dialog()).not.toBeNull();
    expect(document.activeElement?.textContent).toBe('Stay in Scout');
    act(() => buttonWithText('Stay in Scout')!.click());
    expect(dialog()).toBeNull();
    expect(appStore.getState().mode).toBe('scout');

    choose('full');
    act(() => $<HTMLElement>('[data-testid="reveal-backdrop"]')!.click());
    expect(appStore.getState().mode).toBe('scout');

    choose('full');
    act(() => $<HTMLInputElement>('[role="alertdialog"] input[type="checkbox"]')!.click());
    act(() => buttonWithText('Reveal true values')!.click());
    expect(appStore.getState().mode).toBe('full');
    expect(dialog()).toBeNull();

    choose('scout');
    choose('full');
    expect(dialog()).toBeNull();
    expect(appStore.getState().mode).toBe('full');
  });

  it.each([
    ['the warning is turned off', { fmt_reveal_warn: '0' }, 'full', 'full'],
    ['Moneyball is asked for', {}, 'moneyball', 'moneyball'],
  ])('switches at once when %s', async (_name, stored, to, mode) => {
    for (const [key, value] of Object.entries(stored)) window.localStorage.setItem(key, value);
    setLook('ui.next.chrome', true);
    await renderApp({ mode: 'scout' });
    act(() => $<HTMLButtonElement>(`.lens-switch [data-lens="${to}"]`)!.click());
    expect($('[role="alertdialog"]')).toBeNull();
    expect(appStore.getState().mode).toBe(mode);
  });

  it.each([
    ['app', 'player'],
    ['mode-select', 'team'],
  ] as const)('Alt+← and the mouse back button in phase %s leave the view at %s', async (phase, expected) => {
    await renderApp({
      phase,
      view: 'team',
      navHistory: [{ view: 'player', uid: null, team: null, nat: null }],
    });
    act(() => {
      window.dispatchEvent(
        new KeyboardEvent('keydown', { key: 'ArrowLeft', altKey: true, cancelable: true }),
      );
    });
    expect(appStore.getState().view).toBe(expected);
    appStore.setState({ view: 'team', navHistory: [{ view: 'player', uid: null, team: null, nat: null }] });
    act(() => {
      window.dispatchEvent(new MouseEvent('mouseup', { button: 3, cancelable: true }));
    });
    expect(appStore.getState().view).toBe(expected);
  });

  it('marks the root element compact below 1240 px and follows the density preference above it', async () => {
    vi.stubGlobal('innerWidth', 1600);
    await renderApp();
    const density = () => document.documentElement.getAttribute('data-density');
    expect(density()).toBe('spacious');
    act(() => setDensity('compact'));
    expect(density()).toBe('compact');
    act(() => setDensity('spacious'));
    vi.stubGlobal('innerWidth', 1239);
    act(() => {
      window.dispatchEvent(new Event('resize'));
    });
    expect(density()).toBe('compact');
  });

  it('sets the web view zoom from the zoom preference and ignores a refusal', async () => {
    transport = new ScriptedTransport(async (command) => {
      if (command === 'plugin:webview|set_webview_zoom') throw 'Command not allowed by ACL';
      return null;
    });
    setTransport(transport);
    await renderApp();
    await act(async () => {
      setUiZoom(125);
      await flushPromises();
    });
    const zooms = transport.calls.filter((c) => c.command === 'plugin:webview|set_webview_zoom');
    expect(zooms.map((c) => (c.args as { value: number }).value)).toEqual([1, 1.25]);
    expect($('[data-testid="app-header"]')).not.toBeNull();
  });

  it('toggles the palette with Ctrl+K and carries out its actions after closing it', async () => {
    await renderApp({ mode: 'full', view: 'player' });
    const palette = () => document.querySelector('[data-testid="command-palette"]');
    const ctrlK = () =>
      act(() => {
        window.dispatchEvent(new KeyboardEvent('keydown', { key: 'k', ctrlKey: true, cancelable: true }));
      });
    ctrlK();
    expect(palette()).not.toBeNull();
    ctrlK();
    expect(palette()).toBeNull();
    const choose = async (item: string) => {
      ctrlK();
      await act(async () => {
        document.querySelector<HTMLElement>(`[data-item="${item}"]`)!.click();
        await flushPromises();
      });
      expect(palette()).toBeNull();
    };
    await choose('mode-moneyball');
    expect(appStore.getState().mode).toBe('moneyball');
    await choose('myclub');
    expect(appStore.getState()).toMatchObject({ view: 'team', navTeam: { id: 10, name: 'Town' } });
    await choose('view-player');
    expect(appStore.getState()).toMatchObject({ view: 'player', selectedUid: null });
    await choose('view-nation');
    expect(appStore.getState()).toMatchObject({ view: 'nation', selectedUid: null });
    await choose('settings');
    const settings = () => document.querySelector('[data-testid="settings-page"]');
    expect(settings()).not.toBeNull();
    await act(async () => {
      [...settings()!.querySelectorAll('button')]
        .find((b) => b.textContent === 'Open role-ratings editor \u2192')!
        .click();
      await flushPromises();
    });
    expect(settings()).toBeNull();
    expect(document.body.textContent).toContain('Role ratings editor');
    // Several screens open and close in turn: more than the default time on a loaded machine.
  }, 60_000);

  it('shows the connect screen in the main area while no save is connected', async () => {
    await renderApp({ connState: 'error', connError: 'boom' });
    expect($('[data-testid="connect-status"]')?.textContent).toContain('boom');
  });

  it('follows the read\u2019s progress while the loading phase shows', async () => {
    await renderApp({ phase: 'loading', progress: { phase: 'scan', done: 1, total: 4 } });
    // 26 + 26 / 4 and 26 + 26 * 3 / 4, rounded.
    expect($('[data-testid="loading-bar"]')?.getAttribute('aria-valuenow')).toBe('33');
    act(() => appStore.setState({ progress: { phase: 'scan', done: 3, total: 4 } }));
    expect($('[data-testid="loading-bar"]')?.getAttribute('aria-valuenow')).toBe('46');
  });
});

describe('open logs folder', () => {
  it('opens the resolved log folder', async () => {
    const transport = new ScriptedTransport(async (command) =>
      command === 'plugin:path|resolve_directory' ? '/logs' : null,
    );
    setTransport(transport);
    await openLogsFolder();
    expect(transport.calls.map((c) => [c.command, c.args])).toEqual([
      ['plugin:path|resolve_directory', { directory: 17 }],
      ['plugin:opener|open_path', { path: '/logs' }],
    ]);
  });

  it('reports a failure on the console', async () => {
    const logged = vi.spyOn(console, 'error').mockImplementation(() => {});
    setTransport(
      new ScriptedTransport(async (command) => {
        if (command === 'plugin:opener|open_path') throw 'Not allowed to open path /x';
        return '/x';
      }),
    );
    await openLogsFolder();
    expect(logged).toHaveBeenCalledWith('[open-logs]', 'Not allowed to open path /x');
  });
});
