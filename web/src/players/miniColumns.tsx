import type { ReactNode } from 'react';
import { positionSortKey, recGrade } from '../data';
import { FacePicture } from '../gfx';
import {
  attributeTerm,
  clubDisplayTerm,
  formatCount,
  formatDecimal,
  formatPercent,
  gameTerm,
  i18n,
} from '../i18n';
import {
  abilityColour,
  bandColour,
  formatValue,
  formatWage,
  percentBand,
  performanceScore,
  ratingBand,
  valueScore,
} from '../money';
import { formatGameDate } from '../data';
import {
  attributeCell,
  attributeSortValue,
  fitColourPct,
  fitLabel,
  positionCell,
  recSortValue,
  scoutedRoleIntervals,
  type SortValue,
} from '../profile';
import { familiarityFactor, projectedRoleFit, roleCatalogue, type RoleFitResult } from '../roles';
import { shownSummary, type EnrichmentRecord, type RoleFit } from '../scout';
import { NationFlag } from '../shared';
import { MENTAL_ATTRIBUTES, PHYSICAL_ATTRIBUTES, TECHNICAL_ATTRIBUTES } from '../data/visibleAttributes';
import type { Lens } from '../store';
import { headerButton, projectionCue } from './columns';
import { gradeColour } from '../data/statBands';
import { PlayerName } from '../shared/PlayerMarks';
import type { PlayerListRow } from '../data/playerTypes';
import { finiteNumber } from '../shared/numbers';

/** One column of the mini table. */
export interface MiniColumn {
  id: string;
  label: string;
  /** Drawn in the header in place of the label (which stays the column's name). */
  header?: ReactNode;
  className?: string;
  title?: string;
  sortValue(row: PlayerListRow): SortValue;
  cell(row: PlayerListRow): ReactNode;
}

/** What the mini table's columns depend on besides the rows. */
export interface MiniColumnInputs {
  lens: Lens;
  hideAbility: boolean;
  showRec: boolean;
  /** Ids to show; null shows every column. */
  columnVis: ReadonlySet<string> | null;
  enriched: ReadonlyMap<number, EnrichmentRecord> | null;
  /** The role whose fit the `roles` column shows; none shows the best roles. */
  roleFilter: { id: string; label: string } | null;
  rolePhase: RolePhase;
  roleProj: boolean;
  /** Given when the `roles` header carries its IP, OOP and POT switches. */
  onRolePick?: ((phase: RolePhase, projected: boolean) => void) | undefined;
  /** A row is fogged in lens scout when the user does not know him fully. */
  fogged(row: PlayerListRow): boolean;
  nameClass(row: PlayerListRow): string | null;
  extra?: MiniColumn | undefined;
}

const dash = <span className="faint">—</span>;
const loading = <span className="faint">…</span>;

export type RolePhase = 'ip' | 'oop';

/** The Moneyball efficiency of a row: its output index against value, wage and age. */
export function rowEfficiency(row: PlayerListRow): number | null {
  const output = performanceScore(row.avg_rating ?? null, row.minutes ?? null);
  return valueScore(output, row.value_native ?? null, row.wage_native ?? null, row.age);
}

/** The outfield attributes in their fixed order; a visible "a:" id of one of them is a mini-table column. */
const OUTFIELD_ATTRIBUTES: readonly string[] = [
  ...new Set<string>([...TECHNICAL_ATTRIBUTES, ...MENTAL_ATTRIBUTES, ...PHYSICAL_ATTRIBUTES]),
];

function shortAttributeLabel(label: string): string {
  return label.length > 9 ? `${label.slice(0, 4)}·` : label;
}

