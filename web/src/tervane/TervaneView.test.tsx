import { act } from 'react';
import { afterEach, beforeAll, describe, expect, it } from 'vitest';
import { initI18n } from '../i18n';
import { setTransport } from '../ipc';
import { useTestRoot } from '../test/reactRoot';
import { flushPromises, scriptedBackEnd, type BackEndScript } from '../test/scriptedTransport';
import { TervaneView } from './TervaneView';

const view = useTestRoot();

beforeAll(async () => {
  await initI18n();
});
afterEach(() => setTransport(undefined));

async function render(script: BackEndScript) {
  const transport = scriptedBackEnd(script);
  await act(async () => {
    view.root.render(<TervaneView />);
    await flushPromises();
  });
  return transport.calls.map((call) => call.command);
}

describe('TervaneView', () => {
  it.each<[string, BackEndScript]>([
    ['answers false', { tervane_running: () => false }],
    [
      'fails',
      {
        tervane_running: () => {
          throw 'lock';
        },
      },
    ],
  ])('shows the mod as paused when the running check %s', async (_, script) => {
    const calls = await render(script);
    expect(calls).toEqual(['tervane_running']);
    const tab = view.container.querySelector('.tervane-tab')!;
    expect(tab.querySelector('h1')?.textContent).toBe('Tervane Mod');
    const pill = tab.querySelector('.tervane-pill')!;
    expect(pill.getAttribute('role')).toBe('status');
    expect(pill.textContent).toBe('Paused in this version');
    expect(tab.querySelector('p')?.textContent).toMatch(/^The Tervane Mod is paused in this version\./);
  });

  it('shows the paused notice with no back end at all', async () => {
    setTransport(undefined);
    await act(async () => {
      view.root.render(<TervaneView />);
      await flushPromises();
    });
    expect(view.container.querySelector('[role="status"]')?.textContent).toBe('Paused in this version');
  });
});
