import { act } from 'react';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { i18n, initI18n } from '../i18n';
import { resetBreadcrumbsForTests, setTransport } from '../ipc';
import { basePlayerFilter } from '../shared/filters';
import { appStore, createAppStore, resetAppStoreForTests } from '../store/appStore';
import { resetSaveContextForTests } from '../store/saveContext';
import { readStatus } from '../test/readStatus';
import { useTestRoot } from '../test/reactRoot';
import {
  ScriptedTransport,
  flushPromises,
  scriptedBackEnd,
  type BackEndScript,
} from '../test/scriptedTransport';
import { AddToListPopover } from './AddToListPopover';
import { defaultCollection, type ShortlistCollection } from './collection';
import { exportGameShortlist, importGameShortlist } from './gameFiles';
import { ShortlistManager } from './ShortlistManager';
import { pastedLines } from './shortlistSlice';

// The breadcrumbs the page leaves are answered too.
const scripted = (script: BackEndScript = {}) => scriptedBackEnd({ ...script, diag_breadcrumb: () => null });

const args = (transport: ScriptedTransport, command: string) =>
  transport.calls.filter((c) => c.command === command).map((c) => c.args as Record<string, unknown>);
const crumbs = (transport: ScriptedTransport) => args(transport, 'diag_breadcrumb').map((a) => a['tag']);

const two: ShortlistCollection = {
  activeId: 'a',
  lists: [
    { id: 'a', name: 'Wingers', uids: [1, 2, 3] },
    { id: 'b', name: 'Keepers', uids: [3, 4] },
  ],
};

function storeWith(collection: ShortlistCollection, saveId = 'career') {
  const store = createAppStore();
  store.setState({ readStatus: readStatus({ save_id: saveId }), shortlistColl: collection });
  return store;
}

const stored = (saveId = 'career') => JSON.parse(window.localStorage.getItem(`fmt_shortlists.${saveId}`)!);

beforeAll(async () => {
  await initI18n();
});
beforeEach(() => {
  window.localStorage.clear();
  resetSaveContextForTests();
  resetBreadcrumbsForTests();
  // Every store's sync timer is a fake one, dropped after its test, so none reaches a later test's transport.
  vi.useFakeTimers();
});
afterEach(() => {
  setTransport(undefined);
  vi.useRealTimers();
});

