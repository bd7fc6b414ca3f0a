import type { ReactNode } from 'react';
import { formatGameDate, positionSortKey, recGrade } from '../data';
import { FacePicture, LogoImage } from '../gfx';
import { attributeTerm, clubDisplayTerm, formatDecimal, formatPercent, gameTerm, i18n } from '../i18n';
import { gradeSortValue } from '../moneyball';
import {
  abilityColour,
  bandColour,
  dealClass,
  formatValue,
  formatWage,
  formatMoney,
  percentBand,
  performanceScore,
  ratingBand,
  trendMark,
  valueScore,
  verdictSortValue,
} from '../money';
import {
  attributeCell,
  attributeSortValue,
  DERIVED_STATISTICS,
  derivedStatisticLabel,
  fitColourPct,
  fitLabel,
  formatDerived,
  positionCell,
  FIT_POSITIONS,
  positionFitSearch,
  recSortValue,
  scoutedPositionFitSearch,
  type FitPhase,
  type FitPlayer,
  type FitRole,
  type SortValue,
} from '../profile';
import { countsAsGoalkeeper, gemRule, projectedRoleFit, wonderkidRule, type CatalogueRole } from '../roles';
import { shownSummary, type EnrichmentRecord, type RoleFit } from '../scout';
import { NationFlag, isFullyKnown } from '../shared';
import { crestInitials } from '../shared/YoursGroup';
import type { Lens } from '../store';
import { interestClassColour, interestClassText, interestVerdictOf, interestVerdictTitle } from '../verdicts';
import {
  MONEYBALL_ALWAYS,
  MONEYBALL_BUILD_ORDER,
  FULL_BUILD_ORDER,
  STAT_COLUMNS,
  roleHeaderName,
} from './columnCatalogue';
import { BadgeGroup, EuBadge, RowButtons } from '../shared/PlayerMarks';
import { gradeColour } from '../data/statBands';
import type { PlayerListRow } from '../data/playerTypes';
import { roleFitRange } from '../scout/fog';
import { finiteNumber } from '../shared/numbers';

/** One column of the player table. */
export interface ColumnDef {
  id: string;
  /** Plain text naming the column (chooser, footer, accessible names). */
  label: string;
  /** What the header shows when it is more than the label (Top Role, Fit at, role filter). */
  header?: ReactNode;
  tooltip?: string;
  classes: string[];
  /** The `sort_by` the back end orders by, or null. */
  serverSort: string | null;
  /** The value the loaded rows sort by, or null when the page cannot sort the column. */
  sortValue: ((row: PlayerListRow) => SortValue) | null;
  cell(row: PlayerListRow): ReactNode;
}

/** What a row's player cell needs of the view. */
export interface RowContext {
  nameClass(row: PlayerListRow): string | null;
  starred(uid: number): boolean;
  compared(uid: number): boolean;
  manyLists: boolean;
  onStar(row: PlayerListRow): void;
  onCompare(row: PlayerListRow): void;
}

export interface TopRoleSettings {
  phase: 'ip' | 'oop';
  projected: boolean;
  onPick(phase: 'ip' | 'oop', projected: boolean): void;
}

export interface FitAtSettings {
  position: string;
  phase: FitPhase;
  onChange(position: string, phase: FitPhase): void;
}

export interface InterestRunState {
  running: boolean;
  errorText: string | null;
}

export interface ColumnInputs {
  lens: Lens;
  hideAbility: boolean;
  enriched: ReadonlyMap<number, EnrichmentRecord>;
  row: RowContext;
  topRole: TopRoleSettings;
  fitAt: FitAtSettings;
  /** The active role filter's role, or null. */
  roleFilter: CatalogueRole | null;
  roles: readonly CatalogueRole[];
  interest: InterestRunState;
  /** Position labels for the Fit at menu. */
  positionLabel(code: string): string;
}

const t = (key: string, options: Record<string, unknown> = {}) => i18n.t(key, options);
const dash = (): ReactNode => <span className="faint">—</span>;
const loading = (): ReactNode => <span className="faint">…</span>;

/** A row is fogged in lens scout when the user does not know the player fully. */
export function isFogged(lens: Lens, row: PlayerListRow): boolean {
  return lens === 'scout' && !isFullyKnown(row);
}

