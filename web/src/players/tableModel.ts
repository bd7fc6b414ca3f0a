import { PrefStore } from '../prefs';
import { toggleSortKey, type SortTier } from '../profile';
import { hiddenAbilitySort } from '../scout';
import type { PlayerFilter } from '../shared';
import type { Lens } from '../store';
import { DEFAULT_FULL_COLUMNS, DEFAULT_MONEYBALL_COLUMNS } from './columnCatalogue';
import type { ColumnDef } from './columns';
import { AUTO_FIT_CAP } from '../table/tableLayout';

// The shared table's layout figures, which the player table's modules read from here.
export * from '../table/tableLayout';

export const PREF_COLS = 'fmt_cols';
export const PREF_MB_COLS = 'fmt_mb_cols';
export const PREF_ROLE_EXCL = 'fmt_cols_roleexcl';
export const PREF_ROLE_ATTRS = 'fmt_show_role_attrs';
export const PREF_SORT_TIERS = 'fmt_sorttiers';
export const PREF_ROLE_PHASE = 'fmt_rolesortphase';
export const PREF_ROLE_PROJ = 'fmt_rolesortproj';
export const PREF_FIT_POS = 'fmt_posfit_pos';
export const PREF_FIT_PHASE = 'fmt_posfit_phase';

function textList(value: unknown): string[] | null {
  return Array.isArray(value) && value.every((item) => typeof item === 'string') ? value : null;
}

export function storedColumns(key: string, fallback: readonly string[]): string[] {
  return textList(PrefStore.getJSON(key)) ?? [...fallback];
}

export const defaultFullColumns = () => [...DEFAULT_FULL_COLUMNS];
export const defaultMoneyballColumns = () => [...DEFAULT_MONEYBALL_COLUMNS];

function isTier(value: unknown): value is SortTier {
  const tier = value as SortTier;
  return typeof tier?.id === 'string' && (tier.dir === 1 || tier.dir === -1);
}

/** The stored sort tiers (`value2` read as `value`); none when missing or unreadable. */
export function storedTiers(): SortTier[] {
  const stored = PrefStore.getJSON(PREF_SORT_TIERS);
  if (!Array.isArray(stored)) return [];
  return stored.filter(isTier).map((tier) => (tier.id === 'value2' ? { ...tier, id: 'value' } : tier));
}

/** The tiers the view starts with: the stored ones, else one on the filter's own sort column. */
export function initialTiers(filter: PlayerFilter): SortTier[] {
  const stored = storedTiers();
  if (stored.length > 0) return stored;
  if (typeof filter.sort_by === 'string' && filter.sort_by !== '')
    return [{ id: filter.sort_by, dir: filter.sort_dir === 'asc' ? 1 : -1 }];
  return [];
}

/** The server sort in use: the hidden-ability sort in full with ability hidden, else the filter's or the lens's. */
export function serverSortInUse(
  filter: PlayerFilter,
  lens: Lens,
  hideAbility: boolean,
): { key: string; dir: 1 | -1 } {
  const dir = filter.sort_dir === 'asc' ? 1 : -1;
  if (lens === 'full' && hideAbility)
    return { key: hiddenAbilitySort(filter.sort_by as string | null | undefined), dir };
  const key =
    typeof filter.sort_by === 'string' && filter.sort_by !== ''
      ? filter.sort_by
      : lens === 'moneyball'
        ? 'value'
        : 'ca';
  return { key, dir };
}

/** The tiers that order the page: the view's own, else one tier on the first column the server sorts by. */
export function tiersInUse(
  tiers: readonly SortTier[],
  columns: readonly ColumnDef[],
  server: { key: string; dir: 1 | -1 },
): SortTier[] {
  if (tiers.length > 0) return [...tiers];
  const column = columns.find((c) => c.serverSort === server.key);
  return column ? [{ id: column.id, dir: server.dir }] : [];
}

/** The outcome of a header click: the new tiers and, for a plain click on a server-sorted column, the sort to ask. */
export function headerClick(
  tiers: readonly SortTier[],
  column: ColumnDef,
  additive: boolean,
): { tiers: SortTier[]; setSort: [string, 'asc' | 'desc'] | null } {
  const next = toggleSortKey(tiers, column.id, additive, column.id === 'pos' ? 1 : -1);
  if (additive || column.serverSort === null) return { tiers: next, setSort: null };
  const dir = next[0]!.dir === 1 ? 'asc' : 'desc';
  return { tiers: next, setSort: [column.serverSort, dir] };
}

/** What the selection belongs to: the save, the lens, the shortlist view and the filter without sort and paging. */
export function selectionKey(
  saveId: string | null | undefined,
  lens: Lens,
  shortlistView: boolean,
  filter: PlayerFilter,
): string {
  const { sort_by: _s, sort_dir: _d, offset: _o, limit: _l, ...rest } = filter;
  void _s;
  void _d;
  void _o;
  void _l;
  return [saveId ?? '', lens, String(shortlistView), JSON.stringify(rest)].join('::');
}

