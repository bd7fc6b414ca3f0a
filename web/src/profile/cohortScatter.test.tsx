import { act } from 'react';
import { afterEach, beforeAll, describe, expect, it } from 'vitest';
import { initI18n } from '../i18n';
import { setTransport, type InvokeArgs } from '../ipc';
import { useTestRoot } from '../test/reactRoot';
import { ScriptedTransport } from '../test/scriptedTransport';
import { CohortScatterBlock, CohortScatterChart } from './CohortScatter';
import { loadCohortScatter, scatterPoints, type CohortScatterRow, type ScatterPoint } from './cohortScatter';

const row = (
  uid: number,
  minutes: number | null,
  goals: number | null = 9,
  npxg: number | null = 6,
): CohortScatterRow => ({
  uid,
  npxg,
  goals,
  minutes,
});

function scripted(script: Record<string, (args: InvokeArgs) => unknown>): ScriptedTransport {
  const transport = new ScriptedTransport(async (command, args) => script[command]!(args));
  setTransport(transport);
  return transport;
}

const rounded = (points: ScatterPoint[]) =>
  points.map((p) => ({ ...p, xgP90: Number(p.xgP90.toFixed(6)), goalsP90: Number(p.goalsP90.toFixed(6)) }));

beforeAll(async () => {
  await initI18n();
});
afterEach(() => setTransport(undefined));

describe('scatter points', () => {
  it('turns raw figures into per-90 rates and drops what cannot be placed or ranked', () => {
    const points = rounded(
      scatterPoints(
        [
          row(1, 900),
          row(2, 599),
          row(3, 100),
          row(4, 1800, null),
          row(5, 1800, 3, null),
          row(6, 0),
          row(7, null),
        ],
        3,
      ),
    );
    expect(points).toEqual([
      { uid: 1, xgP90: 0.6, goalsP90: 0.9, minutes: 900, focal: false },
      { uid: 3, xgP90: 5.4, goalsP90: 8.1, minutes: 100, focal: true },
    ]);
  });

  it('asks for the cohort and fetches the profiled player, last, when the answer lacks him', async () => {
    const transport = scripted({
      db_query_cohort_scatter: () => [row(1, 900), row(2, 1000)],
      db_query_player_stats_for: () => [{ uid: 9, npxg: 1, goals: 2, minutes: 90, apps: 3 }],
    });
    expect(rounded(await loadCohortScatter(9, 7, 1))).toEqual([
      { uid: 1, xgP90: 0.6, goalsP90: 0.9, minutes: 900, focal: false },
      { uid: 2, xgP90: 0.54, goalsP90: 0.81, minutes: 1000, focal: false },
      { uid: 9, xgP90: 1, goalsP90: 2, minutes: 90, focal: true },
    ]);
    expect(transport.calls.map((c) => [c.command, c.args])).toEqual([
      ['db_query_cohort_scatter', { cohort: 7, sex: 1, limit: 400 }],
      ['db_query_player_stats_for', { uids: [9] }],
    ]);
  });

  it('does not fetch a player the answer holds, nor add one without a statistics row', async () => {
    let asked = 0;
    scripted({
      db_query_cohort_scatter: () => [row(1, 900), row(9, 100)],
      db_query_player_stats_for: () => {
        asked += 1;
        return [];
      },
    });
    expect((await loadCohortScatter(9, 6, null)).map((p) => p.uid)).toEqual([1, 9]);
    expect(asked).toBe(0);
    expect((await loadCohortScatter(8, 6, null)).map((p) => p.uid)).toEqual([1]);
    expect(asked).toBe(1);
  });
});

describe('scatter chart', () => {
  const test = useTestRoot();
  const point = (
    uid: number,
    xgP90: number,
    goalsP90: number,
    focal = false,
    minutes = 900,
  ): ScatterPoint => ({
    uid,
    xgP90,
    goalsP90,
    minutes,
    focal,
  });
  const render = (node: React.ReactNode) => act(() => test.root.render(node));

  it('draws nothing for two points', () => {
    render(<CohortScatterChart points={[point(1, 0.1, 0.2), point(2, 0.3, 0.1)]} />);
    expect(test.container.querySelector('svg')).toBeNull();
  });

  it('ends both axes at 0.8 when every rate is below it, and draws the profiled player last', () => {
    render(
      <CohortScatterChart
        points={[point(1, 0.1, 0.2, true, 90), point(2, 0.3, 0.1), point(3, 0.2, 0.4, false, 450)]}
      />,
    );
    const svg = test.container.querySelector('svg')!;
    expect(svg.getAttribute('aria-label')).toBe('Goals per 90 versus xG per 90');
    expect(svg.getAttribute('viewBox')).toBe('0 0 300 210');
    const texts = [...svg.querySelectorAll('text')].map((t) => t.textContent);
    expect(texts).toEqual(['goals = xG', 'Goals / 90', '0.80', '0', 'xG / 90', '0.80']);
    const circles = [...svg.querySelectorAll('circle')];
    expect(circles.map((c) => c.getAttribute('fill'))).toEqual([
      'var(--band-good)',
      'var(--band-low)',
      'var(--accent)',
    ]);
    expect(circles.map((c) => Number(c.getAttribute('r')))).toEqual([6, 4, 5]);
    const focal = circles[2]!;
    expect(Number(focal.getAttribute('cx'))).toBeCloseTo(28 + (0.1 / 0.8) * 260);
    expect(Number(focal.getAttribute('cy'))).toBeCloseTo(188 - (0.2 / 0.8) * 176);
  });

  it('shows the block with its caption and legend only for wide attackers and strikers', () => {
    const three = [point(1, 0.1, 0.2, true), point(2, 0.3, 0.1), point(3, 1.2, 0.2)];
    render(<CohortScatterBlock points={three} cohort={5} />);
    expect(test.container.textContent).toBe('');
    render(<CohortScatterBlock points={three} cohort={7} />);
    expect(test.container.textContent).toContain('Goals / 90 vs xG / 90 · Strikers in the save');
    expect(test.container.textContent).toContain('1.20');
    expect(test.container.textContent).toContain('● above xG (running hot)');
    expect(test.container.textContent).toContain('· dot size = minutes');
  });
});
