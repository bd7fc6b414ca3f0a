import { useStore } from 'zustand';
import { createStore, type StoreApi } from 'zustand/vanilla';
import { hasTransport } from '../ipc';
import { PrefStore } from '../prefs';
import { readLastSaveStem, rememberSaveStem } from '../saves/lastSaveStem';
import { openStoredSave } from '../saves/openSaved';
import { listSaves } from '../saves/saveCommands';
import { buildTopRoleCatalog, precomputeEfficiency, precomputeTopRole } from '../roles';
import { isLens, rememberLens, rememberedLens } from './lens';
import { carryOverSaveData } from '../saves/adoptionCarryOver';
import { createFastReload, initialFastReloadState } from './fastReload';
import { createCompareSlice } from './compareSlice';
import { createJobsSlice, initialJobsState } from './jobsSlice';
import { createLoadGame } from './loadGame';
import { applyRequest, pushHistory, samePlace, type NavPlace } from './navigation';
import { enterSave, setGameDate } from './saveContext';
import { createSaveSteps, initialSaveStepState } from './saveSteps';
import { createPlayerSearch, initialPlayerSearchState, SEX_SCOPE_KEY } from '../players/searchSlice';
import { createShortlistActions } from '../shortlists/shortlistSlice';
import type { AppState, AppStoreState } from './types';

const HIDE_ABILITY_KEY = 'fmt_hide_ability';

function storedSexScope(): 0 | 1 | null {
  const stored = PrefStore.get(SEX_SCOPE_KEY);
  if (stored === '0') return 0;
  if (stored === '1') return 1;
  return null;
}

/** How many saves the active edition has stored; null when the back end could not list them. */
async function storedSaveCount(): Promise<number | null> {
  if (!hasTransport()) return null;
  try {
    return (await listSaves()).length;
  } catch {
    return null;
  }
}

export function initialAppState(): AppState {
  return {
    phase: 'boot',
    view: 'player',
    mode: 'full',
    selectedUid: null,
    hideAbility: PrefStore.flag(HIDE_ABILITY_KEY),
    viewedClubId: null,
    viewedNationId: null,
    navTeam: null,
    navNat: null,
    navHistory: [],
    browseOrder: [],
    knowledgeEpoch: 0,
    source: null,
    connState: 'idle',
    connError: null,
    progress: null,
    detected: false,
    liveRead: false,
    livePid: null,
    liveLost: null,
    scope: null,
    readStatus: null,
    loadEdition: null,
    roster: [],
    staleData: false,
    readFailure: null,
    enriched: new Map(),
    enrichEpoch: 0,
    sexScope: storedSexScope(),
    compare: [],
    staffCompare: [],
    fastReloading: false,
    ...initialSaveStepState(),
    ...initialJobsState(),
    ...initialFastReloadState(),
    ...initialPlayerSearchState(),
  };
}

function currentPlace(state: AppState): NavPlace {
  return { view: state.view, uid: state.selectedUid, team: state.navTeam, nat: state.navNat };
}

function placeFields(place: NavPlace): Partial<AppState> {
  const fields: Partial<AppState> = {
    view: place.view,
    selectedUid: place.uid,
    navTeam: place.team,
    navNat: place.nat,
  };
  if (place.uid === null) {
    fields.viewedClubId = null;
    fields.viewedNationId = null;
  }
  return fields;
}

