import type { StoreApi } from 'zustand/vanilla';
import type { AppStoreState, CompareActions, CompareEntry, StaffCompareEntry } from './types';

/** The most players the comparison holds. */
export const COMPARE_LIMIT = 3;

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

export type { CompareEntry, StaffCompareEntry, CompareActions } from './types';
