import { act } from 'react';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { initI18n } from '../i18n';
import { installRoleCatalogue } from '../roles';
import type { EnrichmentRecord } from '../scout';
import { appStore, resetAppStoreForTests } from '../store';
import { setTransport } from '../ipc';
import { useTestRoot } from '../test/reactRoot';
import { readStatus } from '../test/readStatus';
import { ScriptedTransport, flushPromises } from '../test/scriptedTransport';
import { PlayerTable } from './PlayerTable';
import {
  alwaysShownColumns,
  grownAutoWidths,
  headerClick,
  selectionKey,
  serverSortInUse,
  tiersInUse,
} from './tableModel';
import type { ColumnDef } from './columns';
import type { PlayerListRow } from '../data/playerTypes';

const view = useTestRoot();

beforeAll(async () => {
  await initI18n();
});

beforeEach(() => {
  window.localStorage.clear();
  resetAppStoreForTests();
  installRoleCatalogue([]);
});

afterEach(() => {
  installRoleCatalogue([]);
});

const rows: PlayerListRow[] = [
  { uid: 1, common_name: 'Ann', age: 30, ca: 160, pa: 170, positions_short: 'ST' },
  { uid: 2, common_name: 'Bob', age: 20, ca: 150, pa: 180, positions_short: 'ST' },
  { uid: 3, common_name: 'Cid', age: 25, ca: 140, pa: 150, positions_short: 'GK' },
];

function record(familiarity: Record<string, number>, type: string, pct: number): EnrichmentRecord {
  return {
    attrs: {},
    knowledge: {},
    canonical: { positionFamiliarity: familiarity, type } as unknown as EnrichmentRecord['canonical'],
    summary: {
      bestRoles: [],
      bestIpRoles: [],
      bestOopRoles: [],
      allRoleFits: [
        { roleId: 'af', slot: 'STC', pct, name: 'Advanced Forward' },
        { roleId: 'gk', slot: 'GK', pct, name: 'Goalkeeper' },
      ],
    },
  };
}

function renderTable(lens: 'full' | 'scout' | 'moneyball' = 'full') {
  const setSort = vi.fn();
  const loadMore = vi.fn(async () => {});
  appStore.setState({
    rows,
    filter: { ...appStore.getState().filter, sort_by: 'ca', sort_dir: 'desc' },
    hasMore: true,
    matchTotal: 50,
    setSort,
    loadMore,
  });
  act(() => view.root.render(<PlayerTable lens={lens} onOpenPlayer={() => {}} />));
  return { setSort, loadMore };
}

function names() {
  return [...view.container.querySelectorAll('tbody tr[data-uid]')].map((tr) => tr.getAttribute('data-uid'));
}

function header(id: string) {
  const th = view.container.querySelector(`th[data-col="${id}"]`);
  if (!th) throw new Error(`no header ${id}`);
  return th;
}

function click(id: string, shiftKey = false) {
  act(() => header(id).dispatchEvent(new MouseEvent('click', { bubbles: true, shiftKey })));
}

