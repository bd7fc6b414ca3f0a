import { invoke } from '../ipc';
import type { AdoptionBackup, ManagerEntry, SaveListEntry } from './types';

// The commands of the managed club, the manual jobs, the manager switch and adoption.

/** Pins the club the user manages (null clears it); later reads never overwrite it. */
export function setManagedClubCommand(clubId: number | null): Promise<null> {
  return invoke<null>('db_set_managed_club', { clubId });
}

/** Stores the league a clubless save grades against (null clears it); any id is kept as given. */
export function setReferenceLeagueCommand(leagueId: number | null): Promise<null> {
  return invoke<null>('db_set_reference_league', { leagueId });
}

export function setManagedNationCommand(nationId: number | null): Promise<null> {
  return invoke<null>('db_set_managed_nation', { nationId });
}

/** Adds the job detection cannot see; answers the whole roster. */
export function addManualManagerCommand(entityId: number, isNation: boolean): Promise<ManagerEntry[]> {
  return invoke<ManagerEntry[]>('db_add_manual_manager', { entityId, isNation });
}

export function removeManualManagerCommand(entityId: number, isNation: boolean): Promise<ManagerEntry[]> {
  return invoke<ManagerEntry[]>('db_remove_manual_manager', { entityId, isNation });
}

export function managedWageCap(): Promise<number | null> {
  return invoke<number | null>('db_managed_wage_cap');
}

export function managedValueCap(): Promise<number | null> {
  return invoke<number | null>('db_managed_value_cap');
}

export function managedClubReputation(): Promise<number | null> {
  return invoke<number | null>('db_managed_club_reputation');
}

/** Makes another job of the roster the current one; answers the save that is open afterwards. */
export function switchManagerCommand(
  targetEntityId: number,
  targetIsNation: boolean,
): Promise<SaveListEntry> {
  return invoke<SaveListEntry>('db_switch_manager', { targetEntityId, targetIsNation });
}

export function adoptSaveCommand(sourceStem: string): Promise<null> {
  return invoke<null>('db_adopt_save', { sourceStem });
}

export function declineAdoptionCommand(sourceStem: string): Promise<null> {
  return invoke<null>('db_adoption_decline', { sourceStem });
}

export function listAdoptionBackups(): Promise<AdoptionBackup[]> {
  return invoke<AdoptionBackup[]>('db_list_adoption_backups');
}

export function deleteAdoptionBackup(fileName: string): Promise<null> {
  return invoke<null>('db_delete_adoption_backup', { fileName });
}
