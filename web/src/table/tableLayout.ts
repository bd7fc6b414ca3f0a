// The layout of the page's virtual tables, the player and the staff tables alike.

/** Row heights by density, the header's height and the distances the table works with. */
export const ROW_HEIGHT_COMPACT = 38;
export const ROW_HEIGHT = 54;
export const HEADER_HEIGHT = 39;
export const SELECT_COLUMN_WIDTH = 34;
export const AUTO_FIT_CAP = 320;
export const TABLE_OVERSCAN = 10;
export const LOAD_MORE_DISTANCE = 600;
export const SKELETON_ROWS = 8;

/** The height of a table row in the document's density. */
export function densityRowHeight(): number {
  const density =
    typeof document === 'undefined' ? null : document.documentElement.getAttribute('data-density');
  return density === 'compact' ? ROW_HEIGHT_COMPACT : ROW_HEIGHT;
}

/** The column order after dropping `from` on `to`: the dragged column takes the target's place. */
export function movedOrder(ids: readonly string[], from: string, to: string): string[] {
  if (from === to || from === 'player' || to === 'player') return [...ids];
  const without = ids.filter((id) => id !== from);
  const index = without.indexOf(to);
  if (index < 0) return [...ids];
  const fromIndex = ids.indexOf(from);
  const toIndex = ids.indexOf(to);
  without.splice(fromIndex < toIndex ? index + 1 : index, 0, from);
  return without;
}
