import { compatErrorText, type CompatTranslate } from '../compat';
import { errorText, invoke, invokeTimed } from '../ipc';

// The tactics imported into the open save, as the back end answers them, and the one way the page imports one.

/** One slot of a tactic: its position and role in and out of possession. */
export interface DecodedSlot {
  /** The in-possession position: a pitch cell name, or the game's raw position code. */
  slot: string;
  oopSlot: string;
  ipRole: string | null;
  oopRole: string | null;
  ipTail: number;
  oopTail: number;
}

/** A tactic stored in the open save. */
export interface ImportedTactic {
  name: string;
  slots: DecodedSlot[];
  /** Seconds since 1970. */
  imported_at: number;
}

/** The imported tactics, newest first; a failure or an answer that is not a list counts as none. */
export async function listImportedTactics(): Promise<ImportedTactic[]> {
  try {
    const answer = await invoke<unknown>('db_list_imported_tactics');
    return Array.isArray(answer) ? (answer as ImportedTactic[]) : [];
  } catch {
    return [];
  }
}

export type TacticImport = { ok: true; tactic: ImportedTactic } | { ok: false; detail: string | null };

/**
 * Imports a tactic file through the game's open dialog: the stored tactic, or the failure's text as the page
 * shows it (compat refusals in the page's words); a closed dialog fails with no text.
 */
export async function importTacticFile(translate?: CompatTranslate): Promise<TacticImport> {
  try {
    const tactic = await invokeTimed<ImportedTactic>('tactic_import_fmf', {});
    return { ok: true, tactic };
  } catch (reason) {
    const message = errorText(reason);
    if (message === 'cancelled') return { ok: false, detail: null };
    return { ok: false, detail: translate ? compatErrorText(message, translate) : compatErrorText(message) };
  }
}
