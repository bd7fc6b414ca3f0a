import { act } from 'react';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { initI18n } from '../i18n';
import { setTransport } from '../ipc';
import { basePlayerFilter } from '../shared/filters';
import { appStore, resetAppStoreForTests } from '../store';
import { resetSaveContextForTests } from '../store/saveContext';
import { useTestRoot } from '../test/reactRoot';
import { readStatus } from '../test/readStatus';
import { ScriptedTransport, flushPromises } from '../test/scriptedTransport';
import { MessageToast } from './MessageToast';
import { PlayerToolbar, countPill, shortlistHint, type PlayerToolbarProps } from './PlayerToolbar';

const view = useTestRoot();

beforeAll(async () => {
  await initI18n();
});
beforeEach(() => {
  window.localStorage.clear();
  resetSaveContextForTests();
  resetAppStoreForTests();
  setTransport(new ScriptedTransport(async () => ({ rows: [], total: 0 })));
});
afterEach(() => setTransport(undefined));

describe('the count pill', () => {
  it('counts against the matching total when the filter narrows the save', () => {
    expect(countPill(200, 1_234, 20_000)).toEqual({ loaded: 200, matching: 1_234, narrowed: true });
  });
  it('counts against the save with no match total, not narrowed', () => {
    expect(countPill(200, 0, 20_000)).toEqual({ loaded: 200, matching: 20_000, narrowed: false });
  });
  it('is not narrowed when everything matches', () => {
    expect(countPill(150, 150, null)).toEqual({ loaded: 150, matching: 150, narrowed: false });
  });
});

describe('the shortlist bar’s hint', () => {
  it.each([
    { name: 'a chip set', chips: 1, hide: true, hint: { kind: 'filtered', n: 12, m: 30 } },
    { name: 'no chips, retiring hidden', chips: 0, hide: true, hint: { kind: 'retiring', n: 12, m: 30 } },
    { name: 'no chips, retiring shown', chips: 0, hide: false, hint: { kind: 'missing', n: 18 } },
  ])('with 30 on the list and 12 matching: $name', ({ chips, hide, hint }) => {
    expect(shortlistHint(30, 12, chips, hide)).toEqual(hint);
  });
  it('says nothing when every listed player matches', () => {
    expect(shortlistHint(30, 30, 2, true)).toEqual({ kind: 'none' });
  });
});

interface ToolbarCalls {
  cleared: number;
  toggled: number;
  selectionCleared: number;
  newLists: Array<number[] | null>;
  roleAttrs: boolean[];
}

function renderToolbar(props: Partial<PlayerToolbarProps> = {}): ToolbarCalls {
  const calls: ToolbarCalls = { cleared: 0, toggled: 0, selectionCleared: 0, newLists: [], roleAttrs: [] };
  act(() =>
    view.root.render(
      <PlayerToolbar
        lens="full"
        selectMode={false}
        selected={[]}
        onToggleSelect={() => calls.toggled++}
        onClearSelection={() => calls.selectionCleared++}
        onNewList={(uids) => calls.newLists.push(uids)}
        roleAttrs={null}
        onOpenColumns={() => {}}
        onClearTiers={() => calls.cleared++}
        firstTierLabel={null}
        {...props}
      />,
    ),
  );
  return calls;
}

const button = (text: string) =>
  [...view.container.querySelectorAll('button')].find((b) => b.textContent?.includes(text))!;