// A table render is heavy in jsdom; a loaded machine must not fail it on time.
describe('the player table', { timeout: 20_000 }, () => {
  it('draws the loaded rows in the server order, with CA in lens full only', () => {
    renderTable();
    expect(names()).toEqual(['1', '2', '3']);
    expect(header('ca').getAttribute('aria-sort')).toBe('descending');
    act(() => view.root.render(<PlayerTable lens="scout" onOpenPlayer={() => {}} />));
    expect(view.container.querySelector('th[data-col="ca"]')).toBeNull();
    expect(view.container.querySelector('th[data-col="pa"]')).toBeNull();
  });

  it('asks the back end for the new order on a plain click on CA', () => {
    const { setSort } = renderTable();
    click('ca');
    expect(setSort).toHaveBeenCalledWith('ca', 'asc');
    expect(names()).toEqual(['3', '2', '1']);
  });

  it('adds a second tier on shift-click without asking anything', () => {
    const { setSort } = renderTable();
    click('age', true);
    expect(setSort).not.toHaveBeenCalled();
    expect(header('age').querySelector('.sort-rank')?.textContent).toBe('2');
    expect(header('ca').querySelector('.sort-rank')?.textContent).toBe('1');
    expect(header('ca').getAttribute('aria-sort')).toBe('descending');
    expect(header('age').getAttribute('aria-sort')).toBeNull();
    click('age', true);
    expect(header('age').querySelector('.sort-dir')?.textContent).toBe('▲');
  });

  it('reorders only the loaded rows on a plain click on Fit at', () => {
    installRoleCatalogue([
      { id: 'af', name: 'Advanced Forward', phase: 'IP', key: [], preferable: [], slots: ['STC'] },
      { id: 'gk', name: 'Goalkeeper', phase: 'IP', key: [], preferable: [], slots: ['GK'] },
    ]);
    window.localStorage.setItem('fmt_cols', JSON.stringify(['posfit']));
    appStore.setState({
      enriched: new Map<number, EnrichmentRecord>([
        [1, record({ ST: 10 }, 'OUTFIELD', 90)],
        [2, record({ ST: 20 }, 'OUTFIELD', 70)],
        [3, record({ GK: 20 }, 'GK', 90)],
      ]),
    });
    const { setSort } = renderTable();
    click('posfit');
    expect(setSort).not.toHaveBeenCalled();
    // Bob 70 % at full familiarity, Ann 90 % × 10/18, and the goalkeeper who cannot play there last.
    expect(names()).toEqual(['2', '1', '3']);
    expect(view.container.querySelector('tr[data-uid="3"] td[data-col="posfit"]')?.textContent).toBe('—');
  });

  it('shows the footer counts and asks for more when scrolled near the end', () => {
    const { loadMore } = renderTable();
    const footer = view.container.querySelector('.fmt-dt-foot')!.textContent!;
    expect(footer).toContain('3 loaded');
    expect(footer).toContain('50 matching');
    const scroller = view.container.querySelector('.pt-scroll')!;
    act(() => scroller.dispatchEvent(new Event('scroll')));
    expect(loadMore).toHaveBeenCalledTimes(1);
  });

  it('shows the error state with a way to try again', () => {
    const refreshRows = vi.fn(async () => {});
    appStore.setState({ rows: [], rowsError: true, loadingRows: false, refreshRows });
    act(() => view.root.render(<PlayerTable lens="full" onOpenPlayer={() => {}} />));
    const alert = view.container.querySelector('[role="alert"]')!;
    expect(alert.textContent).toContain("The search couldn't finish");
    act(() => alert.querySelector('button')!.dispatchEvent(new MouseEvent('click', { bubbles: true })));
    expect(refreshRows).toHaveBeenCalled();
  });
});

