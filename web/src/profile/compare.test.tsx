import { act } from 'react';
import { afterEach, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { initI18n } from '../i18n';
import { setTransport, type InvokeArgs } from '../ipc';
import type { EnrichmentRecord } from '../scout/enrichment';
import { appStore, resetAppStoreForTests, type CompareEntry } from '../store';
import { useTestRoot } from '../test/reactRoot';
import { readStatus } from '../test/readStatus';
import { ScriptedTransport } from '../test/scriptedTransport';
import { leadIndex, openCompareFromUids, sendToTransferPlan, TRANSFER_PLAN_KEY } from './compare';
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
});
