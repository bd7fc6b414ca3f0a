import { act } from 'react';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import type { PlayerListRow } from '../data/playerTypes';
import { initI18n } from '../i18n';
import { setTransport } from '../ipc';
import { installRoleCatalogue, type CatalogueRole } from '../roles/catalogue';
import type { ManagedReach } from '../saves/managedReach';
import type { ManagedScope } from '../saves/types';
import type { PlayerFilter } from '../shared/filters';
import { appStore, type Lens } from '../store';
import { enterSave } from '../store/saveContext';
import { readStatus } from '../test/readStatus';
import { useTestRoot } from '../test/reactRoot';
import { deferred, flushPromises, scriptedBackEnd, type ScriptedTransport } from '../test/scriptedTransport';
import { clearRecruitRuns } from './recruit';
import { TacticRecruit } from './TacticRecruit';
import type { DecodedSlot, ImportedTactic } from './tacticData';

const view = useTestRoot();
const text = () => view.container.textContent ?? '';

const role = (id: string, name: string, phase: 'IP' | 'OOP', slots: string[]): CatalogueRole => ({
  id,
  name,
  phase,
  key: ['Passing'],
  preferable: ['Composure'],
  slots,
});
const slot = (s: string, ipRole: string | null, oopRole: string | null): DecodedSlot => ({
  slot: s,
  oopSlot: s,
  ipRole,
  oopRole,
  ipTail: 0,
  oopTail: 0,
});
const tactic: ImportedTactic = {
  name: 'Press',
  imported_at: 0,
  slots: [
    slot('GK', 'Goalkeeper', null),
    slot('DC', 'Ball-Playing Defender', 'Stopper'),
    slot('DL', 'Libero', 'Stopper'),
  ],
};
const reach: ManagedReach = {
  clubRep: 6000,
  leagueRep: 6500,
  valueCap: 30_000_000,
  wageCap: 80_000,
  leagueTier: 1,
  leagueNationId: 7,
};
const row = (uid: number, over: Partial<PlayerListRow> = {}): PlayerListRow => ({
  uid,
  age: 24,
  common_name: `P${uid}`,
  club_display: 'Elsewhere FC',
  is_ours: false,
  ca: 120,
  pa: 150,
  value_native: 1_000_000,
  ...over,
});

beforeAll(async () => {
  await initI18n();
});

let transport: ScriptedTransport;
let answer: (filter: PlayerFilter) => unknown;
beforeEach(() => {
  clearRecruitRuns();
  installRoleCatalogue([
    role('gk', 'Goalkeeper', 'IP', ['GK']),
    role('bpd', 'Ball-Playing Defender', 'IP', ['DCL', 'DC', 'DCR']),
    role('stp', 'Stopper', 'OOP', ['DC']),
  ]);
  answer = () => ({ rows: [row(1), row(2, { is_ours: true })], total: 2 });
  transport = scriptedBackEnd({
    db_query_players_counted: (args) => answer((args as { filter: PlayerFilter }).filter),
    db_query_player_attrs: () => [],
  });
  appStore.setState({
    readStatus: readStatus({ save_id: 'fm26_career' }),
    scope: { managed_club_id: 10, managed_nation_id: null } as ManagedScope,
    managedReach: reach,
    ctxSex: 0,
  });
  enterSave('fm26_career');
});
afterEach(() => {
  setTransport(undefined);
  vi.useRealTimers();
});

const searches = () =>
  transport.calls
    .filter((c) => c.command === 'db_query_players_counted')
    .map((c) => (c.args as { filter: PlayerFilter }).filter);
async function render(lens: Lens = 'full', shown: ImportedTactic = tactic) {
  act(() => view.root.render(<TacticRecruit tactic={shown} lens={lens} />));
  await act(flushPromises);
}
const sections = () =>
  [...view.container.querySelectorAll('.tc-recruit-slot')].map((s) => ({
    head: s.querySelector('h4')!.textContent,
    uids: [...s.querySelectorAll('tbody tr')].map((tr) => Number(tr.getAttribute('data-uid'))),
    note: s.querySelector('p')?.textContent ?? null,
  }));

