import type { PlayerListRow } from '../data/playerTypes';
import { fromDisplayCurrency } from '../money/money';
import { LruCache } from '../planning';
import { catalogueRole, foldSlot, roleIdByName, roleWeights, type RoleFitResult } from '../roles';
import { fitColourPct, fitLabel, scoutedRoleIntervals } from '../profile';
import { reachFilterFields, type ManagedReach } from '../saves';
import type { EnrichmentRecord } from '../scout';
import { basePlayerFilter, type PlayerFilter } from '../shared/filters';
import type { DecodedSlot, ImportedTactic } from './tacticData';

// The recruitment search of a tactic: for each slot with a known in-possession role, the signings within the
// managed club's reach who fit that role.

/** Players listed per slot. */
export const RECRUITS_PER_SLOT = 8;
/** The least role fit a suggestion has. */
export const RECRUIT_ROLE_FIT_MIN = 70;
/** How long the bounds wait after the last keystroke. */
export const BOUNDS_DELAY_MS = 400;
/** Runs kept for the life of the page. */
export const CACHED_RUNS = 8;

/** A slot of the tactic with its roles' ids; searchable with an in-possession role id. */
export interface RecruitSlot {
  index: number;
  slot: string;
  ipRoleId: string | null;
  oopRoleId: string | null;
}

export function recruitSlots(slots: readonly DecodedSlot[]): RecruitSlot[] {
  return slots.map((slot, index) => ({
    index,
    slot: slot.slot,
    ipRoleId: roleIdByName(slot.ipRole, 'IP'),
    oopRoleId: roleIdByName(slot.oopRole, 'OOP'),
  }));
}

export interface RecruitBounds {
  ageMax: number | null;
  valueMax: number | null;
}

/** The bounds of the two fields' texts: the age as entered, the value in millions of the display currency. */
export function boundsOf(ageText: string, valueText: string, currency?: string): RecruitBounds {
  const number = (text: string) => {
    if (text.trim() === '') return null;
    const value = Number(text);
    return Number.isFinite(value) ? value : null;
  };
  const age = number(ageText);
  const millions = number(valueText);
  return {
    ageMax: age,
    valueMax: millions === null ? null : Math.round(fromDisplayCurrency(millions * 1_000_000, currency)),
  };
}

/** The positions the catalogue offers a role at, in the search's coarse names, each once. */
export function coarseSlots(roleId: string): string[] {
  return [...new Set(catalogueRole(roleId).slots.map(foldSlot))];
}

/** The search of one slot, before the lens's fog is added. */
export function slotFilter(
  ipRoleId: string,
  reach: ManagedReach,
  sex: 0 | 1 | null,
  bounds: RecruitBounds,
): PlayerFilter {
  return {
    ...basePlayerFilter(),
    role_attr_weights: roleWeights(catalogueRole(ipRoleId)),
    role_fit_slots: coarseSlots(ipRoleId),
    role_fit_min: RECRUIT_ROLE_FIT_MIN,
    ...reachFilterFields(reach, 'transfer'),
    sex,
    age_max: bounds.ageMax,
    value_max: bounds.valueMax,
    sort_by: 'top_ip_pct',
    sort_dir: 'desc',
    limit: RECRUITS_PER_SLOT,
  };
}

/** The tactic's slots as one text: position, out-of-possession position and both roles of each. */
export function slotSignature(slots: readonly DecodedSlot[]): string {
  return slots.map((s) => `${s.slot}>${s.oopSlot}:${s.ipRole ?? ''}/${s.oopRole ?? ''}`).join('|');
}

/** What a run searches for: the tactic, the save, the reach and the bounds. */
export function runKey(
  tactic: ImportedTactic,
  saveId: string | null,
  reach: ManagedReach | null,
  bounds: RecruitBounds,
): string {
  const reachText = reach
    ? [reach.clubRep, reach.leagueRep, reach.valueCap, reach.leagueTier, reach.leagueNationId].join(':')
    : '';
  return [
    tactic.name,
    slotSignature(tactic.slots),
    saveId ?? '',
    reachText,
    bounds.ageMax ?? '',
    bounds.valueMax ?? '',
  ].join('::');
}

