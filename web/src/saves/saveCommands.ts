import { invoke } from '../ipc';
import type { ManagedScope, ReadStatus, SaveListEntry } from './types';

/** Opens a stored save without the game: the named one, or with null the newest of the active edition. */
export function openSavedCommand(fileStem: string | null): Promise<SaveListEntry> {
  return invoke<SaveListEntry>('db_open_saved', { fileStem });
}

/** The stored saves of the active edition, newest read first. */
export function listSaves(): Promise<SaveListEntry[]> {
  return invoke<SaveListEntry[]>('db_list_saves');
}

export function deleteSave(fileStem: string): Promise<null> {
  return invoke<null>('db_delete_save', { fileStem });
}

/** Stores the save's label; null clears it. */
export function setSaveLabel(fileStem: string, label: string | null): Promise<null> {
  return invoke<null>('db_set_save_label', { fileStem, label });
}

export function queryReadStatus(): Promise<ReadStatus> {
  return invoke<ReadStatus>('db_query_read_status');
}

export function queryHumanManaged(): Promise<ManagedScope | null> {
  return invoke<ManagedScope | null>('db_query_human_managed');
}
