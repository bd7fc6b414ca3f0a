import { shortlistsKey, type Shortlist, type ShortlistCollection } from '../shortlists/collection';
import { newShortlistId } from '../shortlists/operations';

export { newShortlistId };

// The page keeps some data per save in local storage, under keys that end in the save id ("fmt_mode.{id}",
// "fmt_shortlists.{id}", ...). When a save adopts an earlier one, that data follows it to the new save id.

const DONE_PREFIX = 'fmt_adopted_done.';

export function doneMarkerKey(target: string, source: string): string {
  return `${DONE_PREFIX}${target}::${source}`;
}

function escapeRegExp(text: string): string {
  return text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
}

/** The key's name part and what follows the save id, when the key is one of the source save's keys. */
function splitSaveKey(key: string, source: string): { name: string; rest: string } | null {
  if (key.startsWith(DONE_PREFIX)) return null;
  const match = new RegExp(`^(fmt_[A-Za-z0-9_]+)\\.${escapeRegExp(source)}($|\\..*|::.*)`, 's').exec(key);
  if (!match) return null;
  return { name: match[1]!, rest: match[2]! };
}

/** A stored collection as far as it can be read; null when the text is not one. */
export function parseShortlists(text: string | null): ShortlistCollection | null {
  if (text === null) return null;
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return null;
  }
  if (typeof value !== 'object' || value === null) return null;
  const raw = value as { activeId?: unknown; lists?: unknown };
  if (!Array.isArray(raw.lists) || raw.lists.length === 0) return null;
  const lists = raw.lists.map((entry: unknown): Shortlist => {
    const list = (typeof entry === 'object' && entry !== null ? entry : {}) as Record<string, unknown>;
    const name = list.name == null ? '' : String(list.name);
    return {
      id: String(list.id),
      name: name === '' ? 'Shortlist' : name,
      uids: Array.isArray(list.uids)
        ? list.uids.filter((uid): uid is number => typeof uid === 'number' && Number.isFinite(uid))
        : [],
    };
  });
  const activeId = lists.some((list) => list.id === raw.activeId) ? String(raw.activeId) : lists[0]!.id;
  return { activeId, lists };
}

/**
 * The source's lists merged into the target's: a list of the same name gains the uids it lacks, at the end
 * in order; any other list is appended whole, under a new id when its id is taken. The target's active list
 * stays.
 */
export function mergeShortlists(
  target: ShortlistCollection | null,
  source: ShortlistCollection,
  makeId: () => string = newShortlistId,
): ShortlistCollection {
  // A missing target is an empty collection whose active list is "default".
  const base = target ?? { activeId: 'default', lists: [] };
  const lists = base.lists.map((list) => ({ ...list, uids: [...list.uids] }));
  for (const incoming of source.lists) {
    const same = lists.find((list) => list.name === incoming.name);
    if (same) {
      for (const uid of incoming.uids) if (!same.uids.includes(uid)) same.uids.push(uid);
      continue;
    }
    let id = incoming.id;
    while (lists.some((list) => list.id === id)) id = makeId();
    lists.push({ id, name: incoming.name, uids: [...incoming.uids] });
  }
  return { activeId: base.activeId, lists };
}

function allKeys(storage: Storage): string[] {
  const keys: string[] = [];
  for (let i = 0; i < storage.length; i += 1) {
    const key = storage.key(i);
    if (key !== null) keys.push(key);
  }
  return keys;
}

/**
 * Carries the page's data of save `source` over to save `target`, once per pair. Existing target keys win,
 * except the shortlists, which are merged. A key that fails is skipped; when storage cannot be listed nothing
 * is done and the pair is not marked.
 */
export function carryOverSaveData(
  source: string,
  target: string,
  storage: Storage = window.localStorage,
  makeId: () => string = newShortlistId,
): void {
  let keys: string[];
  try {
    if (storage.getItem(doneMarkerKey(target, source)) !== null) return;
    keys = allKeys(storage);
  } catch {
    return;
  }
  for (const key of keys) {
    const parts = splitSaveKey(key, source);
    if (!parts) continue;
    const targetKey = `${parts.name}.${target}${parts.rest}`;
    try {
      if (key === shortlistsKey(source)) {
        const incoming = parseShortlists(storage.getItem(key));
        if (!incoming) continue;
        const merged = mergeShortlists(parseShortlists(storage.getItem(targetKey)), incoming, makeId);
        storage.setItem(targetKey, JSON.stringify(merged));
      } else if (storage.getItem(targetKey) === null) {
        const value = storage.getItem(key);
        if (value !== null) storage.setItem(targetKey, value);
      }
    } catch {
      // A key that cannot be copied stays behind; the others still follow.
    }
  }
  try {
    storage.setItem(doneMarkerKey(target, source), '1');
  } catch {
    // Without the marker the next adoption of the pair tries again, and only fills what is still missing.
  }
}