/** Makes a new store in its "boot" phase; the page keeps one (`appStore`), tests make their own. */
export function createAppStore(): StoreApi<AppStoreState> {
  return createStore<AppStoreState>()((set, get) => {
    // Navigation requests of one task merge into one history entry: the place before the first of them.
    let batchStart: NavPlace | null = null;
    // The frame may mount twice (development double mounts): both mounts share one boot, and a store that
    // has left "boot" does not boot again.
    let booting: Promise<void> | null = null;

    const closeBatch = () => {
      const start = batchStart;
      batchStart = null;
      if (start === null) return;
      const state = get();
      if (!samePlace(start, currentPlace(state))) set({ navHistory: pushHistory(state.navHistory, start) });
    };

    const openSaved = async (fileStem: string | null = null): Promise<boolean> => {
      if (!hasTransport()) return false;
      const outcome = await openStoredSave(fileStem);
      if (!outcome.ok) {
        if (outcome.dbUpdateError !== undefined)
          set({ connState: 'error', connError: outcome.dbUpdateError });
        return false;
      }
      const { entry, scope, readStatus, roster, stale } = outcome.save;
      // openStoredSave has already refused a status without a save id.
      const saveId = readStatus.save_id!;
      enterSave(saveId);
      set((state) => ({
        scope,
        readStatus,
        roster,
        source: 'live',
        connState: 'connected',
        selectedUid: null,
        viewedClubId: null,
        viewedNationId: null,
        liveRead: false,
        livePid: null,
        liveLost: null,
        staleData: stale,
        enriched: new Map(),
        enrichEpoch: state.enrichEpoch + 1,
        compare: [],
        staffCompare: [],
      }));
      const steps = get();
      steps.loadShortlists(saveId);
      rememberSaveStem(entry.file_stem);
      steps.syncShortlist();
      setGameDate(readStatus.game_date_packed);
      await steps.deriveCtxSex();
      await steps.scoutStatus();
      await steps.refreshRows();
      // A save stored without the best-role figures (or their projections) has them worked out with the
      // page's catalogue of the current weights, and its rows read again.
      const rows = get().rows;
      if (!rows.some((row) => row.top_ip_pct != null) || !rows.some((row) => row.top_ip_proj_pct != null)) {
        await precomputeTopRole(buildTopRoleCatalog());
        await steps.refreshRows();
      }
      const lens = rememberedLens(saveId);
      set(lens !== null ? { mode: lens, phase: 'mode-select' } : { phase: 'mode-select' });
      void steps.warmMoneyball();
      precomputeEfficiency(false);
      return true;
    };

    return {
      ...initialAppState(),
      ...createSaveSteps(set, get),
      ...createJobsSlice(set, get),
      ...createFastReload(set, get),
      ...createCompareSlice(set, get),
      ...createPlayerSearch(set, get),
      ...createShortlistActions(set, get),

      loadGame: createLoadGame(set, get, { copyAdoptedSettings: carryOverSaveData }),

      dismissReadFailure() {
        set({ readFailure: null });
      },

      boot() {
        if (booting) return booting;
        if (get().phase !== 'boot') return Promise.resolve();
        booting = (async () => {
          const lastStem = readLastSaveStem();
          if (lastStem !== null && (await openSaved(lastStem))) return;
          // The newest save is opened only when one is stored: with none the back end would refuse the
          // step. A listing that fails leaves the opening to word why.
          if ((await storedSaveCount()) !== 0 && (await openSaved(null))) return;
          set({ phase: 'connect' });
        })().finally(() => {
          booting = null;
        });
        return booting;
      },

      openSaved,

      switchSave: (fileStem) => openSaved(fileStem),

      pickMode(lens) {
        if (!isLens(lens)) return;
        set({ mode: lens, phase: 'app' });
        const saveId = get().readStatus?.save_id;
        if (saveId) rememberLens(saveId, lens);
        // Rows found through another lens may rest on what this one must not use (an ability sort, say).
        if (get().rowsLens !== lens) void get().refreshRows();
      },

      setView(view) {
        get().navigate({ view });
      },

      select(uid) {
        get().navigate({ uid });
      },

      navigate(request) {
        if (batchStart === null) {
          batchStart = currentPlace(get());
          queueMicrotask(closeBatch);
        }
        set((state) => placeFields(applyRequest(currentPlace(state), request)));
      },

      goBack() {
        // A back step in the same task as a navigation records nothing of that navigation.
        batchStart = null;
        const history = get().navHistory;
        const last = history.at(-1);
        if (last === undefined) return;
        set({ ...placeFields(last), navHistory: history.slice(0, -1) });
      },

      setBrowseOrder(uids) {
        set({ browseOrder: uids });
      },

      setViewed(clubId, nationId) {
        set({ viewedClubId: clubId, viewedNationId: nationId });
      },
    };
  });
}

/** The page's one application store. */
export const appStore = createAppStore();

/** The whole state, re-rendering on every change. */
export function useAppStore(): AppStoreState;
/** The selected value, re-rendering when it changes by identity. */
export function useAppStore<T>(selector: (state: AppStoreState) => T): T;
export function useAppStore<T>(selector?: (state: AppStoreState) => T): T | AppStoreState {
  const pick = selector ?? ((state: AppStoreState) => state);
  return useStore(appStore, pick as (state: AppStoreState) => T | AppStoreState);
}

/** Puts the page's store back to its first state (tests only). */
export function resetAppStoreForTests(): void {
  appStore.setState(appStore.getInitialState(), true);
}

export type { Phase, ConnState, ReadProgress, AppState, AppActions, AppStoreState } from './types';
