import type { TFunction } from 'i18next';
import { compatErrorText, type CompatTranslate } from '../compat/compatErrorText';
import { errorText, invokeTimed } from '../ipc';
import { checkImportedUids } from './shortlistSlice';

/**
 * Whether the back end has the game-file commands (`shortlist_import_fmf`, `shortlist_export_fmf`). Until it does,
 * the .fmf buttons stay disabled with the "Coming soon" tip; the game-files work turns this on.
 */
export const GAME_FILE_COMMANDS_READY = false;

export type ShortlistKind = 'player' | 'staff';

/** What the game's open dialog gives for a shortlist file. */
export interface ImportedGameShortlist {
  uids: unknown[];
  kind: ShortlistKind;
  name: string;
}

export interface GameImportTarget {
  ctxSex: 0 | 1 | null;
  createShortlist(name: string): string;
  addManyToShortlist(uids: readonly number[], listId?: string): void;
}

function failure(t: TFunction, key: string, reason: unknown, translate?: CompatTranslate): string {
  const text = errorText(reason);
  return t(key, { err: translate ? compatErrorText(text, translate) : compatErrorText(text) });
}

/**
 * Imports a game shortlist file into a new list named after it: the message to show, or null when the user
 * cancelled the dialog. A file whose players are all missing from the save creates no list.
 */
export async function importGameShortlist(
  t: TFunction,
  target: GameImportTarget,
  translate?: CompatTranslate,
): Promise<string | null> {
  try {
    const answer = await invokeTimed<ImportedGameShortlist | null>('shortlist_import_fmf');
    if (answer == null) return null;
    const kind: ShortlistKind = answer.kind === 'staff' ? 'staff' : 'player';
    const name = String(answer.name ?? '');
    const { found, skipped } = await checkImportedUids(
      Array.isArray(answer.uids) ? answer.uids : [],
      kind,
      target.ctxSex,
    );
    const skippedText = skipped > 0 ? t('shortlist.manager.fmfSkipped', { n: skipped }) : '';
    if (found.length === 0) return t('shortlist.manager.fmfNobody', { name }) + skippedText;
    const listId = target.createShortlist(name);
    target.addManyToShortlist(found, listId);
    return t('shortlist.manager.fmfImported', { name, n: found.length }) + skippedText;
  } catch (reason) {
    return failure(t, 'shortlist.manager.importFailed', reason, translate);
  }
}

/** Exports a list as a game shortlist file: the message to show, or null when the save dialog was cancelled. */
export async function exportGameShortlist(
  t: TFunction,
  list: { name: string; uids: readonly number[] },
  kind: ShortlistKind,
  translate?: CompatTranslate,
): Promise<string | null> {
  try {
    const answer = await invokeTimed<unknown>('shortlist_export_fmf', {
      name: list.name,
      uids: [...list.uids],
      kind,
    });
    if (!answer) return null;
    return t('shortlist.manager.exported', { name: list.name, n: list.uids.length });
  } catch (reason) {
    return failure(t, 'shortlist.manager.exportFailed', reason, translate);
  }
}
