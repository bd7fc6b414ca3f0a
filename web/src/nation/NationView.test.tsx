import { act } from 'react';
import { afterEach, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { initI18n } from '../i18n';
import { setTransport, type InvokeArgs } from '../ipc';
import { appStore, resetAppStoreForTests } from '../store';
import { useTestRoot } from '../test/reactRoot';
import { ScriptedTransport, flushPromises } from '../test/scriptedTransport';
import { NationView } from './NationView';

const view = useTestRoot();
let script: Record<string, (args: InvokeArgs) => unknown>;
let calls: { command: string; args: InvokeArgs }[];

beforeAll(async () => {
  await initI18n();
});
beforeEach(() => {
  window.localStorage.clear();
  resetAppStoreForTests();
  script = {};
  calls = [];
  setTransport(
    new ScriptedTransport(async (command, args) => {
      calls.push({ command, args });
      const answer = script[command];
      if (!answer) throw `Command ${command} not found`;
      return answer(args);
    }),
  );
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

async function render() {
  await act(async () => {
    view.root.render(<NationView lens="full" />);
    await flushPromises();
  });
}
/** The page keeps its level and tab while it runs; each case starts from the senior call-up. */
async function renderPage() {
  await render();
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
