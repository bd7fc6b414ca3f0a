import { errorText, hasTransport } from '../ipc';
import { isDbUpdateError } from '../db/dbUpdateError';
import { openSavedCommand, queryHumanManaged, queryReadStatus } from './saveCommands';
import type { ManagedScope, ManagerEntry, ReadStatus, SaveListEntry } from './types';

/** A stored save opened and found usable: what the page keeps of it. */
export interface OpenedSave {
  entry: SaveListEntry;
  scope: ManagedScope | null;
  readStatus: ReadStatus;
  roster: ManagerEntry[];
  /** Last read by an earlier version: the page asks for a new read. */
  stale: boolean;
}

export type OpenSavedOutcome =
  | { ok: true; save: OpenedSave }
  /** `dbUpdateError`: the "compat:db_update:" text the connect screen words; absent for a quiet failure. */
  | { ok: false; dbUpdateError?: string };

/**
 * Opens a stored save (the named one, or the newest of the active edition) and asks what was read into
 * it and whom the human manages. A save without a save id or players counts as not opened.
 */
export async function openStoredSave(stem: string | null): Promise<OpenSavedOutcome> {
  if (!hasTransport()) return { ok: false };
  let entry: SaveListEntry;
  try {
    entry = await openSavedCommand(stem);
  } catch (reason) {
    const text = errorText(reason);
    return isDbUpdateError(text) ? { ok: false, dbUpdateError: text } : { ok: false };
  }
  try {
    const [scope, readStatus] = await Promise.all([queryHumanManaged(), queryReadStatus()]);
    if (!readStatus.save_id || !readStatus.native_count) return { ok: false };
    return {
      ok: true,
      save: { entry, scope, readStatus, roster: scope?.roster ?? [], stale: entry.needs_reload },
    };
  } catch {
    return { ok: false };
  }
}

/**
 * The start-up reopening: the remembered save first, then the newest one. A db_update failure of either
 * attempt is handed on so the connect screen can word it; null means "No save loaded".
 */
export async function reopenAtStartup(
  lastStem: string | null,
): Promise<{ opened: OpenedSave | null; dbUpdateError?: string }> {
  let dbUpdateError: string | undefined;
  for (const stem of lastStem !== null ? [lastStem, null] : [null]) {
    const outcome = await openStoredSave(stem);
    if (outcome.ok) return { opened: outcome.save };
    dbUpdateError = outcome.dbUpdateError ?? dbUpdateError;
  }
  return dbUpdateError === undefined ? { opened: null } : { opened: null, dbUpdateError };
}
