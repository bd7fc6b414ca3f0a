import { invokeTimed } from '../ipc';
import { PrefStore } from '../prefs';

/** One named list of a save's shortlists. */
export interface Shortlist {
  id: string;
  name: string;
  uids: number[];
}

/** A save's shortlists; always at least one list. */
export interface ShortlistCollection {
  activeId: string;
  lists: Shortlist[];
}

export const DEFAULT_LIST_ID = 'default';
export const DEFAULT_LIST_NAME = 'Shortlist';

export function shortlistsKey(saveId: string): string {
  return `fmt_shortlists.${saveId}`;
}

/** The older form: one JSON array of uids. */
export function legacyShortlistKey(saveId: string): string {
  return `fmt_shortlist.${saveId}`;
}

export function defaultCollection(uids: number[] = []): ShortlistCollection {
  return { activeId: DEFAULT_LIST_ID, lists: [{ id: DEFAULT_LIST_ID, name: DEFAULT_LIST_NAME, uids }] };
}

function finiteNumbers(value: unknown): number[] {
  return Array.isArray(value)
    ? value.filter((v): v is number => typeof v === 'number' && Number.isFinite(v))
    : [];
}

function normalisedList(raw: unknown): Shortlist {
  const list = (typeof raw === 'object' && raw !== null ? raw : {}) as Record<string, unknown>;
  const name = list['name'] == null ? '' : String(list['name']);
  return {
    id: String(list['id']),
    name: name === '' ? DEFAULT_LIST_NAME : name,
    uids: finiteNumbers(list['uids']),
  };
}

/**
 * The stored collection of a save: the current form when it holds lists, else the older single list (moved to
 * the current key at once), else one empty "Shortlist". Without a save id, and on any error, the empty one.
 */
export function loadShortlistCollection(saveId: string | null): ShortlistCollection {
  if (!saveId) return defaultCollection();
  try {
    const stored = PrefStore.getJSON<{ activeId?: unknown; lists?: unknown }>(shortlistsKey(saveId));
    if (stored && typeof stored === 'object' && Array.isArray(stored.lists) && stored.lists.length > 0) {
      const lists = stored.lists.map(normalisedList);
      const activeId = lists.some((l) => l.id === stored.activeId) ? String(stored.activeId) : lists[0]!.id;
      return { activeId, lists };
    }
    const legacy = PrefStore.getJSON<unknown>(legacyShortlistKey(saveId));
    if (Array.isArray(legacy)) {
      const collection = defaultCollection(finiteNumbers(legacy));
      PrefStore.setJSON(shortlistsKey(saveId), collection);
      return collection;
    }
  } catch {
    // Unreadable storage: the save starts with an empty list.
  }
  return defaultCollection();
}

/** Every uid of any list, once each: lists in order, uids in list order. */
export function shortlistUnion(collection: ShortlistCollection): number[] {
  const seen = new Set<number>();
  for (const list of collection.lists) for (const uid of list.uids) seen.add(uid);
  return [...seen];
}

/**
 * Mirrors the shortlisted players to the save's tracked players. Nothing waits for it and a failure changes
 * nothing (the next occasion sends the whole set again); it resolves to whether the back end took the set.
 */
export function syncTrackedPlayers(uids: number[], saveId: string | null): Promise<boolean> {
  return invokeTimed('db_sync_tracked_players', { uids, saveId }).then(
    () => true,
    () => false,
  );
}
