import { describe, expect, it } from 'vitest';
import type { CoarsePosition, PitchCell } from '../shared/pitch';
import { formationAdvice, candidateShapes, weightedShapeScore, DECISIVE_MARGIN } from './advice';
import { autoXi, autoXiScore, manualRankFrom } from './autoXi';
import { bestPerPosition, rowsForFormation } from './bestPerPosition';
import { familiarityLevel, sideDataFrom, type PlanningPlayer, type PlayerSide } from './familiarity';
import { buildFitTable, type FitTable, type Phase } from './fits';
import { catalogueCells } from './formations';

function player(uid: number, fields: Partial<PlanningPlayer> = {}): PlanningPlayer {
  return { uid, common_name: `P${uid}`, ca: 100, pa: 120, ...fields };
}

function side(familiarity: Partial<Record<CoarsePosition, number>>): PlayerSide {
  return { attributes: {}, familiarity };
}

/** A fit table with the given fits per uid and position, the same in both phases unless given per phase. */
function fitTable(
  fits: Record<number, Partial<Record<CoarsePosition, number | { IP: number; OOP: number }>>>,
): FitTable {
  const fit = (uid: number, position: CoarsePosition, phase: Phase) => {
    const entry = fits[uid]?.[position];
    if (entry === undefined) return null;
    return typeof entry === 'number' ? entry : entry[phase];
  };
  return {
    fit,
    best: (uid, position, phase) => {
      const pct = fit(uid, position, phase);
      return pct === null ? null : { roleId: 'X', pct };
    },
  };
}

describe('The automatic XI score', () => {
  const noSide = { side: new Map<number, PlayerSide>() };

  it.each<[string, Partial<PlanningPlayer>, PitchCell, number]>([
    ['a centre back at DC without familiarity data', { ca: 120, best_position_short: 'DC' }, 'DC', 120],
    ['a centre back at STC keeps 5 %', { ca: 120, best_position_short: 'DC' }, 'STC', 6],
    ['a winger at AML (groups W, AM)', { ca: 100, best_position_short: 'AMR' }, 'AML', 100],
    ['a missing ability counts 60', { ca: null, best_position_short: 'ST' }, 'STCL', 60],
  ])('%s', (_case, fields, cell, score) => {
    expect(autoXiScore(player(1, fields), cell, noSide)).toBeCloseTo(score, 9);
  });

  it('scales by the familiarity factor when there is data, and adds 3 % at a considered position', () => {
    const context = { side: new Map([[1, side({ DC: 9, DL: 18 })]]) };
    expect(autoXiScore(player(1, { ca: 180 }), 'DCL', context)).toBeCloseTo(90, 9);
    expect(autoXiScore(player(1, { ca: 180 }), 'WBL', context)).toBeCloseTo(180, 9);
    const considered = { ...context, considered: new Map<number, CoarsePosition>([[1, 'DC']]) };
    expect(autoXiScore(player(1, { ca: 180 }), 'DCL', considered)).toBeCloseTo(92.7, 9);
    expect(autoXiScore(player(1, { ca: 180 }), 'DL', considered)).toBeCloseTo(180, 9);
  });
});

