import { afterEach, describe, expect, it } from 'vitest';
import { setCurrency } from '../prefs';
import { installRoleCatalogue } from '../roles/catalogue';
import type { ManagedReach } from '../saves/managedReach';
import { basePlayerFilter, type PlayerFilter } from '../shared/filters';
import { filterFromPanel, panelFromFilter, type PanelContext, type PanelState } from './panelMapping';

const DATE = 2026 * 131_072 + 217 * 256;
const REACH: ManagedReach = {
  clubRep: 6000,
  leagueRep: 7000,
  valueCap: 9,
  wageCap: 8,
  leagueTier: 1,
  leagueNationId: 3,
};

function context(extra: Partial<PanelContext> = {}): PanelContext {
  return {
    abilityShown: true,
    showClause: true,
    showNationality: true,
    recShown: true,
    verdictsOn: false,
    fm27: false,
    managedReach: REACH,
    gameDate: DATE,
    start: basePlayerFilter(),
    ...extra,
  };
}

function edited(
  change: (panel: PanelState) => void,
  filter: PlayerFilter = basePlayerFilter(),
  ctx = context(),
) {
  const panel = panelFromFilter(filter, ctx);
  change(panel);
  return filterFromPanel(panel, ctx);
}

afterEach(() => {
  installRoleCatalogue([]);
  window.localStorage.clear();
});

describe('the filter panel’s mapping', () => {
  it('rounds typed ages and reads letters as no bound', () => {
    const filter = edited((p) => {
      p.numbers.age_min = '21.6';
      p.numbers.age_max = 'abc';
    });
    expect(filter.age_min).toBe(22);
    expect(filter.age_max).toBeNull();
  });

  it('keeps CA and PA only while ability is shown', () => {
    expect(edited((p) => (p.numbers.ca_min = '120')).ca_min).toBe(120);
    const hidden = context({ abilityShown: false });
    expect(edited((p) => (p.numbers.ca_min = '120'), basePlayerFilter(), hidden).ca_min).toBeNull();
  });

  it('reads values in the chosen unit and currency, and shows them back in millions', () => {
    expect(edited((p) => (p.valueMax = '2.5')).value_max).toBe(2_500_000);
    expect(
      edited((p) => {
        p.valueUnit = 'K';
        p.valueMin = '750';
      }).value_min,
    ).toBe(750_000);
    setCurrency('EUR');
    const euros = edited((p) => (p.valueMax = '10')).value_max!;
    expect(euros).not.toBe(10_000_000);
    expect(panelFromFilter({ value_max: euros }, context()).valueMax).toBe('10');
  });

  it('turns contract months into a packed date and back', () => {
    const filter = edited((p) => (p.expiryMonths = '6'));
    expect(filter.contract_expiry_max_packed).not.toBeNull();
    expect(panelFromFilter(filter, context()).expiryMonths).toBe('6');
    expect(edited((p) => (p.expiryMonths = '0')).contract_expiry_max_packed).toBeNull();
  });

  it('sends DC and DL as positions to cover only with "Must cover all picked"', () => {
    const any = edited((p) => (p.positions = ['DC', 'DL']));
    expect(any).toMatchObject({ slot: null, slots: ['DC', 'DL'], slots_all: [] });
    const all = edited((p) => {
      p.positions = ['DC', 'DL'];
      p.coverAll = true;
    });
    expect(all).toMatchObject({ slots: [], slots_all: ['DC', 'DL'] });
    expect(panelFromFilter(all, context()).coverAll).toBe(true);
  });

  it('sends a role with its weights and folded slots, a fit "to" of 100 as no maximum', () => {
    installRoleCatalogue([
      {
        id: 'bpd',
        name: 'Ball-Playing Defender',
        phase: 'IP',
        key: ['Passing'],
        preferable: ['Composure'],
        slots: ['DCL', 'DCR', 'DC'],
      },
    ]);
    const filter = edited((p) => {
      p.roleId = 'bpd';
      p.fitFrom = 65;
      p.fitTo = 100;
    });
    expect(filter).toMatchObject({
      role_attr_weights: [
        ['Passing', 3],
        ['Composure', 1],
      ],
      role_fit_min: 65,
      role_fit_max: null,
      role_fit_slots: ['DC'],
      // No position picked: the role's slots stand in.
      slots: ['DCL', 'DCR', 'DC'],
    });
    expect(panelFromFilter(filter, context())).toMatchObject({ roleId: 'bpd', fitFrom: 65, fitTo: 100 });
  });

  it('builds the reach fields of the kind from the managed club', () => {
    const loan = edited((p) => (p.reachKind = 'loan'));
    expect(loan).toMatchObject({
      reach_threshold_x100: 160,
      reach_value_cap: null,
      exclude_free_agents: true,
      exclude_loan_blocked: true,
    });
    const transfer = edited((p) => (p.reachKind = 'transfer'));
    expect(transfer).toMatchObject({
      reach_threshold_x100: 130,
      reach_value_cap: 9,
      exclude_not_for_sale: true,
    });
    expect(panelFromFilter(transfer, context())).toMatchObject({
      reachKind: 'transfer',
      hideNotForSale: false,
    });
    expect(edited((p) => (p.reachKind = 'any'), transfer).reach_managed_club_rep).toBeNull();
  });

  it('keeps the starting reach fields on FM27 unless "Any" is chosen', () => {
    const start = { ...basePlayerFilter(), reach_managed_club_rep: 4000, reach_threshold_x100: 130 };
    const ctx = context({ fm27: true, start });
    expect(edited(() => {}, start, ctx).reach_managed_club_rep).toBe(4000);
    expect(edited((p) => (p.reachKind = 'any'), start, ctx).reach_managed_club_rep).toBeNull();
  });

  it('drops the clause, mood and statistic rows where the panel hides them', () => {
    const ctx = context({ showClause: false, showNationality: false });
    const filter = edited(
      (p) => {
        p.hasClause = true;
        p.mood.unsettled = true;
        p.nationIds = [4];
        p.statRows = [{ metric: 'goals', min: '3', max: '', per90: false }];
      },
      basePlayerFilter(),
      ctx,
    );
    expect(filter).toMatchObject({
      has_release_clause: null,
      unsettled: null,
      nation_ids: [],
      stat_filters: [],
    });
  });

  it('maps the recommendation grade to its threshold and back', () => {
    const filter = edited((p) => (p.recGrade = 'B+'));
    expect(filter.rec_score_min).toBe(75);
    expect(panelFromFilter(filter, context()).recGrade).toBe('B+');
    expect(
      edited((p) => (p.recGrade = 'B+'), basePlayerFilter(), context({ recShown: false })).rec_score_min,
    ).toBeNull();
  });
});