describe('the toolbar', () => {
  it('applies a suggestion at once when only the reach filter is set', async () => {
    appStore.setState({
      filter: { ...basePlayerFilter(), reach_managed_club_rep: 5000, reach_threshold_x100: 130 },
      readStatus: readStatus({ save_id: 'career', native_count: 500 }),
    });
    const calls = renderToolbar();
    await act(async () => {
      button('Prime years').click();
      await flushPromises();
    });
    expect(appStore.getState().filter).toMatchObject({ age_min: 24, age_max: 28, sort_by: 'ca' });
    expect(calls.cleared).toBe(1);
    expect(view.container.textContent).not.toContain('Combine');
  });

  it('asks Combine or Replace when another chip is set', async () => {
    appStore.setState({
      filter: { ...basePlayerFilter(), nation_ids: [7] },
      readStatus: readStatus({ save_id: 'career', native_count: 500 }),
    });
    renderToolbar();
    await act(async () => {
      button('Prime years').click();
      await flushPromises();
    });
    expect(view.container.textContent).toContain('You have 1 active filter.');
    expect(appStore.getState().filter.age_min).toBeUndefined();
    await act(async () => {
      button('Replace').click();
      await flushPromises();
    });
    expect(appStore.getState().filter).toMatchObject({ age_min: 24, nation_ids: [] });
    expect(view.container.textContent).not.toContain('Combine');
  });

  it('shows the chips, clears one and all, and names an unknown nation by its id', async () => {
    appStore.setState({
      filter: { ...basePlayerFilter(), age_min: 30, nation_ids: [7] },
      readStatus: readStatus({ save_id: 'career', native_count: 500 }),
    });
    setTransport(new ScriptedTransport(async () => Promise.reject('no directory')));
    renderToolbar();
    await act(async () => flushPromises());
    const chips = view.container.querySelector('[data-testid="chips-bar"]')!;
    expect(chips.textContent).toContain('Age 30–45');
    expect(chips.textContent).toContain('Nation Nation #7');
    expect(button('Filters').textContent).toBe('Filters2');
    await act(async () => {
      view.container.querySelector<HTMLButtonElement>('[aria-label="Clear Age"]')!.click();
      await flushPromises();
    });
    expect(appStore.getState().filter.age_min).toBeNull();
    await act(async () => {
      button('Clear all').click();
      await flushPromises();
    });
    expect(appStore.getState().filter.nation_ids).toEqual([]);
  });

  it('names the chips’ nation and competition once the directories answer', async () => {
    appStore.setState({ filter: { ...basePlayerFilter(), nation_ids: [7], competition_ids: [3] } });
    setTransport(
      new ScriptedTransport(async (command) =>
        command === 'db_query_nation_directory'
          ? [{ id: 7, name: 'Ruritania' }]
          : [{ id: 3, name: 'Premier' }],
      ),
    );
    renderToolbar();
    await act(async () => flushPromises());
    const chips = view.container.querySelector('[data-testid="chips-bar"]')!;
    expect(chips.textContent).toContain('Nation Ruritania');
    expect(chips.textContent).toContain('League Premier');
  });

  it.each([
    { mode: 'scout', hideAbility: false, fog: true },
    { mode: 'full', hideAbility: true, fog: true },
    { mode: 'full', hideAbility: false, fog: false },
  ] as const)(
    'names the chips’ nations with scout fog $fog in the $mode lens (ability hidden: $hideAbility)',
    async ({ mode, hideAbility, fog }) => {
      appStore.setState({ mode, hideAbility, filter: { ...basePlayerFilter(), nation_ids: [7] } });
      const transport = new ScriptedTransport(async () => []);
      setTransport(transport);
      renderToolbar({ lens: mode });
      await act(async () => flushPromises());
      const asked = transport.calls.filter((call) => call.command === 'db_query_nation_directory');
      expect(asked).toHaveLength(1);
      expect((asked[0]!.args as { scoutFog?: boolean }).scoutFog).toBe(fog);
    },
  );

  it('reads the count pill against the matching total', () => {
    appStore.setState({
      rows: [{ uid: 1, age: 20 }],
      matchTotal: 12,
      readStatus: readStatus({ save_id: 'career', native_count: 500 }),
    });
    renderToolbar();
    expect(view.container.querySelector('[data-testid="count-pill"]')!.textContent).toBe('1 of 12 matching');
  });
});

const lists = (...specs: Array<[id: string, name: string, uids: number[]]>) => ({
  activeId: specs[0]![0],
  lists: specs.map(([id, name, uids]) => ({ id, name, uids })),
});

function openMenu(trigger: HTMLElement) {
  act(() => trigger.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true })));
}

const menuItem = (text: string) =>
  [...document.querySelectorAll<HTMLElement>('[data-testid="selection-menu"] [role="menuitem"]')].find(
    (item) => item.textContent?.includes(text),
  )!;

