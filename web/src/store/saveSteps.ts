import type { StoreApi } from 'zustand/vanilla';
import { readScoutStatus } from '../scout';
import {
  defaultCollection,
  loadShortlistCollection,
  shortlistUnion,
  syncTrackedPlayers,
} from '../shortlists/collection';
import { settleManagedContext } from './jobsSlice';
import { loadBreakpointSet } from '../data/moneyballEngine';
import { RecPassRunner, clearPassMarkers } from '../moneyball/recPass';
import { buildTopRoleCatalog, precomputeTopRole } from '../roles/topRoleCatalog';
import { registerSaveCache, resetPageCaches } from './saveContext';
import { invoke, invokeTimed } from '../ipc';
import { basePlayerFilter } from '../shared/filters';
import type { AppStoreState, SaveStepActions, SaveStepState } from './types';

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

export function initialSaveStepState(): SaveStepState {
  const collection = defaultCollection();
  return {
    shortlistColl: collection,
    shortlist: new Set(),
    scoutPopulated: false,
    scoutCount: 0,
    scoutPopulating: false,
    adoptionCandidates: [],
    adoptionRecovered: false,
  };
}

export function createSaveSteps(
  set: StoreApi<AppStoreState>['setState'],
  get: StoreApi<AppStoreState>['getState'],
): SaveStepActions {
  const recPasses = new RecPassRunner();
  registerSaveCache(() => recPasses.forget());
  return {
    loadShortlists(saveId) {
      const collection = loadShortlistCollection(saveId);
      set({ shortlistColl: collection, shortlist: new Set(shortlistUnion(collection)) });
    },

    syncShortlist(saveId) {
      const state = get();
      void syncTrackedPlayers(
        [...state.shortlist],
        saveId !== undefined ? saveId : (state.readStatus?.save_id ?? null),
      );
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

    async scoutPopulate() {
      set({ scoutPopulating: true });
      let count: number;
      try {
        const answer = await invoke<{ count?: unknown }>('scout_populate');
        count = typeof answer?.count === 'number' && Number.isFinite(answer.count) ? answer.count : 0;
      } catch {
        // The banner stays and can be pressed again.
        set({ scoutPopulating: false });
        return;
      }
      set((state) => ({
        scoutPopulated: true,
        scoutCount: count,
        scoutPopulating: false,
        enriched: new Map(),
        enrichEpoch: state.enrichEpoch + 1,
        knowledgeEpoch: state.knowledgeEpoch + 1,
      }));
      await get().refreshRows();
    },

    async warmMoneyball() {
      try {
        const state = get();
        const sex = state.ctxSex;
        const refRep = state.scope?.reference_league_reputation ?? null;
        try {
          await loadBreakpointSet(sex, refRep);
        } catch {
          // The pass loads the set again and ends there if it still fails.
        }
        const stored = await recPasses.run({
          refRep,
          sex,
          saveId: state.readStatus?.save_id ?? null,
          lastReadAt: state.readStatus?.last_read_at ?? null,
        });
        if (stored > 0) {
          set((s) => ({ recPassEpoch: s.recPassEpoch + 1 }));
          await get().refreshRows();
        }
      } catch {
        // Nothing is marked or refreshed; the next warm-up tries again.
      }
    },

    async recomputeRoleFit() {
      set((state) => ({ enriched: new Map(), enrichEpoch: state.enrichEpoch + 1 }));
      await precomputeTopRole(buildTopRoleCatalog());
      get().resetRecPass();
      void get().warmMoneyball();
      await get().refreshRows();
      await get().enrichRows(get().rows.map((row) => row.uid));
    },

    resetRecPass() {
      clearPassMarkers();
      // Forgets the completed pass and empties the count cache with the other per-save caches.
      resetPageCaches();
    },
  };
}

export type { SaveStepState, SaveStepActions } from './types';
