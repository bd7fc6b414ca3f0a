import { describe, expect, it } from 'vitest';
import {
  ageProfile,
  candidateActions,
  coachingAreas,
  contractsEndingWithin,
  divisionPlace,
  divisionThird,
  genericPositions,
  headcount,
  makeAction,
  monthsToExpiry,
  pickRecruits,
  positionDepth,
  priorityPosition,
  rankNeeds,
  recruitLists,
  selectActions,
  splitSquad,
  standouts,
  weeklyWageBill,
  type Action,
  type AnalysisPlayer,
  type PositionRow,
  type RecruitCandidate,
} from './squadAnalysis';

const date = (year: number, day: number) => year * 131072 + day * 256;
const GAME = date(2030, 1);

let nextUid = 1;
function player(over: Partial<AnalysisPlayer> = {}): AnalysisPlayer {
  return { uid: nextUid++, common_name: `P${nextUid}`, age: 25, ca: 120, ...over };
}

function row(over: Partial<PositionRow>): PositionRow {
  return {
    pos: 'X',
    slots: 1,
    count: 2,
    natural: 2,
    target: 2,
    bestCa: 120,
    best: null,
    thin: false,
    ...over,
  };
}

describe('position rows', () => {
  it('counts players whose natural positions meet the set, exact naturals and the best by ability', () => {
    const a = player({ positions_natural_short: 'DC', ca: 130 });
    const b = player({ positions_natural_short: 'DL,DC', ca: 140 });
    const c = player({ positions_natural_short: 'WBL', ca: null });
    const rows = positionDepth(
      [a, b, c],
      [
        { pos: 'DL', natural: ['DL', 'WBL'], slots: 1 },
        { pos: 'DC', natural: ['DC'], slots: 2 },
        { pos: 'ST', natural: ['ST'], slots: 1 },
      ],
      { ST: 3 },
    );
    expect(rows.map((r) => [r.pos, r.count, r.natural, r.target, r.bestCa, r.thin])).toEqual([
      ['DL', 2, 1, 2, 140, false],
      ['DC', 2, 2, 4, 140, true],
      ['ST', 0, 0, 3, null, true],
    ]);
    expect(rows[0]?.best).toBe(b);
  });

  it('measures generically every natural position, two slots at DC and MC', () => {
    const positions = genericPositions(
      [player({ positions_natural_short: 'MC,DC' }), player({ positions_natural_short: 'GK' })],
      ['GK', 'DC', 'MC'],
    );
    expect(positions).toEqual([
      { pos: 'GK', natural: ['GK'], slots: 1 },
      { pos: 'DC', natural: ['DC'], slots: 2 },
      { pos: 'MC', natural: ['MC'], slots: 2 },
    ]);
  });
});

