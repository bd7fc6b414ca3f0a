import { invoke } from '../ipc';
import { PrefStore } from '../prefs';
import type { PlayerListRow } from '../data/playerTypes';
import type { EnrichmentRecord } from '../scout/enrichment';
import { basePlayerFilter } from '../shared/filters';
import { targetList } from '../shortlists';
import { appStore, type CompareEntry, type Lens } from '../store';
import { profileRadar, type RadarPoint } from './radar';

/** What opens a comparison dialog, the newer and the classic alike. */
export interface CompareDialogProps {
  lens: Lens;
  onClose: () => void;
  onOpenPlayer: (uid: number) => void;
}

/** The colour of each place in the comparison. */
export const SLOT_COLOURS = ['#0AFF6F', '#5b8cff', '#f0b23a'] as const;

export function slotColour(index: number, next: boolean): string {
  const fallback = SLOT_COLOURS[index] ?? SLOT_COLOURS[0];
  return next ? `var(--fmt-color-compare-slot-${index + 1}, ${fallback})` : fallback;
}

/** His first listed position, else his best. */
export function firstPosition(entry: CompareEntry): string | null {
  const listed = typeof entry.positions_short === 'string' ? entry.positions_short.split(',')[0]?.trim() : '';
  if (listed) return listed;
  return typeof entry.best_position_short === 'string' && entry.best_position_short
    ? entry.best_position_short
    : null;
}

export function allGoalkeepers(entries: readonly CompareEntry[]): boolean {
  return entries.length > 0 && entries.every((entry) => firstPosition(entry) === 'GK');
}

export type LeadValue = number | { lo: number; hi: number } | null;

const low = (value: number | { lo: number; hi: number }) => (typeof value === 'number' ? value : value.lo);
const high = (value: number | { lo: number; hi: number }) => (typeof value === 'number' ? value : value.hi);

/**
 * The cell that leads a row: the highest low end, and only when it lies above the high end of every other cell,
 * so overlapping ranges never lead. None unless at least two cells all have a value.
 */
export function leadIndex(values: readonly LeadValue[]): number | null {
  if (values.length < 2 || values.some((value) => value === null)) return null;
  const known = values as ReadonlyArray<number | { lo: number; hi: number }>;
  let best = 0;
  for (let i = 1; i < known.length; i++) if (low(known[i]!) > low(known[best]!)) best = i;
  const bestLow = low(known[best]!);
  return known.every((value, i) => i === best || bestLow > high(value)) ? best : null;
}

/**
 * The cells the classic comparison marks in a row: those holding the highest known value, when at least two values
 * are known and not every compared player has it.
 */
export function markedIndexes(values: readonly (number | null)[]): number[] {
  const known = values.filter((v): v is number => v !== null);
  if (known.length < 2) return [];
  const top = Math.max(...known);
  if (values.every((v) => v === top)) return [];
  return values.flatMap((v, i) => (v === top ? [i] : []));
}

/** Whether the fog applies to a compared player in this lens. */
export function comparedFogged(entry: CompareEntry, lens: Lens): boolean {
  return lens === 'scout' && entry.is_ours !== true;
}

/** An attribute as the lens shows it: exact, a range, or nothing known (or not fetched). */
export function lensAttribute(
  record: EnrichmentRecord | undefined,
  key: string,
  fogged: boolean,
): { value: number } | { lo: number; hi: number } | null {
  if (!record) return null;
  const value = record.attrs[key];
  const knowledge = fogged ? (record.knowledge[key] ?? 'exact') : 'exact';
  if (knowledge === 'unknown') return null;
  if (knowledge !== 'exact') return { lo: knowledge.lo, hi: knowledge.hi };
  return typeof value === 'number' ? { value } : null;
}

export interface CompareSeries {
  data: RadarPoint[];
  /** The high list under the fog, beside the low one drawn as the points. */
  high: RadarPoint[] | null;
}

