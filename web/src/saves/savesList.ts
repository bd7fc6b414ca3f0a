import { deleteSave, listSaves, setSaveLabel } from './saveCommands';
import type { SaveListEntry } from './types';

/** The page's translator, as the stored-saves rows use it. */
export type SavesTranslate = (key: string, values?: Record<string, unknown>) => string;

/** The block is worth showing only when there is another save to switch to. */
export function showsSavesBlock(saves: readonly SaveListEntry[]): boolean {
  return saves.length > 1;
}

/** The open save's row: its save id equals the open read status's. */
export function isActiveRow(entry: SaveListEntry, openSaveId: string | null | undefined): boolean {
  return openSaveId != null && entry.save_id === openSaveId;
}

/** First two characters, upper-cased, of the club, else the nation, else the save id, else the stem. */
export function saveCrest(entry: SaveListEntry): string {
  const source = entry.managed_club_name || entry.managed_nation_name || entry.save_id || entry.file_stem;
  return Array.from(source).slice(0, 2).join('').toUpperCase();
}

/** "Club · Nation", the club, the nation, else "Save {id}" (the stem when there is no save id). */
export function defaultSaveTitle(entry: SaveListEntry, t: SavesTranslate): string {
  const club = entry.managed_club_name;
  const nation = entry.managed_nation_name;
  if (club && nation) return `${club} · ${nation}`;
  if (club) return club;
  if (nation) return nation;
  return t('settings.data.saveFallback', { id: entry.save_id ?? entry.file_stem });
}

/** The trimmed user label when one is set. */
export function shownLabel(entry: SaveListEntry): string | null {
  const trimmed = entry.user_label?.trim() ?? '';
  return trimmed === '' ? null : trimmed;
}

export function saveRowTitle(entry: SaveListEntry, active: boolean, t: SavesTranslate): string {
  const title = shownLabel(entry) ?? defaultSaveTitle(entry, t);
  return active ? t('settings.data.saveTitleActive', { label: title }) : title;
}

/** "{default title} · " when a label hides it, the player count, and " · in-game {date}" when dated. */
export function saveRowSubLine(
  entry: SaveListEntry,
  formatGameDate: (packed: number) => string | null,
  t: SavesTranslate,
): string {
  const hasLabel = shownLabel(entry) !== null;
  const date = entry.game_date_packed != null ? formatGameDate(entry.game_date_packed) : null;
  return t('settings.data.saveSub', {
    hasLabel: String(hasLabel),
    trueLabel: hasLabel ? defaultSaveTitle(entry, t) : '',
    n: entry.native_count ?? 0,
    hasDate: String(date !== null),
    date: date ?? '',
  });
}

/** What a submitted label dialog stores: the trimmed text, or null (clear) when nothing is left. */
export function labelToStore(text: string): string | null {
  const trimmed = text.trim();
  return trimmed === '' ? null : trimmed;
}

/** The list when the settings open; a rejection, or an answer that is no list, shows no saves. */
export async function loadSaveList(): Promise<SaveListEntry[]> {
  try {
    const listed = await listSaves();
    return Array.isArray(listed) ? listed : [];
  } catch {
    return [];
  }
}

/** "Delete" in the row's question: a rejection is ignored, the list is read again. */
export async function deleteAndReload(fileStem: string): Promise<SaveListEntry[]> {
  try {
    await deleteSave(fileStem);
  } catch {
    // The list read next shows whether the save is still there.
  }
  return loadSaveList();
}

/** Submitting the label dialog: a rejection is ignored, the list is read again. */
export async function relabelAndReload(fileStem: string, text: string): Promise<SaveListEntry[]> {
  try {
    await setSaveLabel(fileStem, labelToStore(text));
  } catch {
    // As for deletion: the reloaded list tells.
  }
  return loadSaveList();
}
