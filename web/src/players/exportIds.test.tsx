import { act } from 'react';
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { initI18n } from '../i18n';
import { setTransport } from '../ipc';
import { createAppStore } from '../store/appStore';
import { enterSave, resetSaveContextForTests } from '../store/saveContext';
import { useTestRoot } from '../test/reactRoot';
import { ScriptedTransport, flushPromises } from '../test/scriptedTransport';
import { ExportIdsButton } from './exportIds';

const view = useTestRoot();

beforeAll(async () => {
  await initI18n();
});
afterEach(() => {
  setTransport(undefined);
  resetSaveContextForTests();
});

function storeWith() {
  enterSave('career');
  const store = createAppStore();
  store.setState({ ctxSex: 0, mode: 'moneyball', filter: { ...store.getState().filter, age_max: 23 } });
  return store;
}

async function press(answer: () => Promise<unknown>) {
  const transport = new ScriptedTransport(answer);
  setTransport(transport);
  const store = storeWith();
  act(() => view.root.render(<ExportIdsButton getState={store.getState} />));
  const button = view.container.querySelector('button')!;
  expect(button.textContent).toBe('Export IDs');
  await act(async () => {
    button.click();
    await flushPromises();
  });
  return transport;
}

const message = () => view.container.querySelector('[role="status"]');

describe('the Export IDs button', () => {
  it('sends the whole match set’s filter in the sex context through the lens, and says how many it wrote', async () => {
    const transport = await press(async () => ['/tmp/ids.txt', 0]);
    const filter = (transport.calls[0]!.args as { filter: Record<string, unknown> }).filter;
    expect(transport.calls[0]!.command).toBe('db_export_matching_uids');
    expect(filter).toMatchObject({ age_max: 23, sex: 0, ability_fog: true, scout_fog: false });
    expect(message()?.textContent).toBe('Wrote 0 IDs');
    expect(message()?.getAttribute('title')).toBe('/tmp/ids.txt');
  });

  it('shows nothing when the dialog was cancelled', async () => {
    await press(async () => null);
    expect(message()).toBeNull();
    expect(view.container.querySelector('button')!.disabled).toBe(false);
  });

  it('reports a failure with its text as the tooltip, and logs it', async () => {
    const log = vi.spyOn(console, 'error').mockImplementation(() => {});
    await press(async () => Promise.reject(new Error('disk full')));
    expect(message()?.textContent).toBe('Export failed');
    expect(message()?.getAttribute('title')).toBe('disk full');
    expect(log).toHaveBeenCalledWith('[export-ids]', expect.anything());
  });

  it('reads "Exporting…" and is disabled while the export runs', async () => {
    const transport = new ScriptedTransport();
    setTransport(transport);
    const store = storeWith();
    act(() => view.root.render(<ExportIdsButton getState={store.getState} />));
    const button = view.container.querySelector('button')!;
    await act(async () => {
      button.click();
      await flushPromises();
    });
    expect(button.textContent).toBe('Exporting…');
    expect(button.disabled).toBe(true);
    await act(async () => {
      transport.pending('db_export_matching_uids').answer.resolve(['/tmp/x', 12]);
      await flushPromises();
    });
    expect(button.textContent).toBe('Export IDs');
    expect(message()?.textContent).toBe('Wrote 12 IDs');
  });
});
