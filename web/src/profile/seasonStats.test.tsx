import { act } from 'react';
import { afterEach, beforeAll, describe, expect, it } from 'vitest';
import { initI18n, switchLanguage } from '../i18n';
import type { MoneyballGrading } from '../roles';
import { fakeGrading } from './grading.fixtures';
import { useTestRoot } from '../test/reactRoot';
import { SeasonStatsPanel } from './SeasonStatsPanel';
import englishChrome from '../../locales/en/chrome.json';
import {
  appearancesText,
  formPoints,
  metricText,
  RANK_LABELS,
  ratingArc,
  readingState,
  seasonLabelKey,
  STATS_TABLE,
} from './seasonStats';

const testRoot = useTestRoot();
beforeAll(async () => {
  await initI18n();
});

const metric = (label: string) => STATS_TABLE.flatMap((g) => g.metrics).find((m) => m.label === label)!;

function render(
  stats: Record<string, unknown> | null,
  grading: MoneyballGrading | null = null,
  position = 'ST',
) {
  act(() =>
    testRoot.root.render(<SeasonStatsPanel stats={stats} bestPositionShort={position} grading={grading} />),
  );
}
const text = () => testRoot.container.textContent ?? '';
const clickTab = (name: string) =>
  act(() =>
    (
      [...testRoot.container.querySelectorAll('[role="tab"]')].find(
        (b) => b.textContent === name,
      ) as HTMLElement
    ).click(),
  );

describe('the statistics’ labels', () => {
  it('each have their text in the language tables, in English as written here', () => {
    const labels = [
      ...STATS_TABLE.flatMap(({ title, metrics }) => [title, ...metrics.map((m) => m.label)]),
      ...Object.values(RANK_LABELS),
    ];
    const table = englishChrome.season.label as Record<string, string>;
    const wrong = labels.filter(
      (label) => table[seasonLabelKey(label).replace('season.label.', '')] !== label,
    );
    expect(wrong).toEqual([]);
    expect(seasonLabelKey('Save %')).toBe('season.label.save');
    expect(seasonLabelKey('Finishing (G−xG)')).toBe('season.label.finishingGXG');
  });
});

