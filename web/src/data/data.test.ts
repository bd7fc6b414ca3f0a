import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  addMonthsToGameDate,
  attributeLabel,
  blendWithEvidence,
  bodyTypeName,
  decodeGameDate,
  evaluatePlayer,
  evidenceWeight,
  familiarityByUid,
  formatGameDate,
  gameDateInMonths,
  gameDateToTime,
  installAttributeLabels,
  installRatingEngine,
  leagueFactorOf,
  monthsBetweenGameDates,
  positionSortKey,
  positionsOfRow,
  recGrade,
  summaryFor,
  toEnginePlayer,
  type RatingEngine,
} from '.';

const pack = (year: number, dayOfYear: number) => year * 131_072 + dayOfYear * 256;

describe('packed game dates', () => {
  it.each([
    [pack(2026, 186), { year: 2026, month: 7, day: 5, dayOfYear: 186 }],
    [pack(2024, 60), { year: 2024, month: 2, day: 29, dayOfYear: 60 }],
    [pack(2026, 60), { year: 2026, month: 3, day: 1, dayOfYear: 60 }],
    [pack(1900, 1), { year: 1900, month: 1, day: 1, dayOfYear: 1 }],
    [pack(1900, 60), { year: 1900, month: 3, day: 1, dayOfYear: 60 }],
    [pack(2200, 365), { year: 2200, month: 12, day: 31, dayOfYear: 365 }],
    [pack(2000, 366), { year: 2000, month: 12, day: 31, dayOfYear: 366 }],
  ])('decodes %d', (packed, expected) => {
    expect(decodeGameDate(packed)).toEqual(expected);
  });

  it.each([
    ['day 366 of a common year', pack(2026, 366)],
    ['day 366 of 1900, not a leap year', pack(1900, 366)],
    ['day 0', pack(2026, 0)],
    ['a year before 1900', pack(1899, 100)],
    ['a year after 2200', pack(2201, 1)],
    ['zero', 0],
    ['a negative value', -5],
    ['null', null],
  ])('gives none for %s', (_label, packed) => {
    expect(decodeGameDate(packed)).toBeNull();
    expect(formatGameDate(packed)).toBeNull();
    expect(gameDateToTime(packed)).toBeNull();
  });

  it('formats without a leading zero and gives local midnight', () => {
    expect(formatGameDate(pack(2026, 186))).toBe('5 Jul 2026');
    expect(gameDateToTime(pack(2026, 186))).toBe(new Date(2026, 6, 5).getTime());
    expect(gameDateToTime(pack(1900, 1))).toBe(new Date(1900, 0, 1).getTime());
    expect(gameDateToTime(pack(2200, 365))).toBe(new Date(2200, 11, 31).getTime());
  });

  it.each([
    [pack(2027, 31), 1, pack(2027, 59)], // 31 Jan + 1 → 28 Feb
    [pack(2027, 31), 13, pack(2028, 60)], // → 29 Feb 2028
    [pack(2027, 31), -1, pack(2026, 365)], // → 31 Dec 2026
    [pack(2026, 186), -19, pack(2024, 340)], // 5 Jul 2026 → 5 Dec 2024
  ])('adds months to %d (%d months)', (start, months, expected) => {
    expect(addMonthsToGameDate(start, months)).toBe(expected);
  });

  it.each([['0'], ['abc'], ['-3'], ['']])('reads the months text %j as none', (text) => {
    expect(gameDateInMonths(pack(2026, 1), text)).toBeNull();
  });

  it('caps a months text at 60 and finds the month count back', () => {
    const start = pack(2026, 186);
    expect(gameDateInMonths(start, '99')).toBe(addMonthsToGameDate(start, 60));
    expect(monthsBetweenGameDates(start, gameDateInMonths(start, '7'))).toBe('7');
    expect(monthsBetweenGameDates(start, start + 5 * 256)).toBe('');
    expect(monthsBetweenGameDates(0, start)).toBe('');
  });

  it('reads a target one year ahead in the year field alone as 12 months', () => {
    // 29 Feb 2024 + 12 months is 28 Feb 2025 (day 59), but an older filter moved only the year (day 60).
    const start = pack(2024, 60);
    expect(monthsBetweenGameDates(start, start + 131_072)).toBe('12');
  });
});

describe('positions', () => {
  it('splits positions and falls back to the best position', () => {
    expect(positionsOfRow({ positions_short: ' DC, DR ,', best_position_short: 'ST' })).toEqual(['DC', 'DR']);
    expect(positionsOfRow({ positions_short: '', best_position_short: 'ST' })).toEqual(['ST']);
  });

  it('sorts rows without a known position after every other row', () => {
    expect(positionSortKey({ positions_short: 'GK' })).toBe(0);
    expect(positionSortKey({ positions_short: 'ST' })).toBe(13);
    expect(positionSortKey({})).toBe(14);
    expect(positionSortKey({ positions_short: 'XX' })).toBe(14);
  });

  it('maps familiarities by uid with later slots winning', () => {
    const map = familiarityByUid([
      {
        uid: 7,
        positions: [
          { slot: 'DC', familiarity: 10 },
          { slot: 'DC', familiarity: 18 },
        ],
      },
    ]);
    expect(map.get(7)?.get('DC')).toBe(18);
  });
});