/** A row's Moneyball figures: output index, efficiency and its verdict. */
export function moneyballFiguresOf(row: PlayerListRow) {
  const output = performanceScore(row.avg_rating ?? null, row.minutes ?? null);
  const efficiency = valueScore(output, row.value_native ?? null, row.wage_native ?? null, row.age);
  const verdict = dealClass(efficiency, row.value_native ?? null);
  return { output, efficiency, verdict };
}

function prospectTags(row: PlayerListRow, lens: Lens, hideAbility: boolean): ReactNode[] {
  const tags: ReactNode[] = [];
  const wkLens = lens === 'full' && hideAbility ? 'scout' : lens;
  if (wonderkidRule(row, wkLens))
    tags.push(
      <span
        key="wk"
        className="tag wk"
        title={wkLens === 'scout' ? t('players.tag.wkScout') : t('players.tag.wkFull', { pa: row.pa ?? 0 })}
      >
        {t('players.tag.wk')}
      </span>,
    );
  const knowledgeTier = isFullyKnown(row) ? 5 : Math.round(row.knowledge_level ?? 0);
  if (!(lens === 'full' && hideAbility) && gemRule(row, lens, knowledgeTier))
    tags.push(
      <span key="gem" className="tag gem" title={t('players.tag.gemTip')}>
        {t('players.tag.gem')}
      </span>,
    );
  return tags;
}

/** The player cell: face, name with marks and tags, club and nation, and the row buttons. */
function playerCell(row: PlayerListRow, inputs: ColumnInputs): ReactNode {
  const { lens, hideAbility } = inputs;
  const tags: ReactNode[] = [];
  if (row.future_transfer_club_id !== null && row.future_transfer_club_id !== undefined)
    tags.push(
      <span key="agreed" className="tag agreed" title={t('players.tag.agreedTip')}>
        {t('players.tag.agreed')}
      </span>,
    );
  tags.push(...prospectTags(row, lens, hideAbility));
  if (lens === 'moneyball') {
    const { verdict } = moneyballFiguresOf(row);
    if (verdict === 'bargain')
      tags.push(
        <span key="bargain" className="tag bargain">
          {t('players.tag.bargain')}
        </span>,
      );
    else if (verdict === 'over')
      tags.push(
        <span key="over" className="tag over">
          {t('players.tag.over')}
        </span>,
      );
    if ((row.finishing_delta ?? 0) > 2)
      tags.push(
        <span key="sell" className="tag sell">
          {t('players.tag.sell')}
        </span>,
      );
  }
  const name = row.common_name || `#${row.uid}`;
  const nameClass = inputs.row.nameClass(row);
  return (
    <span className="player-cell">
      <FacePicture uid={row.uid} name={name} size={30} />
      <span className="player-cell-text">
        <span className="player-name-line">
          <span className={nameClass ? `player-name ${nameClass}` : 'player-name'}>{name}</span>{' '}
          <BadgeGroup row={row} />
          {tags}
        </span>
        <small className="player-sub">
          <LogoImage kind="club" id={row.club_id} size={14}>
            {crestInitials(row.club_display ?? '')}
          </LogoImage>
          <span>{clubDisplayTerm(row.club_display)}</span>
          {row.nation_id !== null && row.nation_id !== undefined && (
            <>
              {' · '}
              <NationFlag nation={row.nation_name ?? null} nationId={row.nation_id} size={13} />
            </>
          )}
        </small>
      </span>
      <RowButtons
        starred={inputs.row.starred(row.uid)}
        compared={inputs.row.compared(row.uid)}
        manyLists={inputs.row.manyLists}
        onStar={() => inputs.row.onStar(row)}
        onCompare={() => inputs.row.onCompare(row)}
      />
    </span>
  );
}

function abilityPill(value: number | null | undefined): ReactNode {
  if (typeof value !== 'number') return dash();
  const colour = abilityColour(value);
  return (
    <span
      className="ability-pill"
      style={{ color: colour, background: `color-mix(in srgb, ${colour} 15%, transparent)` }}
    >
      {value}
    </span>
  );
}

function ratingCell(row: PlayerListRow): ReactNode {
  const rating = finiteNumber(row.avg_rating);
  return rating === null ? (
    dash()
  ) : (
    <span style={{ color: bandColour(ratingBand(rating)) }}>{formatDecimal(rating, 2)}</span>
  );
}

