import { act } from 'react';
import { afterEach, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { initI18n } from '../i18n';
import { setTransport, type InvokeArgs } from '../ipc';
import { saveFilterPreset } from '../prefs';
import { appStore, resetAppStoreForTests, type Lens } from '../store';
import { useTestRoot } from '../test/reactRoot';
import { ScriptedTransport, flushPromises } from '../test/scriptedTransport';
import { NationView } from './NationView';

// The Nation view's lists: the best per position, the filter dialog, its chips and the page-side test.

const view = useTestRoot();
let script: Record<string, (args: InvokeArgs) => unknown>;
let calls: { command: string; args: InvokeArgs }[];

beforeAll(async () => {
  await initI18n();
});
beforeEach(() => {
  window.localStorage.clear();
  resetAppStoreForTests();
  calls = [];
  script = {
    db_query_nation_directory: () => [{ id: 9, name: 'Nineland', players: 3, strength: 5000 }],
    db_query_national_pool: () => POOL.map((row) => ({ row, target: ELIGIBLE })),
    db_query_national_squad: () => [POOL[0]],
  };
  setTransport(
    new ScriptedTransport(async (command, args) => {
      calls.push({ command, args });
      const answer = script[command];
      return answer ? answer(args) : [];
    }),
  );
  appStore.setState({ view: 'nation', navNat: 9, readStatus: { save_id: 's1' } as never });
});
afterEach(async () => {
  // The view keeps its filter while the page runs: leave it empty for the next case.
  const clear = buttons().find((b) => b.textContent === 'Clear');
  if (clear) await press(clear);
  setTransport(undefined);
});

const ELIGIBLE = { nation_id: 9, verdict: 'EligibleNow', reasons: [], verify_in_game: false };
function row(uid: number, extra: Record<string, unknown> = {}) {
  return {
    uid,
    common_name: `Player ${uid}`,
    age: 30,
    ca: 150 - uid,
    pa: 150 - uid,
    nation_id: 9,
    best_position_short: 'STC',
    positions_natural_short: 'ST',
    knowledge_level: 5,
    ...extra,
  };
}
const POOL = [
  row(1),
  row(2, { nation_id: 5 }),
  row(3, { best_position_short: 'GK', positions_natural_short: 'GK' }),
];

const buttons = () => [...document.querySelectorAll('button')];
async function press(element: Element | undefined) {
  if (!element) throw new Error('nothing to press');
  await act(async () => {
    (element as HTMLElement).click();
    await flushPromises();
  });
}
const button = (label: string) => buttons().find((b) => b.textContent?.startsWith(label));
async function render(lens: Lens = 'full') {
  await act(async () => {
    view.root.render(<NationView lens={lens} />);
    await flushPromises();
  });
  await press(button('Senior'));
}
const text = () => view.container.textContent ?? '';
const tabs = () => view.container.querySelector('.nation-pool [role="tablist"]')!.textContent ?? '';
function type(label: string, value: string) {
  const input = document.querySelector<HTMLInputElement>(`input[aria-label="${label}"]`)!;
  const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!;
  act(() => {
    setter.call(input, value);
    input.dispatchEvent(new Event('input', { bubbles: true }));
  });
}
/** Applies a saved filter from the dialog, as a user does. */
async function applySaved(filter: Record<string, unknown>) {
  saveFilterPreset('saved', filter);
  await press(button('Filters'));
  await press(buttons().find((b) => b.textContent === 'saved' && b.title === 'Apply this saved filter'));
}

describe('the best per position', { timeout: 20_000 }, () => {
  it('ranks the pool per position, marks the call-up and a second nationality, and opens a player', async () => {
    await render();
    await press(button('Best per position'));
    const best = view.container.querySelector('.nation-best')!;
    const striker = best.querySelector('[data-position="ST"]')!;
    expect([...striker.querySelectorAll('.best-entry')].map((e) => e.textContent)).toEqual([
      'Player 1 In squad',
      'Player 2 Not called up 2nd nationality',
    ]);
    expect(best.querySelector('[data-position="GK"]')!.textContent).toContain('Player 3 Not called up');
    const link = striker.querySelector<HTMLButtonElement>('[data-uid="2"] button')!;
    expect(link.title).toBe('Open Player 2');
    await press(link);
    expect(appStore.getState().selectedUid).toBe(2);
    expect(button('Best per position')!.title).toBe(
      'The strongest eligible players at every position, ranked — for picking a squad position by position',
    );
  });

  it('lists at most 10 per position, and only the formation’s positions under "My formation"', async () => {
    script.db_query_national_pool = () =>
      Array.from({ length: 12 }, (_, i) => ({ row: row(i + 1), target: ELIGIBLE })).concat({
        row: row(20, { best_position_short: 'DC', positions_natural_short: 'DC' }),
        target: ELIGIBLE,
      });
    window.localStorage.setItem(
      'fmt_formation2.s1::nat.9.senior',
      JSON.stringify({ ip: '4-4-2', oop: '4-4-2' }),
    );
    await render();
    await press(button('Best per position'));
    const striker = view.container.querySelector('.nation-best [data-position="ST"]')!;
    expect(striker.querySelectorAll('.best-entry')).toHaveLength(10);
    expect(striker.textContent).toContain('12');
    expect(button('My formation')!.textContent).toBe('My formation (4-4-2)');
    await press(button('All positions'));
    expect(view.container.querySelector('.nation-best [data-position="DC"]')).not.toBeNull();
  });

  it('ranks by role fit where the managed nation’s working set has side data', async () => {
    appStore.setState({ scope: { managed_nation_id: 9 } as never });
    const attributes = ['Finishing', 'Composure', 'Off The Ball', 'First Touch', 'Anticipation', 'Pace'];
    script.db_query_player_attrs = (args) =>
      (args as { uids: number[] }).uids.map((uid) => ({
        uid,
        attributes: attributes.map((attr_key) => ({ attr_key, true_value: uid === 2 ? 18 : 6 })),
        positions: [{ slot: 'STC', familiarity: 20 }],
      }));
    await render();
    await press(button('Best per position'));
    const entries = [...view.container.querySelectorAll('.nation-best [data-position="ST"] .best-entry')];
    // Player 2 has the lower ability but the better fit.
    expect(entries.map((e) => e.getAttribute('data-uid'))).toEqual(['2', '1']);
    expect(entries[0]!.textContent).toMatch(/Player 2 \d+%/);
  });

  it('adds the position a player is filed under on this nation’s planning tools', async () => {
    window.localStorage.setItem('fmt_pos_override.s1::nat.9.senior', JSON.stringify({ '3': 'ST' }));
    await render();
    await press(button('Best per position'));
    await press(button('All positions'));
    const striker = view.container.querySelector('.nation-best [data-position="ST"]')!;
    expect(striker.querySelector('[data-uid="3"]')).not.toBeNull();
  });

  it('shows the Moneyball note in place of the list', async () => {
    await render('moneyball');
    await press(button('Best per position'));
    expect(text()).toContain(
      "Role suitability is calculated from attributes, which Moneyball mode doesn't show. Switch to Full or Scout mode to see role fits.",
    );
    expect(view.container.querySelector('.best-entry')).toBeNull();
  });
});

describe('the filters of the lists', { timeout: 20_000 }, () => {
  it('opens the player list’s dialog without nationality and release clause, and applies it', async () => {
    await render();
    await press(button('Eligibility pool'));
    expect(button('Filters')!.textContent).toBe('Filters');
    await press(button('Filters'));
    const dialog = document.querySelector('.fmt-filter-panel')!;
    expect(dialog.querySelector('input[aria-label="Age from"]')).not.toBeNull();
    expect(dialog.textContent).not.toContain('Nationality — pick any');
    expect(dialog.textContent).not.toContain('Release clause');
    type('Age from', '29');
    type('Age to', '29');
    await press(buttons().find((b) => b.textContent === 'Apply filters'));
    expect(document.querySelector('.fmt-filter-panel')).toBeNull();
    expect(view.container.querySelector('[data-chip="age"]')!.textContent).toContain('Age 29–29');
    expect(tabs()).toContain('Eligibility pool · 0 of 3');
    expect(button('Filters')!.textContent).toBe('Filters · 1');
    // The count reads "{shown} of {total}" on the active tab only.
    expect(tabs()).toContain('Called up · 1');
    await press(view.container.querySelector('[aria-label="Clear Age"]')!);
    expect(view.container.querySelector('[data-chip="age"]')).toBeNull();
    expect(tabs()).toContain('Eligibility pool · 3');
    expect(button('Filters')!.textContent).toBe('Filters');
  });

  it('names a nation and a competition without a known name by their ids', async () => {
    script.db_query_competition_directory = () => [];
    await render();
    await applySaved({ nation_ids: [55], competition_ids: [77] });
    expect(view.container.querySelector('[data-chip="nat:55"]')!.textContent).toContain('Nation #55');
    expect(view.container.querySelector('[data-chip="comp:77"]')!.textContent).toContain('Competition #77');
    expect(button('Filters')!.textContent).toBe('Filters · 2');
  });

  it('applies an attribute floor once the shown list’s attributes arrive', async () => {
    let deliver: (answer: unknown) => void = () => undefined;
    script.db_query_player_attrs = () => new Promise((resolve) => (deliver = resolve));
    await render();
    await press(button('Eligibility pool'));
    await applySaved({ attr_minimums: [['Pace', 12]] });
    const asked = calls.filter((call) => call.command === 'db_query_player_attrs');
    expect(asked).toHaveLength(1);
    expect(asked[0]!.args).toEqual({ uids: [1, 2, 3] });
    // Until the attributes arrive the floor is left out of the test.
    expect(tabs()).toContain('Eligibility pool · 3');
    await act(async () => {
      deliver([
        { uid: 1, attributes: [{ attr_key: 'Pace', true_value: 14 }], positions: [] },
        { uid: 2, attributes: [{ attr_key: 'Pace', true_value: 9 }], positions: [] },
      ]);
      await flushPromises();
    });
    expect(tabs()).toContain('Eligibility pool · 1 of 3');
    expect(text()).toContain('Player 1');
    expect(text()).not.toContain('Player 2');
  });

  it.each([
    { lens: 'full', want: ['Player 1'] },
    { lens: 'moneyball', want: ['Player 1', 'Player 2', 'Player 3'] },
  ] as const)('keeps the players within the role-fit bounds in $lens mode', async ({ lens, want }) => {
    script.db_query_player_attrs = (args) =>
      (args as { uids: number[] }).uids.map((uid) => ({
        uid,
        attributes: [{ attr_key: 'Finishing', true_value: uid === 1 ? 16 : 10 }],
        positions: [],
      }));
    await render(lens);
    await press(button('Eligibility pool'));
    await applySaved({ role_attr_weights: [['Finishing', 1]], role_fit_min: 70 });
    const names = [...view.container.querySelectorAll('.nation-pool tbody tr')].map((tr) =>
      ['Player 1', 'Player 2', 'Player 3'].find((name) => tr.textContent?.includes(name)),
    );
    expect(names).toEqual(want);
    expect(calls.some((call) => call.command === 'db_query_player_attrs')).toBe(lens === 'full');
  });
});
