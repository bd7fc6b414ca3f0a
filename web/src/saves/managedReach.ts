import { invoke } from '../ipc';
import { NOT_FOR_SALE } from '../money/money';
import { basePlayerFilter } from '../shared/filters';
import { managedClubReputation, managedValueCap, managedWageCap } from './jobCommands';
import type { ManagedScope } from './types';

/** The managed club's figures that "within reach" searches compare players with. */
export interface ManagedReach {
  clubRep: number;
  leagueRep: number;
  valueCap: number | null;
  wageCap: number | null;
  leagueTier: number | null;
  leagueNationId: number | null;
}

export type ReachKind = 'transfer' | 'loan';

/** The reach inputs of a player filter. */
export interface ReachFilterFields {
  reach_managed_club_rep: number | null;
  reach_managed_league_rep: number | null;
  reach_threshold_x100: number | null;
  reach_value_cap: number | null;
  reach_wage_cap: number | null;
  reach_managed_league_tier: number | null;
  reach_managed_league_nation_id: number | null;
}

const MIN_VALUE_CAP = 15_000_000;
const MIN_WAGE_CAP = 50_000;
/** How many of the managed club's players decide its sex. */
const SEX_SAMPLE = 60;

const THRESHOLD: Record<ReachKind, number> = { transfer: 130, loan: 160 };

/** The filter's reach inputs for a transfer or loan search; every input null without a reach. */
export function reachFilterFields(reach: ManagedReach | null, kind: ReachKind | null): ReachFilterFields {
  if (reach === null || kind === null) {
    return {
      reach_managed_club_rep: null,
      reach_managed_league_rep: null,
      reach_threshold_x100: null,
      reach_value_cap: null,
      reach_wage_cap: null,
      reach_managed_league_tier: null,
      reach_managed_league_nation_id: null,
    };
  }
  const transfer = kind === 'transfer';
  return {
    reach_managed_club_rep: reach.clubRep,
    reach_managed_league_rep: reach.leagueRep,
    reach_threshold_x100: THRESHOLD[kind],
    reach_value_cap: transfer ? reach.valueCap : null,
    reach_wage_cap: transfer ? reach.wageCap : null,
    reach_managed_league_tier: reach.leagueTier,
    reach_managed_league_nation_id: reach.leagueNationId,
  };
}

/** The columns of a squad row the squad's own reach is built from. */
export interface SquadReachRow {
  club_reputation?: number | null;
  league_reputation?: number | null;
  value_native?: number | null;
  wage_native?: number | null;
}

function highest(values: Array<number | null | undefined>): number | null {
  let top: number | null = null;
  for (const value of values) if (typeof value === 'number' && (top === null || value > top)) top = value;
  return top;
}

/** A reach built from a squad's own rows, for a squad that is not the managed club's; null without a reputation. */
export function reachFromSquadRows(rows: readonly SquadReachRow[]): ManagedReach | null {
  const clubRep = highest(rows.map((row) => row.club_reputation));
  if (clubRep === null || clubRep <= 0) return null;
  const topValue = highest(
    rows.map((row) => row.value_native).filter((v) => typeof v === 'number' && v > 0 && v !== NOT_FOR_SALE),
  );
  const topWage = highest(rows.map((row) => row.wage_native).filter((v) => typeof v === 'number' && v > 0));
  return {
    clubRep,
    leagueRep: highest(rows.map((row) => row.league_reputation)) ?? clubRep,
    valueCap: topValue === null ? null : Math.max(25 * topValue, MIN_VALUE_CAP),
    wageCap: topWage === null ? null : Math.max(5 * topWage, MIN_WAGE_CAP),
    leagueTier: null,
    leagueNationId: null,
  };
}

export function sameReach(a: ManagedReach | null, b: ManagedReach | null): boolean {
  if (a === null || b === null) return a === b;
  return (
    a.clubRep === b.clubRep &&
    a.leagueRep === b.leagueRep &&
    a.valueCap === b.valueCap &&
    a.wageCap === b.wageCap &&
    a.leagueTier === b.leagueTier &&
    a.leagueNationId === b.leagueNationId
  );
}

async function orNull<T>(call: Promise<T | null>): Promise<T | null> {
  try {
    return await call;
  } catch {
    return null;
  }
}

/** The sex most of the sampled players share: more than half of those whose sex is known; else none. */
export function majoritySex(rows: ReadonlyArray<{ sex?: number | null }>): 0 | 1 | null {
  const known = rows.filter((row) => row.sex === 0 || row.sex === 1);
  for (const sex of [0, 1] as const) {
    if (known.filter((row) => row.sex === sex).length * 2 > known.length) return sex;
  }
  return null;
}

/** The managed club's sex; null when the players cannot be read or share none. */
export async function managedClubSex(clubId: number): Promise<0 | 1 | null> {
  try {
    const rows = await invoke<Array<{ sex?: number | null }>>('db_query_players', {
      filter: { ...basePlayerFilter(), club_id: clubId, limit: SEX_SAMPLE },
    });
    return Array.isArray(rows) ? majoritySex(rows) : null;
  } catch {
    return null;
  }
}

/**
 * The managed club's reach: its reputation, then (only for a reputation above 0) its caps, with the league
 * context of the scope. The previous record is handed back when nothing changed, so views that depend on it
 * do not refresh. Null without a managed club or a reputation.
 */
export async function deriveManagedReach(
  scope: ManagedScope | null,
  previous: ManagedReach | null,
): Promise<ManagedReach | null> {
  if (scope?.managed_club_id == null) return null;
  const clubRep = await orNull(managedClubReputation());
  if (typeof clubRep !== 'number' || clubRep <= 0) return null;
  const valueCap = await orNull(managedValueCap());
  const wageCap = await orNull(managedWageCap());
  const reach: ManagedReach = {
    clubRep,
    leagueRep: scope.managed_league_reputation ?? clubRep,
    valueCap,
    wageCap,
    leagueTier: scope.managed_league_tier ?? null,
    leagueNationId: scope.managed_league_nation_id ?? null,
  };
  return sameReach(reach, previous) ? previous : reach;
}
