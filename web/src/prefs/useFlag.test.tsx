import { act } from 'react';
import { createRoot } from 'react-dom/client';
import { afterEach, expect, it } from 'vitest';
import { PrefStore, setFlagOn, useFlag } from '.';

declare global {
  var IS_REACT_ACT_ENVIRONMENT: boolean | undefined;
}

afterEach(() => localStorage.clear());

function Probe() {
  return <span>{useFlag('ui.next.overlays') ? 'on' : 'off'}</span>;
}

it('re-renders a screen when its flag, the classic layout or the whole storage changes', () => {
  globalThis.IS_REACT_ACT_ENVIRONMENT = true;
  const container = document.createElement('div');
  const root = createRoot(container);
  act(() => root.render(<Probe />));
  expect(container.textContent).toBe('on');
  act(() => setFlagOn('ui.next.overlays', false));
  expect(container.textContent).toBe('off');
  act(() => setFlagOn('ui.next.overlays', true));
  act(() => PrefStore.set('fmt_layout_classic', '1'));
  expect(container.textContent).toBe('off');
  act(() => {
    localStorage.removeItem('fmt_layout_classic');
    window.dispatchEvent(new Event('storage'));
  });
  expect(container.textContent).toBe('on');
  act(() => root.unmount());
});
