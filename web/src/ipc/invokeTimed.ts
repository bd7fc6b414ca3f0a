import { invoke } from './invoke';

/** What has been said about one command's slow calls so far. */
export interface SlowCallStats {
  /** Warnings written in full. */
  logged: number;
  /** Slow calls collapsed after the full warnings. */
  suppressed: number;
  /** The longest collapsed call, in milliseconds. */
  worstMs: number;
}

const SLOW_CALL_MS = 800;
const FULL_WARNINGS = 3;
const SUMMARY_EVERY = 25;

/** Commands that wait for the user (file dialogs) or move whole files: their time says nothing about speed. */
const EXEMPT_COMMANDS: ReadonlySet<string> = new Set([
  'tactic_import_fmf',
  'shortlist_import_fmf',
  'shortlist_export_fmf',
  'save_text_file',
  'db_export_matching_uids',
]);

const slowCalls = new Map<string, SlowCallStats>();
const inFlight = new Map<string, number>();
// Insertion order is the order in which each command was first called since the page started.
const firstCalled = new Set<string>();

function othersInFlight(command: string): string[] {
  return [...firstCalled].filter((name) => name !== command && (inFlight.get(name) ?? 0) > 0);
}

function reportSlowCall(command: string, ms: number, queuedBehind: readonly string[]): void {
  let stats = slowCalls.get(command);
  if (!stats) {
    stats = { logged: 0, suppressed: 0, worstMs: 0 };
    slowCalls.set(command, stats);
  }
  if (stats.logged < FULL_WARNINGS) {
    stats.logged += 1;
    const queued = queuedBehind.length > 0 ? ` (queued behind: ${queuedBehind.join(', ')})` : '';
    console.warn(`[perf-slow] ${command} ${ms}ms${queued}`);
    return;
  }
  stats.suppressed += 1;
  stats.worstMs = Math.max(stats.worstMs, ms);
  if (stats.suppressed === 1) {
    console.warn(
      `[perf-slow] ${command} is slow repeatedly — collapsing further breadcrumbs; a running ×count summary follows every ${SUMMARY_EVERY}`,
    );
  } else if (stats.suppressed % SUMMARY_EVERY === 0) {
    console.warn(
      `[perf-slow] ${command} ×${stats.suppressed} slow calls collapsed so far (worst ${stats.worstMs}ms)`,
    );
  }
}

/**
 * Calls a command like `invoke` and warns on the console when it takes 800 ms or more, naming the commands it
 * may have queued behind. The answer or rejection reaches the caller unchanged.
 */
export async function invokeTimed<T = unknown>(command: string, args?: Record<string, unknown>): Promise<T> {
  const started = performance.now();
  const queuedBehind = othersInFlight(command);
  firstCalled.add(command);
  inFlight.set(command, (inFlight.get(command) ?? 0) + 1);
  try {
    return await invoke<T>(command, args ?? {});
  } finally {
    inFlight.set(command, Math.max(0, (inFlight.get(command) ?? 0) - 1));
    const ms = Math.round(performance.now() - started);
    if (ms >= SLOW_CALL_MS && !EXEMPT_COMMANDS.has(command)) reportSlowCall(command, ms, queuedBehind);
  }
}

export function resetSlowCallStatsForTests(): void {
  slowCalls.clear();
  inFlight.clear();
  firstCalled.clear();
}
