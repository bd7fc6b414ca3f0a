import type { StoreApi } from 'zustand/vanilla';
import { errorText, invokeTimed } from '../ipc';
import { buildTopRoleCatalog } from '../roles';
import { queryReadStatus } from '../saves/saveCommands';
import type { AppStoreState, FastReloadActions, FastReloadState } from './types';

/** What `fast_reload` answers; the page uses `refreshed` and `refreshedUids`. */
export interface FastReloadResult {
  refreshed?: number;
  skipped?: number;
  lastFastReadAt?: number;
  refreshedUids?: number[];
}

export function initialFastReloadState(): FastReloadState {
  return { fastReloadError: null, fastReloadOk: null };
}

type SetState = StoreApi<AppStoreState>['setState'];
type GetState = StoreApi<AppStoreState>['getState'];

/**
 * The quick refresh behind "Refresh my squad": the tracked players come up to date from the running game, and
 * only their cached rows and the read status are renewed. Any error, refusal code or not, is kept for the toast
 * and nothing is reloaded.
 */
export function createFastReload(set: SetState, get: GetState): FastReloadActions {
  return {
    async fastReloadSquad() {
      if (get().fastReloading) return;
      set({ fastReloading: true, fastReloadError: null, fastReloadOk: null });
      try {
        const result = await invokeTimed<FastReloadResult>('fast_reload', { catalog: buildTopRoleCatalog() });
        const readStatus = await queryReadStatus();
        const uids = new Set((result?.refreshedUids ?? []).map((uid) => String(uid)));
        set((state) => {
          const enriched = uids.size === 0 ? state.enriched : new Map(state.enriched);
          if (uids.size > 0)
            for (const key of state.enriched.keys()) if (uids.has(String(key))) enriched.delete(key);
          return {
            readStatus,
            enrichEpoch: state.enrichEpoch + 1,
            enriched,
            fastReloadOk: result?.refreshed ?? uids.size,
          };
        });
        await get().refreshRows();
      } catch (reason) {
        set({ fastReloadError: errorText(reason) });
      } finally {
        set({ fastReloading: false });
      }
    },

    dismissFastReloadError() {
      set({ fastReloadError: null });
    },

    dismissFastReloadOk() {
      set({ fastReloadOk: null });
    },
  };
}

export type { FastReloadState, FastReloadActions } from './types';