describe('the recruitment panel’s messages', () => {
  it.each([
    ['no open save', { readStatus: null }, 'No save loaded — open a save to see recruitment suggestions.'],
    [
      'a managed nation without a club',
      { scope: { managed_club_id: null, managed_nation_id: 3 } as ManagedScope, managedReach: null },
      'Recruitment is for club sides',
    ],
    ['no known reach', { managedReach: null }, "We don't know your club's transfer reach yet"],
  ])('%s', async (_, state, expected) => {
    appStore.setState(state);
    await render();
    expect(text()).toContain(expected);
    expect(searches()).toEqual([]);
  });

  it('names the unchecked estimate on FM27 when the reach is unknown', async () => {
    enterSave('fm27_career');
    appStore.setState({ managedReach: null });
    await render();
    expect(text()).toContain(
      'Recruitment suggestions aren’t available for Football Manager 27 yet'.replace('’', "'"),
    );
  });

  it('says nothing can be searched when no slot has a known in-possession role', async () => {
    await render('full', { ...tactic, slots: [slot('DL', 'Libero', 'Stopper')] });
    expect(text()).toContain('nothing to recruit for');
    expect(searches()).toEqual([]);
  });

  it('shows the failure of a search, keeping what was found before it', async () => {
    let n = 0;
    answer = () => {
      if (++n === 2) throw 'db: locked';
      return { rows: [row(1)], total: 1 };
    };
    await render();
    expect(text()).toBe("Couldn't load recruitment suggestions. Try again.");
    act(() => view.root.render(<></>));
    // Reopened, the slot found before the failure shows at once while every slot is searched again.
    answer = () => deferred<unknown>().promise;
    await render();
    expect(sections()[0]!.uids).toEqual([1]);
    expect(sections()[1]!.note).toBe('Searching…');
    expect(searches()).toHaveLength(3);
    expect(searches()[2]!.role_attr_weights).toEqual([
      ['Passing', 3],
      ['Composure', 1],
    ]);
    expect(searches()[2]!.role_fit_slots).toEqual(['GK']);
  });
});

describe('the recruitment run', () => {
  it('searches each slot with a known role in order, without the user’s own players', async () => {
    await render();
    const asked = searches();
    expect(asked.map((f) => f.role_fit_slots)).toEqual([['GK'], ['DC']]);
    expect(asked.every((f) => f.limit === 8 && f.sex === 0 && f.scout_fog === false)).toBe(true);
    expect(sections()).toEqual([
      { head: 'GK IPGoalkeeper', uids: [1], note: null },
      { head: 'DC IPBall-Playing Defender OOPStopper', uids: [1], note: null },
      { head: 'DL Role not recognized OOPStopper', uids: [], note: null },
    ]);
    // Only the suggestions shown are enriched.
    const enriched = transport.calls.filter((c) => c.command === 'db_query_player_attrs');
    expect(enriched.map((c) => (c.args as { uids: number[] }).uids)).toEqual([[1], [1]]);
  });

  it('reports its progress slot by slot', async () => {
    const first = deferred<unknown>();
    const second = deferred<unknown>();
    const pending = [first, second];
    answer = () => pending.shift()!.promise;
    await render();
    expect(view.container.querySelector('[role="status"]')!.textContent).toBe(
      'Finding within-reach signings…',
    );
    await act(async () => {
      first.resolve({ rows: [], total: 0 });
      await flushPromises();
    });
    expect(view.container.querySelector('[role="status"]')!.textContent).toBe('Searching 1 of 2 slots…');
    expect(sections()[0]!.note).toBe('No within-reach signings found for this role.');
    await act(async () => {
      second.resolve({ rows: [row(5)], total: 1 });
      await flushPromises();
    });
    expect(view.container.querySelector('[role="status"]')).toBeNull();
  });

  it('shows a cached run again without any search', async () => {
    await render();
    act(() => view.root.render(<></>));
    const before = searches().length;
    await render();
    expect(searches()).toHaveLength(before);
    expect(sections()[1]!.uids).toEqual([1]);
    // Another lens is another run.
    await render('scout');
    expect(searches()).toHaveLength(before + 2);
    expect(searches().at(-1)!.scout_fog).toBe(true);
  });

  it('takes the bounds 400 ms after the last keystroke and stops the older run', async () => {
    vi.useFakeTimers();
    const first = deferred<unknown>();
    answer = () => first.promise;
    await render();
    expect(searches()).toHaveLength(1);
    const age = view.container.querySelector<HTMLInputElement>('input[aria-label="Maximum age"]')!;
    const type = (value: string) => {
      const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!;
      act(() => {
        setter.call(age, value);
        age.dispatchEvent(new Event('input', { bubbles: true }));
      });
    };
    answer = () => ({ rows: [row(9, { age: 21 })], total: 1 });
    type('2');
    act(() => vi.advanceTimersByTime(300));
    type('21');
    act(() => vi.advanceTimersByTime(399));
    expect(searches()).toHaveLength(1);
    await act(async () => {
      vi.advanceTimersByTime(1);
      await flushPromises();
    });
    expect(
      searches()
        .slice(1)
        .map((f) => f.age_max),
    ).toEqual([21, 21]);
    // The older run's answer comes too late: it neither shows nor goes on to the next slot.
    await act(async () => {
      first.resolve({ rows: [row(1)], total: 1 });
      await flushPromises();
    });
    expect(searches()).toHaveLength(3);
    expect(sections()[0]!.uids).toEqual([9]);
    expect(view.container.querySelector('button.btn-sm')!.textContent).toBe('Clear');
  });

  it('shows CA and PA only in the Full lens with ability shown', async () => {
    const headers = () =>
      [...view.container.querySelectorAll('.tc-recruit-slot')][0]!.querySelectorAll('th').length;
    await render('full');
    expect(headers()).toBe(8);
    appStore.setState({ hideAbility: true });
    await render('full');
    expect(headers()).toBe(6);
  });
});
