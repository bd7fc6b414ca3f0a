import { PrefStore } from './prefStore';
import { writeStored } from './storage';
import { isObject } from '../shared/records';

export type ColumnOrders = Record<string, string[]>;

export interface FilterPreset {
  name: string;
  filter: Record<string, unknown>;
}

const SEARCH_FILTER_KEY = 'fmt_search_filter';
const COLUMN_ORDER_KEY = 'fmt_colorder';
const PRESETS_KEY = 'fmt_filter_presets';
const DEFAULT_TABLE = 'playersearch';

function isTextList(value: unknown): value is string[] {
  return Array.isArray(value) && value.every((item) => typeof item === 'string');
}

function without(filter: Record<string, unknown>, keys: readonly string[]): Record<string, unknown> {
  const copy = { ...filter };
  for (const key of keys) delete copy[key];
  return copy;
}

/** Keeps the player filter for the next run; paging, sex scope and explicit uid lists are per session. */
export function saveSearchFilter(filter: Record<string, unknown>): void {
  // Written directly, without `fmt:pref`: the filter changes on every keystroke and nothing listens for it.
  try {
    writeStored(SEARCH_FILTER_KEY, JSON.stringify(without(filter, ['offset', 'sex', 'uids'])));
  } catch {
    // ignored
  }
}

export function loadSearchFilter(): Record<string, unknown> | null {
  const stored = PrefStore.getJSON(SEARCH_FILTER_KEY);
  return isObject(stored) ? stored : null;
}

function readColumnOrders(): ColumnOrders {
  const stored = PrefStore.getJSON(COLUMN_ORDER_KEY);
  const orders: ColumnOrders = {};
  if (isTextList(stored)) {
    // The older form held the player list's order alone.
    orders[DEFAULT_TABLE] = stored;
  } else if (isObject(stored)) {
    for (const [table, order] of Object.entries(stored)) if (isTextList(order)) orders[table] = order;
  }
  const players = orders[DEFAULT_TABLE];
  if (players) orders[DEFAULT_TABLE] = players.map((id) => (id === 'value2' ? 'value' : id));
  return orders;
}

export function getColumnOrder(tableId: string = DEFAULT_TABLE): string[] | null {
  return readColumnOrders()[tableId] ?? null;
}

export function setColumnOrder(order: readonly string[], tableId: string = DEFAULT_TABLE): void {
  PrefStore.setJSON(COLUMN_ORDER_KEY, { ...readColumnOrders(), [tableId]: [...order] });
}

/** The saved ids the table has, each once and in saved order, then the table's other columns in default order. */
export function applyColumnOrder(defaults: readonly string[], saved: readonly string[] | null): string[] {
  if (!saved || saved.length === 0) return [...defaults];
  const known = new Set(defaults);
  const result: string[] = [];
  const placed = new Set<string>();
  for (const id of saved) {
    if (known.has(id) && !placed.has(id)) {
      placed.add(id);
      result.push(id);
    }
  }
  for (const id of defaults) if (!placed.has(id)) result.push(id);
  return result;
}

export function clearColumnLayouts(): void {
  for (const key of [COLUMN_ORDER_KEY, 'fmt_cols', 'fmt_mb_cols']) PrefStore.set(key, null);
}

export function listFilterPresets(): FilterPreset[] {
  const stored = PrefStore.getJSON(PRESETS_KEY);
  if (!Array.isArray(stored)) return [];
  return stored.filter(
    (entry): entry is FilterPreset =>
      isObject(entry) && typeof entry['name'] === 'string' && isObject(entry['filter']),
  );
}

export function saveFilterPreset(name: string, filter: Record<string, unknown>): FilterPreset[] {
  const trimmed = name.trim();
  if (trimmed === '') return listFilterPresets();
  const presets = listFilterPresets().filter((preset) => preset.name !== trimmed);
  presets.push({ name: trimmed, filter: without(filter, ['offset', 'sex']) });
  PrefStore.setJSON(PRESETS_KEY, presets);
  return presets;
}

export function deleteFilterPreset(name: string): FilterPreset[] {
  const presets = listFilterPresets().filter((preset) => preset.name !== name);
  PrefStore.setJSON(PRESETS_KEY, presets);
  return presets;
}