/** The mini table's columns for a lens, in their fixed order. */
export function miniColumns(inputs: MiniColumnInputs): MiniColumn[] {
  const { lens, hideAbility } = inputs;
  const t = i18n.t.bind(i18n);
  const abilityShown = lens === 'full' && !hideAbility;
  const columns: MiniColumn[] = [
    {
      id: 'player',
      label: t('mini.col.player'),
      className: 'col-player sticky',
      sortValue: (row) => row.common_name ?? '',
      cell: (row) => (
        <span className="mini-player">
          <FacePicture uid={row.uid} name={row.common_name} size={24} />
          <span className="mini-player-text">
            <PlayerName row={row} nameClass={inputs.nameClass(row)} />
            <small className="mini-club">{clubDisplayTerm(row.club_display)}</small>
          </span>
        </span>
      ),
    },
    {
      id: 'pos',
      label: t('mini.col.pos'),
      className: 'col-pos',
      sortValue: (row) => positionSortKey(row),
      cell: (row) => positionCell(row),
    },
    {
      id: 'age',
      label: t('mini.col.age'),
      className: 'num',
      sortValue: (row) => row.age,
      cell: (row) => row.age,
    },
    {
      id: 'nat',
      label: t('mini.col.nat'),
      className: 'col-hide-sm',
      sortValue: (row) => row.nation_name ?? '',
      cell: (row) =>
        row.nation_id !== null && row.nation_id !== undefined ? (
          <NationFlag nation={row.nation_name ?? null} nationId={row.nation_id} size={18} />
        ) : (
          dash
        ),
    },
  ];
  if (inputs.showRec && lens !== 'moneyball') {
    columns.push({
      id: 'rec',
      label: t('mini.col.rec'),
      className: 'centre',
      title: t('mini.recTip', { lowConf: 'false' }),
      sortValue: (row) => recSortValue(row.rec_score ?? null, inputs.fogged(row)),
      cell: (row) => {
        if (typeof row.rec_score !== 'number') return dash;
        const grade = recGrade(row.rec_score);
        return (
          <b
            style={{ color: gradeColour(grade), opacity: row.rec_low_conf ? 0.62 : 1 }}
            title={t('mini.recTip', { lowConf: row.rec_low_conf ? 'true' : 'false' })}
          >
            {grade}
          </b>
        );
      },
    });
  }
  const rating: MiniColumn = {
    id: 'rating',
    label: t('mini.col.rating'),
    className: 'num',
    sortValue: (row) => row.avg_rating ?? null,
    cell: (row) =>
      typeof row.avg_rating === 'number' ? (
        <span style={{ color: bandColour(ratingBand(row.avg_rating)) }}>
          {formatDecimal(row.avg_rating, 2)}
        </span>
      ) : (
        dash
      ),
  };
  if (lens === 'moneyball') {
    columns.push(rating, {
      id: 'apps',
      label: t('mini.col.apps'),
      className: 'num',
      sortValue: (row) => row.apps ?? null,
      cell: (row) => row.apps ?? dash,
    });
    columns.push({
      id: 'eff',
      label: t('mini.col.eff'),
      className: 'num',
      sortValue: (row) => rowEfficiency(row),
      cell: (row) => {
        const eff = rowEfficiency(row);
        return eff === null ? dash : <span style={{ color: bandColour(percentBand(eff)) }}>{eff}</span>;
      },
    });
  } else if (abilityShown) {
    for (const id of ['ca', 'pa'] as const) {
      columns.push({
        id,
        label: t(`mini.col.${id}`),
        className: id === 'pa' ? 'num col-hide-sm' : 'num',
        sortValue: (row) => row[id] ?? null,
        cell: (row) => {
          const value = row[id];
          return typeof value === 'number' ? (
            <span style={{ color: abilityColour(value) }}>{value}</span>
          ) : (
            dash
          );
        },
      });
    }
    columns.push(rating);
  }
  if (inputs.enriched && lens !== 'moneyball')
    columns.push(
      inputs.roleFilter
        ? roleFilterColumn(inputs, inputs.enriched, inputs.roleFilter)
        : topRolesColumn(inputs, inputs.enriched),
    );
  if (inputs.columnVis && inputs.enriched && lens !== 'moneyball') {
    const enriched = inputs.enriched;
    for (const key of OUTFIELD_ATTRIBUTES) {
      if (!inputs.columnVis.has(`a:${key}`)) continue;
      columns.push({
        id: `a:${key}`,
        label: shortAttributeLabel(attributeTerm(key)),
        className: 'num',
        sortValue: (row) => attributeSortValue(enriched.get(row.uid) ?? null, key, inputs.fogged(row)),
        cell: (row) => attributeCell(key, lens, enriched.get(row.uid) ?? null),
      });
    }
  }
  if (inputs.columnVis) {
    columns.push(
      {
        id: 'expiry',
        label: t('mini.col.expiry'),
        sortValue: (row) => finiteNumber(row.contract_expiry_packed),
        cell: (row) => formatGameDate(row.contract_expiry_packed ?? null) ?? dash,
      },
      {
        id: 'wage',
        label: t('mini.col.wage'),
        className: 'num',
        sortValue: (row) => row.wage_native ?? null,
        cell: (row) => formatWage(row.wage_native ?? null),
      },
    );
  }
  columns.push({
    id: 'value',
    label: t('mini.col.value'),
    className: 'num',
    sortValue: (row) => row.value_native ?? null,
    cell: (row) => formatValue(row.value_native ?? null),
  });
  if (inputs.extra) columns.push(inputs.extra);
  if (inputs.columnVis) {
    const keep = inputs.columnVis;
    return columns.filter(
      (column) => column.id === 'player' || column.id === inputs.extra?.id || keep.has(column.id),
    );
  }
  return columns;
}

