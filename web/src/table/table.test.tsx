import { act } from 'react';
import { beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { initI18n } from '../i18n';
import { useTestRoot } from '../test/reactRoot';
import { BandLegend } from './BandLegend';
import { ColumnPicker, pickerPlacement } from './ColumnPicker';
import { ConfirmDialog } from '../shared/ConfirmDialog';
import { baseMinimumWidth, defaultColumnWidth, hidePriority } from './columnSizing';
import { fitColumns, scaleWidths, type FitColumn } from './fitWidths';
import { nextActiveIndex, pageSizeOf, revealScrollTop, visibleRange } from './keyboardNav';
import { TableFooter } from './TableFooter';
import { autoFitWidth, readColumnWidths, resizedWidth } from './useColumnWidths';
import { drawnRows, viewportHeight, virtualWindow } from './virtualWindow';

beforeAll(async () => {
  await initI18n();
});
beforeEach(() => window.localStorage.clear());

describe('column widths', () => {
  it.each([
    { name: 'rank', column: { id: 'rank' }, width: 46 },
    { name: 'player', column: { id: 'player' }, width: 250 },
    { name: 'an attribute', column: { id: 'a:Pace', classes: ['num'] }, width: 64 },
    { name: 'a number', column: { id: 'goals', classes: ['num'] }, width: 84 },
    { name: 'anything else', column: { id: 'club' }, width: 112 },
  ])('start $name at $width px', ({ column, width }) => {
    expect(defaultColumnWidth(column)).toBe(width);
  });

  it('widens the position column where the AMC label is long', () => {
    expect(defaultColumnWidth({ id: 'pos' }, true)).toBe(128);
    expect(defaultColumnWidth({ id: 'pos' }, false)).toBe(92);
  });

  it('stops a resize at 48 px and an auto-fit at 600 px', () => {
    expect(resizedWidth(100, -80)).toBe(48);
    expect(resizedWidth(100, 10.6)).toBe(111);
    expect(autoFitWidth(2000)).toBe(600);
    expect(autoFitWidth(10)).toBe(48);
    expect(autoFitWidth(100.2)).toBe(127);
  });

  it('reads the player list’s stored value2 as value, and ignores what is no object', () => {
    window.localStorage.setItem('fmt_colw.playersearch', JSON.stringify({ value2: 140, age: 'x', ca: 70 }));
    expect(readColumnWidths('playersearch')).toEqual({ value: 140, ca: 70 });
    window.localStorage.setItem('fmt_colw.playersearch', JSON.stringify({ value2: 140, value: 90 }));
    expect(readColumnWidths('playersearch')).toEqual({ value: 90 });
    window.localStorage.setItem('fmt_colw.mini', JSON.stringify({ value2: 140 }));
    expect(readColumnWidths('mini')).toEqual({ value2: 140 });
    window.localStorage.setItem('fmt_colw.mini', '[1]');
    expect(readColumnWidths('mini')).toEqual({});
    window.localStorage.setItem('fmt_colw.mini', '{');
    expect(readColumnWidths('mini')).toEqual({});
  });
});

describe('width fitting', () => {
  it('scales 1,000 px into 500 with 100 reserved, the player column keeping its cap of 168', () => {
    const widths = [250, 300, 250, 200];
    const scaled = scaleWidths(widths, 500, 100, 0);
    const rest = (400 - 168) / 750;
    expect(scaled[0]).toBe(168);
    expect(scaled.slice(1)).toEqual([300 * rest, 250 * rest, 200 * rest]);
    expect(scaled.reduce((a, b) => a + b, 0)).toBeCloseTo(400);
  });

  it('scales every width alike without a player column, and changes nothing when they fit', () => {
    expect(scaleWidths([100, 300], 300, 100)).toEqual([50, 150]);
    expect(scaleWidths([100, 300], 500, 100)).toEqual([100, 300]);
    expect(scaleWidths([100, 300], 0, 100)).toEqual([100, 300]);
  });

  const column = (id: string, natural: number, classes: string[] = []): FitColumn => ({
    id,
    natural,
    classes,
  });

  it('hides the marked columns right to left, small screens first', () => {
    const columns = [
      column('player', 210),
      column('c1', 72),
      column('c2', 72),
      column('c3', 72, ['col-hide-sm']),
      column('c4', 72, ['col-hide-xs']),
      column('c5', 72, ['col-hide-sm']),
    ];
    const order = [500, 430, 360, 290].map((space) => fitColumns(columns, space, 0).hidden);
    expect(order).toEqual([['c5'], ['c5', 'c3'], ['c5', 'c3', 'c4'], ['c5', 'c3', 'c4']]);
  });

  it('hides attribute columns after the marked ones, and never a column it is told to keep', () => {
    const columns = [
      column('player', 100),
      column('wage', 90, ['num', 'col-hide-sm']),
      column('role', 90, ['col-hide-sm', 'col-role']),
      column('a:Pace', 50),
      column('a:Finishing', 50),
      column('c1', 72, ['col-hide-sm']),
    ];
    const keep = new Set(['wage', 'role']);
    // Shrink limits: player 100, wage 96 (money keeps its floor), role 90, attributes 44, c1 72.
    expect(fitColumns(columns, 350, 0, {}, keep).hidden).toEqual(['c1', 'a:Finishing']);
    expect(fitColumns(columns, 300, 0, {}, keep).hidden).toEqual(['c1', 'a:Finishing', 'a:Pace']);
    expect(fitColumns(columns, 350, 0).hidden).toEqual(['c1', 'role']);
  });

  it('shares the spare width by how far each kept column may shrink', () => {
    const result = fitColumns([column('player', 310), column('club', 172)], 382, 0);
    expect(result.hidden).toEqual([]);
    // Limits 210 and 72 leave 100 to share, 100 each way.
    expect(result.widths).toEqual({ player: 260, club: 122 });
  });

  it('keeps money columns and user-sized columns at least at their floor', () => {
    const result = fitColumns([column('value', 60), column('club', 50)], 1000, 0, { club: 90 });
    expect(result.widths).toEqual({ value: 96, club: 90 });
  });

  it('knows the base minimums and hide priorities', () => {
    expect(baseMinimumWidth({ id: 'rec' })).toBe(72);
    expect(baseMinimumWidth({ id: 'a:Pace' })).toBe(44);
    expect(baseMinimumWidth({ id: 'goals', classes: ['num'] })).toBe(56);
    expect(hidePriority({ id: 'x', classes: ['col-hide-xs'] })).toBe(2);
    expect(hidePriority({ id: 'a:Pace' })).toBe(3);
    expect(hidePriority({ id: 'x' })).toBe(0);
  });
});

describe('the virtual window', () => {
  it.each([
    {
      name: 'the top',
      top: 0,
      viewport: 100,
      count: 100,
      expected: { start: 0, end: 9, offset: 0, total: 2000 },
    },
    {
      name: 'the middle',
      top: 400,
      viewport: 100,
      count: 100,
      expected: { start: 16, end: 29, offset: 320, total: 2000 },
    },
    {
      name: 'the end',
      top: 1950,
      viewport: 100,
      count: 100,
      expected: { start: 93, end: 100, offset: 1860, total: 2000 },
    },
    {
      name: 'no viewport',
      top: 50,
      viewport: 0,
      count: 7,
      expected: { start: 0, end: 7, offset: 0, total: 140 },
    },
    {
      name: 'no rows',
      top: 50,
      viewport: 100,
      count: 0,
      expected: { start: 0, end: 0, offset: 0, total: 0 },
    },
  ])('at $name', ({ top, viewport, count, expected }) => {
    expect(virtualWindow(top, 20, viewport, count)).toEqual(expected);
  });

  it('takes the mini table’s wider overscan', () => {
    expect(virtualWindow(400, 20, 100, 100, 10)).toMatchObject({ start: 10, end: 35 });
  });

  it('measures the viewport from the container, else the measurement, capped by the window', () => {
    expect(viewportHeight(600, 900, 500)).toBe(500);
    expect(viewportHeight(0, 300, 500)).toBe(300);
    expect(viewportHeight(0, 0, 500)).toBe(800);
    expect(viewportHeight(null, undefined)).toBe(800);
  });

  it('draws the window’s rows and keeps the height below them when virtual, else every row', () => {
    const rows = Array.from({ length: 100 }, (_, i) => i);
    const view = { top: 400, height: 100 };
    const virtual = drawnRows(rows, true, view, 20, 4);
    expect(virtual.drawn).toEqual(rows.slice(16, 29));
    expect(virtual.win).toEqual({ start: 16, end: 29, offset: 320, total: 2000 });
    expect(virtual.below).toBe(2000 - 320 - 13 * 20);
    expect(drawnRows(rows, false, view, 20, 4)).toEqual({
      win: { start: 0, end: 100, offset: 0, total: 0 },
      drawn: rows,
      below: 0,
    });
  });
});

describe('keyboard navigation', () => {
  it.each([
    {
      key: 'PageDown',
      active: null,
      expected: 7,
      name: 'PageDown with no active row goes to the first visible row',
    },
    { key: 'ArrowDown', active: 3, expected: 4, name: 'down one' },
    { key: 'ArrowUp', active: 0, expected: 0, name: 'up stops at the top' },
    { key: 'PageDown', active: 45, expected: 49, name: 'a page down stops at the end' },
    { key: 'PageUp', active: 20, expected: 10, name: 'a page up' },
    { key: 'Home', active: 20, expected: 0, name: 'Home' },
    { key: 'End', active: null, expected: 49, name: 'End' },
    { key: 'Enter', active: 3, expected: null, name: 'other keys do nothing' },
  ])('$name', ({ key, active, expected }) => {
    expect(nextActiveIndex(key, active, 50, 10, 7)).toBe(expected);
  });

  it('does nothing on an empty table', () => {
    expect(nextActiveIndex('End', null, 0, 10)).toBeNull();
    expect(nextActiveIndex('ArrowDown', 2, 0, 10)).toBeNull();
  });

  it('works out the page, the scroll that reveals a row and the rows in view', () => {
    expect(pageSizeOf(500, 40, 20)).toBe(23);
    expect(pageSizeOf(30, 40, 20)).toBe(1);
    expect(pageSizeOf(500, 40, 0)).toBe(1);
    // Row 2 lies above the rows in view (scrolled to 200 under a 40 px header).
    expect(revealScrollTop(2, 200, 500, 20, 40)).toBe(40);
    // Row 40 ends at 40 + 820 = 860, below 200 + 500.
    expect(revealScrollTop(40, 200, 500, 20, 40)).toBe(360);
    expect(revealScrollTop(15, 200, 500, 20, 40)).toBeNull();
    expect(visibleRange(200, 500, 20, 40, 100)).toEqual({ from: 11, to: 33 });
    expect(visibleRange(0, 500, 20, 40, 5)).toEqual({ from: 1, to: 5 });
    expect(visibleRange(0, 500, 20, 40, 0)).toEqual({ from: 0, to: 0 });
  });
});

describe('the footer, legend, picker and confirmation', () => {
  const test = useTestRoot();

  it('tells the rows in view, the matches, the sort, the drawn rows and the hidden columns', () => {
    act(() =>
      test.root.render(
        <TableFooter
          from={1}
          to={25}
          loaded={1200}
          matching={5400}
          sortLabel="CA"
          sortDir="asc"
          drawn={1}
          hiddenColumns={['Wage', 'Nat']}
          legend={<BandLegend />}
        />,
      ),
    );
    const text = test.container.textContent;
    expect(text).toContain('Rows 1–25 of 1,200 loaded');
    expect(text).toContain('5,400 matching');
    expect(text).toContain('Sorted by CA ↑');
    expect(text).toContain('1 row drawn');
    expect(text).toContain('Hidden at this width (2): Wage, Nat — widen the window to show them');
    expect(text).toContain('ExcellentGoodAverageLow');
    expect(text).toContain('↑ ↓ move · Enter open · Space compare · S Shortlist · / search');
    act(() => test.root.render(<TableFooter from={0} to={0} loaded={0} matching={0} drawn={0} selectMode />));
    expect(test.container.textContent).toContain('Loaded order');
    expect(test.container.textContent).not.toContain('matching');
    expect(test.container.textContent).toContain('Space select');
  });

  it('places the picker under its opener, inside the window', () => {
    expect(pickerPlacement(1200, 800, null)).toEqual({ left: 864, top: 120, width: 320, maxHeight: 668 });
    expect(pickerPlacement(1200, 800, { left: 100, right: 200, bottom: 40 })).toMatchObject({
      left: 8,
      top: 46,
    });
    expect(pickerPlacement(1200, 800, { left: 100, right: 200, bottom: 40 }, true)).toMatchObject({
      left: 100,
    });
    expect(pickerPlacement(300, 400, { left: 0, right: 290, bottom: 200 })).toEqual({
      left: 8,
      top: 88,
      width: 284,
      maxHeight: 300,
    });
  });

  it('closes the picker on Escape before other handlers and gives the focus back to its opener', () => {
    const opener = document.createElement('button');
    document.body.append(opener);
    const close = vi.fn();
    const other = vi.fn();
    window.addEventListener('keydown', other);
    const toggle = vi.fn();
    act(() =>
      test.root.render(
        <ColumnPicker
          title="Columns · Scout"
          alwaysShown={['Player']}
          sections={[
            {
              heading: 'Ability',
              items: [
                { id: 'age', label: 'Age', checked: true, locked: true, onToggle: toggle },
                { id: 'ca', label: 'CA', checked: false, onToggle: toggle, note: 'hidden' },
              ],
            },
          ]}
          withheld={[{ label: 'Ability (CA)', reason: 'Scout does not know it.' }]}
          onReset={() => {}}
          onClose={close}
          openerRef={{ current: opener }}
        />,
      ),
    );
    const dialog = document.querySelector('[role="dialog"]')!;
    expect(dialog.textContent).toContain('Always shown: Player');
    expect(dialog.textContent).toContain('always on');
    expect(dialog.textContent).toContain('Withheld in this lens');
    expect(document.activeElement).toBe(document.querySelector('button[aria-label="Close columns"]'));
    act(() => document.body.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true })));
    expect(close).toHaveBeenCalledTimes(1);
    expect(other).not.toHaveBeenCalled();
    act(() => test.root.render(<></>));
    expect(document.activeElement).toBe(opener);
    window.removeEventListener('keydown', other);
    opener.remove();
  });

  it('orders the confirmation’s buttons by the overlay flag and cancels on any other close', () => {
    const confirm = vi.fn();
    const cancel = vi.fn();
    const render = () =>
      act(() =>
        test.root.render(
          <ConfirmDialog
            open
            title="Delete shortlist"
            message="Sure?"
            tone="danger"
            onConfirm={confirm}
            onCancel={cancel}
          />,
        ),
      );
    render();
    let buttons = [...document.querySelectorAll('.confirm-dialog footer button')].map((b) => b.textContent);
    expect(buttons).toEqual(['Cancel', 'Confirm']);
    expect(document.querySelector('.confirm-dialog')!.textContent).toContain('Esc to cancel');
    expect(document.querySelector('button[data-tone="danger"]')).not.toBeNull();
    act(() => document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true })));
    expect(cancel).toHaveBeenCalledTimes(1);
    act(() => test.root.render(<></>));
    window.localStorage.setItem('fmt_flag.ui.next.overlays', '0');
    render();
    buttons = [...document.querySelectorAll('.confirm-dialog footer button')].map((b) => b.textContent);
    expect(buttons).toEqual(['Confirm', 'Cancel']);
    act(() => (document.querySelector('.confirm-dialog footer button') as HTMLButtonElement).click());
    expect(confirm).toHaveBeenCalledTimes(1);
  });
});
