import { act } from 'react';
import { afterEach, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { initI18n } from '../i18n';
import { setTransport, type InvokeArgs } from '../ipc';
import { profileRecord } from '../profile/profileView.fixtures';
import { appStore, resetAppStoreForTests, type Lens } from '../store';
import { VISIBLE_ATTRIBUTES } from '../data/visibleAttributes';
import { useTestRoot } from '../test/reactRoot';
import { flushPromises, scriptedBackEnd, type RecordedCall } from '../test/scriptedTransport';
import { callupPlanSection, exportListKind, nationExportName } from './nationExport';
import type { PlanEntry } from './nationModel';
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
  return {
    uid,
    common_name: `Player ${uid}`,
    age: 24,
    best_position_short: 'STC',
    club_name: `Club ${uid}`,
    sex: 0,
    ca: 120,
    pa: 130,
    ...extra,
  };
}
const uidOf = (args: InvokeArgs) => (args as { uid: number }).uid;
const eligible = { nation_id: 9, verdict: 'EligibleNow', reasons: [], verify_in_game: false };

async function render(lens: Lens = 'full') {
  await act(async () => {
    view.root.render(<NationView lens={lens} />);
    await flushPromises();
  });
}
async function click(label: string) {
  const found = [...document.querySelectorAll('button')].find((b) => b.textContent?.startsWith(label));
  if (!found) throw new Error(`no button ${label}`);
  await act(async () => {
    found.click();
    await flushPromises();
  });
}
const body = () => document.body.textContent ?? '';
/** The whole document as "Copy to clipboard" copies it (the preview cuts long ones). */
async function copiedText(): Promise<string> {
  let copied = '';
  Object.defineProperty(navigator, 'clipboard', {
    configurable: true,
    value: { writeText: async (text: string) => void (copied = text) },
  });
  await click('Copy to clipboard');
  return copied;
}
const exported = async () => JSON.parse(await copiedText());

function entry(uid: number, fit: number | null, extra: Partial<PlanEntry> = {}): PlanEntry {
  return {
    uid,
    lane: 'SQUAD',
    reasons: ['in squad'],
    manual: false,
    posKey: null,
    posLabel: null,
    fit,
    capTie: false,
    verify: false,
    ...extra,
  };
}

describe('the nation export document parts', () => {
  it.each([
    ['squad', 'squad'],
    ['uncalled', 'uncalled'],
    ['pool', 'pool'],
    ['best', 'pool'],
  ])('describes the %s tab as the %s list', (tab, kind) => {
    expect(exportListKind(tab)).toBe(kind);
  });

  it('names the document "{nation} {description} ({level})"', () => {
    expect(nationExportName('Nineland', 'eligibility pool', 'u19')).toBe('Nineland eligibility pool (u19)');
  });

  it('lists each lane by fit, best first, players without a fit last in seeding order', () => {
    const rows = new Map([
      [1, row(1, { age: 31 })],
      [2, row(2)],
      [3, row(3, { common_name: null, club_name: null, best_position_short: 'GK' })],
      [4, row(4)],
    ] as const);
    const section = callupPlanSection(
      'u21',
      [
        entry(3, null),
        entry(1, 60, { posLabel: 'ST', capTie: true }),
        entry(4, null),
        entry(2, 82, { verify: true }),
        entry(5, 70, { lane: 'BLOOD', manual: true, reasons: ['manual'] }),
      ],
      rows as never,
    );
    expect(section.level).toBe('u21');
    expect(Object.keys(section.lanes)).toEqual(['SQUAD', 'STANDBY', 'PHASE_OUT', 'BLOOD']);
    expect(section.lanes.SQUAD!.map((e) => e.name)).toEqual(['Player 2', 'Player 1', '#3', 'Player 4']);
    expect(section.lanes.SQUAD![1]).toEqual({
      name: 'Player 1',
      pos: 'ST',
      age: 31,
      club: 'Club 1',
      reasons: ['in squad'],
      manual: false,
      cap_tie: true,
      verify_in_game: false,
    });
    // Without a filed position the best position stands in; unknown club and name stay empty.
    expect(section.lanes.SQUAD![2]).toMatchObject({ name: '#3', pos: 'GK', club: null });
    expect(section.lanes.SQUAD![0]!.verify_in_game).toBe(true);
    expect(section.lanes.BLOOD).toEqual([
      {
        name: '#5',
        pos: null,
        age: null,
        club: null,
        reasons: ['manual'],
        manual: true,
        cap_tie: false,
        verify_in_game: false,
      },
    ]);
    expect(section.lanes.STANDBY).toEqual([]);
  });
});

