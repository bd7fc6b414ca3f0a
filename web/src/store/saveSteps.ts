import type { StoreApi } from 'zustand/vanilla';
import { readScoutStatus } from '../scout';
import {
  defaultCollection,
  loadShortlistCollection,
  shortlistUnion,
  syncTrackedPlayers,
  type ShortlistCollection,
} from '../shortlists';
import type { AdoptionCandidate } from '../saves/types';
import type { AppStoreState } from './appStore';
import { settleManagedContext } from './jobsSlice';

// What a save brings along once it is current, whether it was just read or reopened from disk: its
// shortlists, Scout mode's knowledge, the list's sex context and the first rows.

export interface SaveStepState {
  /** The open save's shortlists. */
  shortlistColl: ShortlistCollection;
  /** Every shortlisted uid. */
  shortlist: Set<number>;
  /** Scout mode's knowledge is stored for the open save, for `scoutCount` players. */
  scoutPopulated: boolean;
  scoutCount: number;
  /** Earlier saves the last read offers to adopt. */
  adoptionCandidates: AdoptionCandidate[];
  /** The last read took over user data of an earlier save. */
  adoptionRecovered: boolean;
}

export interface SaveStepActions {
  /** Takes the save's stored shortlists (none without a save id). */
  loadShortlists(saveId: string | null): void;
  /** Sends the shortlisted uids as the save's tracked players, without waiting. */
  syncShortlist(): void;
  /** Reloads the first page of the player list; its errors stay with the list. */
  refreshRows(): Promise<void>;
  /** Settles the list's sex context and the managed club's reach for the open save; never fails. */
  deriveCtxSex(): Promise<void>;
  /** Reads whether Scout mode's knowledge is stored. */
  scoutStatus(): Promise<void>;
  /** Prepares the Moneyball lens's figures for the open save; never fails. */
  warmMoneyball(): Promise<void>;
}

export function initialSaveStepState(): SaveStepState {
  const collection = defaultCollection();
  return {
    shortlistColl: collection,
    shortlist: new Set(),
    scoutPopulated: false,
    scoutCount: 0,
    adoptionCandidates: [],
    adoptionRecovered: false,
  };
}

export function createSaveSteps(
  set: StoreApi<AppStoreState>['setState'],
  get: StoreApi<AppStoreState>['getState'],
): SaveStepActions {
  return {
    loadShortlists(saveId) {
      const collection = loadShortlistCollection(saveId);
      set({ shortlistColl: collection, shortlist: new Set(shortlistUnion(collection)) });
    },

    syncShortlist() {
      const state = get();
      syncTrackedPlayers([...state.shortlist], state.readStatus?.save_id ?? null);
    },

    // The player list is not part of the page yet: there are no rows to refresh.
    async refreshRows() {},

    // The managed club's sex and reach; the list's own sex probes come with the player list.
    async deriveCtxSex() {
      await settleManagedContext(set, get);
    },

    async scoutStatus() {
      const { populated, count } = await readScoutStatus();
      set({ scoutPopulated: populated, scoutCount: count });
    },

    // The Moneyball lens keeps no figures yet.
    async warmMoneyball() {},
  };
}