function recCell(row: PlayerListRow, lens: Lens): ReactNode {
  const score = finiteNumber(row.rec_score);
  if (score === null) return dash();
  const grade = recGrade(score);
  const lowConf = row.rec_low_conf === true;
  const tip = t('mini.recTip', { lowConf: lowConf ? 'true' : 'false' });
  return (
    <b
      style={{ color: gradeColour(grade), opacity: lowConf ? 0.62 : 1 }}
      title={isFogged(lens, row) ? tip : `${t('columns.scoreOf', { score: Math.round(score) })} · ${tip}`}
    >
      {grade}
    </b>
  );
}

function faint(value: ReactNode): ReactNode {
  return <span className="faint">{value}</span>;
}

function statCell(id: string, row: PlayerListRow): ReactNode {
  const value = finiteNumber(row[id]);
  if (value === null) return dash();
  if (id === 'save_pct') return faint(formatPercent(value, 0));
  if (id === 'xg' || id === 'xa') return faint(value.toFixed(1));
  return faint(value);
}

/** The cue of a projected change: ▲▲, ▲ or ▼ in its band colour with the tier's text, or nothing. */
export function projectionCue(change: number): ReactNode {
  const mark = trendMark(change);
  if (!mark) return null;
  return (
    <span className="proj-cue" style={{ color: mark.colour }} title={t(`columns.cue.${mark.tier}`)}>
      {mark.symbol}
    </span>
  );
}

/** A switch in a column header; a click on it neither sorts nor starts a column drag. */
export function headerButton(label: string, active: boolean, pick: () => void, tip?: string): ReactNode {
  return (
    <button
      key={label}
      type="button"
      className={active ? 'hdr-btn active' : 'hdr-btn'}
      title={tip}
      onClick={(event) => {
        event.stopPropagation();
        pick();
      }}
      onMouseDown={(event) => event.stopPropagation()}
    >
      {label}
    </button>
  );
}

function bestOf(fits: readonly RoleFit[]): RoleFit | null {
  return fits[0] ?? null;
}

/** The Top Role column: the best in- and out-of-possession roles with the IP, OOP and POT switches. */
function topRoleColumn(inputs: ColumnInputs): ColumnDef {
  const { lens, hideAbility, enriched, topRole } = inputs;
  const abilityShown = lens === 'full' && !hideAbility;
  const showProj = topRole.projected && abilityShown;
  const ip = topRole.phase === 'ip';
  const serverSort =
    topRole.projected && !hideAbility
      ? ip
        ? 'top_ip_proj_pct'
        : 'top_oop_proj_pct'
      : ip
        ? 'top_ip_pct'
        : 'top_oop_pct';
  const button = (label: string, tip: string, active: boolean, pick: () => void) =>
    headerButton(label, active, pick, tip);
  const header = (
    <span className="role-header">
      {t('columns.topRole')}
      {button('IP', t('columns.sortIp'), ip, () =>
        topRole.onPick('ip', hideAbility ? false : topRole.projected),
      )}
      {button('OOP', t('columns.sortOop'), !ip, () =>
        topRole.onPick('oop', hideAbility ? false : topRole.projected),
      )}
      {!hideAbility &&
        button('POT', t('columns.sortPot'), topRole.projected, () =>
          topRole.onPick(topRole.phase, !topRole.projected),
        )}
    </span>
  );
  const line = (row: PlayerListRow, fit: RoleFit | null, phase: 'IP' | 'OOP') => {
    if (!fit) return null;
    const fogged = lens === 'scout' && !row.is_ours;
    const projection = projectedRoleFit(fit.pct, row.age, row.ca, row.pa);
    const projected = showProj && projection.pct > fit.pct + 0.05;
    const value = showProj ? projection.pct : fit.pct;
    const tipKey = phase === 'IP' ? 'columns.ipTip' : 'columns.oopTip';
    return (
      <span
        className={phase === 'IP' ? 'role-line ip' : 'role-line oop'}
        title={t(tipKey, {
          role: gameTerm(fit.name),
          cur: formatDecimal(fit.pct, 2),
          proj: formatDecimal(projection.pct, 2),
          showProj: showProj ? 'true' : 'false',
        })}
      >
        <span className="role-phase">{phase}</span>
        <span className="role-name">{gameTerm(fit.name)}</span>
        {projected && <span className="role-mark">P</span>}
        <span style={{ color: bandColour(percentBand(value)) }}>
          {fogged ? fitLabel(fit.pct, null) : formatPercent(value, 2)}
        </span>
        {lens === 'scout' && projectionCue(projection.change)}
      </span>
    );
  };
  return {
    id: 'role',
    label: t('columns.topRole'),
    header,
    classes: ['col-hide-sm', 'col-role'],
    serverSort,
    sortValue: (row) => {
      if (isFogged(lens, row)) return null;
      const useProj = topRole.projected && !hideAbility;
      if (ip) {
        const stored = useProj ? (row.top_ip_proj_pct ?? row.top_ip_pct) : row.top_ip_pct;
        return stored ?? bestOf(enriched.get(row.uid)?.summary.bestIpRoles ?? [])?.pct ?? null;
      }
      const stored = useProj ? (row.top_oop_proj_pct ?? row.top_oop_pct) : row.top_oop_pct;
      return stored ?? bestOf(enriched.get(row.uid)?.summary.bestOopRoles ?? [])?.pct ?? null;
    },
    cell: (row) => {
      const record = enriched.get(row.uid);
      if (!record) return loading();
      const summary = shownSummary(record, lens === 'scout' && !row.is_ours);
      const ipFit = bestOf(summary.bestIpRoles);
      const oopFit = bestOf(summary.bestOopRoles);
      if (!ipFit && !oopFit) return dash();
      return (
        <span className="role-cell">
          {line(row, ipFit, 'IP')}
          {line(row, oopFit, 'OOP')}
        </span>
      );
    },
  };
}

