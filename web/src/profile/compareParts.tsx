import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { attributeTerm } from '../i18n';
import { performanceScore, valueScore as efficiencyOf } from '../money/scores';
import { shownSummary, type EnrichmentRecord } from '../scout/enrichment';
import { finiteNumber } from '../shared/numbers';
import type { CompareEntry, Lens } from '../store';
import { comparedFogged, lensAttribute, type CompareSeries } from './compare';
import { bandOfAttr } from './factsTables';
import { RadarChart } from './Radar';
import type { RadarPoint } from './radar';
import { fitColourPct, fitLabel, scoutedRoleIntervals } from './roleFit';

// What both stylings of the comparison share: names, top roles, efficiency, the radar and the breakdown panel.

export function num(value: unknown): number | null {
  return finiteNumber(value);
}

export function nameOf(entry: CompareEntry): string {
  return entry.common_name || `#${entry.uid}`;
}

export interface ComparedRole {
  label: string;
  colourPct: number;
  name: string | null;
  ranged: boolean;
}

/** His best role as the lens shows it: the label, the percentage it is coloured by and the role's name. */
export function topRole(
  entry: CompareEntry,
  record: EnrichmentRecord | undefined,
  lens: Lens,
): ComparedRole | null {
  if (!record) return null;
  const fogged = comparedFogged(entry, lens);
  const fit = shownSummary(record, fogged).bestRoles[0];
  if (!fit) return { label: '0.00%', colourPct: 0, name: null, ranged: false };
  const interval = fogged
    ? (scoutedRoleIntervals([fit], record.attrs, record.knowledge).get(`${fit.roleId}:${fit.slot}`) ?? null)
    : null;
  return {
    label: fitLabel(fit.pct, interval),
    colourPct: fitColourPct(fit.pct, interval) ?? 0,
    name: fit.name,
    ranged: interval !== null && Math.round(interval.lo) !== Math.round(interval.hi),
  };
}

/** His output efficiency from rating, minutes, value, wage and age. */
export function efficiency(entry: CompareEntry): number | null {
  const output = performanceScore(num(entry.avg_rating), num(entry.minutes));
  return efficiencyOf(output, num(entry.value_native), num(entry.wage_native), num(entry.age) ?? 0);
}

/** Escape inside the add box closes the box, not the comparison around it. */
export function keepOpenForAddBox(event: KeyboardEvent): void {
  const target = event.target;
  if (target instanceof Element && target.closest('.compare-addbox')) event.preventDefault();
}

interface Breakdown {
  axis: RadarPoint;
  top: number;
  left: number;
}

function breakdownWidth(players: number, lens: Lens): number {
  return Math.min(420, 160 + players * (lens === 'scout' ? 56 : 34) + 24);
}

/** The attribute breakdown of a profile row: its state, and the hover handler of a row for an axis. */
export function useBreakdown(players: number, lens: Lens) {
  const [breakdown, setBreakdown] = useState<Breakdown | null>(null);
  const hover = (axis: RadarPoint) => (target: HTMLElement | null) => {
    if (!target) return setBreakdown(null);
    const rect = target.getBoundingClientRect();
    const width = breakdownWidth(players, lens);
    const height = 64 + 22 * axis.keys.length;
    let left = rect.right + 12;
    if (left + width > window.innerWidth) left = Math.max(8, rect.left - width - 12);
    const top = Math.max(8, Math.min(rect.top, window.innerHeight - height - 8));
    setBreakdown({ axis, top, left });
  };
  return { breakdown, hover };
}

/** The panel of one radar axis: each of its attributes per player, the highest marked. */
export function BreakdownPanel({
  breakdown,
  compare,
  records,
  colours,
  lens,
}: {
  breakdown: Breakdown;
  compare: readonly CompareEntry[];
  records: readonly (EnrichmentRecord | undefined)[];
  colours: readonly string[];
  lens: Lens;
}) {
  const { t } = useTranslation();
  return (
    <div
      className="compare-breakdown"
      role="region"
      aria-label={t('profile.compare.breakdown', { label: breakdown.axis.axis })}
      style={{
        position: 'fixed',
        top: breakdown.top,
        left: breakdown.left,
        width: breakdownWidth(compare.length, lens),
      }}
    >
      <h4>
        {breakdown.axis.axis}{' '}
        <span className="faint">
          {t('profile.compare.breakdownCount', {
            n: breakdown.axis.keys.length,
            scouted: lens === 'scout' ? 'true' : 'false',
          })}
        </span>
      </h4>
      <table>
        <thead>
          <tr>
            <th>{t('profile.compare.attribute')}</th>
            {compare.map((entry, i) => (
              <th key={entry.uid}>
                <span className="compare-dot" style={{ background: colours[i] }} />
                {(nameOf(entry).split(' ').at(-1) ?? '').slice(0, 3)}
              </th>
            ))}
          </tr>
        </thead>
        <tbody>
          {breakdown.axis.keys.map((key) => {
            const shown = compare.map((e, i) => lensAttribute(records[i], key, comparedFogged(e, lens)));
            const values = shown.map((v) => (v === null ? null : 'value' in v ? v.value : v.lo));
            const known = values.filter((v): v is number => v !== null);
            const top = known.length > 0 ? Math.max(...known) : null;
            const marked = top !== null && !values.every((v) => v === top);
            return (
              <tr key={key}>
                <th scope="row">{attributeTerm(key)}</th>
                {shown.map((v, i) => (
                  <td key={i} className={marked && values[i] === top ? 'win' : undefined}>
                    {v === null ? (
                      '—'
                    ) : 'value' in v ? (
                      <span className={`band-${bandOfAttr(v.value)}`}>{v.value}</span>
                    ) : (
                      <span className={`band-${bandOfAttr(v.lo)}`}>{`${v.lo}–${v.hi}`}</span>
                    )}
                  </td>
                ))}
              </tr>
            );
          })}
        </tbody>
      </table>
    </div>
  );
}

/** The players' radars over one another, with a legend of their names and the goalkeeper note. */
export function CompareRadar({
  compare,
  series,
  colours,
  someKeepers,
}: {
  compare: readonly CompareEntry[];
  series: readonly CompareSeries[];
  colours: readonly string[];
  someKeepers: boolean;
}) {
  const { t } = useTranslation();
  return (
    <div className="compare-radar">
      <RadarChart
        data={[]}
        size={300}
        series={series.map((s, i) => ({ data: s.data, color: colours[i]! }))}
      />
      <div className="compare-legend">
        {compare.map((entry, i) => (
          <span key={entry.uid} style={{ color: colours[i] }}>
            {nameOf(entry)}
          </span>
        ))}
        {someKeepers && <span className="faint">{t('profile.compare.gkOnOutfield')}</span>}
      </div>
    </div>
  );
}