describe('grades and weights', () => {
  it.each([
    [95, 'A+'],
    [94.9, 'A'],
    [14.9, 'F'],
    [-1, 'F'],
    [Number.NaN, 'F'],
  ])('grades %d as %s', (score, grade) => {
    expect(recGrade(score)).toBe(grade);
  });

  it.each([
    [599, 0.8],
    [600, 0.55],
    [1_500, 0.55],
    [1_501, 0.4],
    [Number.NaN, 0.8],
  ])('weighs %d minutes at %d', (minutes, weight) => {
    expect(evidenceWeight(minutes)).toBe(weight);
  });

  it('blends with evidence only when there is some', () => {
    expect(blendWithEvidence(50, null, 2_000)).toBe(50);
    expect(blendWithEvidence(50, 100, 2_000)).toBeCloseTo(0.4 * 50 + 0.6 * 100);
  });

  it.each([
    [400, 100, 1.4, true],
    [25, 100, 0.5, true],
    [100, 100, 1, true],
    [0, 100, 1, false],
    [null, 100, 1, false],
  ])('gives league %j against %j the factor %d', (league, reference, factor, known) => {
    expect(leagueFactorOf(league, reference)).toEqual({ factor, known });
  });

  it('names body types by index', () => {
    expect(bodyTypeName(0)).toBe('Ectomorph');
    expect(bodyTypeName(5)).toBeNull();
  });
});

describe('attribute labels', () => {
  afterEach(() => installAttributeLabels({}));

  it('splits a key missing from the catalogue at its capitals', () => {
    expect(attributeLabel('WeakFoot')).toBe('Weak Foot');
    installAttributeLabels({ TendencyToPunch: 'Punching (Tendency)' });
    expect(attributeLabel('TendencyToPunch')).toBe('Punching (Tendency)');
  });
});

describe('rating engine glue', () => {
  const fakeEngine = () => {
    const engine = {
      RATED_ATTRIBUTE_KEYS: ['Finishing', 'Pace'],
      playerTypeOf: vi.fn((fam: Readonly<Record<string, number>>) =>
        (fam['GK'] ?? 0) >= 10 ? 'GK' : 'OUTFIELD',
      ),
      summarisePlayer: vi.fn((p: { uid: number }) => ({ kind: 'true', uid: p.uid })),
      knowledgeModel: vi.fn((input: unknown) => ({ input })),
      roleWeightsFromPositions: vi.fn(() => 'weights'),
      foggedSummary: vi.fn(() => ({ kind: 'fogged' })),
    } satisfies RatingEngine;
    installRatingEngine(engine);
    return engine;
  };

  const row = {
    uid: 42,
    common_name: '',
    age: 19,
    club_name: 'Club',
    nation_name: null,
    ca: 120,
    value_native: 1_000,
    wage_native: 50,
    is_ours: true,
    knowledge_level: 2,
    scout_percentile: 80,
    competition_id: 9,
  };
  const detail = {
    attributes: [
      { attr_key: 'Finishing', true_value: 15 },
      { attr_key: 'Flair', true_value: 12 },
    ],
    positions: [
      { slot: 'ST', familiarity: 20 },
      { slot: 'DM', familiarity: 8 },
    ],
  };

  it('builds the engine record from a row and a detail', () => {
    fakeEngine();
    expect(toEnginePlayer(row, detail)).toMatchObject({
      uid: 42,
      name: '#42',
      nationality: '',
      type: 'OUTFIELD',
      ca: 120,
      pa: 0,
      attributes: { Finishing: 15 },
      positionFamiliarity: { STC: 20, DMC: 8 },
      value: 1_000,
      wage: 50,
    });
  });

  it('passes the knowledge inputs and computes a fogged summary once per evaluated player', () => {
    const engine = fakeEngine();
    const evaluated = evaluatePlayer(row, detail);
    expect(engine.knowledgeModel).toHaveBeenCalledWith({
      uid: 42,
      isOurs: true,
      nativeKnowledgeTier: 2,
      scoutPercentile: 80,
      worldReputation: null,
      competitionId: 9,
      roleWeights: 'weights',
      attributes: { Finishing: 15 },
    });
    expect(summaryFor(evaluated, false)).toEqual({ kind: 'true', uid: 42 });
    expect(summaryFor(evaluated, true)).toEqual({ kind: 'fogged' });
    summaryFor(evaluated, true);
    expect(engine.foggedSummary).toHaveBeenCalledOnce();
  });
});