describe('need ranking', () => {
  it.each([
    // name, rows, expected order, expected reasons
    [
      'shortfall outweighs quality; ties by fewer players',
      [
        row({ pos: 'A', count: 1, natural: 1, target: 2, bestCa: 120 }),
        row({ pos: 'B', count: 2, natural: 2, target: 2, bestCa: 100 }),
        row({ pos: 'C', count: 2, natural: 2, target: 2, bestCa: 130 }),
      ],
      ['B', 'A', 'C'],
      { A: 'depth', B: 'quality', C: null },
    ],
    [
      'an empty position ranks with the par as its quality gap and takes the largest part',
      [
        row({ pos: 'A', count: 0, natural: 0, target: 2, bestCa: null }),
        row({ pos: 'B', count: 2, natural: 2, target: 2, bestCa: 120 }),
        row({ pos: 'C', count: 2, natural: 2, target: 2, bestCa: 150 }),
      ],
      ['A', 'B', 'C'],
      // par = 150 (upper middle of 120, 150); A: depth 20, quality 150
      { A: 'quality', B: 'quality', C: null },
    ],
    [
      'depth wins a tie with quality, quality wins a tie with cover',
      [
        row({ pos: 'A', count: 1, natural: 1, target: 2, bestCa: 100 }),
        row({ pos: 'B', count: 2, natural: 1, target: 2, bestCa: 106 }),
        row({ pos: 'C', count: 2, natural: 2, target: 2, bestCa: 110 }),
        row({ pos: 'D', count: 2, natural: 2, target: 2, bestCa: 110 }),
      ],
      // par 110; A: depth 10, quality 10 (band avg vs good) → depth; B: cover 4, gap 4 (avg vs good) → quality
      ['A', 'B', 'C', 'D'],
      { A: 'depth', B: 'quality', C: null, D: null },
    ],
    [
      'a quality gap inside the same band is no reason, natural cover is',
      [
        row({ pos: 'A', count: 2, natural: 1, target: 2, bestCa: 115 }),
        row({ pos: 'B', count: 2, natural: 2, target: 2, bestCa: 130 }),
      ],
      ['A', 'B'],
      { A: 'cover', B: null },
    ],
  ])('%s', (_name, rows, order, reasons) => {
    const ranked = rankNeeds(rows);
    expect(ranked.map((r) => r.pos)).toEqual(order);
    expect(Object.fromEntries(ranked.map((r) => [r.pos, r.reason]))).toEqual(reasons);
  });

  it('without quality checks the ability gap neither scores nor gives a reason', () => {
    const ranked = rankNeeds(
      [row({ pos: 'A', count: 2, bestCa: 60 }), row({ pos: 'B', count: 1, natural: 1, bestCa: 150 })],
      false,
    );
    expect(ranked.map((r) => [r.pos, r.score, r.reason])).toEqual([
      ['B', 10, 'depth'],
      ['A', 0, null],
    ]);
    expect(priorityPosition(ranked)?.pos).toBe('B');
  });
});

describe('months to contract expiry', () => {
  it.each([
    [date(2030, 1), GAME, 0],
    [date(2031, 1), GAME, 12],
    [date(2030, 184), GAME, 6],
    [date(2029, 300), GAME, -2],
    [date(1899, 100), GAME, null],
    [date(2030, 0), GAME, null],
    [date(2030, 367), GAME, null],
    [date(2030, 366), GAME, 12],
    [null, GAME, null],
    [date(2031, 1), 0, null],
  ])('expiry %s against %s → %s', (expiry, game, months) => {
    expect(monthsToExpiry(expiry, game)).toBe(months);
  });

  it('lists contracts ending within N months, soonest first, never an agreed move', () => {
    const a = player({ contract_expiry_packed: date(2030, 120) });
    const b = player({ contract_expiry_packed: date(2030, 40) });
    const agreed = player({ contract_expiry_packed: date(2030, 40), future_transfer_club_id: 9 });
    const later = player({ contract_expiry_packed: date(2031, 200) });
    const over = contractsEndingWithin([a, b, agreed, later], GAME, 6);
    expect(over.map((e) => [e.player.uid, e.months])).toEqual([
      [b.uid, 1],
      [a.uid, 4],
    ]);
  });
});

describe('squad figures', () => {
  it('profiles ages over players with an age above 0', () => {
    expect(
      ageProfile([player({ age: 19 }), player({ age: 31 }), player({ age: 0 }), player({ age: 24 })]),
    ).toEqual({
      players: 3,
      average: 74 / 3,
      u21: 1,
      o30: 1,
    });
    expect(ageProfile([]).average).toBeNull();
  });

  it('sums the weekly wages, the managed figure first', () => {
    expect(
      weeklyWageBill([
        player({ wage_native: 1000 }),
        player({ wage_native: 500, wage_managed: 2000 }),
        player({ wage_native: null }),
        player({ wage_native: -5 }),
      ]),
    ).toBe(3000);
  });

  it('splits by the own club: first team, out on loan, other sides', () => {
    const first = player({ club_id: 1 });
    const loaned = player({ club_id: 7, own_club_id: 1 });
    const away = player({ club_id: 7, contract_type: 'Loan' });
    const youth = player({ club_id: 2 });
    expect(splitSquad([first, loaned, away, youth], 1)).toEqual({
      firstTeam: [first, loaned],
      otherSides: [youth],
      onLoan: [away],
    });
  });

  it('picks the standouts; an agreed move is never the priority contract', () => {
    const star = player({ ca: 160, age: 28 });
    const kid = player({ ca: 90, pa: 170, age: 19 });
    const leaving = player({ ca: 100, contract_expiry_packed: date(2030, 20), future_transfer_club_id: 4 });
    const soon = player({ ca: 100, contract_expiry_packed: date(2030, 100) });
    const result = standouts([star, kid, leaving, soon], GAME);
    expect(result.bestCurrent).toBe(star);
    expect(result.bestProspect).toBe(kid);
    expect(result.priorityContract?.player).toBe(soon);
  });
});