/** The role column of an active role filter: the player's fit for that one role. */
function roleFilterColumn(inputs: ColumnInputs, role: CatalogueRole): ColumnDef {
  const { lens, hideAbility, enriched } = inputs;
  const abilityShown = lens === 'full' && !hideAbility;
  const fitOf = (row: PlayerListRow) => {
    const record = enriched.get(row.uid);
    if (!record) return null;
    const fit = record.summary.allRoleFits.find((entry) => entry.roleId === role.id);
    if (!fit) return { record, current: null, projected: null, best: null, marker: null };
    const projected = projectedRoleFit(fit.pct, row.age, row.ca ?? 0, row.pa ?? 0);
    if (abilityShown) {
      const up = projected.pct > fit.pct + 0.05;
      return {
        record,
        current: fit.pct,
        projected,
        best: up ? projected.pct : fit.pct,
        marker: up ? 'P' : 'C',
      };
    }
    return { record, current: fit.pct, projected, best: fit.pct, marker: null };
  };
  return {
    id: 'role',
    label: gameTerm(role.name),
    header: (
      <span className="role-header" title={t('columns.roleFilterTip', { phase: role.phase })}>
        <span className="role-phase">{role.phase}</span>
        {roleHeaderName(gameTerm(role.name))}
      </span>
    ),
    classes: ['col-hide-sm', 'col-role'],
    serverSort: null,
    sortValue: (row) => (isFogged(lens, row) ? null : (fitOf(row)?.best ?? null)),
    cell: (row) => {
      const fit = fitOf(row);
      if (!fit) return loading();
      if (fit.best === null || fit.current === null) return dash();
      const tip =
        fit.marker !== null
          ? t('columns.roleFitTip', {
              role: gameTerm(role.name),
              phase: role.phase,
              cur: formatDecimal(fit.current, 1),
              proj: formatDecimal(fit.projected?.pct ?? fit.current, 1),
            })
          : `${gameTerm(role.name)} (${role.phase})`;
      return (
        <span className="role-line" title={tip}>
          <span className="role-phase">{role.phase}</span>
          <span className="role-name">{gameTerm(role.name)}</span>
          {fit.marker && (
            <span
              className="role-mark"
              title={t(fit.marker === 'P' ? 'columns.projected' : 'columns.current')}
            >
              {fit.marker}
            </span>
          )}
          <span style={{ color: bandColour(percentBand(fit.best)) }}>{formatPercent(fit.best, 0)}</span>
          {lens === 'scout' && fit.projected && projectionCue(fit.projected.change)}
        </span>
      );
    },
  };
}

function fitPlayerOf(record: EnrichmentRecord): FitPlayer | null {
  const canonical = record.canonical;
  if (!canonical) return null;
  return {
    positionFamiliarity: canonical.positionFamiliarity,
    isGoalkeeper: countsAsGoalkeeper(canonical.positionFamiliarity),
    type: canonical.type,
    // The fit on attributes alone: the search applies the familiarity of the position asked.
    attrPct: (role) => {
      const fit = record.summary.allRoleFits.find((entry) => entry.roleId === role.id);
      return fit ? (fit.attrPct ?? fit.pct) : null;
    },
    attrInterval: (role) => roleFitRange(record.attrs, record.knowledge, role.id),
  };
}

