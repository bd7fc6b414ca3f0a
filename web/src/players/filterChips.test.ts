import { afterEach, beforeAll, describe, expect, it } from 'vitest';
import { i18n, initI18n } from '../i18n';
import { installRoleCatalogue, type EditionState } from '../roles/catalogue';
import { basePlayerFilter, type PlayerFilter } from '../shared/filters';
import { filterChips, type ChipContext } from './filterChips';
import { rowMatchesFilter } from './rowFilter';
import reachTable from './reachCases.json';
import type { PlayerListRow } from '../data/playerTypes';

beforeAll(async () => {
  await initI18n();
});

afterEach(() => installRoleCatalogue([]));

const FM26: EditionState = { edition: 'fm26', fm27: false, catalogueUsable: true };
const FM27: EditionState = { edition: 'fm27', fm27: true, catalogueUsable: true };

function context(extra: Partial<ChipContext> = {}): ChipContext {
  return {
    natName: (id) => `Nation #${id}`,
    compName: (id) => `Competition #${id}`,
    shortlist: { on: false, listName: '' },
    edition: FM26,
    ...extra,
  };
}

const t = (key: string, options?: Record<string, unknown>) => i18n.t(key, options ?? {});

function chipsOf(filter: PlayerFilter, extra: Partial<ChipContext> = {}) {
  return filterChips({ ...basePlayerFilter(), ...filter }, context(extra), t);
}

