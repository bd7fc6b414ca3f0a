import { beforeAll, describe, expect, it } from 'vitest';
import { initI18n } from '../i18n';
import type { PlayerListRow } from '../data/playerTypes';
import { formationNeeds, rolesOfCells, type RoleFitOf } from '../planning';
import {
  bySex,
  gapTargets,
  planFit,
  directorySections,
  headerStrength,
  isManagedNation,
  levelOf,
  parseOverrides,
  seedCallupPlan,
  strengthShown,
  strengthTone,
  verdictTag,
  vsNation,
  workingSet,
  type EligibleNation,
  type PlanDepthRow,
} from './nationModel';

beforeAll(async () => {
  await initI18n();
});

function player(uid: number, extra: Partial<PlayerListRow> = {}): PlayerListRow {
  return { uid, common_name: `P${uid}`, age: 25, ...extra } as PlayerListRow;
}

const eligible: EligibleNation = { nation_id: 9, verdict: 'EligibleNow', reasons: [], verify_in_game: false };

describe('The directory', () => {
  const rows = [
    { id: 1, name: 'Alpha', strength: 9000 },
    { id: 2, name: 'Beta', strength: 5000 },
    { id: 3, name: 'Gamma', strength: null },
  ];
  it('pins the user nations above the rest unless a text is typed', () => {
    expect(directorySections(rows, new Set([2]), false)).toEqual({
      yours: [rows[1]],
      others: [rows[0], rows[2]],
    });
    expect(directorySections(rows, new Set([2]), true)).toEqual({ yours: [], others: rows });
    expect(directorySections(rows, new Set([42]), false)).toEqual({ yours: [], others: rows });
  });
  it.each([
    [8000, 80, 'good'],
    [7949, 79, 'ok'],
    [5500, 55, 'ok'],
    [3000, 30, 'warn'],
    [2949, 29, 'dim'],
  ] as const)('shows strength %d as %d in the %s colour', (raw, shown, tone) => {
    expect(strengthShown(raw)).toBe(shown);
    expect(strengthTone(shown)).toBe(tone);
  });
  it('has no figure for a missing strength', () => {
    expect(strengthShown(null)).toBeNull();
  });
  it('manages the save nation and the nations of manual roster entries only', () => {
    const roster = [
      {
        entity_id: 1,
        club_id: null,
        club_name: null,
        nation_id: 5,
        nation_name: 'X',
        primary: false,
        manual: true,
      },
      {
        entity_id: 2,
        club_id: null,
        club_name: null,
        nation_id: 6,
        nation_name: 'Y',
        primary: true,
        manual: false,
      },
    ];
    const scope = { managed_nation_id: 4 } as never;
    expect([4, 5, 6].map((id) => isManagedNation(id, scope, roster))).toEqual([true, true, false]);
  });
});

describe('The nation page', () => {
  it('keeps a player of unknown sex under any sex scope', () => {
    const rows = [player(1, { sex: 0 }), player(2, { sex: 1 }), player(3, { sex: null }), player(4)];
    expect(bySex(rows, 0, (r) => r.sex).map((r) => r.uid)).toEqual([1, 3, 4]);
    expect(bySex(rows, 1, (r) => r.sex).map((r) => r.uid)).toEqual([2, 3, 4]);
    expect(bySex(rows, null, (r) => r.sex)).toHaveLength(4);
  });
  it.each([
    [{ verdict: 'EligibleNow', reasons: ['CappedForTarget'], verify_in_game: false }, 'Capped', 'good'],
    [{ verdict: 'EligibleNow', reasons: [], verify_in_game: false }, 'Eligible now', 'good'],
    [
      { verdict: 'PotentiallyEligible', reasons: ['x'], verify_in_game: true },
      'Potential · verify',
      'neutral',
    ],
    [{ verdict: 'NotEligible', reasons: [], verify_in_game: false }, 'Not eligible', 'bad'],
    [{ verdict: 'Unverified', reasons: [], verify_in_game: true }, 'Unverified · verify', 'neutral'],
  ] as const)('tags %o as %s', (answer, text, tone) => {
    const tag = verdictTag(answer);
    expect(tag.text).toBe(text);
    expect(tag.tone).toBe(tone);
  });
  it('joins the reasons for the tag tooltip', () => {
    expect(verdictTag({ ...eligible, reasons: ['A', 'B'] }).title).toBe('A, B');
  });
  it.each([
    [{ reputation_world: 6500 }, 6000, 'above'],
    [{ reputation_world: 6499 }, 6000, 'at'],
    [{ reputation_world: 3500 }, 6000, 'at'],
    [{ reputation_world: 3499 }, 6000, 'below'],
    [{ reputation_world: null, league_reputation: 7000 }, 6000, 'above'],
    [{ reputation_world: null, league_reputation: null }, 6000, null],
    [{ reputation_world: 5000 }, null, null],
  ] as const)('measures %o against strength %s as %s', (fields, strength, verdict) => {
    expect(vsNation(player(1, fields as Partial<PlayerListRow>), strength)).toBe(verdict);
  });
  it('falls back to the squad average league reputation for the header strength', () => {
    const squad = [player(1, { league_reputation: 4000 }), player(2, { league_reputation: 6000 }), player(3)];
    expect(headerStrength(null, squad)).toBe(5000);
    expect(headerStrength(7000, squad)).toBe(7000);
    expect(headerStrength(null, [player(4)])).toBeNull();
  });
});