// Each case renders the whole page with its planning tools, which takes seconds on a loaded machine.
describe('Export for AI on the managed nation', { timeout: 20_000 }, () => {
  beforeEach(() => {
    appStore.setState({
      sexScope: 0,
      view: 'nation',
      navNat: 9,
      scope: { managed_nation_id: 9 } as never,
      readStatus: { save_id: 's1' } as never,
    });
    script.db_query_nation_directory = () => [{ id: 9, name: 'The Nineland', players: 3, strength: 5000 }];
    script.db_query_national_pool = () => [
      { row: row(1, { age: 33 }), target: eligible },
      { row: row(2), target: eligible },
      { row: row(3, { age: 19, ca: 90, pa: 150 }), target: eligible },
    ];
    script.db_query_national_squad = () => [row(1, { age: 33 }), row(2)];
    script.db_query_player_tessary = (args) => {
      const uid = uidOf(args);
      return profileRecord({ uid, common_name: `Player ${uid}` });
    };
    script.db_query_player_attrs = (args) =>
      (args as { uids: number[] }).uids
        .filter((uid) => familiarity[uid] !== undefined)
        .map((uid) => ({
          uid,
          attributes: VISIBLE_ATTRIBUTES.map((attr_key, i) => ({
            attr_key,
            true_value: 8 + (i % 9),
            knowledge: null,
            masked_min: null,
            masked_max: null,
          })),
          positions: [{ slot: 'STC', familiarity: familiarity[uid]! }],
        }));
  });
  /** Strikers' familiarity up front; a player missing here has no attributes and so no fit. */
  const familiarity: Record<number, number> = { 2: 20, 3: 14 };

  async function openExport(lens: Lens, tab = 'Called up') {
    await render(lens);
    await click('Senior');
    await click('Pool');
    await click(tab);
    await click('Export for AI');
  }

  it('reads every shown player while building, then names the document after the tab and level', async () => {
    let release: () => void = () => {};
    const gate = new Promise<void>((resolve) => (release = resolve));
    const answer = script.db_query_player_tessary!;
    script.db_query_player_tessary = async (args) => {
      await gate;
      return answer(args);
    };
    await openExport('full');
    expect(body()).toContain('Building full squad export for 2 players…');
    expect(body()).toContain('Nineland called-up squad (senior) · full mode');
    await act(async () => {
      release();
      await flushPromises();
    });
    const tessary = calls.filter((call) => call.command === 'db_query_player_tessary');
    expect(tessary.map((call) => uidOf(call.args))).toEqual([1, 2]);
    const document = await exported();
    expect(document.scope).toEqual({
      kind: 'nation',
      label: 'Nineland called-up squad (senior)',
      players: 2,
    });
    expect(document.players.map((p: { identity: { uid: number } }) => p.identity.uid)).toEqual([1, 2]);
    expect(document.players[0].ability).toEqual({ current: 140, potential: 160 });
    // Player 1 is 33 at senior level and phases out; player 3 is the only one left over.
    expect(document.callup_plan.level).toBe('senior');
    expect(document.callup_plan.lanes.PHASE_OUT).toEqual([
      {
        name: 'Player 1',
        // Without attributes he is filed nowhere: his best position stands in.
        pos: 'STC',
        age: 33,
        club: 'Club 1',
        reasons: ['age 33'],
        manual: false,
        cap_tie: false,
        verify_in_game: false,
      },
    ]);
    expect(document.callup_plan.lanes.SQUAD.map((e: { name: string }) => e.name)).toEqual(['Player 2']);
    expect(document.callup_plan.lanes.BLOOD.map((e: { name: string }) => e.name)).toEqual(['Player 3']);
  });

  it.each([
    ['Not called up', 'Nineland eligible but not called up (senior)', [3]],
    ['Eligibility pool', 'Nineland eligibility pool (senior)', [1, 2, 3]],
  ])('on "%s" exports that list as "%s"', async (tab, name, uids) => {
    await openExport('full', tab);
    expect(body()).toContain(`${name} · full mode`);
    const document = await exported();
    expect(document.scope.label).toBe(name);
    expect(document.players.map((p: { identity: { uid: number } }) => p.identity.uid)).toEqual(uids);
  });

  it('takes the stored overrides into the plan, as manual', async () => {
    window.localStorage.setItem('fmt_callupplan.s1::nat.9.senior', JSON.stringify({ '3': 'STANDBY' }));
    await openExport('full');
    expect((await exported()).callup_plan.lanes.STANDBY).toEqual([
      expect.objectContaining({ name: 'Player 3', reasons: ['manual'], manual: true }),
    ]);
  });

  it('adds the tactic summary of the nation scope outside Moneyball mode', async () => {
    await openExport('scout');
    const { tactic } = await exported();
    expect(tactic.formation_in_possession).toEqual(expect.any(String));
    expect(tactic.in_possession).toHaveLength(11);
    expect(tactic.xi).toHaveLength(11);
    expect(tactic.xi.map((slot: { player: string }) => slot.player)).toContain('Player 2');
    expect(tactic.gaps.length).toBeGreaterThan(0);
    expect(tactic.depth.find((row: { position: string }) => row.position === 'ST')?.players).toEqual(
      expect.arrayContaining(['Player 2', 'Player 3']),
    );
  });

  it("sorts each lane of the document by the cards' fit, players without one last", async () => {
    // Player 1 is moved first (he is called up) and has no fit; players 2 and 3 follow by their fits.
    window.localStorage.setItem(
      'fmt_callupplan.s1::nat.9.senior',
      JSON.stringify({ '1': 'BLOOD', '3': 'BLOOD', '2': 'BLOOD' }),
    );
    await render('full');
    await click('Senior');
    await click('Call-up plan');
    const cards = [...document.querySelectorAll('[data-lane="BLOOD"] .callup-card')].map((card) => [
      card.querySelector('button')!.textContent,
      card.querySelector('.callup-fit')?.textContent?.trim() ?? null,
    ]);
    expect(cards[0]).toEqual(['Player 1', null]);
    const fits = Object.fromEntries(cards);
    expect(parseInt(fits['Player 2'], 10)).toBeGreaterThan(parseInt(fits['Player 3'], 10));
    await click('Pool');
    await click('Called up');
    await click('Export for AI');
    const blood = (await exported()).callup_plan.lanes.BLOOD;
    expect(blood.map((e: { name: string }) => e.name)).toEqual(['Player 2', 'Player 3', 'Player 1']);
    expect(blood[0]).toMatchObject({ pos: 'ST', manual: true, reasons: ['manual'] });
  });

  it('leaves every ability out when the user hides it', async () => {
    appStore.setState({ hideAbility: true });
    await openExport('full');
    const text = await copiedText();
    expect(text).not.toContain('"ability"');
    const document_ = JSON.parse(text);
    expect(Object.keys(document_).at(-1)).toBe('ability_hidden');
    // Without ability shown nobody is seeded to Blood on upside.
    expect(document_.callup_plan.lanes.BLOOD).toEqual([]);
  });

  it('has no plan or tactic in Moneyball mode', async () => {
    await openExport('moneyball');
    expect(body()).toContain('· moneyball mode');
    const document = await exported();
    expect(document.mode).toBe('moneyball');
    expect(document.scope.kind).toBe('nation');
    expect(document).not.toHaveProperty('callup_plan');
    expect(document).not.toHaveProperty('tactic');
  });

  it('keeps the built document open while the page reads its lists again', async () => {
    await openExport('full');
    const preview = () => document.querySelector('[data-testid="ai-export-preview"]')?.textContent ?? null;
    const before = preview();
    expect(before).toContain('"kind": "nation"');
    let release: () => void = () => {};
    const gate = new Promise<void>((resolve) => (release = resolve));
    script.db_query_national_pool = async () => {
      await gate;
      return [{ row: row(2), target: eligible }];
    };
    const squad = script.db_query_national_squad!;
    script.db_query_national_squad = async (args) => {
      await gate;
      return squad(args);
    };
    await act(async () => {
      appStore.setState({ recPassEpoch: 7 });
      await flushPromises();
    });
    // While the lists are read again the page has none to show; the dialog stays.
    expect(body()).toContain('Loading pool…');
    expect(preview()).toBe(before);
    await act(async () => {
      release();
      await flushPromises();
    });
    expect(body()).toContain('Eligible1');
    expect(preview()).toBe(before);
  });

  it('builds the document when the working set attributes cannot be read', async () => {
    script.db_query_player_attrs = () => Promise.reject('no attributes');
    await openExport('full');
    const document = await exported();
    expect(document.players).toHaveLength(2);
    expect(document.callup_plan.lanes.PHASE_OUT.map((e: { name: string }) => e.name)).toEqual(['Player 1']);
  });

  it('exports no players when a profile cannot be read', async () => {
    script.db_query_player_tessary = (args) => (uidOf(args) === 2 ? Promise.reject('gone') : profileRecord());
    await openExport('full');
    expect((await exported()).players).toEqual([]);
  });

  it('offers no export for a nation the user does not manage, nor for an empty list', async () => {
    appStore.setState({ scope: { managed_nation_id: 4 } as never });
    await render();
    await click('Called up');
    expect(body()).not.toContain('Export for AI');
    script.db_query_national_squad = () => [];
    await act(async () => {
      appStore.setState({ scope: { managed_nation_id: 9 } as never, recPassEpoch: 1 });
      await flushPromises();
    });
    // The managed nation's squad always loads: its empty call-up is no call-up yet, not one still to load.
    expect(body()).toContain('Nineland has no one called up yet');
    expect(body()).not.toContain("isn't loaded yet");
    expect(body()).not.toContain('Export for AI');
    await click('Eligibility pool');
    expect(body()).toContain('Export for AI');
  });
});