describe('filterChips', () => {
  it('shows no chips for the base filter with its hidden retiring players and staff', () => {
    expect(chipsOf({})).toEqual([]);
  });

  const cases: Array<{ name: string; filter: PlayerFilter; key: string; k: string; v: string }> = [
    { name: 'an age floor', filter: { age_min: 18 }, key: 'age', k: 'Age', v: '18–45' },
    { name: 'an age ceiling', filter: { age_max: 21 }, key: 'age', k: 'Age', v: '14–21' },
    { name: 'a value maximum of 0', filter: { value_max: 0 }, key: 'value', k: 'Value', v: '£0–£0' },
    { name: 'a value minimum alone', filter: { value_min: 5_000_000 }, key: 'value', k: 'Value', v: '£5M–∞' },
    { name: 'a CA range', filter: { ca_min: 120, ca_max: 150 }, key: 'ca', k: 'CA', v: '120–150' },
    { name: 'a PA ceiling', filter: { pa_max: 160 }, key: 'pa', k: 'Potential', v: '≤160' },
    {
      name: 'retiring players shown',
      filter: { hide_retiring: false },
      key: 'inclret',
      k: 'Status',
      v: 'Incl. retiring',
    },
    { name: 'a rec minimum', filter: { rec_score_min: 75 }, key: 'recmin', k: 'Rec', v: '≥ B+' },
    { name: 'a height floor', filter: { height_min: 185 }, key: 'height', k: 'Height', v: '185–…cm' },
    { name: 'the EU only', filter: { eu_status: 'eu' }, key: 'eu', k: 'EU', v: 'EU only' },
    { name: 'a strong foot', filter: { strong_foot: 'left' }, key: 'foot', k: 'Foot', v: 'strong left' },
    { name: 'an unknown build', filter: { body_type: 9 }, key: 'build', k: 'Build', v: '#9' },
    {
      name: 'a league reputation',
      filter: { league_reputation_min: 6000 },
      key: 'lrep',
      k: 'League',
      v: 'rep ≥6000',
    },
    { name: 'apps at most', filter: { apps_max: 10 }, key: 'appsmax', k: 'Played', v: '≤10 apps' },
    {
      name: 'a home-grown nation',
      filter: { homegrown_mode: 'nation', homegrown_nation_id: 4 },
      key: 'homegrown',
      k: 'Home-grown',
      v: 'Trained in Nation #4',
    },
    {
      name: 'a stat per 90',
      filter: { stat_filters: [{ metric: 'goals', min: 0.5, per90: true }] },
      key: 'stat:goals:0',
      k: 'Goals / 90',
      v: '≥0.5',
    },
    {
      name: 'a loan reach on FM26',
      filter: { reach_threshold_x100: 160, reach_managed_club_rep: 5000 },
      key: 'reach',
      k: 'Realistic',
      v: 'Loan',
    },
  ];
  it.each(cases)('shows $name', ({ filter, key, k, v }) => {
    const chip = chipsOf(filter).find((c) => c.key === key);
    expect(chip).toMatchObject({ k, v });
  });

  it('hides the position chips behind a usable role filter and clears the slots with it', () => {
    const filter: PlayerFilter = {
      slots: ['DC'],
      position_exact: true,
      role_attr_weights: [['Tackling', 3]],
      role_fit_min: 70,
    };
    const chips = chipsOf(filter);
    expect(chips.map((c) => c.key)).toEqual(['role']);
    expect(chips[0]).toMatchObject({ k: 'Role fit', v: '≥70%' });
    expect(chips[0]!.clearPatch).toEqual({
      role_attr_weights: [],
      role_fit_slots: [],
      slots: [],
      role_fit_min: null,
      role_fit_max: null,
    });
  });

  it('names a catalogue role in the role chip', () => {
    installRoleCatalogue([
      {
        id: 'bpd',
        name: 'Ball-Playing Defender',
        phase: 'IP',
        key: ['Passing'],
        preferable: [],
        slots: ['DC'],
      },
    ]);
    const chips = chipsOf({ role_attr_weights: [['Passing', 3]], role_fit_min: 60, role_fit_max: 90 });
    expect(chips[0]).toMatchObject({ key: 'role', k: 'Role', v: 'Ball-Playing Defender 60–90%' });
  });

  it('keeps the position chip when the role filter has no fit bound', () => {
    const chips = chipsOf({ slot: 'STC', role_attr_weights: [['Finishing', 3]] });
    expect(chips.map((c) => c.key)).toEqual(['pos']);
  });

  it('gives one chip per nation, league and attribute floor, each clearing only itself', () => {
    const chips = chipsOf({
      nation_ids: [3, 5],
      competition_ids: [9],
      attr_minimums: [
        ['Pace', 14],
        ['Finishing', 12],
      ],
    });
    expect(chips.map((c) => c.key)).toEqual(['nat:3', 'nat:5', 'comp:9', 'attr:Pace', 'attr:Finishing']);
    expect(chips[1]!.clearPatch).toEqual({ nation_ids: [3] });
    expect(chips[4]!.clearPatch).toEqual({ attr_minimums: [['Pace', 14]] });
  });

  it('hides the FM27 verdict chips when they are off, and the FM26 reach chip on FM27', () => {
    const filter: PlayerFilter = {
      interest27: 'interested',
      within_reach27: true,
      reach_threshold_x100: 110,
      reach_managed_club_rep: 1,
    };
    expect(chipsOf(filter, { edition: FM27 }).map((c) => c.key)).toEqual(['interest', 'withinreach']);
    expect(chipsOf(filter, { edition: FM27, interest27On: false })).toEqual([]);
  });

  it('drops the not-for-sale chip on FM27 with a transfer reach', () => {
    const filter: PlayerFilter = {
      exclude_not_for_sale: true,
      reach_threshold_x100: 110,
      reach_managed_club_rep: 4000,
    };
    expect(chipsOf(filter, { edition: FM27 }).map((c) => c.key)).toEqual([]);
    expect(chipsOf(filter).map((c) => c.key)).toEqual(['nfs', 'reach']);
  });

  it('puts the shortlist first, with nothing to clear', () => {
    const chips = chipsOf({ age_min: 20 }, { shortlist: { on: true, listName: 'Wingers' } });
    expect(chips[0]).toEqual({ key: 'shortlist', k: 'Shortlist', v: 'Wingers', clearPatch: {} });
  });
});

function row(extra: Partial<PlayerListRow> = {}): PlayerListRow {
  return { uid: 1, age: 25, club_display: 'Ajax', ...extra };
}