describe('The working set', () => {
  it('takes the best 24 of each position group, then the squad, in score order', () => {
    const pool = [
      ...Array.from({ length: 30 }, (_, i) => player(100 + i, { best_position_short: 'GK', rec_score: i })),
      player(200, { best_position_short: 'STC', rec_score: 1 }),
      player(201, { best_position_short: 'AMR', rec_score: 2 }),
    ];
    const squad = [player(100), player(999, { best_position_short: 'DC', rec_score: 50 })];
    const set = workingSet(pool, squad, false);
    const keepers = set.filter((row) => row.best_position_short === 'GK').map((row) => row.uid);
    expect(keepers).toHaveLength(25);
    expect(keepers).toContain(100); // the lowest score, kept for being called up
    expect(keepers).not.toContain(101);
    expect(set[0]!.uid).toBe(999);
    expect(set.map((row) => row.uid)).toContain(200);
  });
  it('orders by value and drops ability in Moneyball mode', () => {
    const pool = [
      player(1, { value_native: 10, ca: 150, rec_score: 90 }),
      player(2, { value_native: 30, ca: 100 }),
      player(3, { value_native: null }),
    ];
    const set = workingSet(pool, [], true);
    expect(set.map((row) => row.uid)).toEqual([2, 1, 3]);
    expect(set[1]!.ca).toBeNull();
  });
});

describe('The call-up plan', () => {
  const depth = (rows: Record<string, number[]>): PlanDepthRow[] =>
    Object.entries(rows).map(([position, players]) => ({ position, label: position, want: 1, players }));

  it('seeds squad, phase-out, blood and standby in order', () => {
    const working = [
      player(1, { age: 24, nation_id: 9 }),
      player(2, { age: 31 }),
      player(3, { age: 19, ca: 100, pa: 140 }),
      player(4, { age: 22, ca: 120, pa: 125 }),
      player(5, { age: 23 }),
    ];
    const plan = seedCallupPlan({
      level: levelOf('senior'),
      nationId: 9,
      working,
      squad: [working[0]!, working[1]!],
      depth: depth({ ST: [1, 3, 4, 5] }),
      targets: new Map(),
      full: true,
      overrides: {},
    });
    const lanes = Object.fromEntries(plan.map((entry) => [entry.uid, [entry.lane, entry.reasons[0]]]));
    expect(lanes).toEqual({
      1: ['SQUAD', '1st-choice ST'],
      2: ['PHASE_OUT', 'age 31'],
      3: ['BLOOD', 'upside headroom'],
      4: ['STANDBY', 'next in line ST'],
    });
  });
  it('phases a called-up 17-year-old out of U17', () => {
    const working = [player(1, { age: 17 })];
    const [entry] = seedCallupPlan({
      level: levelOf('u17'),
      nationId: 9,
      working,
      squad: working,
      depth: [],
      targets: new Map(),
      full: true,
      overrides: {},
    });
    expect(entry).toMatchObject({ lane: 'PHASE_OUT', reasons: ['ages out of U17'] });
  });
  it('applies overrides last and ignores players outside the working set', () => {
    const working = [player(1, { age: 24 }), player(2, { age: 24 })];
    const plan = seedCallupPlan({
      level: levelOf('senior'),
      nationId: 9,
      working,
      squad: [working[0]!],
      depth: [],
      targets: new Map(),
      full: true,
      overrides: { '1': 'STANDBY', '2': 'BLOOD', '77': 'SQUAD' },
    });
    expect(plan.map((entry) => [entry.uid, entry.lane, entry.reasons, entry.manual])).toEqual([
      [1, 'STANDBY', ['manual'], true],
      [2, 'BLOOD', ['manual'], true],
    ]);
  });
  it('reads stored overrides, dropping unknown lanes and non-numeric uids', () => {
    expect(parseOverrides('{"12":"SQUAD","x":"BLOOD","13":"BENCH","14":"PHASE_OUT","":"SQUAD"}')).toEqual({
      '12': 'SQUAD',
      '14': 'PHASE_OUT',
    });
    expect(parseOverrides('not json')).toEqual({});
    expect(parseOverrides('[1]')).toEqual({});
    expect(parseOverrides(null)).toEqual({});
  });
  it('flags cap-tie risk and verify-in-game from the eligibility answer', () => {
    const working = [player(1, { nation_id: 3 }), player(2, { nation_id: 3 }), player(3, { nation_id: 9 })];
    const targets = new Map<number, EligibleNation>([
      [1, { ...eligible, verify_in_game: true }],
      [2, { ...eligible, reasons: ['CappedForTarget'] }],
    ]);
    const plan = seedCallupPlan({
      level: levelOf('senior'),
      nationId: 9,
      working,
      squad: working,
      depth: [],
      targets,
      full: true,
      overrides: {},
    });
    expect(plan.map((entry) => [entry.uid, entry.capTie, entry.verify])).toEqual([
      [1, true, true],
      [2, false, false],
      [3, false, false],
    ]);
  });
});

