import { REC_GRADES, recGrade } from '../data/recommendation';
import { gameDateInMonths, monthsBetweenGameDates } from '../data/gameDate';
import {
  millionsFieldToPounds,
  poundsToMillionsField,
  thousandsFieldToWeeklyPounds,
  weeklyPoundsToThousandsField,
} from '../money';
import { statisticsCatalogue } from '../profile/statistics';
import { foldSlot } from '../roles/familiarity';
import { catalogRoleForWeights, roleCatalogue, roleWeights } from '../roles/catalogue';
import { reachFilterFields, type ManagedReach } from '../saves/managedReach';
import type { AttributePair, PlayerFilter, StatFilter } from '../shared/filters';
import { LOAN_REACH_THRESHOLD } from '../shortlists/effectiveFilter';

// The filter panel's controls as text and switches, and their translation to and from a player filter.

const NUMBER_FIELDS = [
  'age_min',
  'age_max',
  'height_min',
  'height_max',
  'apps_min',
  'apps_max',
  'minutes_min',
  'minutes_max',
  'goals_min',
  'assists_min',
  'ca_min',
  'ca_max',
  'pa_min',
  'pa_max',
  'league_reputation_min',
] as const;
const RATE_FIELDS = ['avg_rating_min', 'goals_per90_min', 'assists_per90_min', 'ga_per90_min'] as const;
const FLAG_FIELDS = ['transfer_listed_only', 'loan_listed_only', 'is_regen', 'gem_only'] as const;
const MOOD_FIELDS = ['unsettled', 'has_future_transfer', 'has_sell_on'] as const;

export type ReachKindChoice = 'any' | 'transfer' | 'loan';

/** One statistic row of the panel: a metric key and its bounds as typed. */
export interface StatRow {
  metric: string;
  min: string;
  max: string;
  per90: boolean;
}
export type ValueUnit = 'K' | 'M';

export interface PanelState {
  numbers: Record<(typeof NUMBER_FIELDS)[number], string>;
  rates: Record<(typeof RATE_FIELDS)[number], string>;
  flags: Record<(typeof FLAG_FIELDS)[number], boolean>;
  mood: Record<(typeof MOOD_FIELDS)[number], boolean>;
  valueMin: string;
  valueMax: string;
  valueUnit: ValueUnit;
  wageMax: string;
  hasClause: boolean;
  clauseMax: string;
  expiryMonths: string;
  positions: string[];
  coverAll: boolean;
  exact: boolean;
  contractType: string;
  showRetiring: boolean;
  showStaff: boolean;
  hideNotForSale: boolean;
  reachKind: ReachKindChoice;
  strongFoot: string | null;
  build: number | null;
  attrFloors: AttributePair[];
  attrAnyOf: AttributePair[];
  attrAnyCount: number;
  nationIds: number[];
  competitionIds: number[];
  euStatus: string | null;
  homegrownMode: string | null;
  homegrownClubId: number | null;
  homegrownNationId: number | null;
  roleId: string;
  fitFrom: number;
  fitTo: number;
  recGrade: string | null;
  interest27: string | null;
  loan27: string | null;
  withinReach27: boolean;
  statRows: StatRow[];
}

export interface PanelContext {
  abilityShown: boolean;
  showClause: boolean;
  showNationality: boolean;
  recShown: boolean;
  verdictsOn: boolean;
  fm27: boolean;
  managedReach: ManagedReach | null;
  gameDate: number | null | undefined;
  /** The filter the panel started from (its reach fields stay on FM27). */
  start: PlayerFilter;
}

const VERDICT_CLASSES = new Set(['interested', 'notInterested', 'unknown']);

function asText(value: number | null | undefined): string {
  return typeof value === 'number' && Number.isFinite(value) ? String(value) : '';
}

/** A typed number; blank or not a number gives null. */
export function typed(text: string): number | null {
  const trimmed = text.trim();
  if (trimmed === '') return null;
  const value = Number(trimmed);
  return Number.isFinite(value) ? value : null;
}

/** A typed number rounded to an integer; blank or not a number gives null. */
export function typedInteger(text: string): number | null {
  const value = typed(text);
  return value === null ? null : Math.round(value);
}

function metricsByKey() {
  return new Map(statisticsCatalogue().map((metric) => [metric.key, metric]));
}