describe('rowMatchesFilter', () => {
  const cases: Array<{
    name: string;
    row: PlayerListRow;
    filter: PlayerFilter;
    attrs?: Record<string, number>;
    pass: boolean;
  }> = [
    {
      name: 'Moneyball ignores a CA floor',
      row: row({ ca: 80 }),
      filter: { ability_fog: true, ca_min: 150 },
      pass: true,
    },
    { name: 'a CA floor excludes below it', row: row({ ca: 80 }), filter: { ca_min: 150 }, pass: false },
    { name: 'an unknown CA fails a CA bound', row: row(), filter: { ca_max: 150 }, pass: false },
    {
      name: 'an unknown EU status passes EU only',
      row: row({ eu_status: 'Unknown' }),
      filter: { eu_status: 'eu' },
      pass: true,
    },
    { name: 'a missing EU status passes EU only', row: row(), filter: { eu_status: 'eu' }, pass: true },
    {
      name: 'Non-EU fails EU only',
      row: row({ eu_status: 'Non-EU' }),
      filter: { eu_status: 'eu' },
      pass: false,
    },
    {
      name: 'an unknown value fails a value maximum',
      row: row(),
      filter: { value_max: 50_000_000 },
      pass: false,
    },
    { name: 'an unknown value fails a value minimum', row: row(), filter: { value_min: 1 }, pass: false },
    {
      name: 'G/90 with 449 minutes',
      row: row({ minutes: 449, goals: 40 }),
      filter: { goals_per90_min: 0.1 },
      pass: false,
    },
    {
      name: 'A/90 with 449 minutes',
      row: row({ minutes: 449, assists: 40 }),
      filter: { assists_per90_min: 0.1 },
      pass: false,
    },
    {
      name: 'G+A/90 with 449 minutes',
      row: row({ minutes: 449, goals: 20, assists: 20 }),
      filter: { ga_per90_min: 0.1 },
      pass: false,
    },
    {
      name: 'a stat per 90 with 449 minutes',
      row: row({ minutes: 449, goals: 40 }),
      filter: { stat_filters: [{ metric: 'goals', min: 0.1, per90: true }] },
      pass: false,
    },
    {
      name: 'G/90 with 450 minutes',
      row: row({ minutes: 450, goals: 1 }),
      filter: { goals_per90_min: 0.2 },
      pass: true,
    },
    {
      name: 'a goalkeeper filter reads natural positions',
      row: row({ positions_short: 'GK,DC', positions_natural_short: 'DC', best_position_short: 'DC' }),
      filter: { slots: ['GK'] },
      pass: false,
    },
    {
      name: 'an outfield slot reads every familiar position',
      row: row({ positions_short: 'DC,DM', positions_natural_short: 'DC' }),
      filter: { slots: ['DMC'] },
      pass: true,
    },
    {
      name: 'an exact position reads natural positions',
      row: row({ positions_short: 'DC,DM', positions_natural_short: 'DC' }),
      filter: { slots: ['DM'], position_exact: true },
      pass: false,
    },
    {
      name: 'covering every picked slot',
      row: row({ positions_short: 'DC,DL' }),
      filter: { slots_all: ['DCL', 'DL'] },
      pass: true,
    },
    {
      name: 'missing one picked slot',
      row: row({ positions_short: 'DC' }),
      filter: { slots_all: ['DC', 'DL'] },
      pass: false,
    },
    {
      name: 'scout fog hides an unknown player from ability filters',
      row: row({ ca: 150 }),
      filter: { scout_fog: true, ca_min: 100 },
      pass: false,
    },
    {
      name: 'scout fog keeps a fully known player',
      row: row({ ca: 150, knowledge_level: 5 }),
      filter: { scout_fog: true, ca_min: 100 },
      pass: true,
    },
    {
      name: 'attribute floors need the attributes',
      row: row(),
      filter: { attr_minimums: [['Pace', 10]] },
      pass: false,
    },
    {
      name: 'attribute floors met',
      row: row(),
      attrs: { Pace: 12 },
      filter: { attr_minimums: [['Pace', 10]] },
      pass: true,
    },
    {
      name: 'a fit below the floor saved by the projection',
      row: row({ age: 17, ca: 100, pa: 180 }),
      attrs: { Pace: 12 },
      filter: { role_attr_weights: [['Pace', 1]], role_fit_min: 70 },
      pass: true,
    },
    {
      name: 'a fit below the floor with the current fit only',
      row: row({ age: 17, ca: 100, pa: 180 }),
      attrs: { Pace: 12 },
      filter: { role_attr_weights: [['Pace', 1]], role_fit_min: 70, role_fit_current_only: true },
      pass: false,
    },
    {
      name: 'a retiring player hidden',
      row: row({ is_retiring: true }),
      filter: { hide_retiring: true },
      pass: false,
    },
    {
      name: 'retiring only',
      row: row({ is_retiring: true }),
      filter: { hide_retiring: true, retiring_only: true },
      pass: true,
    },
    {
      name: 'a free agent by value 0',
      row: row({ value_native: 0 }),
      filter: { free_agents_only: true },
      pass: true,
    },
    {
      name: 'not home-grown anywhere',
      row: row({ homegrown_club_ids: [4] }),
      filter: { homegrown_mode: 'none' },
      pass: false,
    },
    { name: 'a gem', row: row({ age: 20, pa: 160 }), filter: { gem_only: true }, pass: true },
    { name: 'too old for a gem', row: row({ age: 24, pa: 160 }), filter: { gem_only: true }, pass: false },
    {
      name: 'FM27 verdicts withheld in a fogged lens',
      row: row({ interest27: 'notInterested' }),
      filter: { interest27: 'interested', scout_fog: true },
      pass: true,
    },
    {
      name: 'within reach through the loan verdict',
      row: row({ loan27: 'interested' }),
      filter: { within_reach27: true },
      pass: true,
    },
    { name: 'another sex', row: row({ sex: 0 }), filter: { sex: 1 }, pass: false },
    { name: 'an unknown sex', row: row({ sex: null }), filter: { sex: 1 }, pass: true },
  ];
  it.each(cases)('$name', ({ row: r, filter, attrs, pass }) => {
    expect(rowMatchesFilter(r, attrs ?? null, filter)).toBe(pass);
  });

  it('follows the back end on every reach case of the shared table', () => {
    for (const c of reachTable.cases as Array<Record<string, unknown>>) {
      const n = (key: string) => (typeof c[key] === 'number' ? (c[key] as number) : null);
      const loan = c.kind === 'loan';
      const r = row({
        reputation_world: n('reputation_world'),
        reputation_current: n('reputation_current'),
        club_reputation: n('club_rep'),
        league_reputation: n('league_rep'),
        league_tier: n('tier'),
        league_nation_id: n('nation'),
        club_display: c.has_club === true ? 'Ajax' : 'Free Agent',
        value_native: n('value'),
        wage_native: n('wage'),
        agreed_playing_time: n('playing_time'),
      });
      const filter: PlayerFilter = {
        reach_managed_club_rep: n('managed_rep'),
        reach_managed_league_rep: n('managed_league_rep'),
        reach_managed_league_tier: n('managed_tier'),
        reach_managed_league_nation_id: n('managed_nation'),
        reach_threshold_x100: loan ? 160 : 110,
        reach_value_cap: n('value_cap'),
        reach_wage_cap: n('wage_cap'),
      };
      expect(rowMatchesFilter(r, null, filter), String(c.name)).toBe(c.within);
    }
  });

  it('judges a loanee by the club that owns him', () => {
    const loanee = row({
      contract_type: 'Loan',
      owner_club_id: 8,
      owner_club_reputation: 9000,
      club_reputation: 1000,
    });
    expect(rowMatchesFilter(loanee, null, { reach_managed_club_rep: 5000, reach_threshold_x100: 110 })).toBe(
      false,
    );
    expect(
      rowMatchesFilter({ ...loanee, contract_type: null }, null, {
        reach_managed_club_rep: 5000,
        reach_threshold_x100: 110,
      }),
    ).toBe(true);
  });
});