describe('The automatic XI', () => {
  const cells: PitchCell[] = ['STC', 'DC', 'GK'];

  it('fills each cell in order with the best player left, the rest on the bench', () => {
    const players = [
      player(1, { ca: 150, best_position_short: 'ST' }),
      player(2, { ca: 140, best_position_short: 'DC' }),
      player(3, { ca: 90, best_position_short: 'GK' }),
      player(4, { ca: 80, best_position_short: 'DC' }),
    ];
    expect(autoXi(cells, players, { side: new Map() })).toEqual({ xi: [1, 2, 3], bench: [4] });
  });

  it('breaks a tie of rounded scores by the manual rank, then by the exact score', () => {
    // 100.2 and 99.8 both round to 100.
    const players = [
      player(1, { ca: 99.8, best_position_short: 'ST' }),
      player(2, { ca: 100.2, best_position_short: 'ST' }),
      player(3, { ca: 100.4, best_position_short: 'ST' }),
    ];
    const context = { side: new Map<number, PlayerSide>() };
    expect(autoXi(['STC'], players, context).xi).toEqual([3]);
    expect(autoXi(['STC'], players, { ...context, manualRank: new Map([[1, 0]]) }).xi).toEqual([1]);
    expect(
      autoXi(['STC'], players, {
        ...context,
        manualRank: new Map([
          [1, 2],
          [2, 2],
          [3, 5],
        ]),
      }).xi,
    ).toEqual([2]);
  });

  it('lets the 3 % bonus lift a player past a slightly stronger one', () => {
    const players = [
      player(1, { ca: 100, best_position_short: 'DC' }),
      player(2, { ca: 98, best_position_short: 'DC' }),
    ];
    const considered = new Map<number, CoarsePosition>([[2, 'DC']]);
    expect(autoXi(['DC'], players, { side: new Map(), considered }).xi).toEqual([2]);
  });

  it('fills cells from the preferred players first and leaves a zero-score cell open for everyone', () => {
    const players = [
      player(1, { ca: 170, best_position_short: 'ST' }),
      player(2, { ca: 90, best_position_short: 'ST' }),
      player(3, { ca: 150, best_position_short: 'GK' }),
    ];
    const sideData = new Map([
      [2, side({ ST: 20, GK: 1 })],
      [3, side({ GK: 20 })],
    ]);
    const result = autoXi(['STC', 'GK'], players, { side: sideData, preferred: new Set([2]) });
    expect(result.xi).toEqual([2, 3]);
    expect(result.bench).toEqual([1]);
  });

  it('takes the manual rank from the first place found in the saved depth order', () => {
    expect(manualRankFrom({ DC: [5, 6], ST: [7, 5] })).toEqual(
      new Map([
        [5, 0],
        [6, 1],
        [7, 0],
      ]),
    );
  });
});

describe('Familiarity levels', () => {
  it.each<[string, PlayerSide | undefined, string, PitchCell, string]>([
    ['15 is natural', side({ DC: 15 }), 'DC', 'DCL', 'natural'],
    ['9 is adjacent', side({ DC: 9 }), 'DC', 'DC', 'adjacent'],
    ['8 is makeshift', side({ DC: 8 }), 'DC', 'DC', 'makeshift'],
    ['a full back at a wing-back cell through DL', side({ DL: 16 }), 'DL', 'WBL', 'natural'],
    ['no data, a neighbouring group', undefined, 'DM', 'MCL', 'adjacent'],
    ['no data, a group not next to his', undefined, 'ST', 'DCL', 'makeshift'],
    ['no data, DM group at a DM cell', undefined, 'DM', 'DMC', 'natural'],
    ['no data, next group', undefined, 'DC', 'DL', 'adjacent'],
    ['no data, a goalkeeper anywhere else', undefined, 'GK', 'DC', 'makeshift'],
  ])('%s', (_case, data, best, cell, level) => {
    expect(familiarityLevel({ best_position_short: best }, data, cell)).toBe(level);
  });

  it('reads the side data answer by natural position', () => {
    const data = sideDataFrom([
      {
        uid: 4,
        attributes: [
          { attr_key: 'Finishing', true_value: 15, knowledge: null, masked_min: null, masked_max: null },
        ],
        positions: [
          { slot: 'ST', familiarity: 20 },
          { slot: 'SW', familiarity: 10 },
        ],
      },
    ]);
    expect(data.get(4)).toEqual({ attributes: { Finishing: 15 }, familiarity: { ST: 20 } });
  });
});