/** Stored statistic conditions as rows; conditions on a metric the catalogue does not know are left out. */
function statRowsOf(conditions: readonly StatFilter[]): StatRow[] {
  const known = metricsByKey();
  return conditions
    .filter((condition) => known.has(condition.metric))
    .map((condition) => ({
      metric: condition.metric,
      min: asText(condition.min),
      max: asText(condition.max),
      per90: condition.per90 === true,
    }));
}

/** Rows as conditions: unknown metrics and rows without a bound are dropped, per 90 only where it applies. */
function statFiltersOf(rows: readonly StatRow[]): StatFilter[] {
  const known = metricsByKey();
  const out: StatFilter[] = [];
  for (const row of rows) {
    const metric = known.get(row.metric);
    if (!metric) continue;
    const min = typed(row.min);
    const max = typed(row.max);
    if (min === null && max === null) continue;
    const condition: StatFilter = { metric: row.metric, min, max };
    if (row.per90 && metric.per90) condition.per90 = true;
    out.push(condition);
  }
  return out;
}

/** The panel's controls for a filter. */
export function panelFromFilter(filter: PlayerFilter, context: PanelContext): PanelState {
  const numbers = Object.fromEntries(
    NUMBER_FIELDS.map((k) => [k, asText(filter[k])]),
  ) as PanelState['numbers'];
  const rates = Object.fromEntries(RATE_FIELDS.map((k) => [k, asText(filter[k])])) as PanelState['rates'];
  const flags = Object.fromEntries(FLAG_FIELDS.map((k) => [k, filter[k] === true])) as PanelState['flags'];
  const mood = Object.fromEntries(MOOD_FIELDS.map((k) => [k, filter[k] === true])) as PanelState['mood'];
  const threshold = filter.reach_threshold_x100;
  const weights = filter.role_attr_weights ?? [];
  return {
    numbers,
    rates,
    flags,
    mood,
    valueMin: filter.value_min == null ? '' : String(poundsToMillionsField(filter.value_min)),
    valueMax: filter.value_max == null ? '' : String(poundsToMillionsField(filter.value_max)),
    valueUnit: 'M',
    wageMax: filter.wage_max == null ? '' : String(Math.round(weeklyPoundsToThousandsField(filter.wage_max))),
    hasClause: filter.has_release_clause === true,
    clauseMax: filter.release_clause_max == null ? '' : String(filter.release_clause_max / 1_000_000),
    expiryMonths: monthsBetweenGameDates(context.gameDate, filter.contract_expiry_max_packed),
    positions: (filter.slots?.length ?? 0) > 0 ? [...(filter.slots ?? [])] : filter.slot ? [filter.slot] : [],
    coverAll: (filter.slots_all?.length ?? 0) > 0,
    exact: filter.position_exact === true,
    contractType: filter.contract_type ?? '',
    showRetiring: filter.hide_retiring === false,
    showStaff: filter.hide_staff_employed === false,
    hideNotForSale: filter.exclude_not_for_sale === true && threshold !== 130,
    reachKind: threshold == null ? 'any' : threshold === LOAN_REACH_THRESHOLD ? 'loan' : 'transfer',
    strongFoot: filter.strong_foot ?? null,
    build: filter.body_type ?? null,
    attrFloors: [...(filter.attr_minimums ?? [])],
    attrAnyOf: [...(filter.attr_any_of ?? [])],
    attrAnyCount: filter.attr_any_min ?? 2,
    nationIds: [...(filter.nation_ids ?? [])],
    competitionIds: [...(filter.competition_ids ?? [])],
    euStatus: filter.eu_status ?? null,
    homegrownMode: filter.homegrown_mode ?? null,
    homegrownClubId: filter.homegrown_club_id ?? null,
    homegrownNationId: filter.homegrown_nation_id ?? null,
    roleId: catalogRoleForWeights(weights),
    fitFrom: filter.role_fit_min ?? 70,
    fitTo: filter.role_fit_max ?? 100,
    recGrade: filter.rec_score_min == null ? null : recGrade(filter.rec_score_min),
    interest27: filter.interest27 && VERDICT_CLASSES.has(filter.interest27) ? filter.interest27 : null,
    loan27: filter.loan27 && VERDICT_CLASSES.has(filter.loan27) ? filter.loan27 : null,
    withinReach27: filter.within_reach27 === true,
    statRows: statRowsOf(filter.stat_filters ?? []),
  };
}