/** The run key with what else changes the answers or their figures. */
export function cacheKey(
  run: string,
  sex: 0 | 1 | null,
  epoch: number,
  readAt: number | null,
  lens: string,
): string {
  return [run, sex ?? '', epoch, readAt ?? '', lens].join('::');
}

/** The rows a run found per slot index, and the slots it finished. */
export interface RecruitRun {
  rows: Readonly<Record<number, PlayerListRow[]>>;
  finished: readonly number[];
}

const runs = new LruCache<RecruitRun>(CACHED_RUNS);

export function cachedRun(key: string): RecruitRun | undefined {
  return runs.get(key);
}

export function storeRun(key: string, run: RecruitRun): void {
  runs.set(key, run);
}

/** Empties the run cache (tests). */
export function clearRecruitRuns(): void {
  runs.clear();
}

export function cachedRunKeys(): string[] {
  return runs.keys();
}

export type RecruitColumn = 'name' | 'club' | 'age' | 'ca' | 'pa' | 'value' | 'ipFit' | 'oopFit';

export interface RecruitSort {
  column: RecruitColumn;
  dir: 'asc' | 'desc';
}

export const INITIAL_SORT: RecruitSort = { column: 'ipFit', dir: 'desc' };

const DESCENDING_FIRST = new Set<RecruitColumn>(['ipFit', 'oopFit', 'ca', 'pa']);

/** The sort after choosing a column: the same column reversed, another in its first direction. */
export function nextSort(current: RecruitSort, column: RecruitColumn): RecruitSort {
  if (current.column === column) return { column, dir: current.dir === 'asc' ? 'desc' : 'asc' };
  return { column, dir: DESCENDING_FIRST.has(column) ? 'desc' : 'asc' };
}

/** A row's value in a column: a text for name and club, a number (or none) for the others. */
export type SortValue = (row: PlayerListRow, column: RecruitColumn) => string | number | null;

/** The rows in the chosen order; missing numbers last in both directions, equal rows in their order. */
export function sortRecruits(
  rows: readonly PlayerListRow[],
  sort: RecruitSort,
  valueOf: SortValue,
  locale?: string,
): PlayerListRow[] {
  const sign = sort.dir === 'asc' ? 1 : -1;
  const collator = new Intl.Collator(locale);
  return rows
    .map((row, at) => ({ row, at, value: valueOf(row, sort.column) }))
    .sort((a, b) => {
      if (typeof a.value === 'string' || typeof b.value === 'string')
        return sign * collator.compare(String(a.value ?? ''), String(b.value ?? '')) || a.at - b.at;
      if (a.value === null || b.value === null) {
        if (a.value === b.value) return a.at - b.at;
        return a.value === null ? 1 : -1;
      }
      return sign * (a.value - b.value) || a.at - b.at;
    })
    .map((entry) => entry.row);
}

/** A fit cell of a suggestion: its text, the percentage it is coloured by, and the number it sorts by. */
export interface RecruitFit {
  label: string;
  colourPct: number | null;
  sortValue: number | null;
}

/**
 * A suggestion's fit for a role: "…" until his role-fit summary is loaded, "—" without a fit for the role, else
 * the fit, or his scouted range when his exact fit stays hidden.
 */
export function recruitFit(
  record: EnrichmentRecord | undefined,
  roleId: string,
  fogged: boolean,
): RecruitFit {
  if (!record) return { label: '…', colourPct: null, sortValue: null };
  const fit = record.summary.allRoleFits.find((entry) => entry.roleId === roleId);
  if (!fit) return { label: '—', colourPct: null, sortValue: null };
  if (fogged) {
    const interval =
      scoutedRoleIntervals(
        [{ roleId, slot: fit.slot, familiarityFactor: (fit as Partial<RoleFitResult>).familiarityFactor }],
        record.attrs,
        record.knowledge,
      ).get(`${roleId}:${fit.slot}`) ?? null;
    if (interval)
      return {
        label: fitLabel(null, interval),
        colourPct: fitColourPct(null, interval),
        sortValue: Math.round(interval.lo),
      };
  }
  return { label: fitLabel(fit.pct, null), colourPct: fit.pct, sortValue: fit.pct };
}