/** `player` first, then the stored order's ids that are present, then the rest in build order. */
export function orderColumns(columns: readonly ColumnDef[], stored: readonly string[] | null): ColumnDef[] {
  const player = columns.filter((c) => c.id === 'player');
  const others = columns.filter((c) => c.id !== 'player');
  if (!stored || stored.length === 0) return [...player, ...others];
  const byId = new Map(others.map((c) => [c.id, c]));
  const placed = new Set<string>();
  const ordered: ColumnDef[] = [];
  for (const id of stored.map((id) => (id === 'value2' ? 'value' : id))) {
    const column = byId.get(id);
    if (column && !placed.has(id)) {
      placed.add(id);
      ordered.push(column);
    }
  }
  for (const column of others) if (!placed.has(column.id)) ordered.push(column);
  return [...player, ...ordered];
}

/** The rows between the anchor and the clicked row in the drawn order, both included. */
export function rangeBetween(uids: readonly number[], anchor: number, clicked: number): number[] {
  const a = uids.indexOf(anchor);
  const b = uids.indexOf(clicked);
  if (a < 0 || b < 0) return [clicked];
  return uids.slice(Math.min(a, b), Math.max(a, b) + 1);
}

/** The header checkbox's state: ticked when every loaded row is selected, mixed when only some are. */
export function headerTickState(
  loaded: readonly number[],
  selected: ReadonlySet<number>,
): 'all' | 'some' | 'none' {
  const ticked = loaded.filter((uid) => selected.has(uid)).length;
  if (loaded.length > 0 && ticked === loaded.length) return 'all';
  return ticked > 0 ? 'some' : 'none';
}

/** The rows auto-fit measures besides the header. */
export const AUTO_FIT_ROWS = 30;

function overflowOf(element: Element): number {
  const style = element.ownerDocument.defaultView?.getComputedStyle(element);
  if (style && style.overflowX === 'visible' && element.tagName !== 'TD' && element.tagName !== 'TH')
    return 0;
  return Math.max(0, element.scrollWidth - element.clientWidth);
}

/**
 * The width a drawn column needs to show its widest measured cell whole: for `pos` the position tag's width with
 * the cell's inline paddings, for others the cell's width plus its largest overflow; null when nothing overflows.
 */
export function neededWidth(columnId: string, cells: readonly HTMLElement[]): number | null {
  let needed: number | null = null;
  for (const cell of cells) {
    const width = cell.getBoundingClientRect().width;
    let want: number | null = null;
    if (columnId === 'pos') {
      const tag = cell.querySelector('.pos-tag');
      const style = cell.ownerDocument.defaultView?.getComputedStyle(cell);
      const paddings = style ? parseFloat(style.paddingLeft) + parseFloat(style.paddingRight) : 0;
      const tagWidth = tag ? tag.getBoundingClientRect().width : 0;
      const full = tagWidth + paddings + 2;
      if (full > width) want = full;
    } else {
      let largest = overflowOf(cell);
      for (const inner of cell.querySelectorAll('*')) largest = Math.max(largest, overflowOf(inner));
      if (largest > 0) want = width + largest + 2;
    }
    if (want !== null && (needed === null || want > needed)) needed = want;
  }
  return needed;
}

/** The auto widths after a measure: a column grows when it needs more than 1 px beyond its width, up to 320. */
export function grownAutoWidths(
  autos: Readonly<Record<string, number>>,
  needs: Readonly<Record<string, number | null>>,
  current: Readonly<Record<string, number>>,
): Record<string, number> | null {
  let changed = false;
  const next = { ...autos };
  for (const [id, need] of Object.entries(needs)) {
    if (need === null) continue;
    const base = autos[id] ?? current[id] ?? 0;
    if (need > base + 1) {
      const grown = Math.min(AUTO_FIT_CAP, Math.ceil(need));
      if (grown !== autos[id]) {
        next[id] = grown;
        changed = true;
      }
    }
  }
  return changed ? next : null;
}

/** The columns a reader of the table always needs, whatever the width. */
const READER_COLUMNS = ['player', 'pos', 'value', 'wage'] as const;

/**
 * The columns the table never hides to fit its width: the player's name, position, value and wage, and the
 * columns of what the user filtered on (the role columns of a role-fit filter, the attributes with a minimum,
 * the release clause).
 */
export function alwaysShownColumns(
  columns: readonly Pick<ColumnDef, 'id' | 'classes'>[],
  filter: PlayerFilter,
): Set<string> {
  const keep = new Set<string>(READER_COLUMNS);
  const roleFiltered = filter.role_fit_min != null || filter.role_fit_max != null;
  for (const column of columns) {
    if (roleFiltered && (column.classes?.includes('col-role') || column.id === 'posfit')) keep.add(column.id);
  }
  for (const [key] of [...(filter.attr_minimums ?? []), ...(filter.attr_any_of ?? [])]) keep.add(`a:${key}`);
  if (filter.has_release_clause === true || filter.release_clause_max != null) keep.add('clause');
  if (filter.ca_min != null || filter.ca_max != null) keep.add('ca');
  if (filter.pa_min != null || filter.pa_max != null) keep.add('pa');
  if (filter.age_min != null || filter.age_max != null) keep.add('age');
  return keep;
}