describe('the table model', () => {
  it.each([
    ['no filter', {}, ['player', 'pos', 'value', 'wage']],
    ['a role-fit filter', { role_fit_min: 70 }, ['player', 'pos', 'value', 'wage', 'role', 'posfit']],
    ['attribute minimums', { attr_minimums: [['Pace', 14]] }, ['player', 'pos', 'value', 'wage', 'a:Pace']],
    ['a release clause', { release_clause_max: 5e6 }, ['player', 'pos', 'value', 'wage', 'clause']],
  ] as const)('never hides the reader columns nor those of %s', (_, filter, expected) => {
    const columns = [
      { id: 'role', classes: ['col-hide-sm', 'col-role'] },
      { id: 'posfit', classes: ['col-hide-sm'] },
      { id: 'goals', classes: ['num', 'col-hide-sm'] },
    ];
    expect([...alwaysShownColumns(columns, filter as never)]).toEqual(expected);
  });

  const column = (id: string, serverSort: string | null): ColumnDef => ({
    id,
    label: id,
    classes: [],
    serverSort,
    sortValue: () => 0,
    cell: () => null,
  });

  it('empties the selection on a filter change and keeps it on a sort', () => {
    const filter = { age_max: 21, sort_by: 'ca', sort_dir: 'desc', offset: 0, limit: 200 };
    const key = selectionKey('s1', 'full', false, filter);
    expect(
      selectionKey('s1', 'full', false, { ...filter, sort_by: 'age', sort_dir: 'asc', offset: 200 }),
    ).toBe(key);
    expect(selectionKey('s1', 'full', false, { ...filter, age_max: 23 })).not.toBe(key);
    expect(selectionKey('s1', 'scout', false, filter)).not.toBe(key);
  });

  it('follows the server sort on the page when the view has no tiers', () => {
    const columns = [column('player', 'surname'), column('rec', 'rec_score')];
    expect(tiersInUse([], columns, { key: 'rec_score', dir: -1 })).toEqual([{ id: 'rec', dir: -1 }]);
    expect(serverSortInUse({}, 'moneyball', false)).toEqual({ key: 'value', dir: -1 });
    expect(serverSortInUse({ sort_by: 'ca', sort_dir: 'asc' }, 'full', true)).toEqual({
      key: 'value',
      dir: 1,
    });
  });

  it('asks the server only for plain clicks on server-sorted columns', () => {
    expect(headerClick([{ id: 'ca', dir: -1 }], column('ca', 'ca'), false)).toEqual({
      tiers: [{ id: 'ca', dir: 1 }],
      setSort: ['ca', 'asc'],
    });
    expect(headerClick([], column('pos', 'pos'), false).setSort).toEqual(['pos', 'asc']);
    expect(headerClick([{ id: 'ca', dir: -1 }], column('posfit', null), false).setSort).toBeNull();
    expect(headerClick([{ id: 'ca', dir: -1 }], column('age', 'age'), true).setSort).toBeNull();
  });

  it('grows an auto width only past 1 px of need, rounded up and at most 320 px', () => {
    expect(
      grownAutoWidths({}, { age: 80.5, value: 96.9, nat: null }, { age: 80, value: 96, nat: 56 }),
    ).toBeNull();
    expect(grownAutoWidths({}, { age: 81.2 }, { age: 80 })).toEqual({ age: 82 });
    expect(grownAutoWidths({ age: 82 }, { age: 82.5 }, { age: 82 })).toBeNull();
    expect(grownAutoWidths({}, { clause: 900 }, { clause: 96 })).toEqual({ clause: 320 });
  });
});