function catalogueFitRoles(roles: readonly CatalogueRole[]): FitRole[] {
  return roles.map((role) => ({
    id: role.id,
    name: role.name,
    phase: role.phase,
    gk: role.slots.some((slot) => slot === 'GK'),
    slots: role.slots,
    weights: [],
  }));
}

/** Fit at: the best role fit at the chosen position and phase. */
function fitAtColumn(inputs: ColumnInputs): ColumnDef {
  const { lens, enriched, fitAt } = inputs;
  const roles = catalogueFitRoles(inputs.roles);
  const fitOf = (row: PlayerListRow) => {
    const record = enriched.get(row.uid);
    if (!record) return undefined;
    const player = fitPlayerOf(record);
    if (!player) return null;
    if (lens === 'scout' && !row.is_ours) {
      const scouted = scoutedPositionFitSearch(player, fitAt.position, fitAt.phase, roles);
      return scouted
        ? { name: scouted.roleName, pct: null, interval: { lo: scouted.lo, hi: scouted.hi } }
        : null;
    }
    const fit = positionFitSearch(player, fitAt.position, fitAt.phase, roles);
    return fit ? { name: fit.roleName, pct: fit.pct, interval: null } : null;
  };
  const header = (
    <span className="fitat-header">
      {t('columns.fitAt')}
      <select
        aria-label={t('columns.fitAtPosition')}
        value={fitAt.position}
        onClick={(event) => event.stopPropagation()}
        onMouseDown={(event) => event.stopPropagation()}
        onChange={(event) => fitAt.onChange(event.target.value, fitAt.phase)}
      >
        {FIT_POSITIONS.map((code) => (
          <option key={code} value={code}>
            {inputs.positionLabel(code)}
          </option>
        ))}
      </select>
      {(['IP', 'OOP'] as const).map((phase) =>
        headerButton(phase, fitAt.phase === phase, () => fitAt.onChange(fitAt.position, phase)),
      )}
      <span className="faint">*</span>
    </span>
  );
  return {
    id: 'posfit',
    label: t('columns.fitAtPosition'),
    header,
    tooltip: t('columns.fitAtTip'),
    classes: ['col-hide-sm'],
    serverSort: null,
    sortValue: (row) => {
      const fit = fitOf(row);
      if (!fit) return null;
      return fit.interval ? fit.interval.lo : fit.pct;
    },
    cell: (row) => {
      const fit = fitOf(row);
      if (fit === undefined) return loading();
      if (fit === null)
        return (
          <span
            className="faint"
            title={t('columns.cantPlay', { pos: inputs.positionLabel(fitAt.position) })}
          >
            —
          </span>
        );
      const text = fit.interval ? fitLabel(null, fit.interval) : formatPercent(fit.pct!, 1);
      const colourPct = fitColourPct(fit.pct, fit.interval) ?? 0;
      return (
        <span className="fitat-cell" title={`${gameTerm(fit.name)}: ${text}`}>
          <span className="role-name">{gameTerm(fit.name)}</span>
          <b style={{ color: bandColour(percentBand(colourPct)) }}>{text}</b>
        </span>
      );
    },
  };
}

/** The first-position rank of a row for the Pos column. */
function posSort(row: PlayerListRow): number {
  return positionSortKey(row);
}

function simple(
  id: string,
  labelKey: string,
  classes: string[],
  serverSort: string | null,
  sortValue: ((row: PlayerListRow) => SortValue) | null,
  cell: (row: PlayerListRow) => ReactNode,
  tooltipKey?: string,
): ColumnDef {
  const def: ColumnDef = { id, label: t(labelKey), classes, serverSort, sortValue, cell };
  if (tooltipKey) def.tooltip = t(tooltipKey);
  return def;
}

type CountField = 'apps' | 'minutes' | 'goals' | 'assists' | 'player_of_match' | 'red_cards';

/** The back end sorts these counts itself; the rest sort on the loaded rows only. */
const SERVER_SORTED_COUNTS: ReadonlySet<CountField> = new Set(['apps', 'minutes', 'goals', 'assists']);

const grouped = (n: number): ReactNode => t('common.number', { n });

