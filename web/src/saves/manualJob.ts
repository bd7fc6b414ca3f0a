import type { ManagerEntry } from './types';

/** A national-team job names a nation and no club; every other entry counts as a club job. */
export function isNationJob(entry: ManagerEntry): boolean {
  return entry.nation_id !== null && entry.club_id === null;
}

/** The manual-job dialog adds a national team until some entry names a nation, then a club. */
export function manualJobAddsNation(roster: readonly ManagerEntry[]): boolean {
  return !roster.some((entry) => entry.nation_id !== null);
}

/**
 * Whether adding a job by hand can succeed: the back end refuses a second job of a kind the roster already
 * holds, so the dialog is offered only while the kind it would add is missing from the roster.
 */
export function manualJobOffered(roster: readonly ManagerEntry[]): boolean {
  const nation = manualJobAddsNation(roster);
  return !roster.some((entry) => isNationJob(entry) === nation);
}
