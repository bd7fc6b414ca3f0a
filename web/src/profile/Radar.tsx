import { useTranslation } from 'react-i18next';
import { gameTerm } from '../i18n';
import { radarAxisLabel, type RadarBand, type RadarPoint } from './radar';

export interface RadarSeries {
  data: RadarPoint[];
  color: string;
}

export interface RadarChartProps {
  data: RadarPoint[];
  highlightKeys?: readonly string[] | null;
  size?: number;
  series?: RadarSeries[] | null;
  band?: RadarBand | null;
}

const GRID_STEPS = [0.25, 0.5, 0.75, 1];

/**
 * The eight axes as a polygon on the 1..20 scale: one player's values, a fogged player's band between the lowest
 * and highest values his scouts allow, or several players in their colours.
 */
export function RadarChart({
  data,
  highlightKeys = null,
  size = 360,
  series = null,
  band = null,
}: RadarChartProps) {
  const { t } = useTranslation();
  const frame = series?.[0]?.data ?? data;
  if (frame.length === 0) return null;
  const centre = size / 2;
  const radius = 0.36 * size;
  const count = frame.length;
  const angle = (index: number) => -Math.PI / 2 + (index * 2 * Math.PI) / count;
  const at = (index: number, distance: number): [number, number] => [
    centre + Math.cos(angle(index)) * distance,
    centre + Math.sin(angle(index)) * distance,
  ];
  const pointOf = (index: number, value: number) => at(index, (value / 20) * radius);
  const path = (points: RadarPoint[]) =>
    points
      .map((p, i) =>
        pointOf(i, p.value)
          .map((n) => n.toFixed(2))
          .join(','),
      )
      .join(' ');
  const ring = (points: RadarPoint[]) =>
    points
      .map(
        (p, i) =>
          `${i === 0 ? 'M' : 'L'}${pointOf(i, p.value)
            .map((n) => n.toFixed(2))
            .join(',')}`,
      )
      .join('') + 'Z';
  const hot = new Set(highlightKeys ?? []);
  const isHot = (point: RadarPoint) => point.keys.some((key) => hot.has(key));
  const mode = series && series.length > 0 ? 'series' : band ? 'band' : 'single';

  // The axis labels stand outside the outer ring, written away from the centre: the drawing keeps room for
  // them at both sides, so a long attribute name is never cut by the picture's edge.
  const side = Math.round(0.2 * size);
  return (
    <svg
      className="radar"
      width={size + 2 * side}
      height={size}
      viewBox={`${-side} 0 ${size + 2 * side} ${size}`}
      role="img"
      aria-label={t('tessary.radar.label')}
      data-mode={mode}
    >
      {GRID_STEPS.map((step) => (
        <polygon
          key={step}
          className={step === 1 ? 'radar-grid outer' : 'radar-grid'}
          points={frame
            .map((_, i) =>
              at(i, step * radius)
                .map((n) => n.toFixed(2))
                .join(','),
            )
            .join(' ')}
        />
      ))}
      {frame.map((point, i) => {
        const [x, y] = at(i, radius);
        return (
          <line key={`spoke-${point.axis}`} className="radar-spoke" x1={centre} y1={centre} x2={x} y2={y} />
        );
      })}
      {frame.map((point, i) => {
        const [x, y] = at(i, radius + 0.085 * size);
        const anchor = Math.abs(x - centre) <= 6 ? 'middle' : x > centre ? 'start' : 'end';
        return (
          <text
            key={`label-${point.axis}`}
            className={isHot(point) ? 'radar-label hot' : 'radar-label'}
            x={x}
            y={y}
            textAnchor={anchor}
            dominantBaseline="middle"
          >
            {radarAxisLabel(point.axis, t, gameTerm)}
          </text>
        );
      })}
      {mode === 'series' &&
        series!.map((s, index) => (
          <g key={index} className="radar-series">
            <polygon
              points={path(s.data)}
              fill={s.color}
              fillOpacity={0.13}
              stroke={s.color}
              strokeWidth={2}
              strokeLinejoin="round"
            />
            {s.data.map((p, i) => {
              const [x, y] = pointOf(i, p.value);
              return <circle key={p.axis} cx={x} cy={y} r={2.6} fill={s.color} />;
            })}
          </g>
        ))}
      {mode === 'band' && (
        <>
          <path className="radar-band" fillRule="evenodd" d={ring(band!.hi) + ring(band!.lo)} />
          <polygon className="radar-band-edge" points={path(band!.hi)} />
          <polygon className="radar-band-edge" points={path(band!.lo)} />
        </>
      )}
      {mode === 'single' && (
        <>
          <polygon className="radar-poly" points={path(data)} />
          {data.map((p, i) => {
            const [x, y] = pointOf(i, p.value);
            const highlighted = isHot(p);
            return (
              <g key={p.axis}>
                <circle
                  className={highlighted ? 'radar-dot hot' : 'radar-dot'}
                  cx={x}
                  cy={y}
                  r={highlighted ? 4.5 : 3}
                />
                <text className="radar-value" x={x} y={y - 7} textAnchor="middle">
                  {p.value}
                </text>
              </g>
            );
          })}
        </>
      )}
    </svg>
  );
}