/** A column of a count: faint, a dash where the row has none. */
function countColumn(
  id: string,
  labelKey: string,
  field: CountField,
  tooltipKey?: string,
  format: (n: number) => ReactNode = (n) => n,
): ColumnDef {
  return simple(
    id,
    labelKey,
    ['num', 'col-hide-sm'],
    SERVER_SORTED_COUNTS.has(field) ? field : null,
    (row) => row[field] ?? null,
    (row) => {
      const value = row[field];
      return value === null || value === undefined ? dash() : faint(format(value));
    },
    tooltipKey,
  );
}

/** The CA or PA column: the ability as a coloured pill. */
function abilityColumn(field: 'ca' | 'pa'): ColumnDef {
  return simple(
    field,
    `columns.${field}`,
    ['num'],
    field,
    (row) => row[field] ?? null,
    (row) => abilityPill(row[field]),
    `columns.${field}Tip`,
  );
}

function derivedColumns(): ColumnDef[] {
  return DERIVED_STATISTICS.map((stat) => ({
    id: stat.key,
    label: derivedStatisticLabel(stat.key),
    classes: ['num', 'col-hide-sm'],
    serverSort: null,
    sortValue: (row: PlayerListRow) => finiteNumber(row[stat.key]),
    cell: (row: PlayerListRow) => faint(formatDerived(row[stat.key], stat.format)),
  }));
}

function statColumns(): ColumnDef[] {
  return STAT_COLUMNS.map((id) =>
    simple(
      id,
      `columns.stat.${id}`,
      ['num', 'col-hide-sm'],
      id,
      (row) => finiteNumber(row[id]),
      (row) => statCell(id, row),
    ),
  );
}

function shared(inputs: ColumnInputs): Record<string, ColumnDef> {
  return {
    player: {
      id: 'player',
      label: t('columns.player'),
      classes: ['sticky', 'col-player'],
      serverSort: 'surname',
      sortValue: (row) => row.native_surname || row.common_name || '',
      cell: (row) => playerCell(row, inputs),
    },
    pos: simple(
      'pos',
      'columns.pos',
      ['col-pos'],
      'pos',
      posSort,
      (row) => positionCell(row),
      'columns.posTip',
    ),
    age: simple(
      'age',
      'columns.age',
      ['num'],
      'age',
      (row) => row.age,
      (row) => row.age,
    ),
    nat: simple(
      'nat',
      'columns.nat',
      ['col-hide-sm'],
      null,
      (row) => row.nation_name ?? '',
      (row) => (
        <span className="nat-cell">
          {row.nation_id !== null && row.nation_id !== undefined ? (
            <NationFlag nation={row.nation_name ?? null} nationId={row.nation_id} size={20} />
          ) : (
            dash()
          )}
          <EuBadge status={row.eu_status} />
        </span>
      ),
    ),
    wage: simple(
      'wage',
      'columns.wage',
      ['num', 'col-hide-sm'],
      'wage',
      (row) => row.wage_native ?? null,
      (row) => faint(formatWage(row.wage_native ?? null)),
      'columns.wageTip',
    ),
    clause: simple(
      'clause',
      'columns.clause',
      ['num', 'col-hide-sm'],
      'release_clause',
      (row) => row.release_clause_native ?? null,
      (row) => <span className="dim">{formatMoney(row.release_clause_native ?? null)}</span>,
      'columns.clauseTip',
    ),
    rating: simple(
      'rating',
      'columns.rating',
      ['num'],
      'avg_rating',
      (row) => row.avg_rating ?? null,
      ratingCell,
      'columns.ratingTip',
    ),
  };
}

