import { useEffect, useRef } from 'react';
import type { PlayerFilter } from '../shared/filters';

/** How often the list follows a background sweep of its own scope. */
export const SWEEP_REFRESH_MS = 15_000;

const SCOPE_LEFT_OUT = ['offset', 'limit', 'interest27', 'loan27', 'within_reach27', 'sort_by', 'sort_dir'];

export type SweepKind = 'transfer' | 'loan';

/** A background sweep as the back end reports it. */
export interface SweepRecord {
  id: number;
  kind: string;
  scope: string;
  state: 'running' | 'done' | 'cancelled' | 'failed';
  thoroughEligible?: boolean;
  [count: string]: unknown;
}

/** The scope a sweep of a filter covers: the same players whatever their order, page or verdict filter. */
export function sweepScopeKey(filter: PlayerFilter, readKey: string, kind: SweepKind): string {
  const scoped: Record<string, unknown> = { ...filter };
  for (const key of SCOPE_LEFT_OUT) delete scoped[key];
  return `${kind}|${readKey}|${JSON.stringify(scoped)}`;
}

/**
 * Follows the sweep of the list's scope: `onProgress` every 15 seconds while it runs, `onEnd` once when it
 * stops running.
 */
export function useSweepWatcher(
  status: SweepRecord | null,
  scopeMatches: boolean,
  onProgress: () => void,
  onEnd: () => void,
): void {
  const running = status?.state === 'running' && scopeMatches;
  const handlers = useRef({ onProgress, onEnd });
  handlers.current = { onProgress, onEnd };
  const wasRunning = useRef(false);
  useEffect(() => {
    if (running) {
      wasRunning.current = true;
      const timer = setInterval(() => handlers.current.onProgress(), SWEEP_REFRESH_MS);
      return () => clearInterval(timer);
    }
    if (wasRunning.current) {
      wasRunning.current = false;
      handlers.current.onEnd();
    }
    return undefined;
  }, [running]);
}