describe('backroom', () => {
  it('finds each area best; an unrated area is the weakest', () => {
    const staff = [
      { uid: 1, name: 'A', job: 2, coach_attacking: 14, coach_tactical: 9 },
      {
        uid: 2,
        name: 'B',
        job: 22,
        coach_attacking: 11,
        coach_defending: 15,
        coach_working_with_youngsters: 12,
      },
    ];
    const summary = coachingAreas(staff);
    expect(summary.areas.find((a) => a.area === 'coach_attacking')).toMatchObject({
      best: 14,
      holder: { uid: 1 },
    });
    expect(summary.weakest?.best).toBeNull();
    expect(summary.strongest).toMatchObject({ area: 'coach_defending', best: 15 });
    expect(summary.youth).toMatchObject({ best: 12, holder: { uid: 2 } });
  });

  it.each([
    [2, 'coaches'],
    [22, 'coaches'],
    [26, 'coaches'],
    [34, 'coaches'],
    [4, 'otherRoles'],
    [88, 'otherRoles'],
    [64, 'otherRoles'],
    [null, 'noAppointment'],
    [5, 'unidentified'],
    [14, 'unidentified'],
  ] as const)('job %s counts under %s', (job, group) => {
    const count = headcount([{ uid: 1, job }]);
    expect(count.total).toBe(1);
    expect(count[group]).toBe(1);
  });
});

describe('division places', () => {
  it.each([
    [{ value: 1, rank: 1, of: 1, median: 1 }, true, null],
    [{ value: 1, rank: 2, of: 2, median: 1 }, true, { place: 1, of: 2 }],
    [{ value: 1, rank: 3, of: 20, median: 1 }, true, { place: 18, of: 20 }],
    [{ value: 1, rank: 3, of: 20, median: 1 }, false, { place: 3, of: 20 }],
    [null, true, null],
  ])('%o (higher better %s) → %o', (metric, higher, expected) => {
    expect(divisionPlace(metric, higher)).toEqual(expected);
  });

  it.each([
    [1, 5, null],
    [1, 6, 'low'],
    [2, 6, 'low'],
    [3, 6, 'middle'],
    [4, 6, 'middle'],
    [5, 6, 'high'],
    [20, 20, 'high'],
  ])('rank %s of %s is in the %s third', (rank, of, third) => {
    expect(divisionThird({ value: 0, rank, of, median: 0 })).toBe(third);
  });
});