describe('shortlist actions', () => {
  it('leaves an empty default "Shortlist" when the only list is deleted, and nothing for another id', () => {
    scripted();
    const store = storeWith({ activeId: 'x', lists: [{ id: 'x', name: 'Mine', uids: [5] }] });
    store.getState().deleteShortlist('y');
    expect(store.getState().shortlistColl.lists[0]!.id).toBe('x');
    store.getState().deleteShortlist('x');
    expect(store.getState().shortlistColl).toEqual(defaultCollection());
    expect(stored()).toEqual(defaultCollection());
    expect(store.getState().shortlist.size).toBe(0);
  });

  it('activates the first list left when the active one is deleted', () => {
    scripted();
    const store = storeWith({ ...two, activeId: 'b' });
    store.getState().deleteShortlist('b');
    expect(store.getState().shortlistColl).toEqual({ activeId: 'a', lists: [two.lists[0]] });
  });

  it('stars a player onto the active list, and unstars him from every list holding him', () => {
    scripted();
    const store = storeWith(two);
    store.getState().toggleStar(3);
    expect(store.getState().shortlistColl.lists.map((l) => l.uids)).toEqual([[1, 2], [4]]);
    expect([...store.getState().shortlist]).toEqual([1, 2, 4]);
    store.getState().toggleStar(3);
    expect(store.getState().shortlistColl.lists.map((l) => l.uids)).toEqual([[1, 2, 3], [4]]);
  });

  it('merges: nothing into itself, copies what the target lacks, and a move empties the source but keeps it', () => {
    scripted();
    const store = storeWith(two);
    store.getState().mergeShortlist('a', 'a');
    store.getState().mergeShortlist('a', 'gone');
    expect(store.getState().shortlistColl).toEqual(two);
    store.getState().mergeShortlist('a', 'b');
    expect(store.getState().shortlistColl.lists.map((l) => l.uids)).toEqual([
      [1, 2, 3],
      [3, 4, 1, 2],
    ]);
    store.getState().mergeShortlist('b', 'a', { move: true });
    expect(store.getState().shortlistColl.lists).toEqual([
      { id: 'a', name: 'Wingers', uids: [1, 2, 3, 4] },
      { id: 'b', name: 'Keepers', uids: [] },
    ]);
  });

  it('creates, renames, activates, clears and removes within a list', () => {
    const transport = scripted();
    const store = storeWith(two);
    const id = store.getState().createShortlist('  ');
    expect(id).toMatch(/^sl_[0-9a-z]{7}$/);
    expect(store.getState().shortlistColl.activeId).toBe(id);
    expect(store.getState().shortlistColl.lists.at(-1)).toEqual({ id, name: 'List 3', uids: [] });
    store.getState().renameShortlist(id, '  Strikers ');
    store.getState().renameShortlist(id, '   ');
    expect(store.getState().shortlistColl.lists.at(-1)!.name).toBe('Strikers');
    store.getState().addToShortlist(9);
    store.getState().addManyToShortlist([9, 10, 11], 'b');
    store.getState().addManyToShortlist([12], 'gone');
    expect(store.getState().shortlistColl.lists.map((l) => l.uids)).toEqual([
      [1, 2, 3],
      [3, 4, 9, 10, 11],
      [9],
    ]);
    store.getState().setActiveShortlist('gone');
    expect(store.getState().shortlistColl.activeId).toBe(id);
    store.getState().removeFromShortlist(9, 'b');
    store.getState().removeManyFromShortlist([10, 11], 'b');
    store.getState().clearShortlist();
    store.getState().removeFromShortlist(3);
    expect(store.getState().shortlistColl.lists.map((l) => l.uids)).toEqual([[1, 2], [4], []]);
    expect(crumbs(transport)).toContain('shortlist.create');
    expect(crumbs(transport)).toContain('shortlist.remove scoped=true');
    expect(crumbs(transport)).toContain('shortlist.remove scoped=false');
  });

  it('syncs once, 60 ms after a burst of commits, with its breadcrumbs', async () => {
    const transport = scripted({ db_sync_tracked_players: () => null });
    const store = storeWith(two);
    store.getState().toggleStar(7);
    await vi.advanceTimersByTimeAsync(40);
    store.getState().toggleStar(8);
    await vi.advanceTimersByTimeAsync(59);
    expect(args(transport, 'db_sync_tracked_players')).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(args(transport, 'db_sync_tracked_players')).toEqual([
      { uids: [1, 2, 3, 7, 8, 4], saveId: 'career' },
    ]);
    expect(crumbs(transport)).toEqual([
      'shortlist.commit #1 lists=2 uids=5 view=off',
      'shortlist.commit #2 lists=2 uids=6 view=off',
      'shortlist.sync start n=6',
      'shortlist.sync done n=6',
    ]);
  });

  it('refreshes the count and, after the debounce, the rows when the shortlist view is on', async () => {
    const transport = scripted({
      db_sync_tracked_players: () => null,
      db_count_players: () => 1,
      db_query_players: () => [],
    });
    const store = storeWith(two);
    store.setState({ shortlistView: true });
    store.getState().toggleStar(3);
    expect(crumbs(transport)).toEqual(['shortlist.commit #1 lists=2 uids=3 view=on']);
    await vi.advanceTimersByTimeAsync(300);
    expect(args(transport, 'db_count_players')[0]!['filter']).toMatchObject({ uids: [1, 2] });
    expect(args(transport, 'db_query_players')[0]!['filter']).toMatchObject({ uids: [1, 2] });
  });

  it('imports "123, surname; 456": the ids as they stand, the name through the search', async () => {
    const transport = scripted({
      db_query_players: () => [
        { uid: 50, age: 20, common_name: 'Other', native_surname: 'X' },
        { uid: 51, age: 20, common_name: 'Someone', native_surname: 'Surname' },
      ],
    });
    const store = storeWith(two);
    store.setState({ ctxSex: 0 });
    const result = await store.getState().importShortlist(pastedLines('123, surname; 456'), 'b');
    expect(result).toEqual({ added: 3, matched: 3, unmatched: [] });
    expect(store.getState().shortlistColl.lists[1]!.uids).toEqual([3, 4, 123, 51, 456]);
    expect(args(transport, 'db_query_players')).toEqual([
      { filter: { ...basePlayerFilter(), q: 'surname', sex: 0, limit: 5, sort_by: 'ca', sort_dir: 'desc' } },
    ]);
  });

  it('reports lines without a match or whose search fails, and counts repeats once', async () => {
    scripted({
      db_query_players: (a) => {
        const q = ((a as Record<string, unknown>)['filter'] as { q: string }).q;
        if (q === 'ghost') return [];
        if (q === 'broken') return Promise.reject('database is locked');
        return [{ uid: 1, age: 30, common_name: 'Known' }];
      },
    });
    const store = storeWith(two);
    const result = await store.getState().importShortlist(['known', 'ghost', ' ', 'broken', '1']);
    expect(result).toEqual({ added: 0, matched: 1, unmatched: ['ghost', 'broken'] });
  });
});

