import { act } from 'react';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { initI18n } from '../i18n';
import { setTransport } from '../ipc';
import { basePlayerFilter } from '../shared/filters';
import { appStore, resetAppStoreForTests } from '../store';
import { resetSaveContextForTests } from '../store/saveContext';
import { useTestRoot } from '../test/reactRoot';
import { ScriptedTransport, flushPromises } from '../test/scriptedTransport';
import { FilterPanel } from './FilterPanel';

const view = useTestRoot();

beforeAll(async () => {
  await initI18n();
});
beforeEach(() => {
  window.localStorage.clear();
  resetSaveContextForTests();
  resetAppStoreForTests();
  setTransport(new ScriptedTransport(async () => ({ rows: [], total: 0 })));
});
afterEach(() => setTransport(undefined));

const button = (text: string) =>
  [...document.querySelectorAll('button')].find((b) => b.textContent?.trim() === text)!;

function type(label: string, value: string) {
  const input = document.querySelector<HTMLInputElement>(`input[aria-label="${label}"]`)!;
  const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!;
  act(() => {
    setter.call(input, value);
    input.dispatchEvent(new Event('input', { bubbles: true }));
  });
}

describe('the filter panel', () => {
  it('applies every change at once in live mode', async () => {
    appStore.setState({ filter: { ...basePlayerFilter(), sort_by: 'value', sort_dir: 'asc' } });
    act(() => view.root.render(<FilterPanel onClose={() => {}} />));
    type('Age from', '30');
    await act(async () => flushPromises());
    expect(appStore.getState().filter).toMatchObject({ age_min: 30, sort_by: 'value' });
  });

  it('sends a value in thousands and an EU choice', async () => {
    act(() => view.root.render(<FilterPanel onClose={() => {}} />));
    const unit = document.querySelector<HTMLSelectElement>('select[aria-label="Unit"]')!;
    act(() => {
      unit.value = 'K';
      unit.dispatchEvent(new Event('change', { bubbles: true }));
    });
    type('Value to', '750');
    await act(async () => {
      button('EU only').click();
      await flushPromises();
    });
    expect(appStore.getState().filter).toMatchObject({ value_max: 750_000, eu_status: 'eu' });
  });

  it('resets every control, keeping the sort and the page size', async () => {
    appStore.setState({
      filter: { ...basePlayerFilter(), age_min: 25, limit: 100, sort_by: 'ca', sort_dir: 'desc' },
    });
    act(() => view.root.render(<FilterPanel onClose={() => {}} />));
    await act(async () => {
      button('Reset').click();
      await flushPromises();
    });
    expect(appStore.getState().filter).toMatchObject({
      age_min: null,
      limit: 100,
      sort_by: 'ca',
      sort_dir: 'desc',
    });
    expect(document.querySelector<HTMLInputElement>('input[aria-label="Age from"]')!.value).toBe('');
  });

  it('hands a complete filter to the caller in apply mode and changes nothing meanwhile', async () => {
    const onApply = vi.fn();
    const onClose = vi.fn();
    act(() =>
      view.root.render(
        <FilterPanel
          onClose={onClose}
          onApply={onApply}
          initial={{ nation_id: 7, age_max: 23 }}
          showNationality={false}
          showClause={false}
        />,
      ),
    );
    type('Age from', '19');
    await act(async () => flushPromises());
    expect(appStore.getState().filter.age_min).toBeUndefined();
    await act(async () => {
      button('Apply filters').click();
      await flushPromises();
    });
    expect(onApply).toHaveBeenCalledTimes(1);
    expect(onApply.mock.calls[0]![0]).toMatchObject({
      ...basePlayerFilter(),
      nation_id: 7,
      age_min: 19,
      age_max: 23,
    });
    expect(onClose).toHaveBeenCalled();
  });
});
