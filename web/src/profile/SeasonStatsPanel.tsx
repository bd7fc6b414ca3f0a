import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { bandColour } from '../money';
import { metricTiles, seasonStatBands, TILE_STAT_KEYS } from '../data/statBands';
import { positionCohort } from '../roles/positionCohort';
import type { MoneyballGrading } from '../roles';
import { finiteNumber } from '../shared/numbers';
import { bandOfPct } from './factsTables';
import {
  careerRows,
  formPoints,
  metricText,
  openGroups,
  RANK_LABELS,
  seasonLabel,
  rankValues,
  ratingArc,
  ratingBand,
  readingState,
  STATS_TABLE,
  type StatsGroup,
  type StatsRow,
} from './seasonStats';
import { formatDecimal } from '../i18n/format';

/** The rating ring: the arc grows from 5.5 to 8.5 in the rating's band colour. */
export function RatingRing({ rating }: { rating: number }) {
  const { t } = useTranslation();
  const colour = bandColour(ratingBand(rating));
  const arc = ratingArc(rating);
  return (
    <div
      className="rating-ring"
      data-arc={arc}
      style={{ background: `conic-gradient(${colour} ${arc}deg, var(--bg-3) 0deg)` }}
    >
      <div className="rating-ring-in">
        <b style={{ color: colour }}>{formatDecimal(rating, 2)}</b>
        <span>{t('season.avgRating')}</span>
      </div>
    </div>
  );
}

function FormLine({ formJson }: { formJson: unknown }) {
  const { t } = useTranslation();
  const points = formPoints(formJson);
  if (!points) return null;
  const played = points.filter((p) => p.played);
  const y7 = 31 - ((7 - 4) / 6) * 28;
  return (
    <div className="form-line">
      <div className="lab">{t('season.form')}</div>
      <svg viewBox="0 0 150 34" width={150} height={34} role="img" aria-label={t('season.formAria')}>
        <line x1={3} x2={147} y1={y7} y2={y7} stroke="var(--line)" strokeDasharray="2 2" />
        <polyline
          points={played.map((p) => `${p.x},${p.y}`).join(' ')}
          fill="none"
          stroke="var(--text-dim)"
          strokeWidth={1.2}
        />
        {played.map((p, i) => (
          <circle key={i} cx={p.x} cy={p.y} r={2.4} fill={bandColour(ratingBand(p.rating))} />
        ))}
      </svg>
    </div>
  );
}

function CareerBlock({ row }: { row: StatsRow | null }) {
  const { t } = useTranslation();
  const rows = careerRows(row);
  if (rows.length === 0) return null;
  return (
    <div className="career-block">
      <div className="lab">{t('season.career.title')}</div>
      {rows.map((r) => (
        <div key={r.key} className="career-row">
          <span>{t(`season.career.${r.key}`)}</span>{' '}
          <span className="mono">
            {t(`season.career.${r.key}Line`, { n: r.count, goals: r.goals ?? '—' })}
          </span>
          {r.rate !== null && (
            <span className="mono faint" title={t(`season.career.${r.key}Rate`)}>
              {' '}
              {r.rate}
            </span>
          )}
        </div>
      ))}
    </div>
  );
}

function RankTiles({
  row,
  cohort,
  cohortLabel,
  percentiles,
}: {
  row: StatsRow | null;
  cohort: number;
  cohortLabel: string;
  percentiles: Readonly<Record<string, number>>;
}) {
  const { t } = useTranslation();
  const tiles = metricTiles(cohort, finiteNumber(row?.minutes), rankValues(row, TILE_STAT_KEYS), percentiles);
  if (tiles.length === 0) return null;
  return (
    <div className="rank-tiles">
      <div className="lab" title={t('season.rank.longTitle', { cohort: cohortLabel })}>
        {t('season.rank.heading', { cohort: cohortLabel })}
      </div>
      <div className="rank-grid">
        {tiles.map((tile) => (
          <div key={tile.metric} className="rank-tile">
            <div className="rank-k">{`${RANK_LABELS[tile.statKey] ? seasonLabel(RANK_LABELS[tile.statKey]!) : tile.statKey} / 90`}</div>
            <div className="mono">{tile.disp}</div>
            {tile.pct === null ? (
              <div className="rank-v faint" title={t('season.rank.none')}>
                —
              </div>
            ) : (
              <div
                className="rank-v"
                style={{ color: bandColour(bandOfPct(tile.pct)) }}
                title={t('season.rank.title', { pct: tile.pct, cohort: cohortLabel })}
              >
                {t('season.rank.percentile', { pct: tile.pct })}
              </div>
            )}
          </div>
        ))}
      </div>
    </div>
  );
}