describe('Best per position', () => {
  const players = [
    player(1, { ca: 120, pa: 130, positions_natural_short: 'DC,DM', best_position_short: 'DM' }),
    player(2, { ca: 120, pa: 140, positions_natural_short: 'DC', best_position_short: 'DC' }),
    player(3, { ca: 150, positions_natural_short: 'ST', best_position_short: 'AMC' }),
    player(4, { ca: 160, positions_natural_short: '' }),
    player(5, { ca: 90, positions_natural_short: 'DL,DR', best_position_short: 'DR' }),
  ];

  it('files each player under one position without side data, ordered by ability then potential', () => {
    const rows = bestPerPosition({ players, considered: new Map([[5, 'WBL']]) });
    expect(rows.map((r) => [r.position, r.players.map((p) => p.uid)])).toEqual([
      ['DC', [2]],
      ['DM', [1]],
      ['WBL', [5]],
      ['ST', [3]],
    ]);
  });

  it('files each player under every position with his fit there, best first', () => {
    const fits = fitTable({ 1: { DC: 70, DM: 80 }, 2: { DC: 75 }, 3: { ST: 60 }, 5: { DL: 50 } });
    const rows = bestPerPosition({ players, fits, considered: new Map([[3, 'AMC']]) });
    expect(rows.map((r) => [r.position, r.players.map((p) => [p.uid, p.fit])])).toEqual([
      ['DR', [[5, null]]],
      [
        'DC',
        [
          [2, 75],
          [1, 70],
        ],
      ],
      ['DL', [[5, 50]]],
      ['DM', [[1, 80]]],
      ['AMC', [[3, null]]],
      ['ST', [[3, 60]]],
    ]);
  });

  it('counts a player the lens does not know exactly as −1 for both abilities', () => {
    const rows = bestPerPosition({ players, knownExactly: (p) => p.uid !== 2 });
    expect(rows.find((r) => r.position === 'DC')!.players.map((p) => p.uid)).toEqual([2]);
    const two = [
      player(6, { ca: 40, positions_natural_short: 'GK' }),
      player(7, { ca: 190, positions_natural_short: 'GK' }),
    ];
    expect(
      bestPerPosition({ players: two, knownExactly: (p) => p.uid === 6 })[0]!.players.map((p) => p.uid),
    ).toEqual([6, 7]);
  });

  it('narrows to the formation, or shows every row when none matches', () => {
    const rows = bestPerPosition({ players });
    expect(rowsForFormation(rows, catalogueCells('4-4-2')).map((r) => r.position)).toEqual([
      'DR',
      'DC',
      'ST',
    ]);
    const wingBack = bestPerPosition({ players, considered: new Map([[5, 'WBL']]) }).filter(
      (r) => r.position === 'WBL',
    );
    expect(rowsForFormation(wingBack, catalogueCells('4-4-2'))).toEqual(wingBack);
  });

  it('works its fits out from the role engine, none below familiarity 2', () => {
    const data = new Map([
      [1, { attributes: { Finishing: 18, Composure: 16 }, familiarity: { ST: 20, DC: 1 } }],
    ]);
    const table = buildFitTable([1], data);
    expect(table.fit(1, 'ST', 'IP')).toBeGreaterThan(0);
    expect(table.fit(1, 'DC', 'IP')).toBeNull();
    expect(table.fit(2, 'ST', 'IP')).toBeNull();
  });
});