describe('select mode and new lists', { timeout: 20_000 }, () => {
  beforeEach(() => {
    setTransport(new ScriptedTransport(async () => null));
    appStore.setState({ readStatus: readStatus({ save_id: 'career', native_count: 500 }) });
  });
  afterEach(() => setTransport(undefined));

  const buttonNamed = (text: string, root: ParentNode = document) =>
    [...root.querySelectorAll<HTMLButtonElement>('button')].find((b) => b.textContent?.trim() === text)!;
  const rowOf = (uid: number) => view.container.querySelector<HTMLElement>(`tr[data-uid="${uid}"]`)!;
  const itemNamed = (text: string) =>
    [...document.querySelectorAll<HTMLElement>('[role="menuitem"]')].find((el) =>
      el.textContent?.startsWith(text),
    )!;

  async function createInDialog() {
    const dialog = document.querySelector<HTMLElement>('.prompt-dialog')!;
    expect(dialog.querySelector('h2')!.textContent).toBe('New shortlist');
    expect(dialog.textContent).toContain('List name');
    expect(dialog.querySelector('input')!.value).toBe('List 2');
    await act(async () => {
      buttonNamed('Create', dialog).click();
      await flushPromises();
    });
    expect(document.querySelector('.prompt-dialog')).toBeNull();
  }

  it('ticks a run with shift-click and makes a new list of it from the row menu', async () => {
    renderTable();
    act(() => buttonNamed('Select').click());
    const bar = () => view.container.querySelector('[data-testid="selection-bar"]')!;
    expect(bar().textContent).toContain('Tick the players you want');
    act(() => rowOf(1).click());
    act(() => rowOf(3).dispatchEvent(new MouseEvent('click', { bubbles: true, shiftKey: true })));
    expect(bar().textContent).toContain('3 selected');
    expect(bar().textContent).toContain('3 of 50 matching are loaded — scroll to load more');

    act(() =>
      rowOf(2).dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, clientX: 5, clientY: 5 })),
    );
    act(() => itemNamed('Add 3 selected to shortlist').click());
    act(() => itemNamed('New list…').click());
    await createInDialog();
    const { shortlistColl } = appStore.getState();
    expect(shortlistColl.lists.map((l) => [l.name, l.uids])).toEqual([
      ['Shortlist', []],
      ['List 2', [1, 2, 3]],
    ]);
    expect(shortlistColl.activeId).toBe(shortlistColl.lists[1]!.id);

    act(() => buttonNamed('Done').click());
    expect(view.container.querySelector('[data-testid="selection-bar"]')).toBeNull();
    expect(view.container.querySelector('tr.selected')).toBeNull();
  });

  it('ticks every loaded row from the header checkbox, shows a partial pick as mixed and unticks all', () => {
    renderTable();
    act(() => buttonNamed('Select').click());
    const box = () => view.container.querySelector<HTMLInputElement>('[data-testid="select-all"]')!;
    const bar = () => view.container.querySelector('[data-testid="selection-bar"]')!;
    expect(box().getAttribute('aria-label')).toBe('Select the 3 rows loaded so far');
    expect(box().title).toBe('Selects the 3 rows loaded so far — scroll to load more, then tick again');
    expect([box().checked, box().indeterminate]).toEqual([false, false]);

    act(() => rowOf(2).click());
    expect([box().checked, box().indeterminate]).toEqual([false, true]);
    // From a partial pick the header completes the loaded page, not the whole match.
    act(() => box().click());
    expect([box().checked, box().indeterminate]).toEqual([true, false]);
    expect(view.container.querySelectorAll('tr.selected')).toHaveLength(3);
    expect(bar().textContent).toContain('3 selected');

    act(() => box().click());
    expect(view.container.querySelectorAll('tr.selected')).toHaveLength(0);
    expect([box().checked, box().indeterminate]).toEqual([false, false]);
  });

  it('drops the waiting players when the new-list dialog is cancelled', async () => {
    renderTable();
    act(() =>
      rowOf(2).dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, clientX: 5, clientY: 5 })),
    );
    act(() => itemNamed('Add to shortlist').click());
    act(() => itemNamed('New list…').click());
    act(() => buttonNamed('Cancel').click());
    expect(document.querySelector('.prompt-dialog')).toBeNull();
    expect(appStore.getState().shortlistColl.lists).toHaveLength(1);
    // The plain "+ New" of the shortlist bar creates an empty list.
    act(() => appStore.setState({ shortlistView: true }));
    act(() => buttonNamed('+ New').click());
    await createInDialog();
    expect(appStore.getState().shortlistColl.lists.map((l) => [l.name, l.uids])).toEqual([
      ['Shortlist', []],
      ['List 2', []],
    ]);
  });
});

describe('the "Role attrs" switch', { timeout: 20_000 }, () => {
  it('shows the role filter’s attributes outside the default set as columns while on, and remembers when it is off', () => {
    installRoleCatalogue([
      {
        id: 'bpd',
        name: 'Ball-Playing Defender',
        phase: 'IP',
        key: ['Marking'],
        preferable: ['Composure'],
        slots: ['DCL', 'DCR'],
      },
    ] as unknown as Parameters<typeof installRoleCatalogue>[0]);
    renderTable();
    const roleFilter = {
      role_attr_weights: [
        ['Marking', 3],
        ['Composure', 1],
      ] as Array<[string, number]>,
      role_fit_min: 80,
    };
    act(() => appStore.setState({ filter: { ...appStore.getState().filter, ...roleFilter } }));
    const box = () => view.container.querySelector<HTMLInputElement>('.fmt-role-attrs input');
    expect(box()!.checked).toBe(true);
    expect(view.container.querySelector('th[data-col="a:Marking"]')).not.toBeNull();
    act(() => box()!.click());
    expect(view.container.querySelector('th[data-col="a:Marking"]')).toBeNull();
    expect(window.localStorage.getItem('fmt_show_role_attrs')).toBe('0');
    // Without a role filter the switch is not offered.
    act(() => appStore.setState({ filter: { ...appStore.getState().filter, role_fit_min: null } }));
    expect(box()).toBeNull();
  });
});