/** The Full and Scout columns of the effective set, in build order. */
export function buildFullColumns(
  effective: ReadonlySet<string>,
  attributes: readonly string[],
  inputs: ColumnInputs,
  interestBuilt: boolean,
): ColumnDef[] {
  const { lens, enriched } = inputs;
  const base = shared(inputs);
  const defs: Record<string, ColumnDef> = {
    ...base,
    ca: abilityColumn('ca'),
    pa: abilityColumn('pa'),
    rec: simple(
      'rec',
      'columns.rec',
      ['centre'],
      'rec_score',
      (row) => recSortValue(row.rec_score ?? null, isFogged(lens, row)),
      (row) => recCell(row, lens),
      'columns.recTip',
    ),
    role: inputs.roleFilter ? roleFilterColumn(inputs, inputs.roleFilter) : topRoleColumn(inputs),
    posfit: fitAtColumn(inputs),
    interest27: {
      id: 'interest27',
      label: t('columns.interest'),
      tooltip: t('columns.interestTip'),
      classes: ['col-hide-sm'],
      serverSort: 'interest27',
      sortValue: (row) => {
        if (!row.interest27) return null;
        const { cls } = interestVerdictOf(row);
        return cls === 'interested' ? 2 : cls === 'notInterested' ? 0 : null;
      },
      cell: (row) => {
        if (!row.interest27) {
          const tip = inputs.interest.running
            ? t('columns.checking')
            : (inputs.interest.errorText ?? t('columns.notChecked'));
          return (
            <span className="faint" title={tip}>
              {inputs.interest.running ? '…' : '—'}
            </span>
          );
        }
        const verdict = interestVerdictOf(row);
        const text = interestClassText(verdict.cls);
        return (
          <span
            style={{
              color: interestClassColour(verdict.cls),
              fontWeight: verdict.cls === 'unknown' ? undefined : 700,
            }}
            title={row.interest27_reason ? interestVerdictTitle(verdict) : text}
          >
            {text}
          </span>
        );
      },
    },
    apps: countColumn('apps', 'columns.matches', 'apps'),
    minutes: countColumn('minutes', 'columns.minutes', 'minutes', undefined, grouped),
    worldrep: simple(
      'worldrep',
      'columns.worldRep',
      ['num', 'col-hide-sm'],
      null,
      (row) => row.reputation_world ?? null,
      (row) =>
        typeof row.reputation_world === 'number' ? (
          <span className="dim" title={t('columns.worldRepTip')}>
            {t('common.number', { n: row.reputation_world })}
          </span>
        ) : (
          dash()
        ),
    ),
    value: simple(
      'value',
      'columns.value',
      ['num'],
      'value',
      (row) => row.value_native ?? null,
      (row) => <span className="dim">{formatValue(row.value_native ?? null)}</span>,
    ),
    expiry: simple(
      'expiry',
      'columns.expiry',
      ['col-hide-sm'],
      null,
      (row) => finiteNumber(row.contract_expiry_packed),
      (row) => {
        const date = formatGameDate(row.contract_expiry_packed ?? null);
        return date ? <span className="dim">{date}</span> : dash();
      },
      'columns.expiryTip',
    ),
    morale: simple(
      'morale',
      'columns.mood',
      ['col-hide-sm'],
      null,
      (row) => row.happiness ?? null,
      (row) => {
        const h = finiteNumber(row.happiness);
        if (h === null) return dash();
        const band = h <= -60 ? 'unhappy' : h < 0 ? 'unsettled' : 'content';
        return <span className={`mood ${band}`}>{t(`columns.moodBand.${band}`)}</span>;
      },
      'columns.moodTip',
    ),
  };
  for (const def of [...statColumns(), ...derivedColumns()]) defs[def.id] = def;

  const built: ColumnDef[] = [];
  for (const id of FULL_BUILD_ORDER) {
    if (id === 'a:') {
      for (const key of attributes) {
        const colId = `a:${key}`;
        if (!effective.has(colId)) continue;
        const label = attributeTerm(key);
        built.push({
          id: colId,
          label,
          tooltip: label,
          classes: ['num', 'wrap'],
          serverSort: lens === 'scout' ? null : `attr:${key}`,
          sortValue: (row) => attributeSortValue(enriched.get(row.uid) ?? null, key, isFogged(lens, row)),
          cell: (row) => attributeCell(key, lens, enriched.get(row.uid) ?? null),
        });
      }
      continue;
    }
    if (id === 'interest27' && !interestBuilt) continue;
    const always = id === 'player' || id === 'pos' || id === 'age';
    if (!always && !effective.has(id)) continue;
    const def = defs[id];
    if (def) built.push(def);
  }
  return built;
}