/** The range a fit can take given what the scouts know of the player's attributes. */
function scoutedFitInterval(record: EnrichmentRecord, fit: RoleFit): { lo: number; hi: number } | null {
  const { familiarityFactor: factor, familiarity } = fit as Partial<RoleFitResult>;
  const intervals = scoutedRoleIntervals(
    [
      {
        roleId: fit.roleId,
        slot: fit.slot,
        familiarityFactor: factor ?? (familiarity === undefined ? 1 : familiarityFactor(familiarity)),
      },
    ],
    record.attrs,
    record.knowledge,
  );
  return intervals.get(`${fit.roleId}:${fit.slot}`) ?? null;
}

/** A fit as the row may show it: exact, or for a player not our own in Scout the range the scouts allow. */
function shownFit(
  record: EnrichmentRecord,
  fit: RoleFit,
  ranged: boolean,
): { text: string; label: string; colourPct: number; interval: { lo: number; hi: number } | null } {
  const interval = ranged ? scoutedFitInterval(record, fit) : null;
  return {
    text: interval ? fitRangeFigures(interval) : formatDecimal(fit.pct, 2),
    label: fitLabel(fit.pct, interval),
    colourPct: fitColourPct(fit.pct, interval) ?? fit.pct,
    interval,
  };
}

/** A range's figures without the percent sign, for texts that place the sign themselves. */
function fitRangeFigures(interval: { lo: number; hi: number }): string {
  const lo = Math.round(interval.lo);
  const hi = Math.round(interval.hi);
  return lo === hi ? formatCount(hi) : `${formatCount(lo)}–${formatCount(hi)}`;
}

function fitText(shown: { label: string; colourPct: number }, title?: string): ReactNode {
  return (
    <span className="role-fit" style={{ color: bandColour(percentBand(shown.colourPct)) }} title={title}>
      {shown.label}
    </span>
  );
}

/** The `roles` column of a given role: its phase and the player's fit for it. */
function roleFilterColumn(
  inputs: MiniColumnInputs,
  enriched: ReadonlyMap<number, EnrichmentRecord>,
  role: { id: string; label: string },
): MiniColumn {
  const phase = roleCatalogue().find((entry) => entry.id === role.id)?.phase ?? null;
  const fitOf = (row: PlayerListRow) =>
    enriched.get(row.uid)?.summary.allRoleFits.find((fit) => fit.roleId === role.id) ?? null;
  return {
    id: 'roles',
    label: gameTerm(role.label),
    className: 'col-roles',
    sortValue: (row) => (inputs.fogged(row) ? null : (fitOf(row)?.pct ?? null)),
    cell: (row) => {
      const record = enriched.get(row.uid);
      if (!record) return loading;
      const fit = fitOf(row);
      if (!fit) return dash;
      return (
        <span className="role-line">
          {phase && <span className="role-phase">{phase}</span>}
          {fitText(shownFit(record, fit, inputs.lens === 'scout' && !row.is_ours))}
        </span>
      );
    },
  };
}

/** The `roles` column without a given role: the best in- and out-of-possession roles. */
function topRolesColumn(
  inputs: MiniColumnInputs,
  enriched: ReadonlyMap<number, EnrichmentRecord>,
): MiniColumn {
  const t = i18n.t.bind(i18n);
  const { lens, hideAbility, onRolePick } = inputs;
  const abilityShown = lens === 'full' && !hideAbility;
  const summaryOf = (row: PlayerListRow) => {
    const record = enriched.get(row.uid);
    return record ? shownSummary(record, lens === 'scout' && !row.is_ours) : null;
  };
  const line = (row: PlayerListRow, record: EnrichmentRecord, fit: RoleFit | null, phase: 'IP' | 'OOP') => {
    if (!fit) return null;
    const shown = shownFit(record, fit, lens === 'scout' && !row.is_ours);
    const projection = projectedRoleFit(fit.pct, row.age, row.ca, row.pa);
    let mark: ReactNode = null;
    if (abilityShown) {
      if (projection.pct > fit.pct + 0.05)
        mark = (
          <span
            className="role-ceiling"
            title={t('mini.ceilingTip', { pct: formatDecimal(projection.pct, 2) })}
          >
            {`↑${formatPercent(projection.pct, 2)}`}
          </span>
        );
    } else if (!hideAbility) mark = projectionCue(projection.change);
    return (
      <span className={phase === 'IP' ? 'role-line ip' : 'role-line oop'}>
        <span className="role-name">{gameTerm(fit.name)}</span>
        {fitText(shown, t(phase === 'IP' ? 'mini.ipTip' : 'mini.oopTip', { pct: shown.text }))}
        {mark}
      </span>
    );
  };
  const header = onRolePick ? (
    <span className="role-header">
      {t('mini.col.roles')}
      {headerButton(
        'IP',
        inputs.rolePhase === 'ip',
        () => onRolePick('ip', inputs.roleProj),
        t('columns.sortIp'),
      )}
      {headerButton(
        'OOP',
        inputs.rolePhase === 'oop',
        () => onRolePick('oop', inputs.roleProj),
        t('columns.sortOop'),
      )}
      {!hideAbility &&
        headerButton(
          'POT',
          inputs.roleProj,
          () => onRolePick(inputs.rolePhase, !inputs.roleProj),
          t('columns.sortPot'),
        )}
    </span>
  ) : undefined;
  return {
    id: 'roles',
    label: t('mini.col.roles'),
    ...(header ? { header } : {}),
    className: 'col-roles',
    sortValue: (row) => {
      const summary = summaryOf(row);
      if (!summary) return null;
      if (!onRolePick) return summary.bestRoles[0]?.pct ?? null;
      const best = (inputs.rolePhase === 'ip' ? summary.bestIpRoles : summary.bestOopRoles)[0];
      if (!best) return null;
      return inputs.roleProj ? projectedRoleFit(best.pct, row.age, row.ca, row.pa).pct : best.pct;
    },
    cell: (row) => {
      const record = enriched.get(row.uid);
      const summary = summaryOf(row);
      if (!record || !summary) return loading;
      const ip = summary.bestIpRoles[0] ?? null;
      const oop = summary.bestOopRoles[0] ?? null;
      if (!ip && !oop) return dash;
      return (
        <span className="role-cell">
          {line(row, record, ip, 'IP')}
          {line(row, record, oop, 'OOP')}
        </span>
      );
    },
  };
}