/** The filter fields of the panel's controls. */
export function filterFromPanel(panel: PanelState, context: PanelContext): PlayerFilter {
  const out: PlayerFilter = {};
  for (const key of NUMBER_FIELDS) out[key] = typedInteger(panel.numbers[key]);
  if (!context.abilityShown) {
    out.ca_min = null;
    out.ca_max = null;
    out.pa_min = null;
    out.pa_max = null;
  }
  for (const key of RATE_FIELDS) out[key] = typed(panel.rates[key]);
  for (const key of FLAG_FIELDS) out[key] = panel.flags[key] ? true : null;
  for (const key of MOOD_FIELDS) out[key] = panel.mood[key] && context.showClause ? true : null;

  const scale = panel.valueUnit === 'K' ? 1_000 : 1_000_000;
  const money = (text: string) => {
    const value = typed(text);
    return value === null ? null : millionsFieldToPounds((value * scale) / 1_000_000);
  };
  out.value_min = money(panel.valueMin);
  out.value_max = money(panel.valueMax);
  const wage = typed(panel.wageMax);
  out.wage_max = wage === null ? null : thousandsFieldToWeeklyPounds(wage);
  const clause = typed(panel.clauseMax);
  out.has_release_clause = context.showClause && panel.hasClause ? true : null;
  out.release_clause_max = context.showClause && clause !== null ? millionsFieldToPounds(clause) : null;
  out.contract_expiry_max_packed = gameDateInMonths(context.gameDate, panel.expiryMonths);

  const role = panel.roleId ? roleCatalogue().find((r) => r.id === panel.roleId) : undefined;
  const picked = panel.positions.length === 0 && role ? [...role.slots] : panel.positions;
  out.slot = null;
  if (panel.coverAll && picked.length >= 2) {
    out.slots = [];
    out.slots_all = [...picked];
  } else {
    out.slots = [...picked];
    out.slots_all = [];
  }
  out.position_exact = panel.exact;
  out.contract_type = panel.contractType === '' ? null : panel.contractType;
  out.hide_retiring = !panel.showRetiring;
  out.hide_staff_employed = !panel.showStaff;
  out.retiring_only = null;

  if (context.fm27) {
    if (panel.reachKind === 'any') Object.assign(out, reachFilterFields(null, null));
    else {
      for (const key of Object.keys(reachFilterFields(null, null)) as Array<keyof PlayerFilter>) {
        out[key] = context.start[key] ?? null;
      }
    }
  } else {
    const kind = panel.reachKind === 'any' || !context.managedReach ? null : panel.reachKind;
    Object.assign(out, reachFilterFields(context.managedReach, kind));
    out.exclude_free_agents = kind === 'loan' ? true : null;
    out.exclude_loan_blocked = kind === 'loan' ? true : null;
  }
  out.exclude_not_for_sale = panel.hideNotForSale || panel.reachKind === 'transfer' ? true : null;

  out.strong_foot = panel.strongFoot;
  out.body_type = panel.build;
  out.attr_minimums = [...panel.attrFloors];
  out.attr_any_of = [...panel.attrAnyOf];
  out.attr_any_min = panel.attrAnyOf.length > 0 ? Math.min(panel.attrAnyCount, panel.attrAnyOf.length) : null;
  out.nation_ids = context.showNationality ? [...panel.nationIds] : [];
  out.competition_ids = [...panel.competitionIds];
  out.eu_status = panel.euStatus;
  const mode = panel.homegrownMode;
  out.homegrown_mode = mode;
  out.homegrown_club_id = mode === 'club' || mode === 'either' ? panel.homegrownClubId : null;
  out.homegrown_nation_id = mode === 'nation' || mode === 'either' ? panel.homegrownNationId : null;

  if (role) {
    out.role_attr_weights = roleWeights(role);
    out.role_fit_min = panel.fitFrom;
    out.role_fit_max = panel.fitTo < 100 ? panel.fitTo : null;
    out.role_fit_slots = [...new Set(role.slots.map(foldSlot))];
  } else {
    out.role_attr_weights = [];
    out.role_fit_min = null;
    out.role_fit_max = null;
    out.role_fit_slots = [];
  }
  const grade = REC_GRADES.find((g) => g.grade === panel.recGrade);
  out.rec_score_min = context.recShown && grade ? grade.min : null;
  out.interest27 = context.verdictsOn && panel.interest27 ? panel.interest27 : null;
  out.loan27 = context.verdictsOn && panel.loan27 ? panel.loan27 : null;
  out.within_reach27 = context.verdictsOn && panel.withinReach27 ? true : null;
  out.stat_filters = context.showClause ? statFiltersOf(panel.statRows) : [];
  return out;
}
