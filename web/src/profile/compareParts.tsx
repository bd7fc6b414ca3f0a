import { Fragment, type ReactNode, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { attributeTerm, gameTerm, positionTerm } from '../i18n';
import { performanceScore, valueScore as efficiencyOf } from '../money/scores';
import { shownSummary, type EnrichmentRecord } from '../scout/enrichment';
import { finiteNumber } from '../shared/numbers';
import type { CompareEntry, Lens } from '../store';
import {
  allGoalkeepers,
  comparedFogged,
  compareSeries,
  firstPosition,
  lensAttribute,
  type CompareSeries,
} from './compare';
import { bandOfAttr, bandOfPct } from './factsTables';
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

/** What both stylings work out of the compared players in the lens. */
export function comparedModel(
  compare: readonly CompareEntry[],
  enriched: ReadonlyMap<number, EnrichmentRecord>,
  lens: Lens,
  hideAbility: boolean,
) {
  const keepers = allGoalkeepers(compare);
  const series = compareSeries(compare, enriched, lens);
  const records = compare.map((entry) => enriched.get(entry.uid));
  return {
    abilityShown: lens === 'full' && !hideAbility,
    keepers,
    someKeepers: !keepers && compare.some((entry) => firstPosition(entry) === 'GK'),
    series,
    ready: series.every((s) => s.data.length > 0),
    records,
    roles: compare.map((entry, i) => topRole(entry, records[i], lens)),
  };
}

/** His best role's figure, coloured by its band and faint where the scouts give a range. */
export function roleFigure(role: ComparedRole | null): ReactNode {
  if (!role) return '…';
  return (
    <span
      className={role.ranged ? 'fogged' : ''}
      style={{ color: `var(--band-${bandOfPct(role.colourPct)})` }}
    >
      {role.label}
    </span>
  );
}

/** His best role's name and figure, as the "Best role" row shows them. */
export function bestRoleCell(role: ComparedRole | null): ReactNode {
  if (!role) return '…';
  return (
    <>
      {role.name ? gameTerm(role.name) : ''} {roleFigure(role)}
    </>
  );
}

/** How well the scouts know him: all of a player of ours, else his knowledge level as a share. */
export function scoutedShare(entry: CompareEntry): string {
  if (entry.is_ours === true) return '100%';
  const level = num(entry.knowledge_level);
  return level === null ? '—' : `${Math.round((level / 5) * 100)}%`;
}

/** Each player's value on one profile axis: the low end and the high end of the scouts' range (equal when known). */
export function axisValues(series: readonly CompareSeries[], axis: number): { lo: number; hi: number }[] {
  return series.map((s) => ({
    lo: s.data[axis]?.value ?? 1,
    hi: (s.high ?? s.data)[axis]?.value ?? 1,
  }));
}

/** The title of the profile section: scouts' estimates in Scout, and the hint that a row shows its breakdown. */
export function ProfileSectionTitle({ lens }: { lens: Lens }) {
  const { t } = useTranslation();
  return (
    <>
      {t('compare.sections.profile')}
      {lens === 'scout' && <span className="faint"> {t('compare.scoutEstimate')}</span>}
      <span className="faint"> · {t('compare.hoverHint')}</span>
    </>
  );
}

/** His position, age and club under his name. */
export function PlayerLine({ entry, position }: { entry: CompareEntry; position: string | null }) {
  const { t } = useTranslation();
  return (
    <div className="faint">
      {t('compare.line', {
        pos: position ? positionTerm(position) : '—',
        age: entry.age ?? '',
        club: entry.club_display ?? '',
      })}
    </div>
  );
}

/** A row of the comparison table: its label, and the breakdown it shows while hovered. */
export interface CompareRow {
  label: string;
  onHover?: (target: HTMLElement | null) => void;
}

/** The comparison table's sections: a heading row each, then its rows, each player's cells as `cells` draws them. */
export function CompareSections<Row extends CompareRow>({
  sections,
  players,
  addColumn,
  cells,
}: {
  sections: readonly { title: ReactNode; rows: readonly Row[] }[];
  players: number;
  addColumn: boolean;
  cells: (row: Row) => ReactNode;
}) {
  return sections.map((section, s) => (
    <Fragment key={s}>
      <tr className="compare-section">
        <th colSpan={players + (addColumn ? 2 : 1)}>{section.title}</th>
      </tr>
      {section.rows.map((row) => (
        <tr
          key={row.label}
          onMouseEnter={row.onHover ? (event) => row.onHover!(event.currentTarget) : undefined}
          onMouseLeave={row.onHover ? () => row.onHover!(null) : undefined}
        >
          <th scope="row">{row.label}</th>
          {cells(row)}
          {addColumn && <td />}
        </tr>
      ))}
    </Fragment>
  ));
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
      aria-label={t('compare.breakdown', { label: breakdown.axis.axis })}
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
          {t('compare.breakdownCount', {
            n: breakdown.axis.keys.length,
            scouted: lens === 'scout' ? 'true' : 'false',
          })}
        </span>
      </h4>
      <table>
        <thead>
          <tr>
            <th>{t('compare.attribute')}</th>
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
        {someKeepers && <span className="faint">{t('compare.gkOnOutfield')}</span>}
      </div>
    </div>
  );
}

/** The comparison's footer, with the breakdown of the hovered profile row over the dialog. */
export function CompareFooter({
  breakdown,
  compare,
  records,
  colours,
  lens,
}: {
  breakdown: Breakdown | null;
  compare: readonly CompareEntry[];
  records: readonly (EnrichmentRecord | undefined)[];
  colours: readonly string[];
  lens: Lens;
}) {
  const { t } = useTranslation();
  return (
    <>
      <footer className="dialog-footer faint">{t('compare.footer')}</footer>
      {breakdown && (
        <BreakdownPanel
          breakdown={breakdown}
          compare={compare}
          records={records}
          colours={colours}
          lens={lens}
        />
      )}
    </>
  );
}
