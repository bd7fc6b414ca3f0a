/** Rows drawn beyond each edge of the viewport. */
export const DEFAULT_OVERSCAN = 4;
/** The viewport height assumed before anything can be measured. */
export const FALLBACK_VIEWPORT = 800;

export interface VirtualWindow {
  start: number;
  end: number;
  offset: number;
  total: number;
}

/** The rows to draw for a scroll position: [start, end) with the overscan, the top offset and the full height. */
export function virtualWindow(
  scrollTop: number,
  rowHeight: number,
  viewport: number,
  count: number,
  overscan = DEFAULT_OVERSCAN,
): VirtualWindow {
  if (count === 0 || rowHeight <= 0) return { start: 0, end: 0, offset: 0, total: 0 };
  const total = count * rowHeight;
  if (viewport <= 0) return { start: 0, end: count, offset: 0, total };
  const first = Math.max(0, Math.floor(scrollTop / rowHeight));
  const last = Math.min(count - 1, Math.floor((scrollTop + viewport - 1) / rowHeight));
  const start = Math.max(0, first - overscan);
  const end = Math.min(count, last + 1 + overscan);
  return { start, end, offset: start * rowHeight, total };
}

/** The container's height when it has one, else the measured height; capped by the window; else the fallback. */
export function viewportHeight(
  container: number | null | undefined,
  measured: number | null | undefined,
  windowHeight?: number | null,
): number {
  const height = container && container > 0 ? container : measured && measured > 0 ? measured : null;
  if (height === null) return FALLBACK_VIEWPORT;
  return windowHeight && windowHeight > 0 ? Math.min(height, windowHeight) : height;
}

/** The rows a table draws and the height left below them above its window. */
export interface DrawnRows<T> {
  win: VirtualWindow;
  drawn: readonly T[];
  below: number;
}

/**
 * With `virtualize`, the rows in a container's view (`top` scrolled, `height` high, at most the browser window's
 * height) with the overscan, and the height below them; without, every row and nothing below.
 */
export function drawnRows<T>(
  rows: readonly T[],
  virtualize: boolean,
  view: { top: number; height: number },
  rowHeight: number,
  overscan: number,
): DrawnRows<T> {
  if (!virtualize) return { win: { start: 0, end: rows.length, offset: 0, total: 0 }, drawn: rows, below: 0 };
  const windowHeight = typeof window === 'undefined' ? null : window.innerHeight;
  const win = virtualWindow(
    view.top,
    rowHeight,
    viewportHeight(view.height, null, windowHeight),
    rows.length,
    overscan,
  );
  const drawn = rows.slice(win.start, win.end);
  return { win, drawn, below: win.total - win.offset - drawn.length * rowHeight };
}
