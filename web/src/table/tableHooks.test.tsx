import { act } from 'react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { useTestRoot } from '../test/reactRoot';
import { useColumnReorder } from './useColumnReorder';
import { useColumnWidths, type ColumnWidthControls } from './useColumnWidths';

beforeEach(() => window.localStorage.clear());

describe('the table hooks', () => {
  const test = useTestRoot();

  function WidthTable({ grab }: { grab: (controls: ColumnWidthControls) => void }) {
    const controls = useColumnWidths('mini');
    grab(controls);
    return (
      <table>
        <thead>
          <tr>
            <th data-col="name" style={{ width: controls.widthFor('name') }}>
              Name
              <span
                className="grip"
                onMouseDown={controls.startResize('name')}
                onDoubleClick={controls.autoFit('name')}
              />
            </th>
          </tr>
        </thead>
        <tbody>
          <tr>
            <td data-col="name">A very long name indeed</td>
          </tr>
        </tbody>
      </table>
    );
  }

  it('resizes by dragging the grip, never under 48 px, and keeps the width', () => {
    let controls!: ColumnWidthControls;
    act(() => test.root.render(<WidthTable grab={(c) => (controls = c)} />));
    const grip = test.container.querySelector('.grip')!;
    act(() => grip.dispatchEvent(new MouseEvent('mousedown', { bubbles: true, clientX: 300 })));
    expect(controls.resizing).toBe(true);
    expect(document.body.style.cursor).toBe('col-resize');
    act(() => document.dispatchEvent(new MouseEvent('mousemove', { clientX: 330.4 })));
    expect(controls.widthFor('name')).toBe(130);
    act(() => document.dispatchEvent(new MouseEvent('mousemove', { clientX: 100 })));
    act(() => document.dispatchEvent(new MouseEvent('mouseup', {})));
    expect(controls.widthFor('name')).toBe(48);
    expect(controls.resizing).toBe(false);
    expect(document.body.style.cursor).toBe('');
    expect(JSON.parse(window.localStorage.getItem('fmt_colw.mini')!)).toEqual({ name: 48 });
    act(() => window.dispatchEvent(new Event('fmt:columns-reset')));
    expect(controls.widthFor('name')).toBeUndefined();
  });

  it('fits a column to its widest cell on a double click, at most 600 px', () => {
    let controls!: ColumnWidthControls;
    act(() => test.root.render(<WidthTable grab={(c) => (controls = c)} />));
    const cell = test.container.querySelector('td')!;
    vi.spyOn(cell, 'getBoundingClientRect').mockReturnValue({ width: 180.2 } as DOMRect);
    act(() =>
      test.container.querySelector('.grip')!.dispatchEvent(new MouseEvent('dblclick', { bubbles: true })),
    );
    expect(controls.widthFor('name')).toBe(207);
    vi.spyOn(cell, 'getBoundingClientRect').mockReturnValue({ width: 5000 } as DOMRect);
    act(() =>
      test.container.querySelector('.grip')!.dispatchEvent(new MouseEvent('dblclick', { bubbles: true })),
    );
    expect(controls.widthFor('name')).toBe(600);
  });

  it('moves a column dropped on another', () => {
    const onMove = vi.fn();
    let marks = { drag: null as string | null, over: null as string | null };
    function Header() {
      const reorder = useColumnReorder(onMove);
      marks = { drag: reorder.dragCol, over: reorder.dragOver };
      return (
        <div>
          {['age', 'club'].map((id) => (
            <span key={id} data-col={id} {...reorder.dragProps(id)}>
              {id}
            </span>
          ))}
        </div>
      );
    }
    act(() => test.root.render(<Header />));
    const [age, club] = [...test.container.querySelectorAll('span')];
    const data = { effectAllowed: '', dropEffect: '', setData: vi.fn(), getData: () => 'age' };
    const drag = (type: string, target: Element) => {
      const event = new Event(type, { bubbles: true, cancelable: true });
      Object.defineProperty(event, 'dataTransfer', { value: data });
      act(() => target.dispatchEvent(event));
    };
    drag('dragstart', age!);
    expect(data.setData).toHaveBeenCalledWith('text/plain', 'age');
    expect(data.effectAllowed).toBe('move');
    drag('dragover', club!);
    expect(marks).toEqual({ drag: 'age', over: 'club' });
    drag('drop', club!);
    expect(onMove).toHaveBeenCalledWith('age', 'club');
    expect(marks).toEqual({ drag: null, over: null });
  });
});
