import type { TFunction } from 'i18next';
import { useTranslation } from 'react-i18next';
import { SCATTER_COHORTS, type ScatterPoint } from './cohortScatter';
import { formatDecimal } from '../i18n/format';

/** The fewest dots worth a chart. */
export const SCATTER_MIN_POINTS = 3;

const COHORT_LABEL_KEYS: Readonly<Record<number, string>> = {
  1: 'mb.cohort.1',
  2: 'mb.cohort.2',
  3: 'mb.cohort.3',
  4: 'mb.cohort.4',
  5: 'mb.cohort.5',
  6: 'mb.cohort.6',
  7: 'mb.cohort.7',
};

/** The label of a statistical cohort 1..7 ("Strikers"); an unknown number reads as itself. */
export function cohortLabel(t: TFunction, cohort: number): string {
  const key = COHORT_LABEL_KEYS[cohort];
  return key ? t(key) : String(cohort);
}

// The view box and its plot area.
const LEFT = 28;
const RIGHT = 288;
const TOP = 12;
const BOTTOM = 188;
const WIDTH = RIGHT - LEFT;
const HEIGHT = BOTTOM - TOP;

/** Goals per 90 against expected goals per 90, one dot per player sized by his minutes; nothing under 3 dots. */
export function CohortScatterChart({ points }: { points: readonly ScatterPoint[] }) {
  const { t } = useTranslation();
  if (points.length < SCATTER_MIN_POINTS) return null;
  const maxX = Math.max(0.8, ...points.map((p) => p.xgP90));
  const maxY = Math.max(0.8, ...points.map((p) => p.goalsP90));
  const maxMinutes = Math.max(900, ...points.map((p) => p.minutes));
  const place = (p: ScatterPoint) => ({
    cx: LEFT + (p.xgP90 / maxX) * WIDTH,
    cy: BOTTOM - (p.goalsP90 / maxY) * HEIGHT,
    r: 2 + (p.minutes / maxMinutes) * 4,
  });
  // The profiled player last, on top of the others.
  const ordered = [...points.filter((p) => !p.focal), ...points.filter((p) => p.focal)];
  return (
    <svg
      role="img"
      aria-label={t('mb.scatter.aria')}
      viewBox="0 0 300 210"
      style={{ width: '100%', maxWidth: 300, display: 'block' }}
      data-testid="cohort-scatter"
    >
      <rect x={LEFT} y={TOP} width={WIDTH} height={HEIGHT} fill="none" stroke="var(--line)" opacity={0.5} />
      <line x1={LEFT} y1={BOTTOM} x2={RIGHT} y2={TOP} stroke="var(--line-2)" strokeDasharray="4 3" />
      <text x={285} y={21} textAnchor="end" fontSize={7.5} fill="var(--text-faint)">
        {t('mb.scatter.diag')}
      </text>
      <g fill="var(--text-dim)">
        <text x={9} y={100} textAnchor="middle" fontSize={8.5} transform="rotate(-90 9 100)">
          {t('mb.scatter.goalsAxis')}
        </text>
        <text x={25} y={19} textAnchor="end" fontSize={7.5}>
          {formatDecimal(maxY, 2)}
        </text>
        <text x={25} y={188} textAnchor="end" fontSize={7.5}>
          0
        </text>
        <text x={158} y={206} textAnchor="middle" fontSize={8.5}>
          {t('mb.scatter.xgAxis')}
        </text>
        <text x={288} y={199} textAnchor="end" fontSize={7.5}>
          {formatDecimal(maxX, 2)}
        </text>
      </g>
      {ordered.map((p) => {
        const { cx, cy, r } = place(p);
        return p.focal ? (
          <circle
            key={`focal-${p.uid}`}
            data-focal="true"
            cx={cx}
            cy={cy}
            r={Math.max(5, r)}
            fill="var(--accent)"
            opacity={1}
            stroke="#fff"
            strokeWidth={2}
          />
        ) : (
          <circle
            key={p.uid}
            cx={cx}
            cy={cy}
            r={r}
            fill={p.goalsP90 > p.xgP90 ? 'var(--band-low)' : 'var(--band-good)'}
            opacity={0.4}
          />
        );
      })}
    </svg>
  );
}

const bullet = (colour: string) => <span style={{ color: colour }}>●</span>;

/** The efficiency panel's closing block: caption, chart and legend, for wide attackers and strikers with 3 dots. */
export function CohortScatterBlock({ points, cohort }: { points: readonly ScatterPoint[]; cohort: number }) {
  const { t } = useTranslation();
  if (points.length < SCATTER_MIN_POINTS || !SCATTER_COHORTS.includes(cohort)) return null;
  return (
    <div className="cohort-scatter">
      <div
        className="faint"
        style={{
          fontFamily: 'var(--font-mono)',
          fontSize: 10,
          textTransform: 'uppercase',
          letterSpacing: '0.08em',
        }}
      >
        {t('tessary.eff.scatterLabel', { cohort: cohortLabel(t, cohort) })}
      </div>
      <CohortScatterChart points={points} />
      <div className="faint" style={{ fontSize: 9.5, display: 'flex', flexWrap: 'wrap', gap: 12 }}>
        <span>
          {bullet('var(--accent)')} {t('tessary.eff.scatterThis')}
        </span>
        <span>
          {bullet('var(--band-low)')} {t('tessary.eff.scatterAbove')}
        </span>
        <span>
          {bullet('var(--band-good)')} {t('tessary.eff.scatterBelow')}
        </span>
        <span>{t('tessary.eff.scatterDotSize')}</span>
      </div>
    </div>
  );
}
