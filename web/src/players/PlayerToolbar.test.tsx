import { act } from 'react';
import { afterEach, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { initI18n } from '../i18n';
import { setTransport } from '../ipc';
import { basePlayerFilter } from '../shared/filters';
import { appStore, resetAppStoreForTests } from '../store';
import { resetSaveContextForTests } from '../store/saveContext';
import { useTestRoot } from '../test/reactRoot';
import { readStatus } from '../test/readStatus';
import { ScriptedTransport, flushPromises } from '../test/scriptedTransport';
import { PlayerToolbar, countPill, shortlistHint } from './PlayerToolbar';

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

describe('the count pill', () => {
  it('counts against the matching total when the filter narrows the save', () => {
    expect(countPill(200, 1_234, 20_000)).toEqual({ loaded: 200, matching: 1_234, narrowed: true });
  });
  it('counts against the save with no match total, not narrowed', () => {
    expect(countPill(200, 0, 20_000)).toEqual({ loaded: 200, matching: 20_000, narrowed: false });
  });
  it('is not narrowed when everything matches', () => {
    expect(countPill(150, 150, null)).toEqual({ loaded: 150, matching: 150, narrowed: false });
  });
});

describe('the shortlist bar’s hint', () => {
  it.each([
    { name: 'a chip set', chips: 1, hide: true, hint: { kind: 'filtered', n: 12, m: 30 } },
    { name: 'no chips, retiring hidden', chips: 0, hide: true, hint: { kind: 'retiring', n: 12, m: 30 } },
    { name: 'no chips, retiring shown', chips: 0, hide: false, hint: { kind: 'missing', n: 18 } },
  ])('with 30 on the list and 12 matching: $name', ({ chips, hide, hint }) => {
    expect(shortlistHint(30, 12, chips, hide)).toEqual(hint);
  });
  it('says nothing when every listed player matches', () => {
    expect(shortlistHint(30, 30, 2, true)).toEqual({ kind: 'none' });
  });
});

function renderToolbar() {
  let cleared = 0;
  act(() =>
    view.root.render(
      <PlayerToolbar
        lens="full"
        selectMode={false}
        selectedCount={0}
        onToggleSelect={() => {}}
        onOpenColumns={() => {}}
        onClearTiers={() => cleared++}
        firstTierLabel={null}
      />,
    ),
  );
  return () => cleared;
}

const button = (text: string) =>
  [...view.container.querySelectorAll('button')].find((b) => b.textContent?.includes(text))!;

describe('the toolbar', () => {
  it('applies a suggestion at once when only the reach filter is set', async () => {
    appStore.setState({
      filter: { ...basePlayerFilter(), reach_managed_club_rep: 5000, reach_threshold_x100: 130 },
      readStatus: readStatus({ save_id: 'career', native_count: 500 }),
    });
    const cleared = renderToolbar();
    await act(async () => {
      button('Prime years').click();
      await flushPromises();
    });
    expect(appStore.getState().filter).toMatchObject({ age_min: 24, age_max: 28, sort_by: 'ca' });
    expect(cleared()).toBe(1);
    expect(view.container.textContent).not.toContain('Combine');
  });

  it('asks Combine or Replace when another chip is set', async () => {
    appStore.setState({
      filter: { ...basePlayerFilter(), nation_ids: [7] },
      readStatus: readStatus({ save_id: 'career', native_count: 500 }),
    });
    renderToolbar();
    await act(async () => {
      button('Prime years').click();
      await flushPromises();
    });
    expect(view.container.textContent).toContain('You have 1 active filter.');
    expect(appStore.getState().filter.age_min).toBeUndefined();
    await act(async () => {
      button('Replace').click();
      await flushPromises();
    });
    expect(appStore.getState().filter).toMatchObject({ age_min: 24, nation_ids: [] });
    expect(view.container.textContent).not.toContain('Combine');
  });

  it('shows the chips, clears one and all, and names an unknown nation by its id', async () => {
    appStore.setState({
      filter: { ...basePlayerFilter(), age_min: 30, nation_ids: [7] },
      readStatus: readStatus({ save_id: 'career', native_count: 500 }),
    });
    setTransport(new ScriptedTransport(async () => Promise.reject('no directory')));
    renderToolbar();
    await act(async () => flushPromises());
    const chips = view.container.querySelector('[data-testid="chips-bar"]')!;
    expect(chips.textContent).toContain('Age 30–45');
    expect(chips.textContent).toContain('Nation Nation #7');
    expect(button('Filters').textContent).toBe('Filters2');
    await act(async () => {
      view.container.querySelector<HTMLButtonElement>('[aria-label="Clear Age"]')!.click();
      await flushPromises();
    });
    expect(appStore.getState().filter.age_min).toBeNull();
    await act(async () => {
      button('Clear all').click();
      await flushPromises();
    });
    expect(appStore.getState().filter.nation_ids).toEqual([]);
  });

  it('reads the count pill against the matching total', () => {
    appStore.setState({
      rows: [{ uid: 1, age: 20 }],
      matchTotal: 12,
      readStatus: readStatus({ save_id: 'career', native_count: 500 }),
    });
    renderToolbar();
    expect(view.container.querySelector('[data-testid="count-pill"]')!.textContent).toBe('1 of 12 matching');
  });
});
