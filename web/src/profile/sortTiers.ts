/** One level of a multi-level sort: a column and its direction (1 ascending, -1 descending). */
export interface SortTier {
  id: string;
  dir: 1 | -1;
}

export type SortValue = number | string | null | undefined;

/**
 * The tiers after a header click. A plain click flips the column when it is the only tier, else makes it the only
 * tier; an additive click (Shift, Ctrl or Cmd) appends a new column or flips it in place.
 */
export function toggleSortKey(
  tiers: readonly SortTier[],
  id: string,
  additive: boolean,
  defaultDir: 1 | -1,
): SortTier[] {
  const index = tiers.findIndex((tier) => tier.id === id);
  if (additive) {
    if (index < 0) return [...tiers, { id, dir: defaultDir }];
    return tiers.map((tier, i) => (i === index ? { id, dir: flip(tier.dir) } : tier));
  }
  if (tiers.length === 1 && index === 0) return [{ id, dir: flip(tiers[0]!.dir) }];
  return [{ id, dir: defaultDir }];
}

function flip(dir: 1 | -1): 1 | -1 {
  return dir === 1 ? -1 : 1;
}

function isEmpty(value: SortValue): value is null | undefined | '' {
  return (
    value === null ||
    value === undefined ||
    value === '' ||
    (typeof value === 'number' && Number.isNaN(value))
  );
}

const collator = new Intl.Collator(undefined, { numeric: true, sensitivity: 'base' });

/** Compares two values in one direction; empty values come after every value whatever the direction. */
export function compareSortValues(a: SortValue, b: SortValue, dir: 1 | -1): number {
  const emptyA = isEmpty(a);
  const emptyB = isEmpty(b);
  if (emptyA || emptyB) return emptyA === emptyB ? 0 : emptyA ? 1 : -1;
  let result: number;
  if (typeof a === 'string' || typeof b === 'string') result = collator.compare(String(a), String(b));
  else result = a < b ? -1 : a > b ? 1 : 0;
  return result * dir;
}

/** The rows ordered by the tiers in turn; rows equal on every tier keep their given order. */
export function sortRowsByKeys<Row>(
  rows: readonly Row[],
  tiers: readonly SortTier[],
  valueOf: (row: Row, id: string) => SortValue,
): Row[] {
  if (tiers.length === 0) return [...rows];
  const keyed = rows.map((row, index) => ({ row, index, keys: tiers.map((tier) => valueOf(row, tier.id)) }));
  keyed.sort((a, b) => {
    for (let i = 0; i < tiers.length; i++) {
      const result = compareSortValues(a.keys[i], b.keys[i], tiers[i]!.dir);
      if (result !== 0) return result;
    }
    return a.index - b.index;
  });
  return keyed.map((entry) => entry.row);
}

/** A column's place in the tiers: its direction and its rank (0 for the first tier), or null when it is
 * not among them. */
export function sortKeyState(tiers: readonly SortTier[], id: string): { dir: 1 | -1; rank: number } | null {
  const index = tiers.findIndex((tier) => tier.id === id);
  return index < 0 ? null : { dir: tiers[index]!.dir, rank: index };
}

/** The page's sort-tier helpers under one name. */
export const sortTiers = {
  toggle: toggleSortKey,
  compare: compareSortValues,
  sortRows: sortRowsByKeys,
  state: sortKeyState,
};
