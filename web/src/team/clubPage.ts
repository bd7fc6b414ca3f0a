import { sumValues } from '../money/money';
import type { PlayerListRow, PlayerAttrs } from '../data/playerTypes';
import { corporateRungOf, trainingRungOf } from './clubFinder';
import type { ClubProfile, ClubSquads, SquadGroup } from '../data/clubSquads';
import { LruCache } from '../planning/lru';

export { LruCache };
export type { ClubProfile, ClubSquads, SquadGroup } from '../data/clubSquads';

// The club page's rules apart from its view: the squads cache, the groups, the youth scope, the header
// figures and the rows of the club profile panel.

/** The club id of the group of the managed club's players away on loan. */
export const ON_LOAN_CLUB_ID = -1;

export function isOnLoanGroup(group: Pick<SquadGroup, 'club_id'>): boolean {
  return group.club_id === ON_LOAN_CLUB_ID;
}

/** What a cache entry holds: the answer, and per group index that group's side data. */
export interface SquadsEntry {
  squads: ClubSquads;
  side: Map<number, PlayerAttrs[]>;
}

export interface SquadsKeyParts {
  saveId: string | null | undefined;
  lastReadAt: number | null | undefined;
  recPassEpoch: number;
  clubId: number;
  managedClubId: number | null | undefined;
}

/** The cache key: save id, last read time, recommendation pass, club id and managed club, joined by "::". */
export function squadsCacheKey(parts: SquadsKeyParts): string {
  return [
    parts.saveId ?? '',
    parts.lastReadAt ?? 0,
    parts.recPassEpoch,
    parts.clubId,
    parts.managedClubId ?? 0,
  ].join('::');
}

export const SQUADS_CACHE_LIMIT = 8;

/** The page's squads cache, alive as long as the page. */
export const squadsCache = new LruCache<SquadsEntry>(SQUADS_CACHE_LIMIT);

/** The indexes of the groups a youth scope may fold in: not group 0, not the On loan group, with players. */
export function youthScopeChoices(groups: readonly SquadGroup[]): number[] {
  return groups.flatMap((group, index) =>
    index !== 0 && !isOnLoanGroup(group) && group.players.length > 0 ? [index] : [],
  );
}

/** The youth scope shows on the managed club's group 0 when another group (not On loan) has players. */
export function youthScopeShown(
  groups: readonly SquadGroup[],
  managed: boolean,
  groupIndex: number,
): boolean {
  return managed && groupIndex === 0 && youthScopeChoices(groups).length > 0;
}

/** The scope after a toggle; removing the last group is refused. */
export function toggleYouthScope(scope: ReadonlySet<number>, index: number): Set<number> {
  const next = new Set(scope);
  if (next.has(index)) {
    if (next.size === 1) return new Set(scope);
    next.delete(index);
  } else next.add(index);
  return next;
}

/** The players of the chosen groups in group order, each uid once; an empty merge falls back to group 0. */
export function mergeYouthScope(groups: readonly SquadGroup[], scope: ReadonlySet<number>): PlayerListRow[] {
  const seen = new Set<number>();
  const merged: PlayerListRow[] = [];
  groups.forEach((group, index) => {
    if (!scope.has(index)) return;
    for (const player of group.players) {
      if (seen.has(player.uid)) continue;
      seen.add(player.uid);
      merged.push(player);
    }
  });
  return merged.length > 0 ? merged : [...(groups[0]?.players ?? [])];
}

/** The squad value: sentinels stand for the mean of the known values, all sentinels give 0; none without players. */
export function squadValue(players: readonly Pick<PlayerListRow, 'value_native'>[]): number | null {
  if (players.length === 0) return null;
  return sumValues(players.map((player) => player.value_native));
}

/** The rounded mean age; 0 without players. */
export function meanAge(players: readonly Pick<PlayerListRow, 'age'>[]): number {
  if (players.length === 0) return 0;
  return Math.round(players.reduce((sum, player) => sum + (player.age ?? 0), 0) / players.length);
}

/** The rounded mean current ability, a missing one counted as 0. */
export function meanCa(players: readonly Pick<PlayerListRow, 'ca'>[]): number {
  if (players.length === 0) return 0;
  return Math.round(players.reduce((sum, player) => sum + (player.ca ?? 0), 0) / players.length);
}

/** The mean average rating over the players who have one; null when none has. */
export function meanRating(players: readonly Pick<PlayerListRow, 'avg_rating'>[]): number | null {
  const rated = players.flatMap((player) =>
    typeof player.avg_rating === 'number' ? [player.avg_rating] : [],
  );
  if (rated.length === 0) return null;
  return rated.reduce((sum, rating) => sum + rating, 0) / rated.length;
}

export type RatingBand = 'exc' | 'good' | 'avg' | 'low';

export function averageRatingBand(rating: number): RatingBand {
  if (rating >= 7.4) return 'exc';
  if (rating >= 7.0) return 'good';
  if (rating >= 6.6) return 'avg';
  return 'low';
}

const present = (value: unknown): boolean => value !== null && value !== undefined;

/** The profile panel shows with a balance, a founding year, a stadium name or a capacity. */
export function profilePanelShown(profile: ClubProfile | null | undefined): profile is ClubProfile {
  if (!profile) return false;
  return (
    present(profile.balance) ||
    present(profile.year_founded) ||
    present(profile.stadium_name) ||
    present(profile.stadium_capacity)
  );
}

