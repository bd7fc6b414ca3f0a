import {
  reachFilterFields,
  reachFromSquadRows,
  type ManagedReach,
  type SquadReachRow,
} from '../saves/managedReach';
import { basePlayerFilter, type PlayerFilter } from '../shared/filters';
import type { CoarsePosition } from '../shared/pitch';
import type { PlayerListRow } from '../data/playerTypes';
import { LruCache } from './lru';

// Market targets for a gap: a search by the position's slot around the squad's ability, widened when it finds
// few, plus a search for young players by potential; at most six, never a squad member.

export const TARGET_LIMIT = 6;
const SEARCH_LIMIT = 60;
const FIRST_LIST_PICKS = 4;
const YOUTH_PICKS = 2;
const YOUTH_MAX_AGE = 21;
/** The squad's mean ability for an empty squad. */
const EMPTY_SQUAD_CA = 120;

/** The slot a position is searched by: DM and ST by their central cells. */
export function representativeSlot(position: CoarsePosition): string {
  return position === 'DM' ? 'DMC' : position === 'ST' ? 'STC' : position;
}

/** The user's limits of the target search. */
export interface TargetLimits {
  maxAge: number | null;
  /** In pounds. */
  maxValue: number | null;
  nationIds: number[];
}

export const NO_TARGET_LIMITS: TargetLimits = { maxAge: null, maxValue: null, nationIds: [] };

/** The squad's rounded mean current ability, a missing one counted as 0; 120 for an empty squad. */
export function squadMeanCa(squad: readonly Pick<PlayerListRow, 'ca'>[]): number {
  if (squad.length === 0) return EMPTY_SQUAD_CA;
  return Math.round(squad.reduce((sum, row) => sum + (row.ca ?? 0), 0) / squad.length);
}

/**
 * The reach the target search uses: the managed club's own figures when known and the squad holds players of
 * the managed club, else the reach built from the squad's own rows.
 */
export function targetReach(
  managed: ManagedReach | null,
  managedClubId: number | null | undefined,
  squad: ReadonlyArray<SquadReachRow & { club_id?: number | null }>,
): ManagedReach | null {
  if (managed && managedClubId != null && squad.some((row) => row.club_id === managedClubId)) return managed;
  return reachFromSquadRows(squad);
}

export interface TargetSearchInput {
  position: CoarsePosition;
  squad: readonly PlayerListRow[];
  limits: TargetLimits;
  sex: 0 | 1 | null;
  reach: ManagedReach | null;
}

/** The base filter of a target search. */
export function targetFilter(input: TargetSearchInput, exact: boolean): PlayerFilter {
  const mean = squadMeanCa(input.squad);
  const filter: PlayerFilter = {
    ...basePlayerFilter(),
    ...reachFilterFields(input.reach, 'transfer'),
    slot: representativeSlot(input.position),
    position_exact: exact,
    limit: SEARCH_LIMIT,
    sex: input.sex,
    sort_by: 'ca',
    sort_dir: 'desc',
    ca_min: Math.max(1, mean - 12),
    ca_max: mean + 20,
  };
  if (input.limits.maxAge !== null) filter.age_max = input.limits.maxAge;
  if (input.limits.maxValue !== null) filter.value_max = input.limits.maxValue;
  if (input.limits.nationIds.length > 0) filter.nation_ids = [...input.limits.nationIds];
  return filter;
}

/** The youth search: no ability floor, 21 or younger, potential from the squad's mean, by potential. */
export function youthTargetFilter(input: TargetSearchInput): PlayerFilter {
  const filter = targetFilter(input, true);
  delete filter.ca_min;
  delete filter.ca_max;
  filter.age_max = Math.min(YOUTH_MAX_AGE, input.limits.maxAge ?? YOUTH_MAX_AGE);
  filter.pa_min = Math.max(1, squadMeanCa(input.squad));
  filter.sort_by = 'pa';
  filter.sort_dir = 'desc';
  return filter;
}

/** Up to 4 of the first list, up to 2 young players, then the first list again; each once, at most 6. */
export function pickTargets(
  first: readonly PlayerListRow[],
  youth: readonly PlayerListRow[],
  squadUids: ReadonlySet<number>,
): PlayerListRow[] {
  const chosen: PlayerListRow[] = [];
  const seen = new Set<number>();
  const take = (rows: readonly PlayerListRow[], limit: number) => {
    let taken = 0;
    for (const row of rows) {
      if (chosen.length >= TARGET_LIMIT || taken >= limit) return;
      if (squadUids.has(row.uid) || seen.has(row.uid)) continue;
      seen.add(row.uid);
      chosen.push(row);
      taken++;
    }
  };
  take(first, FIRST_LIST_PICKS);
  take(youth, YOUTH_PICKS);
  take(first, TARGET_LIMIT);
  return chosen;
}

export type QueryPlayers = (filter: PlayerFilter) => Promise<PlayerListRow[]>;

/** The targets of one gap; a failed youth search leaves that list empty, a failed first search fails. */
export async function searchTargets(input: TargetSearchInput, query: QueryPlayers): Promise<PlayerListRow[]> {
  const squadUids = new Set(input.squad.map((row) => row.uid));
  const outside = (rows: readonly PlayerListRow[]) => rows.filter((row) => !squadUids.has(row.uid));
  let first = await query(targetFilter(input, true));
  if (outside(first).length < TARGET_LIMIT) {
    const wider = await query(targetFilter(input, false));
    const known = new Set(first.map((row) => row.uid));
    first = [...first, ...wider.filter((row) => !known.has(row.uid))];
  }
  let youth: PlayerListRow[] = [];
  try {
    youth = await query(youthTargetFilter(input));
  } catch {
    youth = [];
  }
  return pickTargets(first, youth, squadUids);
}

/** The market targets cache: at most 16 answers, the least recent dropped. */
export const targetsCache = new LruCache<Promise<Record<string, PlayerListRow[]>>>(16);
