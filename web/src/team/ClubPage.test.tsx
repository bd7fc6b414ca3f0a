import { act } from 'react';
import { afterEach, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { initI18n } from '../i18n';
import { setTransport, type InvokeArgs } from '../ipc';
import { appStore, resetAppStoreForTests } from '../store';
import { useTestRoot } from '../test/reactRoot';
import { ScriptedTransport, flushPromises, scriptedBackEnd } from '../test/scriptedTransport';
import {
  LruCache,
  facilityBars,
  mergeYouthScope,
  profilePanelShown,
  squadValue,
  squadsCache,
  toggleYouthScope,
  youthScopeShown,
  type SquadGroup,
} from './clubPage';
import { TeamView } from './TeamView';

const view = useTestRoot();
let transport: ScriptedTransport;
let script: Record<string, (args: InvokeArgs) => unknown>;

beforeAll(async () => {
  await initI18n();
});
beforeEach(() => {
  window.localStorage.clear();
  resetAppStoreForTests();
  squadsCache.clear();
  script = {
    db_query_player_attrs: () => [],
    db_query_intake_cohorts: () => [],
    db_query_nation_directory: () => [],
    db_query_nation_groups: () => [],
    db_query_players: () => [],
    db_query_staff: () => [],
  };
  transport = scriptedBackEnd(script);
});
afterEach(() => setTransport(undefined));

function player(uid: number, fields: Record<string, unknown> = {}) {
  return { uid, common_name: `Player ${uid}`, age: 24, ca: 120, pa: 130, value_native: 1_000_000, ...fields };
}

function group(clubId: number, name: string, players: unknown[]): SquadGroup {
  return { club_id: clubId, club_name: name, players: players as SquadGroup['players'] };
}

function squads(clubId: number, groups: SquadGroup[], profile: unknown = null) {
  return { senior_club_id: clubId, groups, profile };
}

async function open(id: number, name = `Club ${id}`) {
  await act(async () => {
    appStore.setState({ navTeam: { id, name } });
    await flushPromises();
  });
}

async function render() {
  await act(async () => {
    view.root.render(<TeamView lens="full" />);
    await flushPromises();
  });
}

function calls(command: string) {
  return transport.calls.filter((call) => call.command === command);
}

function text(): string {
  return view.container.textContent ?? '';
}

async function click(label: string) {
  const found = [...view.container.querySelectorAll('button')].find((b) => b.textContent?.trim() === label);
  if (!found) throw new Error(`no button ${label}`);
  await act(async () => {
    found.click();
    await flushPromises();
  });
}

describe('The squads cache', () => {
  it('asks once per club and read, again after a new read, and drops the least recent of nine clubs', async () => {
    appStore.setState({ readStatus: { save_id: 's1', last_read_at: 100 } as never });
    script.db_query_club_squads = (args) => {
      const id = (args as { seniorClubId: number }).seniorClubId;
      return squads(id, [group(id, `Club ${id}`, [player(id * 10)])]);
    };
    await render();
    await open(1);
    await open(2);
    await open(1);
    expect(calls('db_query_club_squads').map((c) => c.args)).toEqual([
      { seniorClubId: 1 },
      { seniorClubId: 2 },
    ]);

    await act(async () => {
      appStore.setState({ readStatus: { save_id: 's1', last_read_at: 200 } as never });
      await flushPromises();
    });
    expect(calls('db_query_club_squads')).toHaveLength(3);

    for (let id = 2; id <= 9; id++) await open(id);
    // Nine clubs under the newer read: club 1 was the least recent and left the cache.
    const before = calls('db_query_club_squads').length;
    await open(9);
    await open(1);
    expect(calls('db_query_club_squads').length).toBe(before + 1);
  }, 60_000);

  it('keeps at most the limit, reading refreshing an entry', () => {
    const cache = new LruCache<number>(2);
    cache.set('a', 1);
    cache.set('b', 2);
    cache.get('a');
    cache.set('c', 3);
    expect(cache.keys()).toEqual(['a', 'c']);
  });
});

describe('Groups and the youth scope', () => {
  it('labels the group with club id −1 "Out on loan" whatever its name, without an XI place', async () => {
    appStore.setState({ scope: { managed_club_id: 5, managed_club_name: 'Home' } as never });
    script.db_query_club_squads = () =>
      squads(5, [
        group(5, 'Home', [player(1)]),
        group(-1, 'On loan', [player(2)]),
        group(6, 'Out on loan', []),
      ]);
    await render();
    await open(5, 'Home');
    const tabs = [...view.container.querySelectorAll('.club-groups button')].map((b) => b.textContent);
    expect(tabs).toEqual(['Home 1', 'Out on loan 1', 'Out on loan 0']);
    expect(view.container.querySelector('#club-formation')).not.toBeNull();
    await act(async () => {
      (view.container.querySelectorAll('.club-groups button')[1] as HTMLButtonElement).click();
      await flushPromises();
    });
    expect(view.container.querySelector('#club-formation')).toBeNull();
    expect(view.container.querySelector('.club-youth-scope')).toBeNull();
  });

  it('never lets the youth scope become empty, and falls back to group 0 on an empty merge', () => {
    expect([...toggleYouthScope(new Set([0]), 0)]).toEqual([0]);
    expect([...toggleYouthScope(new Set([0, 2]), 0)]).toEqual([2]);
    const groups = [
      group(1, 'A', [player(1), player(2)]),
      group(2, 'B', [player(2), player(3)]),
      group(3, 'C', []),
    ];
    expect(mergeYouthScope(groups, new Set([0, 1])).map((p) => p.uid)).toEqual([1, 2, 3]);
    expect(mergeYouthScope(groups, new Set([2])).map((p) => p.uid)).toEqual([1, 2]);
  });

  it('shows the youth scope only on the managed club with another squad of players', () => {
    const withYouth = [
      group(1, 'A', [player(1)]),
      group(-1, 'On loan', [player(2)]),
      group(3, 'U21', [player(3)]),
    ];
    const onlyLoan = withYouth.slice(0, 2);
    expect(youthScopeShown(withYouth, true, 0)).toBe(true);
    expect(youthScopeShown(withYouth, false, 0)).toBe(false);
    expect(youthScopeShown(withYouth, true, 2)).toBe(false);
    expect(youthScopeShown(onlyLoan, true, 0)).toBe(false);
  });
});

describe('The club profile panel', () => {
  it('needs a balance, a founding year, a stadium name or a capacity', () => {
    expect(profilePanelShown({ training_facilities: 15, youth_facilities: 12 })).toBe(false);
    expect(profilePanelShown({ stadium_capacity: 40_000 })).toBe(true);
    expect(profilePanelShown(null)).toBe(false);
  });

  it.each([
    [{ club_morale: 0 }, []],
    [{ club_morale: 21 }, []],
    [{ club_morale: 12 }, ['clubMorale:good']],
    [{ corporate_facilities: 21 }, []],
    [{ corporate_facilities: 0 }, ['corpFacilities:none']],
    [
      { training_facilities: 18, youth_facilities: 2.5 },
      ['training:stateOfTheArt', 'youthFacilities:minimal'],
    ],
  ])('draws the bars of %j', (profile, rows) => {
    expect(facilityBars(profile).map((bar) => `${bar.key}:${bar.rung}`)).toEqual(rows);
  });

  it('draws the panel with its rung words and the red wage bill', async () => {
    script.db_query_club_squads = () =>
      squads(8, [group(8, 'Other', [player(1)])], {
        balance: -2_000_000,
        wage_budget: 100,
        wage_bill: 150,
        training_facilities: 18,
        year_founded: 1899,
      });
    await render();
    await open(8, 'Other');
    const panel = view.container.querySelector('.club-profile')!;
    expect(panel.textContent).toContain('Founded 1899');
    expect(panel.textContent).toContain('State of the art 18');
    expect(panel.querySelector('.club-finance-card.alert')?.textContent).toContain('Balance');
    expect([...panel.querySelectorAll('.club-finance-card.alert')].map((c) => c.textContent)).toHaveLength(2);
  });
});

describe('The header', () => {
  it.each([
    [[1_000_000, 300_000_000, 3_000_000], 6_000_000],
    [[300_000_000, 300_000_000], 0],
    [[null, 2_000_000], 2_000_000],
  ])('sums the squad value of %j as %d', (values, total) => {
    expect(squadValue(values.map((value_native) => ({ value_native })))).toBe(total);
  });

  it('has no squad value without players', () => {
    expect(squadValue([])).toBeNull();
  });
});

describe('The managed club and other clubs', () => {
  it('offers the transfer plan and the planning tools on the managed club only', async () => {
    appStore.setState({ scope: { managed_club_id: 5, managed_club_name: 'Home' } as never });
    script.db_query_club_squads = (args) => {
      const id = (args as { seniorClubId: number }).seniorClubId;
      return squads(id, [group(id, `Club ${id}`, [player(id * 10, { best_position_short: 'GK' })])]);
    };
    await render();
    await open(5, 'Home');
    expect(text()).toContain('★ Your club');
    expect(text()).toContain('Transfer plan');
    expect(text()).toContain('Squad depth');
    expect(text()).toContain('Export for AI');
    await open(6, 'Away');
    expect(text()).not.toContain('Transfer plan');
    expect(text()).not.toContain('Squad depth');
    expect(text()).not.toContain('Export for AI');
  });

  it('shows the Moneyball notices in place of role fits and sale candidates', async () => {
    appStore.setState({ scope: { managed_club_id: 5, managed_club_name: 'Home' } as never });
    script.db_query_club_squads = () => squads(5, [group(5, 'Home', [player(1)])]);
    await act(async () => {
      view.root.render(<TeamView lens="moneyball" />);
      await flushPromises();
    });
    await open(5, 'Home');
    expect(view.container.querySelector('[data-notice="roles"]')).not.toBeNull();
    expect(view.container.querySelector('[data-notice="sell"]')).not.toBeNull();
    expect(text()).not.toContain('Best per position');
    await click('Transfer plan');
    expect(view.container.querySelector('.transfer-plan')).toBeNull();
    expect(view.container.querySelector('[data-notice="roles"]')).not.toBeNull();
  });
});
