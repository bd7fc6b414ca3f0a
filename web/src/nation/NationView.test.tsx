import { act } from 'react';
import { afterEach, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { initI18n } from '../i18n';
import { setTransport, type InvokeArgs } from '../ipc';
import { VISIBLE_ATTRIBUTES } from '../data/visibleAttributes';
import { appStore, resetAppStoreForTests, type Lens } from '../store';
import { exactRoleFitOf, formationNeeds, readSaveFormation } from '../planning';
import { planFit } from './nationModel';
import { useTestRoot } from '../test/reactRoot';
import { flushPromises, scriptedBackEnd, type RecordedCall } from '../test/scriptedTransport';
import { NationView } from './NationView';

const view = useTestRoot();
let script: Record<string, (args: InvokeArgs) => unknown>;
let calls: RecordedCall[];

beforeAll(async () => {
  await initI18n();
});
beforeEach(() => {
  window.localStorage.clear();
  resetAppStoreForTests();
  script = {};
  calls = scriptedBackEnd(script).calls;
});
afterEach(() => setTransport(undefined));

function row(uid: number, extra: Record<string, unknown> = {}) {
  return { uid, common_name: `Player ${uid}`, age: 24, best_position_short: 'STC', sex: 0, ...extra };
}
const answer = (verdict: string, extra: Record<string, unknown> = {}) => ({
  nation_id: 9,
  verdict,
  reasons: [],
  verify_in_game: false,
  ...extra,
});

async function render(lens: Lens = 'full') {
  await act(async () => {
    view.root.render(<NationView lens={lens} />);
    await flushPromises();
  });
}
/** The page keeps its level and tab while it runs; each case starts from the senior call-up. */
async function renderPage(lens: Lens = 'full') {
  await render(lens);
  await click('Senior');
  await click('Called up');
}
async function click(label: string) {
  const found = [...view.container.querySelectorAll('button')].find((b) => b.textContent?.startsWith(label));
  if (!found) throw new Error(`no button ${label}`);
  await act(async () => {
    found.click();
    await flushPromises();
  });
}
const text = () => view.container.textContent ?? '';

describe('The nation directory', () => {
  it('pins the user nation above all nations', async () => {
    appStore.setState({ scope: { managed_nation_id: 2 } as never });
    script.db_query_nation_directory = () => [
      { id: 1, name: 'Alpha', players: 40, strength: 8123 },
      { id: 2, name: 'The Beta', players: 30, strength: null },
    ];
    await render();
    const yours = view.container.querySelector('[data-section="yours"]')!;
    expect(yours.textContent).toContain('Beta');
    expect(yours.textContent).toContain('★ Yours');
    expect(yours.textContent).toContain('Unknown');
    expect(view.container.querySelector('[data-section="all"]')!.textContent).toContain('81');
    expect(text()).toContain('All nations');
  });
});

describe('A nation page', () => {
  beforeEach(() => {
    script.db_query_nation_directory = () => [{ id: 9, name: 'Nineland', players: 3, strength: null }];
    script.db_query_national_pool = () => [
      {
        row: row(1, { league_reputation: 4000 }),
        target: answer('EligibleNow', { reasons: ['CappedForTarget'] }),
      },
      { row: row(2, { sex: null }), target: answer('PotentiallyEligible', { verify_in_game: true }) },
      { row: row(3, { sex: 1 }), target: answer('EligibleNow') },
    ];
    script.db_query_national_squad = () => [
      row(1, { league_reputation: 4000 }),
      row(7, { league_reputation: 6000 }),
    ];
    appStore.setState({ sexScope: 0, view: 'nation', navNat: 9 });
  });

  it('counts the eligible and called-up players and falls back to the squad reputation', async () => {
    window.localStorage.setItem('fmt_flag.ui.next.nation', '0');
    await renderPage();
    // Player 3 is of the other sex; player 7 is called up but outside the pool.
    expect(text()).toContain('National team · 2 eligible · 2 called up · measured vs strength 50');
    expect(text()).toContain('Called up · 2');
    expect(text()).toContain('Not called up — 1');
    expect(text()).toContain('Eligibility pool · 2');
    const pool = calls.find((call) => call.command === 'db_query_national_pool')!;
    expect(pool.args).toEqual({
      filter: { target_nation_id: 9, max_age: null, verdicts: [], caps_declared_only: false },
    });
    expect(calls.find((call) => call.command === 'db_query_national_squad')!.args).toEqual({
      nationId: 9,
      level: 'Senior',
      sex: 0,
    });
  });

  it('shows the verdict column without a strength, "—" for a player outside the pool', async () => {
    await renderPage();
    expect(text()).toContain('Eligibility');
    expect(text()).toContain('Capped');
    expect(text()).toContain('—');
    await click('Eligibility pool');
    expect(text()).toContain('Potential · verify');
  });

  it('reads the squad again after "Load from FM now"', async () => {
    let squad: unknown[] = [];
    script.db_query_national_squad = () => squad;
    script.db_refresh_national_squads = () => {
      squad = [row(1)];
      return null;
    };
    await renderPage();
    expect(text()).toContain("Nineland's call-up isn't loaded yet");
    await click('Load from FM now');
    expect(calls.some((call) => call.command === 'db_refresh_national_squads')).toBe(true);
    expect(text()).toContain('Called up · 1');
  });

  it('keeps an empty squad when the refresh fails', async () => {
    script.db_query_national_squad = () => [];
    script.db_refresh_national_squads = () => Promise.reject('no game');
    await renderPage();
    await click('Load from FM now');
    expect(text()).toContain('Load from FM now');
  });

  it('narrows the list to players trained in the nation, with the shown count', async () => {
    script.db_query_national_pool = () => [
      { row: row(1, { homegrown_nation_ids: [9] }), target: answer('EligibleNow') },
      { row: row(2, { homegrown_nation_ids: [4] }), target: answer('EligibleNow') },
    ];
    await renderPage();
    await click('Eligibility pool');
    await click('Trained in Nineland');
    expect(text()).toContain('Eligibility pool · 1 of 2');
    expect(text()).not.toContain('Player 2');
    await click('Clear');
    expect(text()).toContain('Eligibility pool · 2');
    expect(text()).toContain('Player 2');
  });

  it('keeps "Trained in" on the next nation, for that nation', async () => {
    script.db_query_nation_directory = () => [
      { id: 9, name: 'Nineland', players: 2, strength: null },
      { id: 4, name: 'Fourland', players: 2, strength: null },
    ];
    script.db_query_national_pool = () => [
      { row: row(1, { homegrown_nation_ids: [9] }), target: answer('EligibleNow') },
      { row: row(2, { homegrown_nation_ids: [4] }), target: answer('EligibleNow') },
    ];
    await renderPage();
    await click('Eligibility pool');
    await click('Trained in Nineland');
    expect(text()).not.toContain('Player 2');
    await act(async () => {
      appStore.setState({ navNat: 4 });
      await flushPromises();
    });
    expect(text()).toContain('Eligibility pool · 1 of 2');
    expect(text()).toContain('Player 2');
    expect(text()).not.toContain('Player 1');
    await click('Clear');
  });

  it('asks the pool with the level age limit', async () => {
    await renderPage();
    await click('U21');
    const last = calls.filter((call) => call.command === 'db_query_national_pool').at(-1)!;
    expect(last.args).toEqual({
      filter: { target_nation_id: 9, max_age: 21, verdicts: [], caps_declared_only: false },
    });
  });

  it('plans the managed nation call-ups in lanes and keeps an override for a player who left', async () => {
    appStore.setState({ scope: { managed_nation_id: 9 } as never, readStatus: { save_id: 's1' } as never });
    window.localStorage.setItem(
      'fmt_callupplan.s1::nat.9.senior',
      JSON.stringify({ '2': 'BLOOD', '555': 'SQUAD' }),
    );
    await renderPage();
    await click('Call-up plan');
    const lane = (id: string) => view.container.querySelector(`[data-lane="${id}"]`)!.textContent ?? '';
    expect(lane('SQUAD')).toContain('Player 1');
    expect(lane('BLOOD')).toContain('Player 2');
    expect(lane('BLOOD')).toContain('manual');
    expect(lane('PHASE_OUT')).toContain('No one aging out.');
    expect(JSON.parse(window.localStorage.getItem('fmt_callupplan.s1::nat.9.senior')!)).toEqual({
      '2': 'BLOOD',
      '555': 'SQUAD',
    });
  });
});

// The workbench and the formation advice render here; a machine under load takes its time over them.
describe('The managed nation planning', { timeout: 30_000 }, () => {
  const SCOPE = 's1::nat.9.senior';
  const STRIKER = Object.fromEntries(VISIBLE_ATTRIBUTES.map((key, i) => [key, 8 + (i % 9)]));
  /** Strikers of every verdict, one goalkeeper, and a called-up striker who plays for the user's club. */
  const pool = [
    { row: row(1, { ca: 150, is_ours: true }), target: answer('EligibleNow') },
    { row: row(2, { ca: 140 }), target: answer('PotentiallyEligible', { verify_in_game: true }) },
    { row: row(3, { ca: 130 }), target: answer('Unverified') },
    { row: row(4, { ca: 120 }), target: answer('PotentiallyEligible') },
    { row: row(5, { ca: 110 }), target: answer('EligibleNow') },
    { row: row(6, { ca: 100, best_position_short: 'GK' }), target: answer('EligibleNow') },
  ];
  const familiarity: Record<number, Array<{ slot: string; familiarity: number }>> = {
    1: [{ slot: 'STC', familiarity: 20 }],
    2: [{ slot: 'STC', familiarity: 20 }],
    3: [{ slot: 'STC', familiarity: 18 }],
    4: [{ slot: 'STC', familiarity: 12 }],
    5: [{ slot: 'STC', familiarity: 10 }],
    6: [{ slot: 'GK', familiarity: 20 }],
  };
  beforeEach(() => {
    script.db_query_nation_directory = () => [{ id: 9, name: 'Nineland', players: 6, strength: null }];
    script.db_query_national_pool = () => pool;
    script.db_query_national_squad = () => [row(1, { ca: 150, is_ours: true }), row(5, { ca: 110 })];
    script.db_query_player_attrs = (args) =>
      ((args as { uids: number[] }).uids ?? []).map((uid) => ({
        uid,
        attributes: Object.entries(STRIKER).map(([attr_key, true_value]) => ({
          attr_key,
          true_value,
          knowledge: null,
          masked_min: null,
          masked_max: null,
        })),
        positions: familiarity[uid] ?? [],
      }));
    appStore.setState({
      sexScope: null,
      view: 'nation',
      navNat: 9,
      scope: { managed_nation_id: 9 } as never,
      readStatus: { save_id: 's1' } as never,
    });
    // Ten strikers wanted, so the striker row is thin and lists its targets.
    window.localStorage.setItem(`fmt_depth_want.${SCOPE}`, JSON.stringify({ ST: 10 }));
  });
  /** The planning tab is kept while the page runs; each case starts from the pool and its call-up list. */
  async function renderManaged(lens: Lens = 'full') {
    await render(lens);
    await click('Senior');
    await click('Pool');
    await click('Called up');
  }
  afterEach(async () => {
    // Later suites start from the pool tab.
    const pool = [...view.container.querySelectorAll('button')].find((b) => b.textContent === 'Pool');
    await act(async () => pool?.click());
  });
  const lane = (id: string) => view.container.querySelector(`[data-lane="${id}"]`);
  const card = (uid: number) => view.container.querySelector(`.callup-card[data-uid="${uid}"]`);

  it('reads the working set attributes once and shows the workbench, the pool depth and the gaps', async () => {
    await renderManaged();
    await click('Tactic');
    const reads = calls.filter((call) => call.command === 'db_query_player_attrs');
    expect(reads).toHaveLength(1);
    expect(reads[0]!.args).toEqual({ uids: [1, 2, 3, 4, 5, 6] });
    expect(view.container.querySelector('.xi-workbench')).not.toBeNull();
    expect(text()).toContain('Pool depth');
    const striker = view.container.querySelector('.squad-depth li[data-position="ST"]')!;
    // Called-up players carry the mark, the others not.
    const marks = [...striker.querySelectorAll(':scope > ol > li')].map((li) => [
      li.querySelector('button')!.textContent,
      li.querySelector('.mark')?.getAttribute('title') ?? null,
    ]);
    expect(marks).toEqual([
      ['Player 1', 'In the current call-up'],
      ['Player 2', null],
      ['Player 3', null],
      ['Player 4', null],
      ['Player 5', 'In the current call-up'],
    ]);
    await click('Call-ups');
    expect(text()).toContain('Call-up depth');
    const called = view.container.querySelector('.squad-depth li[data-position="ST"]')!;
    expect([...called.querySelectorAll(':scope > ol > li > button')].map((b) => b.textContent)).toEqual([
      'Player 1',
      'Player 5',
    ]);
    // Switching tabs keeps the answer.
    await click('Call-up plan');
    await click('Tactic');
    expect(calls.filter((call) => call.command === 'db_query_player_attrs')).toHaveLength(1);
  });

  it('keeps planning over the last working set while the lists are read again', async () => {
    await renderManaged();
    await click('Tactic');
    const chips = () =>
      [...view.container.querySelectorAll('.squad-depth li[data-position="ST"] > ol > li')].length;
    expect(chips()).toBe(5);
    // A new recommendation pass reads the lists again; the answer is slow to come.
    script.db_query_national_pool = () => new Promise(() => undefined);
    await act(async () => {
      appStore.setState({ recPassEpoch: appStore.getState().recPassEpoch + 1 });
      await flushPromises();
    });
    expect(chips()).toBe(5);
    expect(view.container.querySelectorAll('.squad-depth .mark')).toHaveLength(2);
    expect(calls.filter((call) => call.command === 'db_query_player_attrs')).toHaveLength(1);
  });

  it('takes the targets of a thin position from its depth row, tagged by verdict', async () => {
    await renderManaged();
    await click('Tactic');
    const gap = view.container.querySelector('.gaps-targets li[data-position="ST"]')!;
    const targets = [...gap.querySelectorAll('.gap-target')].map((el) => {
      const tag = el.querySelector('.gap-tag');
      return [
        el.querySelector('button')!.textContent,
        tag?.textContent ?? null,
        tag?.getAttribute('title') ?? null,
      ];
    });
    // Called-up players 1 and 5 are no targets; no market search is made.
    expect(targets).toEqual([
      ['Player 2', 'recruitable', 'Verify eligibility in game'],
      ['Player 3', 'verify in game', "Confirm this player's eligibility in game"],
      ['Player 4', 'recruitable', null],
    ]);
    expect(calls.some((call) => call.command === 'db_query_players')).toBe(false);
    expect(view.container.querySelector('.gaps-limits')).toBeNull();
  });

  it('reads "no glaring gaps" across the pool when every position has its bodies', async () => {
    window.localStorage.removeItem(`fmt_depth_want.${SCOPE}`);
    // Two players per slot of the default 4-2-3-1, each natural at his own position.
    const slots = ['GK', 'DL', 'DC', 'DC', 'DR', 'DMC', 'DMC', 'AML', 'AMC', 'AMR', 'STC'];
    const covered = slots.flatMap((slot, i) => [100 + 2 * i, 101 + 2 * i].map((uid) => ({ uid, slot })));
    script.db_query_national_pool = () =>
      covered.map(({ uid }) => ({ row: row(uid), target: answer('EligibleNow') }));
    script.db_query_national_squad = () => [];
    script.db_query_player_attrs = () =>
      covered.map(({ uid, slot }) => ({ uid, attributes: [], positions: [{ slot, familiarity: 20 }] }));
    await renderManaged('moneyball');
    await click('Tactic');
    expect(view.container.querySelector('.gaps-targets')!.textContent).toContain(
      'No glaring gaps — every position in your tactic has cover and quality across the eligible pool.',
    );
  });

  it('has no workbench and no plan in Moneyball mode', async () => {
    await renderManaged('moneyball');
    await click('Tactic');
    expect(view.container.querySelector('.xi-workbench .pitch')).toBeNull();
    expect(text()).toContain('Pool depth');
    await click('Call-up plan');
    expect(lane('SQUAD')).toBeNull();
    expect(text()).toContain(
      "Role suitability is calculated from attributes, which Moneyball mode doesn't show.",
    );
  });

  it('files the plan under the depth chart with each card showing its fit', async () => {
    await renderManaged();
    await click('Call-up plan');
    const needs = formationNeeds(readSaveFormation(SCOPE).ipCells);
    const st = needs.find((need) => need.position === 'ST')!;
    const side = new Map([
      [1, { attributes: STRIKER, familiarity: { ST: 20 } }],
      [4, { attributes: STRIKER, familiarity: { ST: 12 } }],
    ]);
    const fit = (uid: number) => planFit(uid, st, 'IP', side, exactRoleFitOf());
    expect(fit(4)).toBeLessThan(fit(1)!);
    expect(lane('SQUAD')!.textContent).toContain('1st-choice ST');
    expect(card(1)!.querySelector('.callup-fit')!.textContent?.trim()).toBe(`${fit(1)}%`);
    // Called up, but fifth by ability in the striker row.
    expect(card(5)!.textContent).toContain('5th-choice ST');
    expect(lane('STANDBY')!.textContent).toContain('next in line ST');
    expect(card(4)!.querySelector('.callup-fit')!.textContent?.trim()).toBe(`${fit(4)}%`);
    // A goalkeeper files under the goalkeepers' row.
    expect(card(6)!.textContent).toContain('next in line GK');
  });

  it('hides the fit in Scout mode for players who are not of the user team', async () => {
    await renderManaged('scout');
    await click('Call-up plan');
    expect(card(1)!.querySelector('.callup-fit')).not.toBeNull();
    expect(card(5)!.querySelector('.callup-fit')).toBeNull();
  });

  it('sets a considered position from the depth chart under the nation scope', async () => {
    await renderManaged();
    await click('Tactic');
    const menu = view.container.querySelector<HTMLSelectElement>(
      '.squad-depth li[data-position="ST"] li select.depth-considered',
    )!;
    expect(menu.options[0]!.textContent).toBe('Auto (best position)');
    await act(async () => {
      menu.value = 'GK';
      menu.dispatchEvent(new Event('change', { bubbles: true }));
      await flushPromises();
    });
    expect(JSON.parse(window.localStorage.getItem(`fmt_pos_override.${SCOPE}`)!)).toEqual({ '1': 'GK' });
    const keeper = view.container.querySelector('.squad-depth li[data-position="GK"]')!;
    expect(keeper.textContent).toContain('Player 1');
  });
});
