import { act } from 'react';
import { afterEach, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { initI18n } from '../i18n';
import { setTransport, type InvokeArgs } from '../ipc';
import type { EnrichmentRecord } from '../scout/enrichment';
import { appStore, resetAppStoreForTests, type CompareEntry } from '../store';
import { useTestRoot } from '../test/reactRoot';
import { readStatus } from '../test/readStatus';
import { ScriptedTransport, flushPromises } from '../test/scriptedTransport';
import { setFlagOn } from '../prefs';
import {
  leadIndex,
  markedIndexes,
  openCompareFromUids,
  sendToTransferPlan,
  TRANSFER_PLAN_KEY,
} from './compare';
import { CompareTray } from './CompareTray';
import { OUTFIELD_AXES } from './radar';

beforeAll(async () => {
  await initI18n();
});
beforeEach(() => {
  localStorage.clear();
  resetAppStoreForTests();
  setTransport(new ScriptedTransport(async () => []));
});
afterEach(() => resetAppStoreForTests());

const entry = (uid: number, over: Partial<CompareEntry> = {}): CompareEntry => ({
  uid,
  common_name: `Player ${uid}`,
  age: 24,
  best_position_short: 'MC',
  avg_rating: 7,
  apps: 10,
  ...over,
});

function record(value: number): EnrichmentRecord {
  const attrs = Object.fromEntries(OUTFIELD_AXES.flatMap(([, keys]) => keys).map((key) => [key, value]));
  return {
    attrs,
    knowledge: {},
    canonical: null,
    summary: { bestRoles: [], bestIpRoles: [], bestOopRoles: [], allRoleFits: [] },
  };
}

describe('the lead rule', () => {
  it.each([
    { name: 'the higher number leads', values: [12, 14], lead: 1 },
    { name: 'equal numbers do not lead', values: [14, 14], lead: null },
    {
      name: '14–16 leads 10–12',
      values: [
        { lo: 14, hi: 16 },
        { lo: 10, hi: 12 },
      ],
      lead: 0,
    },
    {
      name: 'overlapping ranges do not lead',
      values: [
        { lo: 12, hi: 16 },
        { lo: 10, hi: 13 },
      ],
      lead: null,
    },
    { name: 'a range leads a number below its low end', values: [9, { lo: 11, hi: 14 }], lead: 1 },
    { name: 'a missing cell stops the lead', values: [15, null, 9], lead: null },
    { name: 'one cell never leads', values: [15], lead: null },
  ])('$name', ({ values, lead }) => {
    expect(leadIndex(values)).toBe(lead);
  });
});

describe('the comparison', () => {
  it('refuses a fourth player, and the add box reads as full', () => {
    const state = appStore.getState();
    for (const uid of [1, 2, 3, 4]) state.toggleCompare(entry(uid));
    expect((appStore.getState().compare as CompareEntry[]).map((e) => e.uid)).toEqual([1, 2, 3]);
  });

  it('sends only the players the user does not manage to the shortlist and the transfer plan', () => {
    appStore.setState({ readStatus: readStatus({ save_id: 'career1' }) });
    localStorage.setItem(`${TRANSFER_PLAN_KEY}.career1`, JSON.stringify({ '77': 'OUTGOING' }));
    const sent = sendToTransferPlan([entry(1, { is_ours: true }), entry(2)], 'career1');
    expect(sent).toBe(1);
    expect(JSON.parse(localStorage.getItem(`${TRANSFER_PLAN_KEY}.career1`)!)).toEqual({
      '77': 'OUTGOING',
      '2': 'INCOMING',
    });
    const lists = appStore.getState().shortlistColl.lists;
    expect(lists.flatMap((list) => list.uids)).toEqual([2]);
    expect(sendToTransferPlan([entry(1, { is_ours: true })], 'career1')).toBe(0);
  });

  it('opens from a list of uids, replacing the compared players; a failed search changes nothing', async () => {
    appStore.getState().toggleCompare(entry(9));
    const transport = new ScriptedTransport(async (command: string, args: InvokeArgs) =>
      command === 'db_query_players' ? [entry(5), entry(6)] : [],
    );
    setTransport(transport);
    let opened = 0;
    const listener = () => opened++;
    window.addEventListener('fmt:open-compare', listener);
    expect(await openCompareFromUids([5, 6, 7, 8])).toBe(true);
    window.removeEventListener('fmt:open-compare', listener);
    expect(opened).toBe(1);
    expect((transport.calls[0]!.args as { filter: Record<string, unknown> }).filter).toMatchObject({
      uids: [5, 6, 7],
      limit: 3,
      hide_retiring: false,
      hide_staff_employed: false,
    });
    expect((appStore.getState().compare as CompareEntry[]).map((e) => e.uid)).toEqual([5, 6]);
    setTransport(new ScriptedTransport(async () => Promise.reject(new Error('no save'))));
    expect(await openCompareFromUids([1])).toBe(false);
    expect((appStore.getState().compare as CompareEntry[]).map((e) => e.uid)).toEqual([5, 6]);
  });
});

describe('the classic marks', () => {
  it.each<[string, (number | null)[], number[]]>([
    ['the highest known value', [7.1, 6.8, 7.4], [2]],
    ['every player holding the top value', [12, 15, 15], [1, 2]],
    ['nothing when all are equal', [3, 3], []],
    ['nothing with fewer than two known', [null, 9, null], []],
    ['the top of the known values beside an unknown', [null, 9, 4], [1]],
  ])('%s', (_name, values, marked) => {
    expect(markedIndexes(values)).toEqual(marked);
  });
});

describe('the compare tray and dialog', () => {
  const test = useTestRoot();
  const button = (label: string) =>
    [...document.querySelectorAll('button')].find((b) => b.textContent === label) as
      HTMLButtonElement | undefined;

  it('offers the add box below three players and compares from two', () => {
    act(() => appStore.getState().toggleCompare(entry(1)));
    act(() => test.root.render(<CompareTray onOpenPlayer={() => {}} />));
    expect(button('Compare 1')!.disabled).toBe(true);
    expect(button('Add player')).toBeDefined();
    act(() => {
      appStore.getState().toggleCompare(entry(2));
      appStore.getState().toggleCompare(entry(3));
    });
    expect(button('Compare 3')!.disabled).toBe(false);
    expect(button('Add player')).toBeUndefined();
    expect(document.querySelector('[aria-label="Remove Player 1"]')).not.toBeNull();
  });

  it('draws a goalkeeper with an outfield player on the outfield axes, with a note', () => {
    appStore.setState({
      mode: 'full',
      compare: [entry(1, { best_position_short: 'GK' }), entry(2, { best_position_short: 'ST' })],
      enriched: new Map([
        [1, record(12)],
        [2, record(8)],
      ]),
    });
    act(() => test.root.render(<CompareTray onOpenPlayer={() => {}} />));
    act(() => button('Compare 2')!.click());
    expect(document.body.textContent).toContain('GK shown on outfield axes');
    const radar = document.querySelector('svg.radar')!;
    expect([...radar.querySelectorAll('.radar-label')].map((l) => l.textContent)[0]).toBe('Finishing');
    expect(radar.querySelectorAll('.radar-series')).toHaveLength(2);
    // The Profile rows tick the higher player on every axis.
    const finishing = [...document.querySelectorAll('.compare-table tr')].find(
      (row) => row.querySelector('th')?.textContent === 'Finishing' && row.querySelectorAll('td').length > 0,
    )!;
    expect(finishing.querySelector('td.lead')?.textContent).toContain('12');
  });

  it('ticks no attribute row where the scouted ranges overlap', () => {
    const fogged = (lo: number, hi: number): EnrichmentRecord => ({
      ...record(10),
      knowledge: { Pace: { lo, hi } },
    });
    appStore.setState({
      mode: 'scout',
      compare: [entry(1), entry(2)],
      enriched: new Map([
        [1, fogged(14, 16)],
        [2, fogged(13, 15)],
      ]),
    });
    act(() => test.root.render(<CompareTray onOpenPlayer={() => {}} />));
    act(() => button('Compare 2')!.click());
    const pace = [...document.querySelectorAll('.compare-table tr')].find(
      (row) => row.querySelector('th')?.textContent === 'Pace',
    )!;
    expect(pace.textContent).toContain('14–16');
    expect(pace.querySelector('td.lead')).toBeNull();
    expect(document.body.textContent).toContain('Not compared in Scout');
  });

  it("puts the add box in the dialog's add column, whose search adds a third player", async () => {
    const found = { ...entry(3), ca: 120, club_display: 'Club Three', positions_short: 'ST' };
    setTransport(
      new ScriptedTransport(async (command: string, args: InvokeArgs) => {
        if (command === 'db_query_players')
          return (args as { filter: { q: string } }).filter.q === 'pla' ? [found] : [];
        return [];
      }),
    );
    appStore.setState({ mode: 'full', compare: [entry(1), entry(2)] });
    act(() => test.root.render(<CompareTray onOpenPlayer={() => {}} />));
    act(() => button('Compare 2')!.click());
    const column = document.querySelector('.compare-table thead .compare-add-col')!;
    const add = [...column.querySelectorAll('button')].find((b) => b.textContent === 'Add player')!;
    act(() => add.click());
    const input = column.querySelector<HTMLInputElement>('input[type=search]')!;
    await act(async () => {
      const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!;
      setter.call(input, 'pla');
      input.dispatchEvent(new Event('input', { bubbles: true }));
      await new Promise((resolve) => setTimeout(resolve, 220));
      await flushPromises();
    });
    const result = column.querySelector<HTMLButtonElement>('.compare-result')!;
    expect(result.textContent).toContain('Player 3');
    await act(async () => result.click());
    expect((appStore.getState().compare as CompareEntry[]).map((e) => e.uid)).toEqual([1, 2, 3]);
    // With three players the add column is gone.
    expect(document.querySelector('.compare-add-col')).toBeNull();
  });

  it('closes the add box on Escape and keeps the comparison open', () => {
    appStore.setState({ mode: 'full', compare: [entry(1), entry(2)] });
    act(() => test.root.render(<CompareTray onOpenPlayer={() => {}} />));
    act(() => button('Compare 2')!.click());
    act(() => button('Add player')!.click());
    const input = document.querySelector<HTMLInputElement>('.compare-add-col input[type=search]')!;
    expect(document.activeElement).toBe(input);
    act(() => {
      input.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true, cancelable: true }));
    });
    expect(document.querySelector('.compare-add-col input[type=search]')).toBeNull();
    expect(document.querySelector('.compare-dialog')).not.toBeNull();
    act(() => {
      document.activeElement!.dispatchEvent(
        new KeyboardEvent('keydown', { key: 'Escape', bubbles: true, cancelable: true }),
      );
    });
    expect(document.querySelector('.compare-dialog')).toBeNull();
  });

  describe('in the classic styling', () => {
    beforeEach(() => setFlagOn('ui.next.tessary', false));

    it('shows a card per player, marks the best of "This season" and opens a player on a double-click', () => {
      const opened: number[] = [];
      appStore.setState({
        mode: 'full',
        compare: [
          entry(1, {
            avg_rating: 7.4,
            apps: 20,
            goals: 3,
            wage_native: 5000,
            value_native: 2_000_000,
            ca: 130,
          }),
          entry(2, {
            avg_rating: 6.9,
            apps: 20,
            goals: 9,
            wage_native: 9000,
            value_native: 1_000_000,
            ca: 110,
          }),
        ],
        enriched: new Map([
          [1, record(12)],
          [2, record(8)],
        ]),
      });
      act(() => test.root.render(<CompareTray onOpenPlayer={(uid) => opened.push(uid)} />));
      act(() => button('Compare 2')!.click());
      const dialog = document.querySelector('.compare-dialog.classic')!;
      expect(dialog.textContent).toContain('2 selected');
      const cards = [...dialog.querySelectorAll('.compare-card[data-uid]')];
      expect(cards).toHaveLength(2);
      expect(cards[0]!.textContent).toContain('Ability130');
      expect(cards[0]!.textContent).toContain('Top role');
      // The third place is the add column, with the add box.
      expect(dialog.querySelector('.compare-cards .compare-add-col')?.textContent).toContain('Add player');

      const row = (label: string) =>
        [...dialog.querySelectorAll('.compare-table tr')].find(
          (r) => r.querySelector('th')?.textContent === label,
        )!;
      const wins = (label: string) =>
        [...row(label).querySelectorAll('td')].map((td) => td.classList.contains('win'));
      expect(wins('Avg rating')).toEqual([true, false, false]);
      expect(wins('Goals')).toEqual([false, true, false]);
      // Equal values mark nobody; the asking price and the wage are marked like any other value.
      expect(wins('Apps')).toEqual([false, false, false]);
      expect(wins('Asking')).toEqual([true, false, false]);
      expect(wins('Wage')).toEqual([false, true, false]);
      expect(row('Goals').querySelector('td.win')?.textContent).toContain('✓');
      // The profile axes show the higher player as a pill.
      expect(row('Finishing').querySelector('.compare-pill')?.textContent).toBe('12');
      expect(dialog.textContent).toContain('Double-click a card to open the full tessary');
      // The newer table's head is not there.
      expect(dialog.querySelector('.compare-table thead')).toBeNull();

      act(() => cards[1]!.dispatchEvent(new MouseEvent('dblclick', { bubbles: true })));
      expect(opened).toEqual([2]);
    });

    it('shows rating, efficiency and asking price on the cards in Moneyball, and no radar', () => {
      appStore.setState({
        mode: 'moneyball',
        compare: [entry(1, { value_native: 3_000_000 }), entry(2, { avg_rating: null })],
        enriched: new Map([
          [1, record(12)],
          [2, record(8)],
        ]),
      });
      act(() => test.root.render(<CompareTray onOpenPlayer={() => {}} />));
      act(() => button('Compare 2')!.click());
      const cards = [...document.querySelectorAll('.compare-card[data-uid]')];
      expect(cards[0]!.textContent).toContain('Rating7.00');
      expect(cards[0]!.textContent).toContain('Efficiency');
      expect(cards[0]!.textContent).toContain('Asking£3M');
      expect(cards[1]!.textContent).toContain('Rating—');
      expect(document.querySelector('svg.radar')).toBeNull();
    });

    it('shows how well each player is scouted in Scout', () => {
      appStore.setState({
        mode: 'scout',
        compare: [entry(1, { is_ours: true }), entry(2, { knowledge_level: 3 })],
      });
      act(() => test.root.render(<CompareTray onOpenPlayer={() => {}} />));
      act(() => button('Compare 2')!.click());
      const cards = [...document.querySelectorAll('.compare-card[data-uid]')];
      expect(cards[0]!.textContent).toContain('Scouted100%');
      expect(cards[1]!.textContent).toContain('Scouted60%');
      expect(cards[1]!.textContent).toContain('Top role…');
    });
  });
});
