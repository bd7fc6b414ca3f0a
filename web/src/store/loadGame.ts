import type { StoreApi } from 'zustand/vanilla';
import { errorText, hasTransport, invoke, listen, type Unlisten } from '../ipc';
import { PrefStore } from '../prefs';
import { buildTopRoleCatalog, precomputeEfficiency, precomputeTopRole } from '../roles';
import { readLastSaveStem, rememberSaveStem } from '../saves/lastSaveStem';
import { queryHumanManaged, queryReadStatus } from '../saves/saveCommands';
import type { AdoptionCandidate, ManagerEntry } from '../saves/types';
import type { AppStoreState, ReadProgress } from './types';
import { MANAGER_PICK_KEY } from './jobsSlice';
import { rememberedLens } from './lens';
import { enterSave, setGameDate } from './saveContext';

/** What `load_game` answers; the page uses only some of it. */
export interface LoadGameResult {
  save_id?: string | null;
  conn_state?: string;
  native_count?: number;
  plugin_count?: number;
  adopted_from?: string[] | null;
  adoption_candidates?: AdoptionCandidate[] | null;
  roster?: ManagerEntry[] | null;
  active_entity_id?: number | null;
}

/** The stored pick as a number: blanks around it ignored, an empty text as 0; null when absent or no number. */
export function activeHintOf(stored: string | null): number | null {
  if (stored === null) return null;
  const value = Number(stored.trim());
  return Number.isFinite(value) ? value : null;
}

/** A "load-progress" payload, or null for anything else. */
export function asLoadProgress(payload: unknown): ReadProgress | null {
  if (typeof payload !== 'object' || payload === null) return null;
  const { phase, done, total } = payload as Record<string, unknown>;
  if (typeof phase !== 'string' || typeof done !== 'number' || typeof total !== 'number') return null;
  return { phase, done, total };
}

/** The game's process id now, or null when it is unknown. */
async function gamePid(): Promise<number | null> {
  try {
    const answer = await invoke<{ pid?: unknown } | null>('reader_status');
    return typeof answer?.pid === 'number' ? answer.pid : null;
  } catch {
    return null;
  }
}

/** How a read's per-save settings follow it from the saves it adopted; given by the adoption's page side. */
export type CopyAdoptedSettings = (sourceSaveId: string, targetSaveId: string) => void;

export interface LoadGameOptions {
  copyAdoptedSettings?: CopyAdoptedSettings;
}

/**
 * The full read behind "Read this save": shows the loading screen, reads the running game into its save and
 * goes on to the lens choice. A failed read reopens the save that was open before, when there was one, and
 * records the failure for the notice; else the connect screen shows why.
 */
export function createLoadGame(
  set: StoreApi<AppStoreState>['setState'],
  get: StoreApi<AppStoreState>['getState'],
  options: LoadGameOptions = {},
): () => Promise<void> {
  const failed = async (
    reason: unknown,
    before: { hadSave: boolean; lastStem: string | null; phase: AppStoreState['phase'] },
  ) => {
    const text = errorText(reason);
    const notRunning = /not running/i.test(text);
    if (before.hadSave && (await get().openSaved(before.lastStem))) {
      set({ readFailure: { detail: notRunning ? null : text } });
      if (before.phase === 'app') set({ phase: 'app' });
      return;
    }
    if (notRunning) set({ connState: 'no-game', phase: 'connect' });
    else set({ connState: 'error', connError: text, phase: 'connect' });
  };

  return async () => {
    const start = get();
    const before = {
      hadSave: Boolean(start.readStatus?.save_id),
      lastStem: readLastSaveStem(),
      phase: start.phase,
    };
    set({
      phase: 'loading',
      connState: 'connecting',
      connError: null,
      progress: { phase: 'connecting', done: 0, total: 0 },
      loadEdition: null,
    });
    if (!hasTransport()) {
      set({ connState: 'no-game', phase: 'connect' });
      return;
    }

    const subscriptions: Unlisten[] = [];
    const subscribe = (event: string, handler: (payload: unknown) => void) => {
      try {
        subscriptions.push(listen(event, handler));
      } catch {
        // Without the events the screen stands at its first step until the read answers.
      }
    };
    subscribe('load-progress', (payload) => {
      const progress = asLoadProgress(payload);
      if (progress) set({ progress });
    });
    // The read's answer ends the loading screen; its end event adds nothing.
    subscribe('load-done', () => {});
    subscribe('load-edition', (payload) =>
      set({ loadEdition: payload === 'fm27' || payload === 'fm26' ? payload : null }),
    );

    try {
      const activeHint = activeHintOf(PrefStore.get(MANAGER_PICK_KEY));
      const pid = await gamePid();
      let result: LoadGameResult;
      let scope: Awaited<ReturnType<typeof queryHumanManaged>>;
      let readStatus: Awaited<ReturnType<typeof queryReadStatus>>;
      try {
        result = (await invoke<LoadGameResult | null>('load_game', { activeHint })) ?? {};
        [scope, readStatus] = await Promise.all([queryHumanManaged(), queryReadStatus()]);
      } catch (reason) {
        await failed(reason, before);
        return;
      }

      const saveId = typeof result.save_id === 'string' ? result.save_id : null;
      // Empties the per-save caches (the Moneyball figures among them) and sets the edition.
      enterSave(saveId ?? '');
      const adoptedFrom = Array.isArray(result.adopted_from) ? result.adopted_from : [];
      if (saveId) for (const source of adoptedFrom) options.copyAdoptedSettings?.(source, saveId);
      if (saveId) rememberSaveStem(saveId);

      set((state) => ({
        readFailure: null,
        scope,
        readStatus,
        roster: scope?.roster ?? result.roster ?? [],
        source: 'live',
        connState: 'connected',
        liveRead: true,
        livePid: pid,
        liveLost: null,
        staleData: false,
        selectedUid: null,
        viewedClubId: null,
        viewedNationId: null,
        enriched: new Map(),
        enrichEpoch: state.enrichEpoch + 1,
        compare: [],
        staffCompare: [],
        adoptionRecovered: adoptedFrom.length > 0,
        adoptionCandidates: Array.isArray(result.adoption_candidates) ? result.adoption_candidates : [],
      }));
      const steps = get();
      steps.loadShortlists(saveId);
      steps.syncShortlist(saveId);
      setGameDate(readStatus.game_date_packed);
      await steps.deriveCtxSex();
      await steps.scoutStatus();
      await precomputeTopRole(buildTopRoleCatalog());
      await steps.refreshRows();
      const lens = saveId ? rememberedLens(saveId) : null;
      set(lens !== null ? { mode: lens, phase: 'mode-select' } : { phase: 'mode-select' });
      void steps.warmMoneyball();
      precomputeEfficiency(true);
    } finally {
      for (const unlisten of subscriptions) unlisten();
    }
  };
}
