import { beforeAll, describe, expect, it } from 'vitest';
import { initI18n, i18n } from '../i18n';
import { roleCatalogue } from '../roles/catalogue';
import { basePlayerFilter } from '../shared/filters';
import { panelChips, sectionCounts } from './panelChips';
import { panelFromFilter, type PanelContext, type PanelState } from './panelMapping';

beforeAll(async () => {
  await initI18n();
});

function context(extra: Partial<PanelContext> = {}): PanelContext {
  return {
    abilityShown: true,
    showClause: true,
    showNationality: true,
    recShown: true,
    verdictsOn: false,
    fm27: false,
    managedReach: null,
    gameDate: null,
    start: basePlayerFilter(),
    ...extra,
  };
}

const names = { natName: (id: number) => `N${id}`, compName: (id: number) => `C${id}` };
const t = (key: string, options?: Record<string, unknown>) => i18n.t(key, options ?? {});

function panel(edit: (p: PanelState) => void): PanelState {
  const p = panelFromFilter(basePlayerFilter(), context());
  edit(p);
  return p;
}

const labels = (p: PanelState, ctx = context()) => panelChips(p, ctx, names, t).map((c) => c.label);

describe('the filter panel’s chips', () => {
  it.each<[string, (p: PanelState) => void, string[]]>([
    ['an open age range with its stand-in bound', (p) => (p.numbers.age_max = '23'), ['Age 14–23']],
    ['a height range in cm', (p) => (p.numbers.height_min = '185'), ['Height 185–210cm']],
    ['a value range in the chosen unit', (p) => ((p.valueMax = '750'), (p.valueUnit = 'K')), ['£0–750K']],
    ['a wage cap with its period', (p) => (p.wageMax = '40'), ['Wage ≤£40k p/w']],
    [
      'a clause maximum over "Has clause"',
      (p) => ((p.hasClause = true), (p.clauseMax = '25')),
      ['Clause ≤ 25M'],
    ],
    ['a contract expiry in months', (p) => (p.expiryMonths = '6'), ['Expires ≤ 6mo']],
    ['a build', (p) => (p.build = 0), ['Build: Lean']],
    [
      'the played minimums and maximums',
      (p) => ((p.numbers.apps_min = '10'), (p.numbers.minutes_max = '900')),
      ['≥10 apps', '≤900 mins'],
    ],
    ['a recommendation grade', (p) => (p.recGrade = 'B+'), ['Rec ≥ B+']],
    ['the reach kind', (p) => (p.reachKind = 'loan'), ['Realistic loan target']],
    [
      'the realistic target with the not-for-sale filter it brings, under its own name',
      (p) => (p.reachKind = 'transfer'),
      ['Hide not-for-sale', 'Realistic target'],
    ],
    ['places by name', (p) => ((p.nationIds = [4]), (p.competitionIds = [7])), ['N4', 'C7']],
    [
      'floors and the nice-to-have list',
      (p) => {
        p.attrFloors = [['Pace', 15]];
        p.attrAnyOf = [
          ['Flair', 14],
          ['Vision', 12],
          ['Passing', 13],
        ];
        p.attrAnyCount = 2;
      },
      ['Pace ≥15', 'Any 2 of 3: Flair ≥14, Vision ≥12, Passing ≥13'],
    ],
    [
      'no chip for "Show staff members" or a box holding letters',
      (p) => ((p.showStaff = true), (p.numbers.age_min = 'abc')),
      [],
    ],
  ])('%s', (_name, edit, expected) => {
    expect(labels(panel(edit))).toEqual(expected);
  });

  it('leaves out the chips of controls the panel hides', () => {
    const p = panel((d) => {
      d.numbers.ca_min = '120';
      d.mood.unsettled = true;
      d.nationIds = [4];
      d.recGrade = 'A';
      d.interest27 = 'interested';
    });
    expect(
      labels(p, context({ abilityShown: false, showClause: false, showNationality: false, recShown: false })),
    ).toEqual([]);
    expect(labels(p, context({ verdictsOn: true }))).toContain('Will they join you? Interested');
  });

  it('clears only its own control', () => {
    const p = panel((d) => {
      d.numbers.age_min = '20';
      d.positions = ['DC', 'DL'];
    });
    const chip = panelChips(p, context(), names, t).find((c) => c.key === 'pos:DC')!;
    const draft = structuredClone(p);
    chip.clear(draft);
    expect(draft.positions).toEqual(['DL']);
    expect(draft.numbers.age_min).toBe('20');
  });
});

describe('the role-fit chip', () => {
  it('names its role', () => {
    const role = roleCatalogue()[0]!;
    const p = panel((d) => ((d.roleId = role.id), (d.fitFrom = 75)));
    expect(labels(p)).toContain(`Role fit · ${role.name} ≥75%`);
  });
});

describe('the rail’s counts', () => {
  it('counts the not-for-sale filter a realistic target brings beside the target itself', () => {
    const p = panel((d) => (d.reachKind = 'transfer'));
    const chips = panelChips(p, context(), names, t);
    const counted = Object.values(sectionCounts(p, context())).reduce((sum, n) => sum + n, 0);
    expect(counted).toBe(chips.length);
    const nfs = chips.find((chip) => chip.label === 'Hide not-for-sale')!;
    const draft = structuredClone(p);
    nfs.clear(draft);
    expect(draft.reachKind).toBe('any');
  });

  it('counts a range once, each position, and leaves competitions and statistics out', () => {
    const p = panel((d) => {
      d.numbers.age_min = '20';
      d.numbers.age_max = '30';
      d.positions = ['DC', 'DL'];
      d.exact = true;
      d.competitionIds = [7];
      d.statRows = [{ metric: 'goals', min: '3', max: '', per90: false }];
      d.hasClause = true;
      d.clauseMax = '10';
      d.showStaff = true;
    });
    expect(sectionCounts(p, context())).toEqual({
      scope: 0,
      position: 3,
      physical: 1,
      ability: 0,
      contract: 2,
      performance: 0,
    });
    expect(sectionCounts(p, context({ showClause: false })).contract).toBe(1);
  });
});
