/** The keys the tables move their active row with. */
export const NAVIGATION_KEYS = ['ArrowDown', 'ArrowUp', 'PageDown', 'PageUp', 'Home', 'End'] as const;
export type NavigationKey = (typeof NAVIGATION_KEYS)[number];

export function isNavigationKey(key: string): key is NavigationKey {
  return (NAVIGATION_KEYS as readonly string[]).includes(key);
}

/** Rows that fit under the header: a page for PageUp and PageDown. */
export function pageSizeOf(viewport: number, headerHeight: number, rowHeight: number): number {
  if (rowHeight <= 0) return 1;
  return Math.max(1, Math.floor((viewport - headerHeight) / rowHeight));
}

/**
 * The active row after a key; null when nothing moves (an empty table, another key). Without an active row the
 * cursor lands on the start row (the first visible one), except for Home and End.
 */
export function nextActiveIndex(
  key: string,
  active: number | null,
  count: number,
  pageSize: number,
  startRow = 0,
): number | null {
  if (count === 0 || !isNavigationKey(key)) return null;
  const clamp = (i: number) => Math.min(count - 1, Math.max(0, i));
  if (key === 'Home') return 0;
  if (key === 'End') return count - 1;
  if (active === null) return clamp(startRow);
  const step = key === 'ArrowDown' ? 1 : key === 'ArrowUp' ? -1 : key === 'PageDown' ? pageSize : -pageSize;
  return clamp(active + step);
}

/** The scroll position that shows row `index` under a sticky header; null when it is already in view. */
export function revealScrollTop(
  index: number,
  scrollTop: number,
  viewport: number,
  rowHeight: number,
  headerHeight: number,
): number | null {
  const top = headerHeight + index * rowHeight;
  const bottom = top + rowHeight;
  if (top < scrollTop + headerHeight) return index * rowHeight;
  if (bottom > scrollTop + viewport) return bottom - viewport;
  return null;
}

/** The rows in view, 1-based for the footer; 0–0 without rows. */
export function visibleRange(
  scrollTop: number,
  viewport: number,
  rowHeight: number,
  headerHeight: number,
  count: number,
): { from: number; to: number } {
  if (count === 0 || rowHeight <= 0) return { from: 0, to: 0 };
  const first = Math.min(count - 1, Math.max(0, Math.floor(scrollTop / rowHeight)));
  const last = Math.min(
    count - 1,
    Math.max(first, Math.ceil((scrollTop + Math.max(0, viewport - headerHeight)) / rowHeight) - 1),
  );
  return { from: first + 1, to: last + 1 };
}