describe('The season statistics', () => {
  it('read a player who did not play: no-minutes overview, and only appearances and minutes in the table', () => {
    const row = { apps: 3, minutes: 0, goals: 0, starts: null, sub_apps: null };
    expect(readingState(row)).toBe('didNotPlay');
    expect(readingState(null)).toBe('none');
    expect(readingState({ apps: null, minutes: null })).toBe('none');
    expect(metricText(metric('Goals'), row)).toBe('—');
    expect(metricText(metric('Appearances'), row)).toBe('3');
    expect(metricText(metric('Minutes'), row)).toBe('0');
    render(row);
    expect(text()).toContain('No competitive minutes recorded this season.');
    expect(testRoot.container.querySelector('[data-testid="season-sub"]')).toBeNull();
    clickTab('Stats');
    expect(text()).toContain(
      'No competitive minutes this season — match statistics are shown once he plays.',
    );
  });

  it('write 10 appearances as 10 with 7 starts and 2 from the bench, and as "8 (2)" with 8 and 2', () => {
    expect(appearancesText({ apps: 10, starts: 7, sub_apps: 2 })).toBe('10');
    expect(appearancesText({ apps: 10, starts: 8, sub_apps: 2 })).toBe('8 (2)');
    expect(appearancesText({ apps: 10, starts: null, sub_apps: 2 })).toBe('10');
    expect(metricText(metric('Minutes'), { apps: 30, minutes: 2345 })).toBe('2,345');
    expect(metricText(metric('Conversion'), { apps: 1, goals: 3, shots: 0 })).toBe('—');
    expect(
      metricText(metric('Save %'), {
        apps: 1,
        saves_held: 6,
        saves_parried: null,
        saves_tipped: 2,
        goals_conceded: 2,
      }),
    ).toBe('80%');
  });

  it('keep the zeros of the form line in place without joining or dotting them', () => {
    const points = formPoints('[6.5, 0, 7.1]')!;
    expect(points.map((p) => p.x)).toEqual([3, 75, 147]);
    expect(points.map((p) => p.played)).toEqual([true, false, true]);
    expect(formPoints('[6.5, 0, 0]')).toBeNull();
    expect(formPoints(null)).toBeNull();
    render({ apps: 5, minutes: 400, avg_rating: 7.05, form_json: '[6.5, 0, 7.1]' });
    const svg = testRoot.container.querySelector('.form-line svg')!;
    expect(svg.querySelectorAll('circle')).toHaveLength(2);
    expect(svg.querySelector('polyline')!.getAttribute('points')).toBe(
      `3,${31 - ((6.5 - 4) / 6) * 28} 147,${31 - ((7.1 - 4) / 6) * 28}`,
    );
  });

  it('give a striker with 590 minutes output tiles but no rank tiles, and ranks from 600', () => {
    const stats = {
      apps: 8,
      minutes: 590,
      goals: 5,
      shots: 20,
      shots_outside: 6,
      fouls_drawn: 10,
      player_of_match: 1,
      red_cards: 0,
    };
    const grading = fakeGrading({ perMetricPercentiles: { shots_outside_per90: 91.6, fouls_won: 40 } });
    render(stats, grading);
    expect(text()).toContain('Output per 90 · Strikers');
    expect(testRoot.container.querySelectorAll('.output-tile').length).toBeGreaterThan(0);
    expect(testRoot.container.querySelector('.rank-tiles')).toBeNull();
    expect(testRoot.container.querySelector('[data-testid="season-sub"]')!.textContent).toBe(
      '8 apps · 590′ · 1 MotM',
    );
    render({ ...stats, minutes: 600 }, grading);
    const tiles = [...testRoot.container.querySelectorAll('.rank-tile')].map((tile) => tile.textContent);
    expect(tiles[0]).toBe('Shots outside box / 900.9092nd');
    expect(tiles[1]).toBe('Fouls drawn / 901.5040th');
    expect(testRoot.container.querySelector('.rank-tiles .lab')!.textContent).toBe(
      'Per-90 · value + rank vs all Strikers in the save',
    );
  });

  it('open the groups of the cohort first', () => {
    render({ apps: 1, minutes: 90 }, null, 'GK');
    clickTab('Stats');
    const opened = [...testRoot.container.querySelectorAll('.stats-group')]
      .filter((g) => g.querySelector('table'))
      .map((g) => g.getAttribute('data-group'));
    expect(opened).toEqual(['goalkeeping', 'general']);
  });

  it('clamp the rating ring between an empty and a full turn', () => {
    expect(ratingArc(7)).toBe(180);
    expect(ratingArc(9.2)).toBe(360);
    expect(ratingArc(5.1)).toBe(0);
  });

  it('show the career rows with their goals per game', () => {
    render({
      apps: 0,
      minutes: 0,
      career_apps: 200,
      career_goals: 50,
      intl_caps: 0,
      youth_apps: 10,
      youth_goals: null,
    });
    expect(text()).toContain('Club 200 apps · 50 goals 0.25');
    expect(text()).toContain('Youth 10 apps · — goals');
    expect(text()).not.toContain('International');
  });
});

describe('The season overview in German', () => {
  afterEach(() => switchLanguage('en'));

  it('words the output and rank tiles with German labels, decimals, percentages and ranks', async () => {
    await switchLanguage('de');
    const stats = {
      apps: 18,
      minutes: 1590,
      goals: 5,
      xg: 4.25,
      shots: 20,
      shots_outside: 6,
      fouls_drawn: 10,
    };
    render(stats, fakeGrading({ perMetricPercentiles: { shots_outside_per90: 91.6, fouls_won: 40 } }));
    const tiles = (selector: string) =>
      [...testRoot.container.querySelectorAll(selector)].map((tile) =>
        (tile.textContent ?? '').replace(/\u00a0/g, ' '),
      );
    expect(tiles('.output-tile')).toEqual(
      expect.arrayContaining(['Tore5', 'xG4,3', 'Schüsse /901,1', 'Chancenverwertung25 %']),
    );
    expect(tiles('.rank-tile')[0]).toBe('Schüsse von außerhalb / 900,3492.');
  });
});