/** Each player's radar: the band under the fog in Scout (low list as the points), else his true values. */
export function compareSeries(
  entries: readonly CompareEntry[],
  enriched: ReadonlyMap<number, EnrichmentRecord>,
  lens: Lens,
): CompareSeries[] {
  const goalkeeper = allGoalkeepers(entries);
  return entries.map((entry) => {
    const record = enriched.get(entry.uid);
    if (!record) return { data: [], high: null };
    const attributes = Object.entries(record.attrs).map(([attr_key, true_value]) => ({
      attr_key,
      true_value,
    }));
    if (lens === 'scout') {
      const fog = comparedFogged(entry, lens) ? record.knowledge : {};
      const { data, band } = profileRadar(attributes, fog, goalkeeper, true);
      return { data: band?.lo ?? data, high: band?.hi ?? data };
    }
    return { data: profileRadar(attributes, {}, goalkeeper, false).data, high: null };
  });
}

export const KEY_ATTRIBUTES = {
  outfield: [
    'Finishing',
    'Dribbling',
    'FirstTouch',
    'Passing',
    'Tackling',
    'Decisions',
    'Composure',
    'Pace',
    'Acceleration',
    'Strength',
    'Stamina',
  ],
  goalkeeper: [
    'Handling',
    'Reflexes',
    'OneOnOnes',
    'AerialReach',
    'CommandOfArea',
    'Communication',
    'Kicking',
    'RushingOut',
    'Decisions',
    'Composure',
    'Agility',
  ],
} as const;

export const TRANSFER_PLAN_KEY = 'fmt_transferplan';

/**
 * Adds the compared players the user does not manage to the active shortlist and pins them in the save's transfer
 * plan as incoming; gives how many were sent.
 */
export function sendToTransferPlan(entries: readonly CompareEntry[], saveId: string | null): number {
  const theirs = entries.filter((entry) => entry.is_ours !== true).map((entry) => entry.uid);
  if (theirs.length === 0) return 0;
  appStore.getState().addManyToShortlist(theirs);
  if (saveId) {
    const key = `${TRANSFER_PLAN_KEY}.${saveId}`;
    const stored = PrefStore.getJSON<Record<string, string>>(key);
    const plan = stored && typeof stored === 'object' && !Array.isArray(stored) ? { ...stored } : {};
    for (const uid of theirs) plan[String(uid)] = 'INCOMING';
    PrefStore.setJSON(key, plan);
  }
  return theirs.length;
}

/** The players of the comparison that "Shortlist all" would still add to the active list. */
export function shortlistable(entries: readonly CompareEntry[]): number[] {
  const list = targetList(appStore.getState().shortlistColl);
  if (!list) return [];
  return entries
    .filter((entry) => entry.is_ours !== true && !list.uids.includes(entry.uid))
    .map((e) => e.uid);
}

/**
 * Opens the comparison on the given players (the first three): the list is replaced by the players found and the
 * dialog asked open when any came back; a failed search changes nothing. Gives whether it opened.
 */
export async function openCompareFromUids(uids: readonly number[]): Promise<boolean> {
  let rows: PlayerListRow[];
  try {
    rows = await invoke<PlayerListRow[]>('db_query_players', {
      filter: {
        ...basePlayerFilter(),
        uids: uids.slice(0, 3),
        hide_retiring: false,
        hide_staff_employed: false,
        limit: 3,
      },
    });
  } catch {
    return false;
  }
  const state = appStore.getState();
  state.clearCompare();
  for (const row of rows) state.toggleCompare(row as unknown as CompareEntry);
  void state.enrichExternal(rows);
  if (rows.length === 0) return false;
  window.dispatchEvent(new CustomEvent(OPEN_COMPARE_EVENT));
  return true;
}

/** Asks the compare tray to open its dialog. */
export const OPEN_COMPARE_EVENT = 'fmt:open-compare';
