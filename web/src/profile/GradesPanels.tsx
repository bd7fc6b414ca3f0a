import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { formatMoney, formatWage } from '../money';
import { gradeColour, percentileLabel, shownPercentile } from '../data/statBands';
import type { MoneyballGrading } from '../roles';
import { ReferenceLeaguePicker } from '../saves/ReferenceLeaguePicker';
import { finiteNumber } from '../shared/numbers';
import { useAppStore, type Lens } from '../store';
import { CohortScatterBlock } from './CohortScatter';
import type { ScatterPoint } from './cohortScatter';
import { bandOfPct } from './factsTables';
import { efficiencyTag, metricValueText, outputEfficiency, TAG_COLOURS } from './efficiency';
import type { PlayerProfile } from './profileModel';

/** The minutes below which a season's per-90 figures are not ranked. */
const RANK_MINUTES = 600;
const BARS = 8;

const pctColour = (pct: number) => `var(--band-${bandOfPct(pct)})`;

function reasonKey(reason: string | null): string {
  if (reason === 'no-stats') return 'tessary.reason.noStats';
  if (reason === 'no-derivable-metrics') return 'tessary.reason.noMetrics';
  if (reason === 'insufficient-sample') return 'tessary.reason.smallSample';
  return 'tessary.reason.ungraded';
}

function GradeCard({
  label,
  grade,
  children,
}: {
  label: string;
  grade: string | null;
  children?: React.ReactNode;
}) {
  return (
    <div className="grade-card">
      <div className="grade-k">{label}</div>
      <div className="grade-v" style={{ color: gradeColour(grade) }}>
        {grade ?? '—'}
      </div>
      {children}
    </div>
  );
}

/** The letter grades against the cohort: performance in Moneyball, the recommendation elsewhere. */
export function GradesPanel({
  grading,
  mode,
  fogApplies,
}: {
  grading: MoneyballGrading;
  mode: Lens;
  fogApplies: boolean;
}) {
  const { t } = useTranslation();
  const managedClub = useAppStore((s) => s.scope?.managed_club_id ?? null);
  const [picking, setPicking] = useState(false);
  const rec = grading.recommendation;
  const perf = grading.performance;
  let recSub: React.ReactNode;
  if (!rec.grade && rec.reason === 'no-reference-league')
    recSub =
      managedClub === null ? (
        <button type="button" className="link" onClick={() => setPicking(true)}>
          {t('grades.pickLeague')}
        </button>
      ) : (
        t('tessary.tiles.noRefLeague')
      );
  else if (!rec.grade) recSub = t(reasonKey(rec.reason));
  else if (rec.basis === 'attributes-only') recSub = t('tessary.tiles.attrsOnlyBasis');
  else if (!rec.leagueKnown) recSub = t('tessary.tiles.leagueNotAdjusted');
  else recSub = t('tessary.tiles.forOurLeague');
  return (
    <section className="panel grades-panel" data-testid="grades-panel">
      <header className="panel-head">
        <h3>{t('grades.title')}</h3>
        <span className="sub">{t('grades.sub', { cohort: t(`mb.cohort.${grading.cohort}`) })}</span>
      </header>
      <div className="grade-cards">
        {mode === 'moneyball' ? (
          <>
            <GradeCard label={t('tessary.grades.performance')} grade={perf.grade}>
              <div className="grade-sub">
                {!perf.grade
                  ? t(reasonKey(perf.reason))
                  : perf.lowConfidence
                    ? t('grades.lowSample')
                    : t('grades.thisSeason')}
              </div>
            </GradeCard>
            <GradeCard label={t('tessary.grades.recommendation')} grade={null}>
              <div className="grade-sub">{t('tessary.tiles.attributesOnly')}</div>
            </GradeCard>
          </>
        ) : (
          <GradeCard label={t('tessary.grades.recommendation')} grade={rec.grade}>
            <div className="grade-sub">{recSub}</div>
            {rec.score !== null && !fogApplies && (
              <div className="grade-bar">
                <span
                  style={{
                    width: `${Math.min(100, Math.max(0, rec.score))}%`,
                    background: gradeColour(rec.grade),
                  }}
                />
              </div>
            )}
          </GradeCard>
        )}
      </div>
      {picking && <ReferenceLeaguePicker onClose={() => setPicking(false)} />}
    </section>
  );
}

