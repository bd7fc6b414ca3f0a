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
import { invokeTimed } from '../ipc';
import { basePlayerFilter } from '../shared/filters';

/** Whether the save holds any player of the sex; a failed probe counts as none. */
async function hasPlayersOfSex(sex: 0 | 1): Promise<boolean> {
  try {
    const rows = await invokeTimed<unknown[]>('db_query_players', {
      filter: { ...basePlayerFilter(), sex, limit: 1 },
    });
    return Array.isArray(rows) && rows.length > 0;
  } catch {
    return false;
  }
}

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

    async deriveCtxSex() {
      try {
        if (get().scope?.managed_club_id == null) {
          // No club: the list covers both sexes unless the save holds both and the user chose one.
          const [men, women] = await Promise.all([hasPlayersOfSex(1), hasPlayersOfSex(0)]);
          const mixed = men && women;
          const ctxSex = mixed ? get().sexScope : null;
          set((state) => ({
            ctxSex,
            genderMixed: mixed,
            managedReach: null,
            filter: { ...state.filter, sex: ctxSex },
          }));
          return;
        }
        const sex = await settleManagedContext(set, get);
        if (sex === null) return;
        set((state) => ({ filter: { ...state.filter, sex } }));
        set({ genderMixed: await hasPlayersOfSex(sex === 1 ? 0 : 1) });
      } catch {
        // The list keeps the context it had.
      }
    },

    async scoutStatus() {
      const { populated, count } = await readScoutStatus();
      set({ scoutPopulated: populated, scoutCount: count });
    },

    // The Moneyball lens keeps no figures yet.
    async warmMoneyball() {},
  };
}