/** The first tier of a mini table: by efficiency in Moneyball, by CA with ability shown, else by value. */
export function defaultMiniSortId(lens: Lens, hideAbility: boolean): string {
  if (lens === 'moneyball') return 'eff';
  return lens === 'full' && !hideAbility ? 'ca' : 'value';
}

/** The rows with each uid once, the first kept. */
export function uniqueByUid<Row extends { uid: number }>(rows: readonly Row[]): Row[] {
  const seen = new Set<number>();
  return rows.filter((row) => (seen.has(row.uid) ? false : (seen.add(row.uid), true)));
}

/** A mini-table column as its width fitting sees it. */
export interface MiniWidthColumn {
  id: string;
  want: number;
  min: number;
  role: boolean;
}

const MINI_PLAYER_CAP = 210;
const ROLE_WANT = 250;
const SHRINK_FLOOR = 0.45;

/**
 * Fits the mini table's wanted widths into its container: role columns want 250 px and give way first, down to
 * 180 px each, then the others share one factor between 0.45 and 1, none below its minimum.
 */
export function fitMiniWidths(
  columns: readonly MiniWidthColumn[],
  container: number,
): Record<string, number> {
  const wants = columns.map((c) =>
    c.id === 'player' ? Math.min(c.want, MINI_PLAYER_CAP) : c.role ? Math.max(c.want, ROLE_WANT) : c.want,
  );
  const mins = columns.map((c, i) => (c.id === 'player' ? Math.min(wants[i]!, MINI_PLAYER_CAP) : c.min));
  const widths: Record<string, number> = {};
  if (container <= 0) {
    columns.forEach((c, i) => (widths[c.id] = wants[i]!));
    return widths;
  }
  const roles = columns.map((c, i) => (c.role ? i : -1)).filter((i) => i >= 0);
  const others = columns.map((c, i) => (c.role ? -1 : i)).filter((i) => i >= 0);
  const roleWants = roles.reduce((sum, i) => sum + wants[i]!, 0);
  const othersShrunk = others.reduce((sum, i) => sum + Math.max(mins[i]!, SHRINK_FLOOR * wants[i]!), 0);
  let roleScale = 1;
  if (roles.length > 0 && roleWants + othersShrunk > container)
    roleScale = Math.min(
      1,
      Math.max(Math.min(1, (180 * roles.length) / roleWants), (container - othersShrunk) / roleWants),
    );
  let space = container;
  for (const i of roles) {
    widths[columns[i]!.id] = wants[i]! * roleScale;
    space -= wants[i]! * roleScale;
  }
  const fixed = new Set<number>();
  let d = 1;
  for (;;) {
    const free = others.filter((i) => !fixed.has(i));
    const freeWants = free.reduce((sum, i) => sum + wants[i]!, 0);
    const fixedWidth = [...fixed].reduce((sum, i) => sum + mins[i]!, 0);
    d = freeWants > 0 ? Math.min(1, Math.max(SHRINK_FLOOR, (space - fixedWidth) / freeWants)) : 1;
    const newlyFixed = free.filter((i) => wants[i]! * d < mins[i]!);
    if (newlyFixed.length === 0) break;
    for (const i of newlyFixed) fixed.add(i);
  }
  for (const i of others) widths[columns[i]!.id] = fixed.has(i) ? mins[i]! : wants[i]! * d;
  return widths;
}
