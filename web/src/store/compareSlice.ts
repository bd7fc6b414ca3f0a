import type { StoreApi } from 'zustand/vanilla';
import type { AppStoreState } from './appStore';

/** The most players the comparison holds. */
export const COMPARE_LIMIT = 3;

/** A player in the comparison: the list row he was added from. */
export interface CompareEntry {
  uid: number;
  common_name?: string | null;
  [field: string]: unknown;
}

/** A member of staff in the staff comparison: the list row he was added from. */
export interface StaffCompareEntry {
  uid: number;
  name?: string | null;
  [field: string]: unknown;
}

export interface CompareActions {
  /** Adds the row's player, or removes him when present; a player beyond the third is ignored. */
  toggleCompare(row: CompareEntry): void;
  clearCompare(): void;
  /** The same for the staff comparison, also at most three. */
  toggleStaffCompare(row: StaffCompareEntry): void;
  clearStaffCompare(): void;
}

/** The comparison after toggling one row. */
export function toggledCompare(compare: readonly unknown[], row: CompareEntry): unknown[] {
  const present = compare.some((entry) => (entry as CompareEntry).uid === row.uid);
  if (present) return compare.filter((entry) => (entry as CompareEntry).uid !== row.uid);
  if (compare.length >= COMPARE_LIMIT) return [...compare];
  return [...compare, row];
}

export function createCompareSlice(
  set: StoreApi<AppStoreState>['setState'],
  get: StoreApi<AppStoreState>['getState'],
): CompareActions {
  return {
    toggleCompare(row) {
      const next = toggledCompare(get().compare, row);
      if (next.length !== get().compare.length) set({ compare: next });
    },
    clearCompare() {
      set({ compare: [] });
    },
    toggleStaffCompare(row) {
      const next = toggledCompare(get().staffCompare, row) as StaffCompareEntry[];
      if (next.length !== get().staffCompare.length) set({ staffCompare: next });
    },
    clearStaffCompare() {
      set({ staffCompare: [] });
    },
  };
}