describe('actions', () => {
  const act = (kind: Action['kind'], subject: string, severity: number, urgency: number, confidence = 1) =>
    makeAction({ kind, subject, severity, urgency, confidence });

  it('shows 0.3 and drops 0.29', () => {
    const shown = selectActions([act('renew', 'player:1', 0.5, 0.6), act('morale', 'player:2', 0.29, 1)]);
    expect(shown.map((a) => [a.subject, a.score])).toEqual([['player:1', 0.3]]);
  });

  it('keeps one action per subject, orders ties by kind and shows five', () => {
    const shown = selectActions([
      act('sign', 'pos:DC', 0.5, 1),
      act('cover', 'pos:DC', 0.9, 1),
      act('morale', 'player:1', 0.6, 1),
      act('successor', 'player:2', 0.6, 1),
      act('renew', 'player:3', 0.6, 1),
      act('coaching', 'area:x', 0.6, 1),
      act('sign', 'pos:ST', 0.6, 1),
      act('renew', 'player:4', 0.4, 1),
    ]);
    expect(shown.map((a) => `${a.kind}:${a.subject}`)).toEqual([
      'cover:pos:DC',
      'sign:pos:ST',
      'renew:player:3',
      'successor:player:2',
      'coaching:area:x',
    ]);
  });

  it('proposes renew, successor and morale from the first team', () => {
    const veteran = player({ age: 34, ca: 150, positions_natural_short: 'DC', morale: 5 });
    const young = player({ age: 24, ca: 100, positions_natural_short: 'DC' });
    const expiring = player({
      ca: 140,
      contract_expiry_packed: date(2030, 62),
      positions_natural_short: 'ST',
    });
    const firstTeam = [veteran, young, expiring];
    const ranked = rankNeeds(
      positionDepth(firstTeam, [
        { pos: 'DC', natural: ['DC'], slots: 1 },
        { pos: 'ST', natural: ['ST'], slots: 1 },
      ]),
    );
    const actions = candidateActions({
      ranked,
      firstTeam,
      gameDatePacked: GAME,
      coaching: null,
      staffCount: 0,
      qualityChecked: true,
    });
    const renew = actions.find((a) => a.kind === 'renew');
    expect(renew).toMatchObject({
      subject: `player:${expiring.uid}`,
      months: 2,
      severity: 0.7,
      urgency: 5 / 6,
    });
    expect(actions.find((a) => a.kind === 'successor')).toMatchObject({
      subject: `player:${veteran.uid}`,
      severity: 5 / 6,
    });
    expect(actions.find((a) => a.kind === 'morale')).toMatchObject({ severity: 3 / 7 });
    // The veteran is the subject of both successor and morale: only the higher score survives.
    const shown = selectActions(actions);
    expect(shown.filter((a) => a.subject === `player:${veteran.uid}`)).toHaveLength(1);
  });
});

describe('recruitment', () => {
  const cand = (over: Partial<RecruitCandidate>): RecruitCandidate => ({
    ...player(),
    pos: 'ST',
    club_id: 50,
    value_native: 1_000_000,
    contract_expiry_packed: date(2033, 1),
    ...over,
  });

  it('picks each category in its order, preferring an unused position, then other options', () => {
    const free = cand({ ca: 125, club_id: null, pos: 'ST' });
    const kid = cand({ ca: 90, pa: 160, age: 19, pos: 'DC' });
    const upgrade = cand({ ca: 150, pos: 'ST', value_native: 9_000_000 });
    const upgrade2 = cand({ ca: 148, pos: 'DC', value_native: 5_000_000 });
    const cheap = cand({ ca: 122, pos: 'ST', value_native: 500_000 });
    const lists = recruitLists([free, kid, upgrade, upgrade2, cheap], {
      bestAt: { ST: { ca: 130, name: 'Nine' }, DC: { ca: 140, name: 'Rock' } },
      squadAverage: 120,
      successorPositions: [],
      gameDatePacked: GAME,
    });
    expect(lists.opportunity.map((p) => p.uid)).toEqual([free.uid]);
    expect(lists.upgrade.map((p) => p.uid)).toEqual([upgrade.uid, upgrade2.uid]);
    // Median price of 500k, 1m, 5m, 9m (free agent has no price) is the lower middle: 1m.
    expect(lists.affordable.map((p) => p.uid)).toEqual([cheap.uid]);
    const picks = pickRecruits(lists);
    expect(picks.filter((p) => !p.other).map((p) => [p.category, p.player.uid])).toEqual([
      // Every position is used by then, so upgrade takes its first untaken candidate.
      ['upgrade', upgrade.uid],
      ['affordable', cheap.uid],
      ['successor', kid.uid],
      ['value', upgrade2.uid],
      ['opportunity', free.uid],
    ]);
    expect(new Set(picks.map((p) => p.player.uid)).size).toBe(picks.length);
  });

  it('keeps successors to the successor positions when there are any', () => {
    const st = cand({ age: 19, pa: 170, pos: 'ST' });
    const dc = cand({ age: 20, pa: 150, pos: 'DC' });
    const lists = recruitLists([st, dc], {
      bestAt: {},
      squadAverage: null,
      successorPositions: ['DC'],
      gameDatePacked: GAME,
    });
    expect(lists.successor.map((p) => p.uid)).toEqual([dc.uid]);
  });
});