describe('planFit', () => {
  const needs = formationNeeds(['GK', 'DL', 'DCL', 'DCR', 'DR', 'DMCL', 'DMCR', 'AML', 'AMC', 'AMR', 'STC']);
  const st = needs.find((need) => need.position === 'ST')!;
  const ipRoles = rolesOfCells(st.cells, 'IP');
  const oopRoles = rolesOfCells(st.cells, 'OOP');
  // Each role rates 40 plus its place in the list; the last in-possession role is the best.
  const fitOf: RoleFitOf = (_uid, _side, roleId) => {
    const at = ipRoles.indexOf(roleId);
    return at >= 0 ? 40 + at : roleId === oopRoles[0] ? 90 : null;
  };
  const best = 40 + ipRoles.length - 1;
  const sideWith = (familiarity: Record<string, number> | null) =>
    new Map(familiarity === null ? [] : [[1, { attributes: {}, familiarity }]]);
  it.each([
    ['no attributes loaded', null, null],
    ['familiarity 1 (factor 0)', { ST: 1 }, null],
    ['natural', { ST: 20 }, best],
    ['factor 9/18', { ST: 9 }, Math.round(best * 0.5)],
    ['familiarity elsewhere only', { GK: 20 }, null],
  ] as const)('%s', (_label, familiarity, expected) => {
    expect(planFit(1, st, 'IP', sideWith(familiarity), fitOf)).toBe(expected);
  });
  it('rates the roles of the phase the workbench shows', () => {
    expect(planFit(1, st, 'OOP', sideWith({ ST: 20 }), fitOf)).toBe(90);
  });
});

describe('gapTargets', () => {
  const rows = new Map([1, 2, 3, 4, 5, 6, 7, 8].map((uid) => [uid, { uid } as PlayerListRow]));
  const targets = new Map<number, EligibleNation>([
    [2, { verdict: 'PotentiallyEligible', reasons: [], verify_in_game: true }],
    [3, { verdict: 'Unverified', reasons: [], verify_in_game: false }],
    [4, { verdict: 'EligibleNow', reasons: [], verify_in_game: false }],
  ]);
  it('takes the first five of the row outside the call-up, tagged by verdict', () => {
    const picks = gapTargets([1, 2, 3, 4, 5, 6, 7, 8], new Set([1, 5]), rows, targets);
    expect(picks.map((pick) => [pick.row.uid, pick.tag, pick.verify])).toEqual([
      [2, 'recruitable', true],
      [3, 'verify', false],
      [4, null, false],
      [6, null, false],
      [7, null, false],
    ]);
  });
});
