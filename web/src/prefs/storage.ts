// Every access to local storage is guarded: private modes, quotas and disabled storage must never break the
// page. A failed read counts as "not stored"; a failed write is ignored.

function storage(): Storage | null {
  try {
    return globalThis.localStorage ?? null;
  } catch {
    return null;
  }
}

export function readStored(key: string): string | null {
  try {
    return storage()?.getItem(key) ?? null;
  } catch {
    return null;
  }
}

export function writeStored(key: string, value: string): void {
  try {
    storage()?.setItem(key, value);
  } catch {
    // ignored: the preference simply is not kept
  }
}

export function removeStored(key: string): void {
  try {
    storage()?.removeItem(key);
  } catch {
    // ignored
  }
}

/** Every stored key; throws when the storage cannot be listed (callers that must stop quietly catch it). */
export function listStoredKeys(): string[] {
  const store = storage();
  if (!store) return [];
  const keys: string[] = [];
  for (let i = 0; i < store.length; i++) {
    const key = store.key(i);
    if (key !== null) keys.push(key);
  }
  return keys;
}

/** Dispatches a page-wide DOM event; a failing dispatch is ignored. */
export function dispatchPageEvent(name: string, detail?: unknown): void {
  try {
    const event = detail === undefined ? new Event(name) : new CustomEvent(name, { detail });
    globalThis.dispatchEvent(event);
  } catch {
    // ignored
  }
}
