import { useTranslation } from 'react-i18next';
import { formatGameDate } from '../data/gameDate';
import { CHART_HEIGHT, CHART_WIDTH, chartLayout, type ChartSeries } from './progression';

const dateText = (packed: number) => formatGameDate(packed) ?? '';

/** A small line chart of values over game dates; nothing when no series has two points. */
export function LineChart({
  series,
  range = null,
  format = String,
}: {
  series: readonly ChartSeries[];
  range?: { lo: number; hi: number } | null;
  format?: (v: number) => string;
}) {
  const { t } = useTranslation();
  const layout = chartLayout(series, range, format);
  if (!layout) return null;
  const { frame } = layout;
  return (
    <svg
      className="prog-chart"
      role="img"
      aria-label={t('prog.chartAria')}
      viewBox={`0 0 ${CHART_WIDTH} ${CHART_HEIGHT}`}
      style={{ width: '100%', maxWidth: CHART_WIDTH, direction: 'ltr' }}
    >
      <rect
        x={frame.x0}
        y={frame.y0}
        width={frame.x1 - frame.x0}
        height={frame.y1 - frame.y0}
        fill="none"
        stroke="var(--line)"
        opacity={0.5}
      />
      <g fontSize={7.5} fill="var(--text-dim)">
        <text x={frame.x0 - 4} y={frame.y0 + 7} textAnchor="end">
          {layout.range.hiText}
        </text>
        <text x={frame.x0 - 4} y={frame.y1} textAnchor="end">
          {layout.range.loText}
        </text>
        <text x={frame.x0} y={CHART_HEIGHT - 6} textAnchor="start">
          {dateText(layout.dates.from)}
        </text>
        <text x={frame.x1} y={CHART_HEIGHT - 6} textAnchor="end">
          {dateText(layout.dates.to)}
        </text>
      </g>
      {layout.series.map((one) => (
        <g key={one.label} data-series={one.label}>
          <polyline
            points={one.points.map((p) => `${p.x},${p.y}`).join(' ')}
            fill="none"
            stroke={one.colour}
            strokeWidth={1.6}
          />
          {one.points.map((p, i) => (
            <circle key={i} cx={p.x} cy={p.y} r={2} fill={one.colour}>
              <title>{`${dateText(p.date)} — ${one.label}: ${format(p.v)}`}</title>
            </circle>
          ))}
          {[one.first, one.last].map((label, i) => (
            <text
              key={i}
              x={label.x}
              y={label.y}
              textAnchor={label.anchor}
              fontSize={7.5}
              fontWeight="bold"
              fill={one.colour}
            >
              {label.text}
            </text>
          ))}
        </g>
      ))}
      {layout.legend.map((entry) => (
        <text key={entry.label} x={entry.x} y={entry.y} fontSize={7.5} fill={entry.colour}>
          {`● ${entry.label}`}
        </text>
      ))}
    </svg>
  );
}
