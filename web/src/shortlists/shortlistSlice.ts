import type { StoreApi } from 'zustand/vanilla';
import { invokeTimed, sendBreadcrumb } from '../ipc';
import { PrefStore } from '../prefs';
import { roleFitFilterActive } from './effectiveFilter';
import type { PlayerListRow } from '../data/playerTypes';
import { DEFAULT_STAFF_FILTER, basePlayerFilter } from '../shared/filters';
import { shortlistUnion, shortlistsKey, syncTrackedPlayers, type ShortlistCollection } from './collection';
import {
  appendUids,
  clearList,
  createList,
  deleteList,
  mergeLists,
  newShortlistId,
  removeUids,
  renameList,
  toggleStar,
} from './operations';
import type { AppStoreState, ShortlistActions } from '../store/types';

/** The back-end mirror follows the last change after this long. */
export const SHORTLIST_SYNC_MS = 60;
/** Uids of an imported game shortlist are looked up this many at a time. */
export const IMPORT_CHECK_CHUNK = 2_000;

type Set = StoreApi<AppStoreState>['setState'];
type Get = StoreApi<AppStoreState>['getState'];

/** The player a pasted name means: the exact common name, else the exact surname, else the first hit. */
export function chooseNamedPlayer(line: string, rows: readonly PlayerListRow[]): PlayerListRow | undefined {
  const wanted = line.toLocaleLowerCase();
  return (
    rows.find((row) => (row.common_name ?? '').toLocaleLowerCase() === wanted) ??
    rows.find((row) => (row.native_surname ?? '').toLocaleLowerCase() === wanted) ??
    rows[0]
  );
}

/** The lines of a paste: split at line breaks, commas and semicolons, trimmed, blanks dropped. */
export function pastedLines(text: string): string[] {
  return text
    .split(/[\r\n,;]+/)
    .map((line) => line.trim())
    .filter((line) => line !== '');
}

export interface CheckedUids {
  found: number[];
  skipped: number;
}

/**
 * Which uids of an imported game shortlist are in the save: safe non-negative integers, each once, looked up
 * 2,000 at a time among players (or staff for a staff file); found ones keep the file's order.
 */
export async function checkImportedUids(
  uids: readonly unknown[],
  kind: 'player' | 'staff',
  ctxSex: 0 | 1 | null,
): Promise<CheckedUids> {
  const wanted: number[] = [];
  const seen = new globalThis.Set<number>();
  for (const uid of uids) {
    if (typeof uid !== 'number' || !Number.isSafeInteger(uid) || uid < 0 || seen.has(uid)) continue;
    seen.add(uid);
    wanted.push(uid);
  }
  const present = new globalThis.Set<number>();
  for (let start = 0; start < wanted.length; start += IMPORT_CHECK_CHUNK) {
    const chunk = wanted.slice(start, start + IMPORT_CHECK_CHUNK);
    const rows =
      kind === 'staff'
        ? await invokeTimed<Array<{ uid?: number }>>('db_query_staff', {
            filter: { ...DEFAULT_STAFF_FILTER, attr_minimums: [], uids: chunk, limit: chunk.length },
          })
        : await invokeTimed<Array<{ uid?: number }>>('db_query_players', {
            filter: {
              ...basePlayerFilter(),
              uids: chunk,
              limit: chunk.length,
              sex: ctxSex,
              hide_retiring: false,
              hide_staff_employed: false,
            },
          });
    for (const row of Array.isArray(rows) ? rows : []) if (typeof row?.uid === 'number') present.add(row.uid);
  }
  const found = wanted.filter((uid) => present.has(uid));
  return { found, skipped: wanted.length - found.length };
}

/**
 * The shortlist actions of the store. Every change is committed at once (stored, breadcrumbed, held in the store);
 * the union of all lists follows to the back end 60 ms after the last commit.
 */
