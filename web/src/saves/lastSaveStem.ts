/** The local-storage key of the stem of the save opened last. */
export const LAST_SAVE_STEM_KEY = 'fmt_last_save_stem';

/** The remembered stem; null when none is kept or storage cannot be read. */
export function readLastSaveStem(storage: Storage = window.localStorage): string | null {
  try {
    return storage.getItem(LAST_SAVE_STEM_KEY);
  } catch {
    return null;
  }
}

export function rememberSaveStem(stem: string, storage: Storage = window.localStorage): void {
  try {
    storage.setItem(LAST_SAVE_STEM_KEY, stem);
  } catch {
    // A full or blocked storage only costs the reopening at the next start.
  }
}
