import { invoke } from '../ipc';
import { TILE_MINUTES_FLOOR } from '../data/statBands';

/** One player of `db_query_cohort_scatter`'s answer: his raw season figures. */
export interface CohortScatterRow {
  uid: number;
  npxg: number | null;
  goals: number | null;
  minutes: number | null;
}

/** A dot of the scatter: the two per-90 rates, the minutes, and whether it is the profiled player. */
export interface ScatterPoint {
  uid: number;
  xgP90: number;
  goalsP90: number;
  minutes: number;
  focal: boolean;
}

/** How many of the cohort's most-played players the profile asks for. */
export const SCATTER_LIMIT = 400;
/** The cohorts whose profile shows the scatter: wide attackers and strikers. */
export const SCATTER_COHORTS: readonly number[] = [6, 7];

const finite = (value: unknown): value is number => typeof value === 'number' && Number.isFinite(value);

/**
 * One answered row as a dot, or none: without minutes above 0, goals or expected goals there is nothing to place,
 * and another player than the profiled one needs the minutes below which per-90 figures are not ranked.
 */
export function scatterPoint(row: CohortScatterRow, focalUid: number): ScatterPoint | null {
  const { minutes, goals, npxg } = row;
  if (!finite(minutes) || minutes <= 0 || !finite(goals) || !finite(npxg)) return null;
  const focal = row.uid === focalUid;
  if (!focal && minutes < TILE_MINUTES_FLOOR) return null;
  return { uid: row.uid, xgP90: (npxg / minutes) * 90, goalsP90: (goals / minutes) * 90, minutes, focal };
}

/** The dots of an answer in its order. */
export function scatterPoints(rows: readonly CohortScatterRow[], focalUid: number): ScatterPoint[] {
  const points: ScatterPoint[] = [];
  for (const row of rows) {
    const point = scatterPoint(row, focalUid);
    if (point) points.push(point);
  }
  return points;
}

/**
 * The scatter of the profiled player's cohort: the cohort's most-played players of the page's sex context, and the
 * profiled player himself, last, from his own statistics row when the answer lacks him (the cap may cut him off,
 * or the back end may place him in another cohort).
 */
export async function loadCohortScatter(
  uid: number,
  cohort: number,
  sex: 0 | 1 | null,
): Promise<ScatterPoint[]> {
  const answer = await invoke<CohortScatterRow[]>('db_query_cohort_scatter', {
    cohort,
    sex,
    limit: SCATTER_LIMIT,
  });
  const rows = Array.isArray(answer) ? answer : [];
  const points = scatterPoints(rows, uid);
  if (!rows.some((row) => row.uid === uid)) {
    const own = await invoke<CohortScatterRow[]>('db_query_player_stats_for', { uids: [uid] });
    const row = Array.isArray(own) ? own.find((r) => r.uid === uid) : undefined;
    const point = row
      ? scatterPoint({ uid, npxg: row.npxg, goals: row.goals, minutes: row.minutes }, uid)
      : null;
    if (point) points.push(point);
  }
  return points;
}
