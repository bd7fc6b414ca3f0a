import { act } from 'react';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { initI18n } from '../i18n';
import { setTransport, type InvokeArgs } from '../ipc';
import { basePlayerFilter } from '../shared/filters';
import { appStore, resetAppStoreForTests } from '../store';
import { resetSaveContextForTests } from '../store/saveContext';
import { useTestRoot } from '../test/reactRoot';
import { ScriptedTransport, flushPromises } from '../test/scriptedTransport';
import { gameDateInMonths } from '../data/gameDate';
import { installRoleCatalogue } from '../roles/catalogue';
import type { ManagedScope, ReadStatus } from '../saves/types';
import type { PlayerFilter } from '../shared/filters';
import { enterSave } from '../store/saveContext';
import { FilterPanel, type FilterPanelProps } from './FilterPanel';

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

describe('the filter panel', { timeout: 20_000 }, () => {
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

// ---- The controls of every section, the chip bar, the rail and the hint ----

const GAME_DATE = 2026 * 131_072 + 217 * 256;
const NATIONS = [
  { id: 76, name: 'Brazil', players: 40 },
  { id: 32, name: 'Argentina', players: 30 },
];
const COMPETITIONS = [
  { id: null, name: 'Friendly', reputation: null, clubs: 0 },
  { id: 5, name: 'Premier League', reputation: 9000, clubs: 20 },
];

let transport: ScriptedTransport;

/** The back end of these tests: directories, a count that follows the filter, FM27's support answer. */
function answer(command: string, args: InvokeArgs): Promise<unknown> {
  const filter = ((args as { filter?: PlayerFilter }).filter ?? {}) as PlayerFilter;
  switch (command) {
    case 'db_query_nation_directory':
      return Promise.resolve(NATIONS);
    case 'db_query_competition_directory':
      return Promise.resolve(COMPETITIONS);
    case 'db_query_club_directory':
      return Promise.resolve([{ id: 12, name: 'Arsenal', league_name: null }]);
    case 'db_count_players':
      if ((filter.goals_min ?? 0) >= 99) return Promise.resolve(0);
      return Promise.resolve(filter.age_min != null ? 12 : 40);
    case 'fm27_interest_support':
      return Promise.resolve({ build: '27.1.0', experimental: false, enabled: true });
    default:
      return Promise.resolve({ rows: [], total: 0 });
  }
}

function useControlsTransport(respond = answer) {
  transport = new ScriptedTransport((command, args) => respond(command, args));
  setTransport(transport);
  appStore.setState({
    readStatus: { game_date_packed: GAME_DATE } as ReadStatus,
    filter: { ...basePlayerFilter(), sort_by: 'value', sort_dir: 'asc', limit: 100 },
  });
}

async function open(props: Partial<FilterPanelProps> = {}) {
  await act(async () => {
    view.root.render(<FilterPanel onClose={() => {}} {...props} />);
    await flushPromises();
  });
}

async function reopen() {
  act(() => view.root.render(<></>));
  await open();
}

const inPanel = () => document.querySelector<HTMLElement>('.fmt-filter-panel')!;
const buttonIn = (scope: ParentNode, text: string) =>
  [...scope.querySelectorAll('button')].find((b) => b.textContent?.trim() === text);
const sectionEl = (id: string) => [
  ...document.querySelectorAll<HTMLElement>(`section[data-section="${id}"]`),
];
function buttonInSection(id: string, text: string): HTMLButtonElement {
  const found = sectionEl(id)
    .map((s) => buttonIn(s, text))
    .find(Boolean);
  if (!found) throw new Error(`no button "${text}" in ${id}`);
  return found;
}

async function click(element: HTMLElement | undefined) {
  if (!element) throw new Error('nothing to click');
  await act(async () => {
    element.click();
    await flushPromises();
  });
}

async function pick(label: string, value: string) {
  const select = document.querySelector<HTMLSelectElement>(`select[aria-label="${label}"]`)!;
  await act(async () => {
    select.value = value;
    select.dispatchEvent(new Event('change', { bubbles: true }));
    await flushPromises();
  });
}

async function typeIn(label: string, value: string, nth = 0) {
  const input = document.querySelectorAll<HTMLInputElement>(`input[aria-label="${label}"]`)[nth]!;
  const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!;
  await act(async () => {
    setter.call(input, value);
    input.dispatchEvent(new Event('input', { bubbles: true }));
    await flushPromises();
  });
}

const toggle = (text: string) =>
  [...document.querySelectorAll<HTMLLabelElement>('label.fmt-fp-toggle')]
    .find((l) => l.querySelector('span')?.textContent === text)!
    .querySelector('input')!;
const pressed = (scopeId: string, text: string) =>
  buttonInSection(scopeId, text).getAttribute('aria-pressed') === 'true';
const inputValue = (label: string) =>
  document.querySelector<HTMLInputElement>(`input[aria-label="${label}"]`)!.value;
const chipLabels = () =>
  [...document.querySelectorAll('[data-testid="panel-chips"] .fmt-chip')].map((c) =>
    c.firstChild?.textContent?.trim(),
  );

interface ControlCase {
  name: string;
  setup?(): void;
  edit(): Promise<void>;
  fields: PlayerFilter;
  /** Read after reopening the panel from the store's filter. */
  back(): boolean;
}

const CONTROL_CASES: ControlCase[] = [
  {
    name: 'contract expiry in months',
    edit: () => typeIn('Contract expires within', '6'),
    fields: { contract_expiry_max_packed: gameDateInMonths(GAME_DATE, '6') },
    back: () => inputValue('Contract expires within') === '6',
  },
  {
    name: 'release clause and mood',
    async edit() {
      await click(toggle('Has clause'));
      await typeIn('Release clause maximum', '20');
      await click(toggle('Unsettled / wants-away'));
      await click(toggle('Has sell-on clause'));
    },
    fields: { has_release_clause: true, release_clause_max: 20_000_000, unsettled: true, has_sell_on: true },
    back: () => toggle('Has clause').checked && toggle('Unsettled / wants-away').checked,
  },
  {
    name: 'contract type',
    edit: () => click(buttonInSection('contract', 'Loan')),
    fields: { contract_type: 'Loan' },
    back: () => pressed('contract', 'Loan'),
  },
  {
    name: 'gems',
    edit: () => click(toggle('💎 Gems only')),
    fields: { gem_only: true },
    back: () => toggle('💎 Gems only').checked,
  },
  {
    name: 'performance',
    async edit() {
      await click(toggle('Loan listed only'));
      await typeIn('Minutes played from', '900');
      await typeIn('Goals', '5');
      await typeIn('Average rating', '7.2');
      await typeIn('Goals / 90', '0.4');
      await pick('Recommendation', 'B+');
    },
    fields: {
      loan_listed_only: true,
      minutes_min: 900,
      goals_min: 5,
      avg_rating_min: 7.2,
      goals_per90_min: 0.4,
      rec_score_min: 75,
    },
    back: () => inputValue('Average rating') === '7.2' && inputValue('Minutes played from') === '900',
  },
  {
    name: 'nationality through the nation directory',
    async edit() {
      await typeIn('Type a nation…', 'BRA');
      await click(buttonInSection('scope', 'Brazil'));
    },
    fields: { nation_ids: [76] },
    back: () => chipLabels().includes('Brazil'),
  },
  {
    name: 'competitions through the competition directory',
    async edit() {
      await typeIn('Type a competition…', 'premier');
      await click(buttonInSection('scope', 'Premier League'));
      await typeIn('Min league strength', '6000');
    },
    fields: { competition_ids: [5], league_reputation_min: 6000 },
    back: () => chipLabels().includes('Premier League'),
  },
  {
    name: 'home-grown at a club found in the club directory',
    async edit() {
      await click(buttonInSection('scope', 'Trained at club'));
      await typeIn('Home-grown club', 'Ar');
      await click(buttonInSection('scope', 'Arsenal'));
    },
    fields: { homegrown_mode: 'club', homegrown_club_id: 12, homegrown_nation_id: null },
    // Opened again, the club box names the club picked.
    back: () =>
      pressed('scope', 'Trained at club') &&
      document.querySelector<HTMLInputElement>('input[aria-label="Home-grown club"]')?.placeholder ===
        'Arsenal',
  },
  {
    name: 'role and fit',
    setup: () =>
      installRoleCatalogue([
        {
          id: 'bpd',
          name: 'Ball-Playing Defender',
          phase: 'IP',
          key: ['Passing'],
          preferable: ['Composure'],
          slots: ['DCL', 'DCR'],
        },
      ]),
    async edit() {
      await pick('Role', 'bpd');
      await typeIn('from', '80');
    },
    fields: {
      role_attr_weights: [
        ['Passing', 3],
        ['Composure', 1],
      ],
      role_fit_min: 80,
      role_fit_max: null,
      role_fit_slots: ['DC'],
    },
    back: () => document.querySelector<HTMLSelectElement>('select[aria-label="Role"]')!.value === 'bpd',
  },
  {
    name: 'build',
    edit: () => click(buttonInSection('physical', 'Athletic')),
    fields: { body_type: 2 },
    back: () => pressed('physical', 'Athletic'),
  },
  {
    name: 'FM27 verdicts',
    setup: () => enterSave('fm27_synthetic'),
    async edit() {
      await click(
        buttonIn(
          sectionEl('scope').find((s) => s.querySelector('[aria-label="Transfer interest"]'))!,
          'Interested',
        ),
      );
      await click(toggle('Within reach'));
    },
    fields: { interest27: 'interested', within_reach27: true, loan27: null },
    back: () =>
      document.querySelector('[aria-label="Transfer interest"] button[aria-pressed="true"]')?.textContent ===
      'Interested',
  },
  {
    name: 'attribute floors and nice-to-haves',
    async edit() {
      await pick('Attribute floor', 'Finishing');
      await pick('Attribute floor minimum', '15');
      await click(buttonInSection('ability', 'Add'));
      const adds = sectionEl('ability').flatMap((s) => [...s.querySelectorAll('button')]);
      await click(adds.filter((b) => b.textContent === 'Add')[1]);
    },
    fields: { attr_minimums: [['Finishing', 15]], attr_any_of: [['FirstTouch', 14]], attr_any_min: 1 },
    back: () => document.querySelector('[data-floor="Finishing"]') !== null,
  },
  {
    name: 'statistics from the statistics catalogue',
    async edit() {
      await click(buttonInSection('performance', '+ Add stat filter'));
      await pick('Statistic', 'goals');
      await typeIn('Min', '3');
      const per90 = document.querySelector<HTMLInputElement>('[data-stat-row="0"] input[type="checkbox"]')!;
      await click(per90);
    },
    fields: { stat_filters: [{ metric: 'goals', min: 3, max: null, per90: true }] },
    back: () =>
      document.querySelector<HTMLSelectElement>('select[aria-label="Statistic"]')?.value === 'goals',
  },
];

describe('the filter panel’s controls', { timeout: 20_000 }, () => {
  beforeEach(() => useControlsTransport());
  afterEach(() => installRoleCatalogue(null));

  it.each(CONTROL_CASES)('sets and shows back: $name', async ({ setup, edit, fields, back }) => {
    setup?.();
    await open();
    await edit();
    expect(appStore.getState().filter).toMatchObject(fields);
    await reopen();
    expect(back()).toBe(true);
  });

  it.each([
    { mode: 'scout', hideAbility: false, fog: true },
    { mode: 'full', hideAbility: true, fog: true },
    { mode: 'full', hideAbility: false, fog: false },
    { mode: 'moneyball', hideAbility: true, fog: false },
  ] as const)(
    'asks the nation and club directories with scout fog $fog in the $mode lens (ability hidden: $hideAbility)',
    async ({ mode, hideAbility, fog }) => {
      appStore.setState({ mode, hideAbility });
      await open();
      await click(buttonInSection('scope', 'Trained at club'));
      await typeIn('Home-grown club', 'Ar');
      const asked = transport.calls.filter(
        (call) => call.command === 'db_query_nation_directory' || call.command === 'db_query_club_directory',
      );
      expect(new Set(asked.map((call) => call.command))).toEqual(
        new Set(['db_query_nation_directory', 'db_query_club_directory']),
      );
      for (const call of asked) expect((call.args as { scoutFog?: boolean }).scoutFog).toBe(fog);
    },
  );

  it('shows only the active section, and counts the set controls of each on the rail', async () => {
    await open();
    const rail = (id: string) =>
      document.querySelector<HTMLButtonElement>(`.fmt-fp-section[data-section="${id}"]`)!;
    expect(sectionEl('scope').every((s) => !s.hidden)).toBe(true);
    expect(sectionEl('physical').every((s) => s.hidden)).toBe(true);
    expect(rail('performance').textContent).toBe('PerformanceNEW');

    await click(rail('position'));
    expect(sectionEl('position').every((s) => !s.hidden)).toBe(true);
    expect(sectionEl('scope').every((s) => s.hidden)).toBe(true);
    await click(buttonInSection('position', 'D (C)'));
    await click(buttonInSection('position', 'D (L)'));
    await click(toggle('Exact position only'));
    await typeIn('Age from', '20');
    await typeIn('Age to', '30');
    // Competitions are not counted.
    await typeIn('Type a competition…', 'prem');
    await click(buttonInSection('scope', 'Premier League'));
    expect(rail('position').querySelector('.fmt-fp-count')?.textContent).toBe('3');
    expect(rail('physical').querySelector('.fmt-fp-count')?.textContent).toBe('1');
    expect(rail('scope').querySelector('.fmt-fp-count')).toBeNull();
  });

  it('lists each set control as a chip that clears it, and "Clear all" clears every one and stays open', async () => {
    const onClose = vi.fn();
    await open({ onClose });
    await typeIn('Age from', '30');
    await click(buttonInSection('physical', 'Left ≥14'));
    await click(buttonInSection('position', 'D (C)'));
    expect(chipLabels()).toEqual(['Age 30–45', 'D (C)', 'Foot strong left']);

    await click(document.querySelector<HTMLButtonElement>('[data-chip="pos:DC"] button')!);
    expect(appStore.getState().filter.slots).toEqual([]);
    expect(pressed('position', 'D (C)')).toBe(false);

    await click(buttonIn(inPanel(), 'Clear all'));
    expect(appStore.getState().filter).toMatchObject({
      age_min: null,
      strong_foot: null,
      sort_by: 'value',
      limit: 100,
    });
    expect(document.querySelector('[data-testid="panel-chips"]')).toBeNull();
    expect(inputValue('Age from')).toBe('');
    expect(onClose).not.toHaveBeenCalled();
  });

  it('shows the live count on its main button, and the hint when nothing matches', async () => {
    await open();
    await typeIn('Age from', '30');
    await vi.waitFor(() => expect(buttonIn(inPanel(), 'Show 12 players')).toBeDefined());
    expect(document.querySelector('.fmt-fp-nothing')).toBeNull();

    await typeIn('Goals', '99');
    await vi.waitFor(() => expect(buttonIn(inPanel(), 'Show 0 players')).toBeDefined());
    expect(document.querySelector('.fmt-fp-nothing')?.textContent).toBe(
      'Nothing matches all 2 active filters. Remove one above — or move some into "Nice to have" so only a few of them need to match.',
    );
  });

  it('shows the locked scope with a managed club, and the sex toggle on a save with both sexes without one', async () => {
    appStore.setState({ scope: { managed_club_id: 9 } as ManagedScope, ctxSex: 0 });
    await open();
    const chip = document.querySelector('.fmt-fp-scope')!;
    expect(chip.textContent).toBe("Women's · scope locked");
    expect(chip.getAttribute('title')).toMatch(/^Hard scope/);
    expect(document.querySelector('[aria-label^="This save has both"]')).toBeNull();

    act(() => view.root.render(<></>));
    appStore.setState({ scope: null, ctxSex: null, genderMixed: true, sexScope: 1 });
    await open();
    const group = document.querySelector<HTMLElement>(
      '[aria-label="This save has both men\'s and women\'s football — pick which to scout"]',
    )!;
    expect(buttonIn(group, 'Men')!.getAttribute('aria-pressed')).toBe('true');
    await click(buttonIn(group, 'Women'));
    expect(appStore.getState()).toMatchObject({ sexScope: 0, ctxSex: 0 });
    expect(appStore.getState().filter.sex).toBe(0);
  });

  it('disables the FM27 verdicts but "Any" when FM27 cannot be asked, and shows only a note outside the Full lens', async () => {
    enterSave('fm27_synthetic');
    useControlsTransport((command, args) =>
      command === 'fm27_interest_support'
        ? Promise.reject(new Error('interest27.buildUnsupported'))
        : answer(command, args),
    );
    await open();
    const group = document.querySelector<HTMLElement>('[aria-label="Transfer interest"]')!;
    expect(buttonIn(group, 'Any')!.disabled).toBe(false);
    expect(buttonIn(group, 'Interested')!.disabled).toBe(true);
    expect(toggle('Within reach').disabled).toBe(true);
    expect(document.querySelector('.fmt-fp-error')?.textContent).toContain('buildUnsupported');

    act(() => view.root.render(<></>));
    appStore.setState({ mode: 'scout' });
    await open();
    expect(document.querySelector('[aria-label="Transfer interest"]')).toBeNull();
    expect(inPanel().textContent).toContain('Available in Full mode.');
  });
});