export function createShortlistActions(set: Set, get: Get): ShortlistActions {
  let commits = 0;
  let syncTimer: ReturnType<typeof setTimeout> | null = null;

  const sync = () => {
    const state = get();
    const uids = [...state.shortlist];
    sendBreadcrumb(`shortlist.sync start n=${uids.length}`);
    void syncTrackedPlayers(uids, state.readStatus?.save_id ?? null).then((done) => {
      if (done) sendBreadcrumb(`shortlist.sync done n=${uids.length}`);
    });
  };

  const commit = (collection: ShortlistCollection | null) => {
    if (collection === null) return;
    commits += 1;
    const union = shortlistUnion(collection);
    const state = get();
    sendBreadcrumb(
      `shortlist.commit #${commits} lists=${collection.lists.length} uids=${union.length} view=${state.shortlistView ? 'on' : 'off'}`,
    );
    const saveId = state.readStatus?.save_id;
    if (saveId) PrefStore.setJSON(shortlistsKey(saveId), collection);
    set({ shortlistColl: collection, shortlist: new globalThis.Set(union) });
    if (syncTimer !== null) clearTimeout(syncTimer);
    syncTimer = setTimeout(() => {
      syncTimer = null;
      sync();
    }, SHORTLIST_SYNC_MS);
    if (state.shortlistView) {
      if (!roleFitFilterActive(state.filter)) void get().refreshCount();
      get().refreshRowsDebounced();
    }
  };

  const collection = () => get().shortlistColl;

  return {
    toggleStar(uid) {
      commit(toggleStar(collection(), uid));
    },

    addToShortlist(uid, listId) {
      const result = appendUids(collection(), [uid], listId);
      if (result) commit(result.collection);
    },

    addManyToShortlist(uids, listId) {
      const result = appendUids(collection(), uids, listId);
      if (result) commit(result.collection);
    },

    removeFromShortlist(uid, listId) {
      sendBreadcrumb(`shortlist.remove scoped=${listId !== undefined ? 'true' : 'false'}`);
      commit(removeUids(collection(), [uid], listId ?? null));
    },

    removeManyFromShortlist(uids, listId) {
      if (!collection().lists.some((list) => list.id === listId)) return;
      commit(removeUids(collection(), uids, listId));
    },

    setActiveShortlist(listId) {
      const current = collection();
      if (!current.lists.some((list) => list.id === listId)) return;
      commit({ ...current, activeId: listId });
    },

    createShortlist(name) {
      sendBreadcrumb('shortlist.create');
      const id = newShortlistId();
      commit(createList(collection(), name, id));
      return id;
    },

    renameShortlist(listId, name) {
      commit(renameList(collection(), listId, name));
    },

    deleteShortlist(listId) {
      commit(deleteList(collection(), listId));
    },

    clearShortlist(listId) {
      commit(clearList(collection(), listId ?? null));
    },

    mergeShortlist(sourceId, targetId, options) {
      commit(mergeLists(collection(), sourceId, targetId, options?.move === true));
    },

    async importShortlist(lines, listId) {
      const matched: number[] = [];
      const unmatched: string[] = [];
      for (const raw of lines) {
        const line = raw.trim();
        if (line === '') continue;
        if (/^\d+$/.test(line)) {
          matched.push(Number(line));
          continue;
        }
        try {
          const rows = await invokeTimed<PlayerListRow[]>('db_query_players', {
            filter: {
              ...basePlayerFilter(),
              q: line,
              sex: get().ctxSex,
              limit: 5,
              sort_by: 'ca',
              sort_dir: 'desc',
            },
          });
          const chosen = chooseNamedPlayer(line, Array.isArray(rows) ? rows : []);
          if (chosen) matched.push(chosen.uid);
          else unmatched.push(line);
        } catch {
          unmatched.push(line);
        }
      }
      const distinct = [...new globalThis.Set(matched)];
      let added = 0;
      if (distinct.length > 0) {
        const result = appendUids(collection(), distinct, listId ?? null);
        if (result) {
          added = result.added;
          commit(result.collection);
        }
      }
      return { added, matched: distinct.length, unmatched };
    },
  };
}

export type { ImportResult, ShortlistActions } from '../store/types';