describe('The formation advice', () => {
  it('weighs the weakest slot most', () => {
    expect(weightedShapeScore([90, 60])).toBeCloseTo((2 * 60 + 90) / 3, 9);
    expect(weightedShapeScore([null, 60])).toBeCloseTo(60 / 3, 9);
  });

  it('keeps the catalogue names first, later ones as aliases, and generated shapes of 3 to 5 defenders', () => {
    const shapes = candidateShapes();
    const first = shapes.find((s) => s.name === '4-2-3-1 DM Wide')!;
    expect(first.aliases).toEqual(['4-2-3-1']);
    expect(shapes.find((s) => s.name === '4-2-3-1' && !s.generated)).toBeUndefined();
    const keys = shapes.map((s) => [...s.cells].sort().join());
    expect(new Set(keys).size).toBe(keys.length);
    for (const shape of shapes) {
      expect(shape.cells).toHaveLength(11);
      const defenders = shape.cells.filter((c) => /^(D[LRC]|DC[LR]|WB)/.test(c)).length;
      expect(defenders >= 3 && defenders <= 5, shape.name).toBe(true);
    }
    expect(shapes.filter((s) => s.generated).length).toBeGreaterThan(100);
  });

  // Eleven specialists for 4-4-2 plus two strikers; every fit is 70 except where said.
  const F442 = catalogueCells('4-4-2')!;
  const bestOf: Record<PitchCell, CoarsePosition> = {
    STCL: 'ST',
    STCR: 'ST',
    ML: 'ML',
    MCL: 'MC',
    MCR: 'MC',
    MR: 'MR',
    DL: 'DL',
    DCL: 'DC',
    DCR: 'DC',
    DR: 'DR',
    GK: 'GK',
  } as Record<PitchCell, CoarsePosition>;
  const squad = F442.map((cell, i) => player(i + 1, { ca: 150 - i, best_position_short: bestOf[cell] }));

  function adviceWith(fitOf: (uid: number, position: CoarsePosition) => number | null, current = F442) {
    const sideData = new Map(
      squad.map((p) => [p.uid, side({ [p.best_position_short as CoarsePosition]: 20 })] as const),
    );
    const fits: FitTable = {
      fit: (uid, position) => fitOf(uid, position),
      best: (uid, position) => {
        const pct = fitOf(uid, position);
        return pct === null ? null : { roleId: 'X', pct };
      },
    };
    return formationAdvice({
      players: squad,
      context: { side: sideData },
      fits,
      currentCells: current,
      roleFitsAvailable: true,
    });
  }

  it('needs 11 players, side data and role fits', () => {
    const fits = fitTable({});
    const base = { context: { side: new Map([[1, side({ GK: 20 })]]) }, fits, roleFitsAvailable: true };
    expect(formationAdvice({ ...base, players: squad.slice(0, 10) })).toBeNull();
    expect(formationAdvice({ ...base, players: squad, roleFitsAvailable: false })).toBeNull();
    expect(formationAdvice({ ...base, players: squad, context: { side: new Map() } })).toBeNull();
  });

  it('ranks the shape the squad was built for first, with its strong and thin slots', () => {
    const fitOf = (uid: number, position: CoarsePosition) => {
      const own = squad[uid - 1]!.best_position_short;
      if (position !== own) return null;
      if (uid === 1) return 100; // a striker who carries the side
      if (uid === 7) return 55; // a weak left back
      return 70;
    };
    const advice = adviceWith(fitOf)!;
    const best = advice.ip[0]!;
    expect([...best.shape.cells].sort()).toEqual([...F442].sort());
    expect(advice.current).toEqual({ shape: best.shape, score: best.score, rank: 1 });
    const strong = best.slots.filter((s) => s.strong).map((s) => s.cell);
    const thin = best.slots.filter((s) => s.thin).map((s) => s.cell);
    expect(strong).toEqual(['STCL']);
    expect(thin).toEqual(['DL']);
    expect(advice.decisive).toBe(advice.margin >= DECISIVE_MARGIN);
    expect(advice.margin).toBeCloseTo((best.score - advice.ip[1]!.score) / best.score, 9);
  });

  it('reads a near tie as not decisive', () => {
    // Every player fits every outfield position alike, so many shapes score the same.
    const fitOf = (uid: number, position: CoarsePosition) =>
      squad[uid - 1]!.best_position_short === 'GK'
        ? position === 'GK'
          ? 70
          : null
        : position === 'GK'
          ? null
          : 70;
    const advice = adviceWith(fitOf)!;
    expect(advice.margin).toBeLessThan(DECISIVE_MARGIN);
    expect(advice.decisive).toBe(false);
  });

  it('picks the out-of-possession elevens only from the best in-possession eleven', () => {
    const advice = adviceWith((uid, position) =>
      squad[uid - 1]!.best_position_short === position ? 70 : null,
    )!;
    const eleven = new Set(advice.ip[0]!.slots.map((s) => s.uid));
    for (const shape of advice.oop)
      for (const slot of shape.slots) if (slot.uid !== null) expect(eleven.has(slot.uid)).toBe(true);
  });

  it('reports a current shape outside the candidates by its score and rank', () => {
    const odd: PitchCell[] = ['GK', 'DL', 'DCL', 'DC', 'DCR', 'DR', 'WBL', 'WBR', 'AML', 'AMR', 'STC'];
    const advice = adviceWith(
      (uid, position) => (squad[uid - 1]!.best_position_short === position ? 70 : null),
      odd,
    )!;
    expect(advice.current!.shape).toBeNull();
    expect(advice.current!.rank).toBe(advice.ip.filter((s) => s.score > advice.current!.score).length + 1);
  });
});
