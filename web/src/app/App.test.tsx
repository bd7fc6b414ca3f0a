import { act } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { setTransport } from '../ipc';
import { ScriptedTransport } from '../test/scriptedTransport';
import { App } from './App';
import { resetAppInfoForTests } from './appInfo';
import { followLastLogLine } from './lastLogLine';

declare global {
  var IS_REACT_ACT_ENVIRONMENT: boolean | undefined;
}

let container: HTMLDivElement;
let root: Root;

beforeEach(() => {
  globalThis.IS_REACT_ACT_ENVIRONMENT = true;
  resetAppInfoForTests();
  container = document.createElement('div');
  document.body.append(container);
  root = createRoot(container);
});

afterEach(() => {
  act(() => root.unmount());
  container.remove();
  setTransport(undefined);
});

function byTestId(id: string): HTMLElement | null {
  return container.querySelector(`[data-testid="${id}"]`);
}

describe('App', () => {
  it('shows the OS version text and the newest log line from the back end', async () => {
    const transport = new ScriptedTransport((command) =>
      Promise.resolve(command === 'sys_windows_version' ? 'Debian GNU/Linux 12 (bookworm)' : '1.16.0'),
    );
    setTransport(transport);
    const lastLogLine = followLastLogLine();
    await act(async () => root.render(<App lastLogLine={lastLogLine} />));
    expect(container.querySelector('h1')?.textContent).toBe('FM Tessary');
    expect(byTestId('os-version')?.textContent).toBe('Debian GNU/Linux 12 (bookworm)');

    act(() => transport.emit('log://log', { message: 'first', level: 3 }));
    act(() => transport.emit('log://log', { message: '<b>second</b>', level: 3 }));
    act(() => transport.emit('log://log', { text: 'not a log record' }));
    expect(byTestId('last-log-line')?.textContent).toBe('<b>second</b>');
    expect(byTestId('last-log-line')?.children).toHaveLength(0);
  });

  it('shows an empty OS version without a back end', async () => {
    setTransport(null);
    await act(async () => root.render(<App lastLogLine={followLastLogLine()} />));
    expect(byTestId('os-version')?.textContent).toBe('');
    expect(byTestId('last-log-line')?.textContent).toBe('');
  });
});