describe('The nation header', () => {
  beforeEach(() => {
    appStore.setState({ sexScope: 0, view: 'nation', navNat: 9 });
    script.db_query_nation_directory = () => [{ id: 9, name: 'Nineland', players: 3, strength: 8123 }];
    script.db_query_national_pool = () => [1, 2, 3].map((uid) => ({ row: row(uid), target: eligible }));
    script.db_query_national_squad = () => [row(1)];
  });

  it.each([
    ['on', '1'],
    ['off', '0'],
  ])('with the newer nation layout %s', async (_state, stored) => {
    window.localStorage.setItem('fmt_flag.ui.next.nation', stored);
    await render();
    await click('Senior');
    const head = document.querySelector('.nation-head')!;
    const figure = (id: string) => head.querySelector(`[data-figure="${id}"]`)?.textContent ?? null;
    if (stored === '1') {
      expect(figure('strength')).toBe('Strength81');
      expect(figure('called')).toBe('Called up1');
      expect(figure('eligible')).toBe('Eligible3');
      expect(
        head.querySelector('.nation-head-strength.tone-good, .nation-strength.tone-good'),
      ).not.toBeNull();
      expect(head.textContent).not.toContain('National team');
    } else {
      expect(figure('strength')).toBeNull();
      expect(head.textContent).toContain(
        'National team · 3 eligible · 1 called up · measured vs strength 81',
      );
    }
  });
});
