import { act } from 'react';
import { beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { initI18n } from '../i18n';
import { appStore, resetAppStoreForTests } from '../store';
import { useTestRoot } from '../test/reactRoot';
import { efficiencyTag, metricValueText, outputEfficiency, ratingScore } from './efficiency';
import { fakeGrading } from './grading.fixtures';
import { EfficiencyPanel, GradesPanel } from './GradesPanels';
import { profileRecord } from './profileView.fixtures';

const testRoot = useTestRoot();
beforeAll(async () => {
  await initI18n();
});
beforeEach(() => resetAppStoreForTests());
const text = () => testRoot.container.textContent ?? '';

describe('The output efficiency', () => {
  const base = { rating: 7.1, minutes: 2000, value: 8_000_000, wage: 30_000, age: 22 };

  it('gives 9 points more at age 21 than at 22 with the same figures', () => {
    const cheap = { ...base, rating: 6.4, value: 20_000_000, wage: 100_000 };
    const at22 = outputEfficiency(cheap)!;
    expect(at22).toBeGreaterThan(8);
    expect(outputEfficiency({ ...cheap, age: 21 })).toBe(at22 + 9);
  });

  it('has none without a rating or at the not-for-sale value, and tags a player without value a free agent', () => {
    expect(ratingScore(null, 900)).toBeNull();
    expect(ratingScore(9, 5000)).toBe(99);
    expect(outputEfficiency({ ...base, rating: null })).toBeNull();
    expect(outputEfficiency({ ...base, value: 300_000_000 })).toBeNull();
    expect(efficiencyTag(null, 0)).toBeNull();
    const free = outputEfficiency({ ...base, rating: 6.0, value: null });
    expect(efficiencyTag(free, null)).toBe('free');
    expect(efficiencyTag(20, 0)).toBe('free');
    expect(efficiencyTag(50, 1)).toBe('bargain');
    expect(efficiencyTag(26, 1)).toBe('fair');
    expect(efficiencyTag(25, 1)).toBe('over');
  });

  it('reads a pass completion of 0.853 as 85%', () => {
    expect(metricValueText('pass_pct', 0.853)).toBe('85%');
    expect(metricValueText('goals_per90', 0.456)).toBe('0.46');
  });
});

describe('The efficiency and grades panels', () => {
  const stats = { apps: 20, minutes: 1800, avg_rating: 7.2 };

  it('show no ring at 300,000,000 and the ring and facts only without a grading', () => {
    act(() =>
      testRoot.root.render(
        <EfficiencyPanel
          profile={profileRecord({ value_native: 300_000_000, stats })}
          grading={null}
          scatter={[]}
        />,
      ),
    );
    expect(testRoot.container.querySelector('.eff-ring')).toBeNull();
    expect(testRoot.container.querySelector('.tag')).toBeNull();
    act(() =>
      testRoot.root.render(
        <EfficiencyPanel profile={profileRecord({ stats })} grading={null} scatter={[]} />,
      ),
    );
    expect(testRoot.container.querySelector('.eff-ring')).not.toBeNull();
    expect(text()).toContain('Asking');
    expect(text()).not.toContain('Per-90');
  });

  it('draw the per-90 bars of a fake grading, fouls reversed, and refuse them under 600 minutes', () => {
    const grading = fakeGrading({
      perMetricPercentiles: { goals_per90: 91.2, fouls_per90: 10, pass_pct: 55 },
      perMetricValues: { goals_per90: 0.61, fouls_per90: 0.4, pass_pct: 0.853 },
    });
    act(() =>
      testRoot.root.render(
        <EfficiencyPanel profile={profileRecord({ stats })} grading={grading} scatter={[]} />,
      ),
    );
    const bars = [...testRoot.container.querySelectorAll('.eff-bar')].map((bar) => bar.textContent);
    expect(bars).toEqual(['Goals /900.61·91th', 'Fouls /900.40·90th', 'Pass completion85%·55th']);
    const widths = [...testRoot.container.querySelectorAll('.eff-track span')].map(
      (bar) => (bar as HTMLElement).style.width,
    );
    expect(widths).toEqual(['91%', '90%', '55%']);
    expect(text()).toContain('S composite71');
    act(() =>
      testRoot.root.render(
        <EfficiencyPanel
          profile={profileRecord({ stats: { ...stats, minutes: 450 } })}
          grading={grading}
          scatter={[]}
        />,
      ),
    );
    expect(text()).toContain('Not enough minutes this season for per-90 ranks (450 of 600 min)');
  });

  it('grade performance in Moneyball and recommend elsewhere, offering the reference league without a club', () => {
    act(() =>
      testRoot.root.render(<GradesPanel grading={fakeGrading()} mode="moneyball" fogApplies={false} />),
    );
    expect(text()).toContain('Strikers · vs the whole save');
    expect(text()).toContain('PerformanceBthis season, his league');
    act(() =>
      testRoot.root.render(
        <GradesPanel
          grading={fakeGrading({
            recommendation: {
              grade: null,
              reason: 'no-reference-league',
              score: null,
              basis: 'none',
              leagueKnown: false,
            },
          })}
          mode="full"
          fogApplies={false}
        />,
      ),
    );
    expect(testRoot.container.querySelector('button.link')!.textContent).toBe('pick a reference league');
    appStore.setState({
      scope: { managed_club_id: 5, managed_nation_id: null, reference_league_reputation: null } as never,
    });
    act(() =>
      testRoot.root.render(
        <GradesPanel
          key="club"
          grading={fakeGrading({
            recommendation: {
              grade: null,
              reason: 'no-reference-league',
              score: null,
              basis: 'none',
              leagueKnown: false,
            },
          })}
          mode="full"
          fogApplies={false}
        />,
      ),
    );
    expect(testRoot.container.querySelector('button.link')).toBeNull();
    expect(text()).toContain('no reference league');
  });
});
