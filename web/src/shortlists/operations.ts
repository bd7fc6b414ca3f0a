import { DEFAULT_LIST_ID, defaultCollection, type Shortlist, type ShortlistCollection } from './collection';

// Changes to a collection, each giving a new collection (or null when nothing changes); the store commits them.

const ID_ALPHABET = '0123456789abcdefghijklmnopqrstuvwxyz';

/** "sl_" and 7 random base-36 characters. */
export function newShortlistId(): string {
  const bytes = new Uint8Array(7);
  globalThis.crypto.getRandomValues(bytes);
  return `sl_${[...bytes].map((b) => ID_ALPHABET[b % 36]).join('')}`;
}

function withList(
  collection: ShortlistCollection,
  listId: string,
  change: (list: Shortlist) => Shortlist,
): ShortlistCollection {
  return { ...collection, lists: collection.lists.map((list) => (list.id === listId ? change(list) : list)) };
}

/** The list a call without a list id means: the active one, else the first. */
export function targetList(collection: ShortlistCollection, listId?: string | null): Shortlist | undefined {
  if (listId != null) return collection.lists.find((list) => list.id === listId);
  return collection.lists.find((list) => list.id === collection.activeId) ?? collection.lists[0];
}

export function appendUids(
  collection: ShortlistCollection,
  uids: readonly number[],
  listId?: string | null,
): { collection: ShortlistCollection; added: number } | null {
  const list = targetList(collection, listId);
  if (!list) return null;
  const held = new Set(list.uids);
  const fresh: number[] = [];
  for (const uid of uids) {
    if (held.has(uid)) continue;
    held.add(uid);
    fresh.push(uid);
  }
  return {
    collection: withList(collection, list.id, (l) => ({ ...l, uids: [...l.uids, ...fresh] })),
    added: fresh.length,
  };
}

export function removeUids(
  collection: ShortlistCollection,
  uids: readonly number[],
  listId?: string | null,
): ShortlistCollection {
  const drop = new Set(uids);
  return {
    ...collection,
    lists: collection.lists.map((list) =>
      listId == null || list.id === listId
        ? { ...list, uids: list.uids.filter((uid) => !drop.has(uid)) }
        : list,
    ),
  };
}

/** Starring: off everywhere when any list holds the player, else onto the active list. */
export function toggleStar(collection: ShortlistCollection, uid: number): ShortlistCollection {
  if (collection.lists.some((list) => list.uids.includes(uid))) return removeUids(collection, [uid]);
  return appendUids(collection, [uid])?.collection ?? collection;
}

export function createList(
  collection: ShortlistCollection,
  name: string,
  id: string = newShortlistId(),
): ShortlistCollection {
  const trimmed = name.trim();
  const list = { id, name: trimmed === '' ? `List ${collection.lists.length + 1}` : trimmed, uids: [] };
  return { activeId: id, lists: [...collection.lists, list] };
}

export function renameList(
  collection: ShortlistCollection,
  listId: string,
  name: string,
): ShortlistCollection | null {
  const trimmed = name.trim();
  if (trimmed === '' || !collection.lists.some((list) => list.id === listId)) return null;
  return withList(collection, listId, (list) => ({ ...list, name: trimmed }));
}

/** Deleting the only list leaves an empty default "Shortlist"; deleting the active one activates the first left. */
export function deleteList(collection: ShortlistCollection, listId: string): ShortlistCollection | null {
  if (collection.lists.length <= 1) return collection.lists[0]?.id === listId ? defaultCollection() : null;
  if (!collection.lists.some((list) => list.id === listId)) return null;
  const lists = collection.lists.filter((list) => list.id !== listId);
  return { activeId: collection.activeId === listId ? lists[0]!.id : collection.activeId, lists };
}

export function clearList(
  collection: ShortlistCollection,
  listId?: string | null,
): ShortlistCollection | null {
  const list = targetList(collection, listId);
  if (!list) return null;
  return withList(collection, list.id, (l) => ({ ...l, uids: [] }));
}

/** Source players the target lacks go to its end; with `move` the source is emptied (the list stays). */
export function mergeLists(
  collection: ShortlistCollection,
  sourceId: string,
  targetId: string,
  move: boolean,
): ShortlistCollection | null {
  if (sourceId === targetId) return null;
  const source = collection.lists.find((list) => list.id === sourceId);
  const target = collection.lists.find((list) => list.id === targetId);
  if (!source || !target) return null;
  const merged = appendUids(collection, source.uids, targetId)!.collection;
  return move ? withList(merged, sourceId, (list) => ({ ...list, uids: [] })) : merged;
}

export { DEFAULT_LIST_ID };
