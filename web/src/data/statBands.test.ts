import { beforeAll, describe, expect, it } from 'vitest';
import { initI18n } from '../i18n';
import {
  gradeColour,
  metricTiles,
  percentileDisplay,
  percentileLabel,
  seasonStatBands,
  statBand,
  statPositionGroup,
} from './statBands';

beforeAll(async () => {
  await initI18n();
});

describe('seasonStatBands', () => {
  it('grades a goalkeeper with 30 saves and 10 conceded at 75 % as good', () => {
    const chips = seasonStatBands(
      { saves_held: 20, saves_parried: 6, saves_tipped: 4, goals_conceded: 10, minutes: 900 },
      'GK',
    );
    expect(chips[0]).toEqual({ k: 'save_pct', label: 'Save %', disp: '75%', band: 'good' });
  });

  it('grades 0.8 conceded per 90 as excellent and shows it with two decimals', () => {
    const chips = seasonStatBands({ goals_conceded: 8, minutes: 900 }, 'GK');
    const conceded = chips.find((chip) => chip.k === 'conceded_p90');
    expect(conceded).toMatchObject({ disp: '0.80', band: 'exc' });
    expect(statBand('conceded_p90', 2.5)).toBe('low');
  });

  it('gives a striker without minutes no per-90 chips and no conversion without shots', () => {
    const chips = seasonStatBands(
      { goals: 9, assists: 1, finishing_delta: -0.44, xg: 9.44, minutes: 0 },
      'ST',
    );
    expect(chips.map((chip) => [chip.k, chip.disp, chip.band])).toEqual([
      ['goals', '9', 'good'],
      ['assists', '1', 'low'],
      ['finishing', '-0.4', 'avg'],
      ['xg', '9.4', 'good'],
    ]);
  });

  it('keeps the first six chips of a central midfielder', () => {
    const chips = seasonStatBands(
      { goals: 4, assists: 7, xg: 3, shots: 20, key_passes: 30, minutes: 1800, progressive_passes: 100 },
      'MC',
    );
    expect(chips.map((chip) => chip.k)).toEqual([
      'goals',
      'assists',
      'xg',
      'shots_p90',
      'keyp_p90',
      'conv_pct',
    ]);
    expect(chips.find((chip) => chip.k === 'conv_pct')!.disp).toBe('20%');
  });

  it.each([
    [
      'ST',
      { shots: 40, key_passes: 9, minutes: 1800 },
      [
        ['shots_p90', '2.0'],
        ['keyp_p90', '0.5'],
      ],
    ],
    [
      'DC',
      { tackles_won: 30, interceptions: 21, clearances: 60, minutes: 900 },
      [
        ['tack_p90', '3.0'],
        ['int_p90', '2.1'],
        ['clear_p90', '6.0'],
      ],
    ],
    [
      'DM',
      { progressive_passes: 100, pressures_comp: 40, minutes: 900 },
      [
        ['prog_p90', '10.0'],
        ['press_p90', '4.0'],
      ],
    ],
  ] as const)('shows the per-90 chips of a %s with one decimal, whole values too', (position, row, shown) => {
    const chips = seasonStatBands(row, position).filter((chip) => chip.k.endsWith('_p90'));
    expect(chips.map((chip) => [chip.k, chip.disp])).toEqual(shown);
  });

  it('reads the position groups', () => {
    const groups = ['GK', 'DC', 'DCL', 'DL', 'WBR', 'DM', 'MC', 'AMC', 'AML', 'MR', 'STC', 'XX'].map(
      statPositionGroup,
    );
    expect(groups).toEqual([1, 2, 2, 3, 3, 4, 5, 5, 6, 6, 7, 5]);
  });
});

describe('metricTiles', () => {
  it('shows nothing under 600 minutes', () => {
    expect(metricTiles(7, 599, { shots_outside_per90: 1.2 }, {})).toEqual([]);
  });

  it('turns round the percentile of a metric where lower is better', () => {
    const tiles = metricTiles(
      2,
      600,
      { key_tackles_per90: 0.5, mistakes: 0.1 },
      { mistakes: 90, key_tackles_per90: 40.4 },
    );
    expect(tiles).toEqual([
      { metric: 'key_tackles_per90', statKey: 'key_tackles', disp: '0.50', pct: 40 },
      { metric: 'mistakes', statKey: 'errors_to_goals', disp: '0.10', pct: 10 },
    ]);
  });
});

describe('percentile labels and grade colours', () => {
  it('labels and formats metrics', () => {
    expect(percentileLabel('key_passes_per90')).toBe('Key passes /90');
    expect(percentileLabel('tackle_win_pct')).toBe('Tackle win');
    expect(percentileLabel('big_chances_per90')).toBe('Big chances /90');
    expect(percentileDisplay('pass_pct', 81.6)).toBe('82%');
    expect(percentileDisplay('goals_per90', 0.456)).toBe('0.46');
  });

  it('colours grades by their letter', () => {
    expect([
      gradeColour('A+'),
      gradeColour('B'),
      gradeColour('C+'),
      gradeColour('F'),
      gradeColour(null),
    ]).toEqual([
      'var(--band-exc)',
      'var(--band-good)',
      'var(--band-avg)',
      'var(--band-low)',
      'var(--text-faint)',
    ]);
  });
});
