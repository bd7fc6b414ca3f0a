import { useEffect, useRef } from 'react';
import { useStore } from 'zustand';
import type { StoreApi } from 'zustand/vanilla';
import { hasTransport, invoke } from '../ipc';
import { appStore, type AppStoreState } from '../store';
import { applyLiveProbe } from './liveStatus';

export const LIVE_PROBE_INTERVAL_MS = 15_000;

/**
 * While a connected save shows live data (or data whose live game was lost), asks every 15 seconds, and when
 * the window comes back to the user, whether the game still runs under the same process. No probe while the
 * page is hidden, and never two at once.
 */
export function useLiveReadWatch(store: StoreApi<AppStoreState> = appStore): void {
  const active = useStore(store, (s) => s.connState === 'connected' && (s.liveRead || s.liveLost !== null));
  // Shared across restarts of the watch, so a probe still open keeps the next one back.
  const inFlight = useRef(false);

  useEffect(() => {
    if (!active || !hasTransport()) return;
    const probe = () => {
      if (inFlight.current || document.visibilityState === 'hidden') return;
      inFlight.current = true;
      invoke('reader_status').then(
        (answer) => {
          inFlight.current = false;
          applyLiveProbe(answer, store);
        },
        () => {
          inFlight.current = false;
        },
      );
    };
    const onVisibility = () => {
      if (document.visibilityState === 'visible') probe();
    };
    const timer = setInterval(probe, LIVE_PROBE_INTERVAL_MS);
    window.addEventListener('focus', probe);
    document.addEventListener('visibilitychange', onVisibility);
    return () => {
      clearInterval(timer);
      window.removeEventListener('focus', probe);
      document.removeEventListener('visibilitychange', onVisibility);
    };
  }, [active, store]);
}