describe('game shortlist files', () => {
  const t = i18n.t.bind(i18n);
  const target = () => {
    const created: string[] = [];
    const added: Array<[readonly number[], string | undefined]> = [];
    return {
      created,
      added,
      ctxSex: 1 as const,
      createShortlist: (name: string) => {
        created.push(name);
        return 'new';
      },
      addManyToShortlist: (uids: readonly number[], listId?: string) => added.push([uids, listId]),
    };
  };

  it('imports the players the save holds into a new list named after the file, noting the skipped', async () => {
    const transport = scripted({
      shortlist_import_fmf: () => ({ uids: [5, 6, 5, -1, 1.5, 7], kind: 'player', name: 'Scouting' }),
      db_query_players: () => [{ uid: 7 }, { uid: 5 }],
    });
    const into = target();
    expect(await importGameShortlist(t, into)).toBe(
      'Imported "Scouting" — 2 players into a new list · 1 not in this save, skipped',
    );
    expect(into.created).toEqual(['Scouting']);
    expect(into.added).toEqual([[[5, 7], 'new']]);
    expect(args(transport, 'db_query_players')[0]).toEqual({
      filter: {
        ...basePlayerFilter(),
        uids: [5, 6, 7],
        limit: 3,
        sex: 1,
        hide_retiring: false,
        hide_staff_employed: false,
      },
    });
  });

  it('creates no list when nobody of the file is in the save, and checks staff files among the staff', async () => {
    const transport = scripted({
      shortlist_import_fmf: () => ({ uids: [8, 9], kind: 'staff', name: 'Coaches' }),
      db_query_staff: () => [],
    });
    const into = target();
    expect(await importGameShortlist(t, into)).toBe(
      '"Coaches": nobody in this file is in this save, so no list was created · 2 not in this save, skipped',
    );
    expect(into.created).toEqual([]);
    expect(args(transport, 'db_query_staff')[0]).toEqual({
      filter: { attr_minimums: [], limit: 2, offset: 0, role: null, uids: [8, 9] },
    });
  });

  it('looks uids up 2,000 at a time', async () => {
    const uids = Array.from({ length: 4_001 }, (_, i) => i + 1);
    const transport = scripted({
      shortlist_import_fmf: () => ({ uids, kind: 'player', name: 'Big' }),
      db_query_players: (a) => (a as { filter: { uids: number[] } }).filter.uids.map((uid) => ({ uid })),
    });
    expect(await importGameShortlist(t, target())).toBe('Imported "Big" — 4,001 players into a new list');
    expect(args(transport, 'db_query_players').map((a) => (a['filter'] as { limit: number }).limit)).toEqual([
      2_000, 2_000, 1,
    ]);
  });

  it('ends quietly when the dialog is cancelled, and words failures', async () => {
    scripted({ shortlist_import_fmf: () => null });
    expect(await importGameShortlist(t, target())).toBeNull();
    scripted({ shortlist_import_fmf: () => Promise.reject('Command shortlist_import_fmf not found') });
    expect(await importGameShortlist(t, target())).toBe(
      'Import failed: Command shortlist_import_fmf not found',
    );
    scripted({ shortlist_import_fmf: () => Promise.reject('compat:wrong_edition:fmf:x') });
    expect(await importGameShortlist(t, target())).toBe(
      'Import failed: This file is from a different Football Manager edition than the open career. Nothing was imported.',
    );
  });

  it('exports a list, says nothing when cancelled and words a failure', async () => {
    const transport = scripted({ shortlist_export_fmf: () => 'C:/x.fmf' });
    const list = { name: 'Wingers', uids: [1, 2, 3] };
    expect(await exportGameShortlist(t, list, 'staff')).toBe(
      'Exported "Wingers" (3) — load it in FM via Import Shortlist',
    );
    expect(args(transport, 'shortlist_export_fmf')).toEqual([
      { name: 'Wingers', uids: [1, 2, 3], kind: 'staff' },
    ]);
    scripted({ shortlist_export_fmf: () => '' });
    expect(await exportGameShortlist(t, list, 'player')).toBeNull();
    scripted({ shortlist_export_fmf: () => Promise.reject('disk full') });
    expect(await exportGameShortlist(t, list, 'player')).toBe('Export failed: disk full');
  });
});

