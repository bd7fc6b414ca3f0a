import { act } from 'react';
import { beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { initI18n } from '../i18n';
import type { PlayerListRow } from '../data/playerTypes';
import { appStore, resetAppStoreForTests } from '../store';
import { managedScope } from '../test/managedScope';
import { readStatus } from '../test/readStatus';
import { useTestRoot } from '../test/reactRoot';
import { flushPromises, scriptedBackEnd } from '../test/scriptedTransport';
import { AnalysisView } from './AnalysisView';
import { clearRecruitCache } from './RecruitmentPanel';

const testRoot = useTestRoot();
const text = () => testRoot.container.textContent ?? '';
const GAME = 2030 * 131072 + 10 * 256;

beforeAll(async () => {
  await initI18n();
});
beforeEach(() => {
  localStorage.clear();
  clearRecruitCache();
  resetAppStoreForTests();
  appStore.setState({
    mode: 'full',
    hideAbility: false,
    readStatus: readStatus({ save_id: 'career', game_date_packed: GAME }),
    scope: managedScope({ managed_club_id: 10, managed_club_name: 'Athletic' }),
  });
});

const metric = (value: number, rank: number, of: number) => ({ value, rank, of, median: value });
const row = (uid: number, pos: string, over: Partial<PlayerListRow> = {}): PlayerListRow => ({
  uid,
  common_name: `P${uid}`,
  age: 26,
  ca: 130,
  club_id: 10,
  is_ours: true,
  value_native: 1_000_000,
  wage_native: 10_000,
  positions_natural_short: pos,
  best_position_short: pos,
  ...over,
});

function backEnd(over: Record<string, (args: unknown) => unknown> = {}) {
  return scriptedBackEnd({
    db_query_club_squads: () => ({
      senior_club_id: 10,
      groups: [
        {
          club_id: 10,
          club_name: 'Athletic',
          players: [
            row(1, 'GK'),
            row(2, 'DC'),
            row(3, 'DC', { contract_expiry_packed: 2030 * 131072 + 60 * 256, ca: 150 }),
            row(4, 'ST', { age: 34, ca: 145 }),
          ],
        },
        { club_id: 11, club_name: 'Athletic U21', players: [row(5, 'MC', { club_id: 11, age: 19 })] },
      ],
      profile: null,
    }),
    db_query_division_comparison: () => ({
      league_id: 5,
      league_name: 'First Division',
      clubs: 18,
      age: metric(26, 3, 18),
      squad_value: metric(4e6, 14, 18),
      wage_total: null,
      training: null,
      youth_facilities: null,
      youth_coaching: null,
      youth_recruitment: null,
      corporate: null,
      staff_count: metric(4, 1, 1),
    }),
    db_query_staff: () => [
      { uid: 50, name: 'Coach A', job: 2, coach_attacking: 15, coach_defending: 6 },
      { uid: 51, name: 'Physio', job: 12 },
    ],
    db_query_squad_progression: () => ({ players: [], attrs: [], scalars: [] }),
    ...over,
  });
}

async function settle() {
  await act(async () => {
    await flushPromises();
  });
}

describe('the Analysis view', () => {
  it('asks for the managed club and shows the dashboard with the division and its number of clubs', async () => {
    const transport = backEnd();
    act(() => testRoot.root.render(<AnalysisView lens="full" />));
    await settle();
    expect(transport.calls.find((c) => c.command === 'db_query_club_squads')?.args).toEqual({
      seniorClubId: 10,
    });
    expect(transport.calls.find((c) => c.command === 'db_query_staff')?.args).toMatchObject({
      filter: { club_id: 10, sort_by: 'reputation', sort_dir: 'desc' },
    });
    expect(text()).toContain('What do I do first?');
    expect(text()).toContain('First Division');
    expect(text()).toContain('18 clubs');
    // Squad value 4m ranks 14th from the lowest of 18: the 5th best.
    expect(text()).toContain('5th best of 18');
    expect(text()).toContain('3rd youngest of 18');
    expect(text()).toContain('Renew P3');
    // The failed tactic list counts as none: only the club formation and generic coverage are offered.
    expect([...testRoot.container.querySelectorAll('.an-shape option')].map((o) => o.textContent)).toEqual([
      'Your club formation',
      'Generic squad coverage',
    ]);
  });

  it('keeps the shape choice under the save', async () => {
    backEnd();
    act(() => testRoot.root.render(<AnalysisView lens="full" />));
    await settle();
    const select = testRoot.container.querySelector('.an-shape select') as HTMLSelectElement;
    act(() => {
      select.value = 'generic';
      select.dispatchEvent(new Event('change', { bubbles: true }));
    });
    expect(JSON.parse(localStorage.getItem('fmt_analysis_shape.career') ?? 'null')).toEqual({
      kind: 'generic',
      name: null,
    });
  });

  it('shows the headcount and its division place only with two clubs or more', async () => {
    backEnd();
    act(() => testRoot.root.render(<AnalysisView lens="full" />));
    await settle();
    const staffTab = [...testRoot.container.querySelectorAll('.an-tabs button')].find(
      (b) => b.textContent === 'Staff',
    );
    act(() => (staffTab as HTMLButtonElement).click());
    expect(text()).toContain('No division to compare against');
    expect(text()).toContain('FM never states how many staff a club should employ');
    expect(text()).toContain('Your best: Coach A');
  });

  it('says when there is no managed club', () => {
    backEnd();
    appStore.setState({ scope: null });
    act(() => testRoot.root.render(<AnalysisView lens="full" />));
    expect(text()).toBe('This page shows your club. Load a save where you manage a club to see it.');
  });

  it('asks for recruitment only with the reach of the managed club', async () => {
    const transport = backEnd({ db_query_players_counted: () => ({ rows: [], total: 0 }) });
    act(() => testRoot.root.render(<AnalysisView lens="full" />));
    await settle();
    const tab = [...testRoot.container.querySelectorAll('.an-tabs button')].find(
      (b) => b.textContent === 'Recruitment',
    );
    act(() => (tab as HTMLButtonElement).click());
    expect(text()).toContain('Set your club to see signings within reach of it.');
    expect(transport.calls.some((c) => c.command === 'db_query_players_counted')).toBe(false);
    act(() =>
      appStore.setState({
        managedReach: {
          clubRep: 5000,
          leagueRep: 5000,
          valueCap: null,
          wageCap: null,
          leagueTier: 1,
          leagueNationId: 3,
        },
      }),
    );
    await settle();
    const search = transport.calls.find((c) => c.command === 'db_query_players_counted');
    expect(search?.args).toMatchObject({
      filter: { position_exact: true, limit: 40, sort_by: 'ca', reach_threshold_x100: 130, wage_max: 10_000 },
    });
    expect(text()).toContain('No clear targets in this pool.');
  });
});