/** The Moneyball columns of its visible set, in build order. */
export function buildMoneyballColumns(
  visible: ReadonlySet<string>,
  inputs: ColumnInputs,
  grades: ReadonlyMap<number, string>,
): ColumnDef[] {
  const base = shared(inputs);
  const defs: Record<string, ColumnDef> = {
    ...base,
    nat: { ...base.nat!, tooltip: t('columns.natTip') },
    grade: {
      id: 'grade',
      label: t('columns.grade'),
      tooltip: t('columns.gradeTip'),
      classes: ['centre'],
      serverSort: null,
      sortValue: (row) => gradeSortValue(grades.get(row.uid)),
      cell: (row) => {
        const grade = grades.get(row.uid);
        return grade ? (
          <b style={{ color: gradeColour(grade) }} title={t('columns.gradeCellTip')}>
            {grade}
          </b>
        ) : (
          dash()
        );
      },
    },
    apps: countColumn('apps', 'columns.apps', 'apps', 'columns.appsTip'),
    minutes: countColumn('minutes', 'columns.mins', 'minutes', 'columns.minsTip', grouped),
    goals: countColumn('goals', 'columns.goals', 'goals', 'columns.goalsTip'),
    assists: countColumn('assists', 'columns.assists', 'assists', 'columns.assistsTip'),
    output: simple(
      'output',
      'columns.output',
      ['num'],
      'minutes',
      (row) => moneyballFiguresOf(row).output,
      (row) => {
        const output = moneyballFiguresOf(row).output;
        if (output === null) return dash();
        const colour = bandColour(percentBand(output));
        return (
          <span className="output-cell">
            <span className="output-bar" style={{ width: `${output}%`, background: colour }} />
            <span style={{ color: colour }}>{output}</span>
          </span>
        );
      },
      'columns.outputTip',
    ),
    eff: simple(
      'eff',
      'columns.efficiency',
      ['num'],
      null,
      (row) => moneyballFiguresOf(row).efficiency,
      (row) => {
        const eff = moneyballFiguresOf(row).efficiency;
        if (eff === null) return dash();
        const colour = bandColour(percentBand(eff));
        return (
          <span
            className="eff-pill"
            style={{ color: colour, background: `color-mix(in srgb, ${colour} 16%, transparent)` }}
          >
            {eff}
          </span>
        );
      },
      'columns.efficiencyTip',
    ),
    value: simple(
      'value',
      'columns.asking',
      ['num'],
      'value',
      (row) => row.value_native ?? null,
      (row) => formatValue(row.value_native ?? null),
      'columns.askingTip',
    ),
    wage: { ...base.wage!, classes: ['num', 'col-hide-xs'] },
    career: simple(
      'career',
      'columns.career',
      ['num', 'col-hide-sm'],
      null,
      (row) => row.career_apps ?? null,
      (row) =>
        typeof row.career_apps === 'number' ? faint(`${row.career_goals ?? 0}/${row.career_apps}`) : dash(),
      'columns.careerTip',
    ),
    finishing: simple(
      'finishing',
      'columns.fin',
      ['num', 'col-hide-sm'],
      null,
      (row) => row.finishing_delta ?? null,
      (row) => {
        const value = finiteNumber(row.finishing_delta);
        return value === null ? dash() : faint(`${value >= 0 ? '+' : ''}${value.toFixed(1)}`);
      },
      'columns.finTip',
    ),
    gk_xgp: simple(
      'gk_xgp',
      'columns.xgp',
      ['num', 'col-hide-sm'],
      null,
      (row) => row.gk_xg_prevented ?? null,
      (row) => {
        const value = finiteNumber(row.gk_xg_prevented);
        return value === null ? dash() : faint(value.toFixed(1));
      },
      'columns.xgpTip',
    ),
    pom: countColumn('pom', 'columns.motm', 'player_of_match', 'columns.motmTip'),
    reds: countColumn('reds', 'columns.red', 'red_cards', 'columns.redTip'),
    verdict: simple(
      'verdict',
      'columns.verdict',
      ['centre', 'col-hide-sm'],
      'eff_score',
      (row) => {
        const { verdict, efficiency } = moneyballFiguresOf(row);
        return verdictSortValue(verdict, efficiency);
      },
      (row) => {
        const { verdict } = moneyballFiguresOf(row);
        return verdict ? (
          <span className={`verdict-tag ${verdict}`}>{t(`columns.verdictOf.${verdict}`)}</span>
        ) : (
          dash()
        );
      },
      'columns.verdictTip',
    ),
  };
  for (const def of [...statColumns(), ...derivedColumns()]) defs[def.id] = def;
  const built: ColumnDef[] = [];
  for (const id of MONEYBALL_BUILD_ORDER) {
    if (!MONEYBALL_ALWAYS.has(id) && !visible.has(id)) continue;
    const def = defs[id];
    if (def) built.push(def);
  }
  return built;
}