describe('the manager dialog and the add-to-list popover', () => {
  const test = useTestRoot();
  beforeEach(() => {
    resetAppStoreForTests();
    scripted({ db_sync_tracked_players: () => null, db_query_players: () => [] });
    appStore.setState({
      readStatus: readStatus({ save_id: 'career' }),
      shortlistColl: {
        activeId: 'a',
        lists: [
          { id: 'a', name: '<i>Wingers</i>', uids: [1, 2] },
          { id: 'b', name: 'Keepers', uids: [] },
        ],
      },
    });
  });

  const button = (text: string, within: ParentNode = document) =>
    [...within.querySelectorAll('button')].find((b) => b.textContent === text)!;

  it('offers the .fmf import, and the export of every list that has players', () => {
    act(() => test.root.render(<ShortlistManager open onClose={() => {}} onMessage={() => {}} />));
    const importFmf = button('⇩ Import .fmf (from FM)');
    expect(importFmf.disabled).toBe(false);
    expect(importFmf.title).toBe('');
    const exportOf = (id: string) => button('Export .fmf', document.querySelector(`[data-list="${id}"]`)!);
    expect(exportOf('a').disabled).toBe(false);
    expect(exportOf('a').title).toBe('Export as .fmf for FM');
    expect(exportOf('b').disabled).toBe(true);
  });

  it('names the active list in bold as text, never as markup, above the paste box', () => {
    act(() => test.root.render(<ShortlistManager open onClose={() => {}} onMessage={() => {}} />));
    act(() => button('Paste names / IDs…').click());
    const note = document.querySelector('.shortlist-note')!;
    expect(note.textContent).toBe('Imports into the active list: <i>Wingers</i>.');
    expect(note.querySelector('b')!.textContent).toBe('<i>Wingers</i>');
    expect(note.querySelector('i')).toBeNull();
  });

  it('copies a list into another through the target row and reports it', () => {
    const messages: string[] = [];
    act(() =>
      test.root.render(<ShortlistManager open onClose={() => {}} onMessage={(m) => messages.push(m)} />),
    );
    const line = document.querySelector('[data-list="a"]')!;
    expect(button('Copy→', document.querySelector('[data-list="b"]')!).disabled).toBe(true);
    act(() => button('Copy→', line).click());
    const row = document.querySelector('[data-targets="a"]')!;
    expect(row.textContent).toContain('Copy 2 to:');
    act(() => button('Keepers', row).click());
    expect(messages).toEqual(['Copied 2 players into "Keepers"']);
    expect(appStore.getState().shortlistColl.lists[1]!.uids).toEqual([1, 2]);
    expect(document.querySelector('[data-targets="a"]')).toBeNull();
  });

  it('asks before deleting a list', () => {
    act(() => test.root.render(<ShortlistManager open onClose={() => {}} onMessage={() => {}} />));
    act(() => button('Delete', document.querySelector('[data-list="b"]')!).click());
    const confirm = document.querySelector('.confirm-dialog')!;
    expect(confirm.textContent).toContain('Delete the shortlist "Keepers"?');
    act(() => button('Delete', confirm.querySelector('footer')!).click());
    expect(appStore.getState().shortlistColl.lists.map((l) => l.id)).toEqual(['a']);
  });

  it('toggles a person on one list only and makes a new list holding him', async () => {
    const close = vi.fn();
    act(() => test.root.render(<AddToListPopover uid={2} onClose={close} />));
    const boxes = [...document.querySelectorAll<HTMLInputElement>('.add-to-list input[type="checkbox"]')];
    expect(boxes.map((b) => b.checked)).toEqual([true, false]);
    act(() => boxes[1]!.click());
    expect(appStore.getState().shortlistColl.lists.map((l) => l.uids)).toEqual([[1, 2], [2]]);
    const input = document.querySelector<HTMLInputElement>('.add-to-list-new input')!;
    const add = button('Add');
    expect(add.disabled).toBe(true);
    act(() => {
      const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!;
      setter.call(input, 'Late');
      input.dispatchEvent(new Event('input', { bubbles: true }));
    });
    act(() => add.click());
    const lists = appStore.getState().shortlistColl.lists;
    expect(lists.at(-1)).toMatchObject({ name: 'Late', uids: [2] });
    expect(input.value).toBe('');
    act(() => button('Done').click());
    expect(close).toHaveBeenCalled();
    await flushPromises();
  });
});