/** A player's output against his price and wage, his per-90 ranks and, for forwards, the cohort scatter. */
export function EfficiencyPanel({
  profile,
  grading,
  scatter,
}: {
  profile: PlayerProfile;
  grading: MoneyballGrading | null;
  scatter: readonly ScatterPoint[];
}) {
  const { t } = useTranslation();
  const stats = (profile.stats ?? {}) as Record<string, unknown>;
  const minutes = finiteNumber(stats.minutes);
  const wage = profile.wage_native ?? finiteNumber((profile as { wage_managed?: unknown }).wage_managed);
  const efficiency = outputEfficiency({
    rating: finiteNumber(stats.avg_rating),
    minutes,
    value: profile.value_native,
    wage,
    age: profile.age,
  });
  const tag = efficiencyTag(efficiency, profile.value_native);
  const cohort = grading ? t(`mb.cohort.${grading.cohort}`) : '';
  const metrics = grading ? Object.keys(grading.perMetricPercentiles) : [];
  return (
    <section className="panel efficiency-panel" data-testid="efficiency-panel">
      <header className="panel-head">
        <h3>{t('efficiency.title')}</h3>
        {tag && (
          <span className={`tag ${tag}`} style={{ color: TAG_COLOURS[tag] }}>
            {t(`efficiency.tag.${tag}`)}
          </span>
        )}
      </header>
      <div className="eff-top">
        {efficiency !== null && (
          <div
            className="eff-ring"
            data-arc={efficiency * 3.6}
            style={{
              background: `conic-gradient(${pctColour(efficiency)} ${efficiency * 3.6}deg, var(--bg-3) 0deg)`,
            }}
          >
            <div className="eff-ring-in">
              <b style={{ color: pctColour(efficiency) }}>{efficiency}</b>
              <span>{t('efficiency.ringLabel')}</span>
            </div>
          </div>
        )}
        <dl className="eff-facts">
          <dt>{t('efficiency.asking')}</dt>
          <dd>{formatMoney(profile.value_native)}</dd>
          <dt>{t('efficiency.wage')}</dt>
          <dd>{wage !== null ? formatWage(wage) : '—'}</dd>
          {grading && grading.S !== null && Number.isFinite(grading.S) && (
            <>
              <dt>{t('efficiency.composite')}</dt>
              <dd style={{ color: pctColour(grading.S) }}>{Math.round(grading.S)}</dd>
            </>
          )}
        </dl>
      </div>
      {grading &&
        metrics.length > 0 &&
        ((minutes ?? 0) < RANK_MINUTES ? (
          <p className="faint">
            {t('efficiency.fewMinutes')} {t('efficiency.minutesOf', { n: minutes ?? 0, min: RANK_MINUTES })}
          </p>
        ) : (
          <div className="eff-bars">
            <div className="lab" title={t('season.rank.longTitle', { cohort })}>
              {t('season.rank.heading', { cohort })}
            </div>
            {metrics.slice(0, BARS).map((key) => {
              const rank = shownPercentile(key, grading.perMetricPercentiles[key]);
              return (
                <div key={key} className="eff-bar" data-metric={key}>
                  <span className="eff-bar-k">{percentileLabel(key)}</span>
                  <span className="mono">{metricValueText(key, grading.perMetricValues[key])}</span>
                  <span aria-hidden>·</span>
                  {rank === null ? (
                    <span className="faint" title={t('season.rank.none')}>
                      —
                    </span>
                  ) : (
                    <span
                      style={{ color: pctColour(rank) }}
                      title={t('season.rank.title', { pct: rank, cohort })}
                    >
                      {rank}
                      <small>th</small>
                    </span>
                  )}
                  <span className="eff-track" style={{ background: 'var(--bg-3)' }}>
                    <span
                      style={{
                        width: rank === null ? 0 : `${Math.min(100, Math.max(2, rank))}%`,
                        background: rank === null ? undefined : pctColour(rank),
                      }}
                    />
                  </span>
                </div>
              );
            })}
          </div>
        ))}
      {grading && <CohortScatterBlock points={scatter} cohort={grading.cohort} />}
    </section>
  );
}
