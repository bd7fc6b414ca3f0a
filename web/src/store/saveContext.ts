import { gameDateToTime } from '../data';
import { editionOfSaveId, type Edition } from '../shared/edition';

// What the open save fixes for the whole page, outside the store because pure helpers read it without a
// subscription: the edition its data belongs to and the in-game date that stands in for "today".

let edition: Edition | null = null;
let gameTime: number | null = null;
const saveCaches = new Set<() => void>();

export function currentEdition(): Edition | null {
  return edition;
}

/** Midnight of the open save's game date as a time value; null when the save has no readable date. */
export function currentGameTime(): number | null {
  return gameTime;
}

/** Registers the clearing of a cache that holds data of one save; returns the function that unregisters it. */
export function registerSaveCache(clear: () => void): () => void {
  saveCaches.add(clear);
  return () => {
    saveCaches.delete(clear);
  };
}

/** Empties every registered cache: on a save's open, load or manager switch, and after a role-fit recompute. */
export function resetPageCaches(): void {
  for (const clear of [...saveCaches]) clear();
}

/** A save became current: every per-save cache is emptied and the edition follows the save id. */
export function enterSave(saveId: string): void {
  edition = editionOfSaveId(saveId);
  resetPageCaches();
}

export function setGameDate(packed: number | null | undefined): void {
  gameTime = gameDateToTime(packed);
}

/**
 * Leaves the save (tests only): no edition, no game date and every registered cache emptied. The registrations
 * stay, since modules register theirs once as they load and are not loaded again when test files share them.
 */
export function resetSaveContextForTests(): void {
  edition = null;
  gameTime = null;
  resetPageCaches();
}