/** This season in figures: an overview of rating, output, ranks, form and career, and the full table. */
export function SeasonStatsPanel({
  stats,
  bestPositionShort,
  grading,
}: {
  stats: StatsRow | null;
  bestPositionShort: string | null;
  grading: MoneyballGrading | null;
}) {
  const { t } = useTranslation();
  const [tab, setTab] = useState<'overview' | 'stats'>('overview');
  const positionCohortNo = positionCohort(bestPositionShort);
  const [open, setOpen] = useState<ReadonlySet<StatsGroup>>(() => new Set(openGroups(positionCohortNo)));
  const state = readingState(stats);
  const minutes = finiteNumber(stats?.minutes);
  const apps = finiteNumber(stats?.apps);
  const motm = finiteNumber(stats?.player_of_match) ?? 0;
  const reds = finiteNumber(stats?.red_cards) ?? 0;
  const rating = finiteNumber(stats?.avg_rating);
  const noMinutes = !stats || !minutes || minutes <= 0;
  const cohort = grading?.cohort ?? positionCohortNo;
  const cohortLabel = t(`mb.cohort.${cohort}`);
  const tiles = stats ? seasonStatBands(stats, bestPositionShort) : [];

  const toggle = (group: StatsGroup) =>
    setOpen((current) => {
      const next = new Set(current);
      if (next.has(group)) next.delete(group);
      else next.add(group);
      return next;
    });

  return (
    <section className="panel season-panel" data-testid="season-stats">
      <header className="panel-head">
        <h3>{t('season.title')}</h3>
        {!noMinutes && (
          <span className="sub mono" data-testid="season-sub">
            {t('season.sub', {
              apps: apps ?? 0,
              minutes,
              hasMotm: motm > 0 ? 'true' : 'false',
              motm,
              hasReds: reds > 0 ? 'true' : 'false',
              reds,
            })}
          </span>
        )}
        <span className="seg" role="tablist" aria-label={t('season.tabs')}>
          {(['overview', 'stats'] as const).map((choice) => (
            <button
              key={choice}
              type="button"
              role="tab"
              aria-selected={tab === choice}
              className={tab === choice ? 'on' : ''}
              onClick={() => setTab(choice)}
            >
              {t(`season.tab.${choice}`)}
            </button>
          ))}
        </span>
      </header>
      {tab === 'stats' ? (
        <div className="season-table">
          {state === 'didNotPlay' && <p className="faint">{t('season.didNotPlay')}</p>}
          {state === 'none' && <p className="faint">{t('season.noReading')}</p>}
          {STATS_TABLE.map(({ group, title, metrics }) => (
            <div key={group} className="stats-group" data-group={group}>
              <button
                type="button"
                className="stats-group-h"
                aria-expanded={open.has(group)}
                title={t('season.toggleGroup', { group: seasonLabel(title) })}
                onClick={() => toggle(group)}
              >
                {seasonLabel(title)} <span className="faint">{metrics.length}</span>
              </button>
              {open.has(group) && (
                <table className="stats-table">
                  <tbody>
                    {metrics.map((metric) => (
                      <tr key={metric.label}>
                        <th scope="row">{seasonLabel(metric.label)}</th>
                        <td className="mono">{metricText(metric, stats)}</td>
                      </tr>
                    ))}
                  </tbody>
                </table>
              )}
            </div>
          ))}
          <CareerBlock row={stats} />
        </div>
      ) : noMinutes ? (
        <div className="season-overview">
          <p className="faint">{t('season.noMinutes')}</p>
          <CareerBlock row={stats} />
        </div>
      ) : (
        <div className="season-overview">
          <div className="season-top">
            {rating !== null && <RatingRing rating={rating} />}
            <div className="output-tiles">
              <div className="lab">
                {grading ? t('season.outputCohort', { cohort: cohortLabel }) : t('season.output')}
              </div>
              {tiles.length === 0 ? (
                <p className="faint">{t('season.noOutput')}</p>
              ) : (
                <div className="output-grid">
                  {tiles.map((tile) => (
                    <div key={tile.k} className="output-tile" data-key={tile.k}>
                      <div className="output-k">{tile.label}</div>
                      <div className="output-v" style={{ color: bandColour(tile.band) }}>
                        {tile.disp}
                      </div>
                    </div>
                  ))}
                </div>
              )}
            </div>
          </div>
          <RankTiles
            row={stats}
            cohort={cohort}
            cohortLabel={cohortLabel}
            percentiles={grading?.perMetricPercentiles ?? {}}
          />
          <FormLine formJson={stats?.form_json} />
          <CareerBlock row={stats} />
        </div>
      )}
    </section>
  );
}