describe('the selection bar', () => {
  beforeEach(() => {
    appStore.setState({
      readStatus: readStatus({ save_id: 'career', native_count: 500 }),
      shortlistColl: lists(['default', 'Shortlist', [2]], ['sl_b', 'Targets', []]),
      rows: [1, 2, 3].map((uid) => ({ uid, age: 20 })),
      matchTotal: 900,
    });
  });
  const bar = () => view.container.querySelector<HTMLElement>('[data-testid="selection-bar"]');

  it('shows only in select mode, with its hint while nothing is ticked', () => {
    renderToolbar();
    expect(bar()).toBeNull();
    renderToolbar({ selectMode: true });
    expect(bar()!.textContent).toContain(
      'Tick the players you want, or shift-click to take a whole run of them.',
    );
    expect(bar()!.textContent).not.toContain('Add to shortlist');
  });

  it('counts the ticked players and says when the match set is only partly loaded', () => {
    renderToolbar({ selectMode: true, selected: [3, 1] });
    expect(bar()!.textContent).toContain('2 selected');
    expect(bar()!.textContent).toContain('3 of 900 matching are loaded — scroll to load more');
    act(() => appStore.setState({ matchTotal: 3 }));
    renderToolbar({ selectMode: true, selected: [3, 1] });
    expect(bar()!.textContent).not.toContain('scroll to load more');
  });

  it('adds the selection to a chosen list, in the order it was ticked, without repeating a listed player', async () => {
    renderToolbar({ selectMode: true, selected: [3, 2, 1] });
    openMenu(button('Add to shortlist'));
    expect(menuItem('Targets').textContent).toBe('Targets0');
    await act(async () => {
      menuItem('Shortlist').click();
      await flushPromises();
    });
    expect(appStore.getState().shortlistColl.lists[0]!.uids).toEqual([2, 3, 1]);
  });

  it('hands the selection to the new-list dialog, and clears it or leaves select mode', () => {
    const calls = renderToolbar({ selectMode: true, selected: [3, 1] });
    openMenu(button('Add to shortlist'));
    act(() => menuItem('New list…').click());
    expect(calls.newLists).toEqual([[3, 1]]);
    act(() => button('Clear').click());
    expect(calls.selectionCleared).toBe(1);
    act(() => button('Done').click());
    expect(calls.toggled).toBe(1);
  });
});

describe('the shortlist bar’s new list', () => {
  it('opens the new-list dialog for an empty list', () => {
    appStore.setState({
      shortlistView: true,
      shortlistColl: lists(['default', 'Shortlist', []]),
      readStatus: readStatus({ save_id: 'career', native_count: 500 }),
    });
    const calls = renderToolbar();
    const plus = button('+ New');
    expect(plus.title).toBe('New shortlist');
    act(() => plus.click());
    expect(calls.newLists).toEqual([null]);
  });
});

describe('the "Role attrs" switch', () => {
  it('shows only with a role filter and hands over its new state', () => {
    renderToolbar();
    expect(view.container.textContent).not.toContain('Role attrs');
    const calls = renderToolbar({ roleAttrs: { on: true, onChange: (on) => calls.roleAttrs.push(on) } });
    const box = view.container.querySelector<HTMLInputElement>('.fmt-role-attrs input')!;
    expect(box.checked).toBe(true);
    expect(box.closest('label')!.title).toBe("Show this role's key attributes as columns in the results");
    act(() => box.click());
    expect(calls.roleAttrs).toEqual([false]);
    // It stands before the count pill.
    const order = [...view.container.querySelectorAll('.fmt-role-attrs, [data-testid="count-pill"]')];
    expect(order.map((el) => el.className)).toEqual(['fmt-role-attrs', 'fmt-count-pill']);
  });
});

describe('the toast', () => {
  afterEach(() => vi.useRealTimers());
  const toast = () => document.querySelector<HTMLElement>('[data-testid="message-toast"]');

  it('shows the shortlist manager’s message until it is clicked', async () => {
    appStore.setState({
      readStatus: readStatus({ save_id: 'career', native_count: 500 }),
      shortlistColl: lists(['default', 'Shortlist', [1, 2]], ['sl_b', 'Targets', []]),
    });
    renderToolbar();
    act(() => button('Manage').click());
    const manager = document.querySelector<HTMLElement>('.dialog')!;
    act(() => [...manager.querySelectorAll('button')].find((b) => b.textContent === 'Copy→')!.click());
    act(() => [...manager.querySelectorAll('button')].find((b) => b.textContent === 'Targets')!.click());
    expect(toast()!.textContent).toBe('Copied 2 players into "Targets"');
    expect(toast()!.title).toBe('Dismiss');
    act(() => toast()!.click());
    expect(toast()).toBeNull();
  });

  it('goes after seven seconds, counted afresh for a new message', () => {
    vi.useFakeTimers();
    let dismissed = 0;
    const show = (id: number, text: string) =>
      act(() => view.root.render(<MessageToast message={{ id, text }} onDismiss={() => dismissed++} />));
    show(1, 'Exported');
    act(() => vi.advanceTimersByTime(6_000));
    show(2, 'Exported');
    act(() => vi.advanceTimersByTime(6_000));
    expect(dismissed).toBe(0);
    act(() => vi.advanceTimersByTime(1_000));
    expect(dismissed).toBe(1);
  });
});