export type FinanceCardKey =
  'balance' | 'transferBudget' | 'revenueShare' | 'wageBudget' | 'maxWage' | 'wageBill';

export interface FinanceCard {
  key: FinanceCardKey;
  value: number;
  /** Money per week, shown in the wage period. */
  wage: boolean;
  /** Drawn red: a negative balance or budget, a wage bill above the wage budget. */
  alert: boolean;
}

/** The finance cards in their order, each only when its value is present; none at all reads "not available". */
export function financeCards(profile: ClubProfile): FinanceCard[] {
  const cards: FinanceCard[] = [];
  const add = (key: FinanceCardKey, value: number | null | undefined, wage: boolean, alert: boolean) => {
    if (typeof value === 'number') cards.push({ key, value, wage, alert });
  };
  add('balance', profile.balance, false, (profile.balance ?? 0) < 0);
  add('transferBudget', profile.transfer_budget, false, (profile.transfer_budget ?? 0) < 0);
  add('revenueShare', profile.transfer_revenue_pct, false, false);
  add('wageBudget', profile.wage_budget, true, false);
  add('maxWage', profile.max_wage, true, false);
  add(
    'wageBill',
    profile.wage_bill,
    true,
    typeof profile.wage_bill === 'number' &&
      typeof profile.wage_budget === 'number' &&
      profile.wage_bill > profile.wage_budget,
  );
  return cards;
}

export type FacilityKey =
  | 'training'
  | 'youthFacilities'
  | 'youthCoaching'
  | 'youthRecruitment'
  | 'youthImportance'
  | 'clubMorale'
  | 'corpFacilities';

export interface FacilityBar {
  key: FacilityKey;
  value: number;
  /** The rung key: training scale for every row but the corporate one, which has its own words. */
  rung: string;
  corporate: boolean;
  /** Of the track, 0..1. */
  width: number;
  colour: string;
}

/** The bar colour of a 0..20 rating: hue from red (1) to green (20). */
export function facilityColour(value: number): string {
  const hue = Math.round((Math.min(Math.max(value, 1), 20) / 20) * 125);
  return `hsl(${hue}, 62%, 56%)`;
}

function bar(key: FacilityKey, value: number, rung: string, corporate: boolean): FacilityBar {
  return {
    key,
    value,
    rung,
    corporate,
    width: Math.min(Math.max(value, 0), 20) / 20,
    colour: facilityColour(value),
  };
}

/** The facility bars in their order; club morale only within 1..20, the corporate row only within 0..20. */
export function facilityBars(profile: ClubProfile): FacilityBar[] {
  const bars: FacilityBar[] = [];
  const rows: Array<[FacilityKey, number | null | undefined]> = [
    ['training', profile.training_facilities],
    ['youthFacilities', profile.youth_facilities],
    ['youthCoaching', profile.youth_coaching],
    ['youthRecruitment', profile.youth_recruitment],
    ['youthImportance', profile.youth_importance],
  ];
  for (const [key, value] of rows)
    if (typeof value === 'number') bars.push(bar(key, value, trainingRungOf(value), false));
  const morale = profile.club_morale;
  if (typeof morale === 'number' && morale >= 1 && morale <= 20)
    bars.push(bar('clubMorale', morale, trainingRungOf(morale), false));
  const corporate = corporateRungOf(profile.corporate_facilities);
  if (corporate !== null && typeof profile.corporate_facilities === 'number')
    bars.push(bar('corpFacilities', profile.corporate_facilities, corporate, true));
  return bars;
}

/** The head line's parts: stadium, founding year (not 0), season tickets above 0, capacity. */
export function profileHeadLine(profile: ClubProfile): {
  stadium: string | null;
  founded: number | null;
  seasonTickets: number | null;
  capacity: number | null;
} | null {
  const founded =
    typeof profile.year_founded === 'number' && profile.year_founded !== 0 ? profile.year_founded : null;
  const seasonTickets =
    typeof profile.season_ticket_holders === 'number' && profile.season_ticket_holders > 0
      ? profile.season_ticket_holders
      : null;
  const stadium = profile.stadium_name ?? null;
  const capacity = typeof profile.stadium_capacity === 'number' ? profile.stadium_capacity : null;
  if (stadium === null && founded === null && seasonTickets === null && capacity === null) return null;
  return { stadium, founded, seasonTickets, capacity };
}

/** The squad table's stored visible columns of a lens; null when nothing valid is stored. */
export function readSquadColumns(lens: string): Set<string> | null {
  try {
    const raw = localStorage.getItem(`fmt_squadcols.${lens}`);
    if (raw === null) return null;
    const parsed = JSON.parse(raw) as unknown;
    if (!Array.isArray(parsed) || !parsed.every((key) => typeof key === 'string')) return null;
    return new Set(parsed as string[]);
  } catch {
    return null;
  }
}

export function writeSquadColumns(lens: string, columns: Iterable<string>): void {
  try {
    localStorage.setItem(`fmt_squadcols.${lens}`, JSON.stringify([...columns]));
  } catch {
    // Unsaved: the default columns show next time.
  }
}
