import { useCallback, useEffect, useRef, useState, type MouseEvent as ReactMouseEvent } from 'react';
import { COLUMNS_RESET_EVENT } from '../prefs/prefStore';
import { readStored, writeStored } from '../prefs/storage';
import { AUTO_FIT_MAX, AUTO_FIT_PADDING, MIN_COLUMN_WIDTH } from './columnSizing';

export type ColumnWidths = Record<string, number>;

export function columnWidthsKey(table: string): string {
  return `fmt_colw.${table}`;
}

/** A table's stored widths; unreadable or non-object data is none. The player list's `value2` reads as `value`. */
export function readColumnWidths(table: string): ColumnWidths {
  let stored: unknown;
  try {
    stored = JSON.parse(readStored(columnWidthsKey(table)) ?? 'null');
  } catch {
    return {};
  }
  if (typeof stored !== 'object' || stored === null || Array.isArray(stored)) return {};
  const widths: ColumnWidths = {};
  for (const [id, width] of Object.entries(stored))
    if (typeof width === 'number' && Number.isFinite(width)) widths[id] = width;
  if (table === 'playersearch' && 'value2' in widths) {
    if (!('value' in widths)) widths['value'] = widths['value2']!;
    delete widths['value2'];
  }
  return widths;
}

export function writeColumnWidths(table: string, widths: ColumnWidths): void {
  writeStored(columnWidthsKey(table), JSON.stringify(widths));
}

/** The width a drag gives: the start width plus the movement, rounded, never under the minimum. */
export function resizedWidth(startWidth: number, movement: number): number {
  return Math.max(MIN_COLUMN_WIDTH, Math.round(startWidth + movement));
}

/** The width auto-fit gives for the widest content measured. */
export function autoFitWidth(widestContent: number): number {
  return Math.max(MIN_COLUMN_WIDTH, Math.min(AUTO_FIT_MAX, Math.ceil(widestContent + AUTO_FIT_PADDING)));
}

/** The selector of a column's cells; ids such as "a:Pace" are quoted. */
function columnSelector(columnId: string): string {
  return `[data-col="${columnId.replace(/["\\]/g, '\\$&')}"]`;
}

function contentWidth(element: Element): number {
  const rendered = element.getBoundingClientRect().width;
  return Math.max(rendered, (element as HTMLElement).scrollWidth ?? 0);
}

/** The header cell of a column: the element carrying `data-col` with its id inside the table. */
function headerCell(grip: Element, columnId: string): HTMLElement | null {
  const cell = grip.closest('th,[role="columnheader"]');
  if (cell instanceof HTMLElement) return cell;
  return grip.ownerDocument.querySelector(columnSelector(columnId));
}

export interface ColumnWidthControls {
  widths: ColumnWidths;
  widthFor(columnId: string): number | undefined;
  /** Mouse-down on a header's grip; the event neither sorts nor drags the column. */
  startResize(columnId: string): (event: ReactMouseEvent) => void;
  /** Double-click on a header's grip: the column fits its widest content. */
  autoFit(columnId: string): (event: ReactMouseEvent) => void;
  resizing: boolean;
  reset(): void;
}

/** The persisted, resizable column widths of the table named `table`. */
export function useColumnWidths(table: string): ColumnWidthControls {
  const [widths, setWidths] = useState<ColumnWidths>(() => readColumnWidths(table));
  const [resizing, setResizing] = useState(false);
  const current = useRef(widths);
  current.current = widths;

  const update = useCallback(
    (next: ColumnWidths) => {
      setWidths(next);
      writeColumnWidths(table, next);
    },
    [table],
  );

  useEffect(() => {
    setWidths(readColumnWidths(table));
    const onReset = () => setWidths({});
    window.addEventListener(COLUMNS_RESET_EVENT, onReset);
    return () => window.removeEventListener(COLUMNS_RESET_EVENT, onReset);
  }, [table]);

  const startResize = useCallback(
    (columnId: string) => (event: ReactMouseEvent) => {
      event.preventDefault();
      event.stopPropagation();
      const cell = headerCell(event.currentTarget, columnId);
      const rect = cell?.getBoundingClientRect().width;
      const startWidth = rect && rect > 0 ? rect : 100;
      const startX = event.clientX;
      const doc = event.currentTarget.ownerDocument;
      const previousCursor = doc.body.style.cursor;
      doc.body.style.cursor = 'col-resize';
      setResizing(true);
      const move = (e: MouseEvent) => {
        const next = { ...current.current, [columnId]: resizedWidth(startWidth, e.clientX - startX) };
        current.current = next;
        setWidths(next);
      };
      const up = () => {
        doc.removeEventListener('mousemove', move);
        doc.removeEventListener('mouseup', up);
        doc.body.style.cursor = previousCursor;
        setResizing(false);
        writeColumnWidths(table, current.current);
      };
      doc.addEventListener('mousemove', move);
      doc.addEventListener('mouseup', up);
    },
    [table],
  );

  const autoFit = useCallback(
    (columnId: string) => (event: ReactMouseEvent) => {
      event.preventDefault();
      event.stopPropagation();
      const cell = headerCell(event.currentTarget, columnId);
      let widest = cell ? contentWidth(cell) : 0;
      const table = cell?.closest('table,[role="table"],[role="grid"]');
      if (table) {
        for (const body of table.querySelectorAll(columnSelector(columnId))) {
          if (body !== cell) widest = Math.max(widest, contentWidth(body));
        }
      }
      update({ ...current.current, [columnId]: autoFitWidth(widest) });
    },
    [update],
  );

  return {
    widths,
    widthFor: (columnId) => widths[columnId],
    startResize,
    autoFit,
    resizing,
    reset: () => update({}),
  };
}