describe('the classic toolbar', () => {
  beforeEach(() => window.localStorage.setItem('fmt_flag.ui.next.recruit', '0'));
  const popover = () => document.querySelector<HTMLElement>('[data-testid="suggestions-popover"]');
  const toolbar = () => view.container.querySelector<HTMLElement>('[role="toolbar"]')!;

  it('lays out its own search box, band legend, switch and icon-only Columns button, with no suggestion bar', () => {
    appStore.setState({ readStatus: readStatus({ save_id: 'career', native_count: 500 }) });
    const calls = renderToolbar({ roleAttrs: { on: false, onChange: () => {} } });
    // The shortcut as a keyboard off Apple's names it.
    expect(toolbar().querySelector('input[type="search"]')!.getAttribute('placeholder')).toBe(
      'Search players…  Ctrl K',
    );
    expect(toolbar().querySelector('kbd')).toBeNull();
    expect(view.container.querySelector('.fmt-ps-sugs')).toBeNull();
    expect(toolbar().querySelector('.fmt-dt-legend')).not.toBeNull();
    const tail = [...toolbar().children].slice(-4).map((el) => el.className);
    expect(tail).toEqual(['fmt-dt-legend', 'fmt-count-pill', 'fmt-role-attrs', 'btn btn-ghost btn-icon']);
    const columns = toolbar().lastElementChild as HTMLButtonElement;
    expect(columns.textContent).toBe('');
    expect(columns.getAttribute('aria-label')).toBe('Choose columns');
    expect(calls.cleared).toBe(0);
  });

  it('applies a suggestion from its popover at once when no other chip is set, and closes', async () => {
    appStore.setState({
      filter: basePlayerFilter(),
      readStatus: readStatus({ save_id: 'career', native_count: 500 }),
    });
    const calls = renderToolbar();
    act(() => button('Suggestions').click());
    expect(popover()!.querySelector('.fmt-sug-head')!.textContent).toBe('Suggestions');
    expect(popover()!.textContent).toContain('Peak age 24–28');
    expect(popover()!.textContent).toContain('Roles live in Filters → Role fit.');
    await act(async () => {
      [...popover()!.querySelectorAll('button')].find((b) => b.textContent?.includes('Prime years'))!.click();
      await flushPromises();
    });
    expect(appStore.getState().filter).toMatchObject({ age_min: 24, age_max: 28 });
    expect(calls.cleared).toBe(1);
    expect(popover()).toBeNull();
  });

  it('asks Combine or Replace in the popover, goes back, and drops the question when closed', async () => {
    appStore.setState({
      filter: { ...basePlayerFilter(), nation_ids: [7] },
      readStatus: readStatus({ save_id: 'career', native_count: 500 }),
    });
    renderToolbar();
    const pickPrime = () =>
      act(() =>
        [...popover()!.querySelectorAll('button')]
          .find((b) => b.textContent?.includes('Prime years'))!
          .click(),
      );
    act(() => button('Suggestions').click());
    pickPrime();
    expect(popover()!.textContent).toContain(
      'You have 1 active filter. Keep them and add this, or start fresh?',
    );
    act(() =>
      [...popover()!.querySelectorAll('button')]
        .find((b) => b.textContent === '← Back to suggestions')!
        .click(),
    );
    expect(popover()!.textContent).toContain('Peak age 24–28');
    pickPrime();
    act(() => document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true })));
    expect(popover()).toBeNull();
    act(() => button('Suggestions').click());
    expect(popover()!.textContent).not.toContain('Keep them and add this');
    pickPrime();
    await act(async () => {
      [...popover()!.querySelectorAll('button')].find((b) => b.textContent === 'Combine')!.click();
      await flushPromises();
    });
    expect(appStore.getState().filter).toMatchObject({ age_min: 24, nation_ids: [7] });
    expect(popover()).toBeNull();
  });
});
