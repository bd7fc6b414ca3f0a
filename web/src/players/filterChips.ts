import { recGrade } from '../data/recommendation';
import { formatGameDate } from '../data/gameDate';
import { attributeTerm, bodyTypeLabel, contractTypeTerm, gameTerm, positionTerm } from '../i18n/terms';
import { formatMoney, formatWage } from '../money';
import { statisticsCatalogue } from '../profile/statistics';
import { catalogRoleForWeights, editionState, roleCatalogue, roleWeightsUsable } from '../roles/catalogue';
import type { EditionState } from '../roles/catalogue';
import type { PlayerFilter } from '../shared/filters';
import { interestClassText, type InterestClass } from '../verdicts';
import { LOAN_REACH_THRESHOLD, reachClearPatch } from '../shortlists/effectiveFilter';
import { isFiniteNumber } from '../shared/numbers';

/** One active criterion: its key text, value text and the patch that clears it. */
export interface FilterChip {
  key: string;
  k: string;
  v: string;
  clearPatch: PlayerFilter;
}

export type ChipText = (key: string, options?: Record<string, unknown>) => string;

export interface ChipContext {
  natName: (id: number) => string;
  compName: (id: number) => string;
  shortlist: { on: boolean; listName: string };
  /** False hides the FM27 verdict chips. */
  interest27On?: boolean;
  /** The open save's edition; the current one when left out. */
  edition?: EditionState;
}

const INTEREST_CLASSES = new Set<string>(['interested', 'notInterested', 'unknown']);

/** "{lo}–{hi}", "≤{hi}" or "≥{lo}"; null without a bound. */
function range(
  lo: number | null | undefined,
  hi: number | null | undefined,
  show: (v: number) => string = String,
): string | null {
  if (isFiniteNumber(lo) && isFiniteNumber(hi)) return `${show(lo)}–${show(hi)}`;
  if (isFiniteNumber(hi)) return `≤${show(hi)}`;
  if (isFiniteNumber(lo)) return `≥${show(lo)}`;
  return null;
}

function slotsOf(filter: PlayerFilter): string[] {
  if ((filter.slots?.length ?? 0) > 0) return filter.slots ?? [];
  return filter.slot ? [filter.slot] : [];
}

/** The chips of a filter, one per active criterion, in the bar's fixed order. */
export function filterChips(filter: PlayerFilter, context: ChipContext, t: ChipText): FilterChip[] {
  const chips: FilterChip[] = [];
  const add = (key: string, k: string, v: string, clearPatch: PlayerFilter) =>
    chips.push({ key, k, v, clearPatch });
  const status = t('chip.status');
  const edition = context.edition ?? editionState();
  const verdictsOn = context.interest27On !== false;

  if (context.shortlist.on) add('shortlist', t('chip.shortlist'), context.shortlist.listName, {});
  if (isFiniteNumber(filter.age_min) || isFiniteNumber(filter.age_max)) {
    add('age', t('chip.age'), `${filter.age_min ?? 14}–${filter.age_max ?? 45}`, {
      age_min: null,
      age_max: null,
    });
  }
  if (isFiniteNumber(filter.value_min) || isFiniteNumber(filter.value_max)) {
    const hi = isFiniteNumber(filter.value_max) ? formatMoney(filter.value_max) : '∞';
    add('value', t('chip.value'), `${formatMoney(filter.value_min ?? 0)}–${hi}`, {
      value_min: null,
      value_max: null,
    });
  }

  const weights = filter.role_attr_weights ?? [];
  const roleChip =
    weights.length > 0 &&
    roleWeightsUsable(weights, edition) &&
    (isFiniteNumber(filter.role_fit_min) || isFiniteNumber(filter.role_fit_max));
  const slots = slotsOf(filter);
  if (slots.length > 0 && !roleChip) {
    add('pos', t('chip.pos'), slots.map(positionTerm).join('/'), {
      slot: null,
      slots: [],
      position_exact: false,
    });
  }
  if ((filter.slots_all?.length ?? 0) > 0) {
    add('posall', t('chip.covers'), (filter.slots_all ?? []).map(positionTerm).join(' + '), {
      slots_all: [],
    });
  }
  if (filter.position_exact && slots.length > 0 && !roleChip) {
    add('exact', t('chip.match'), t('chip.exactPosition'), { position_exact: false });
  }
  if (roleChip) {
    const roleId = catalogRoleForWeights(weights);
    const role = roleId ? roleCatalogue().find((r) => r.id === roleId) : undefined;
    const pct = `${range(filter.role_fit_min, filter.role_fit_max)}%`;
    add('role', role ? t('chip.role') : t('chip.roleFit'), role ? `${gameTerm(role.name)} ${pct}` : pct, {
      role_attr_weights: [],
      role_fit_slots: [],
      slots: [],
      role_fit_min: null,
      role_fit_max: null,
    });
  }
  const ca = range(filter.ca_min, filter.ca_max);
  if (ca) add('ca', t('chip.ca'), ca, { ca_min: null, ca_max: null });
  const pa = range(filter.pa_min, filter.pa_max);
  if (pa) add('pa', t('chip.pa'), pa, { pa_min: null, pa_max: null });
  if (isFiniteNumber(filter.wage_max)) {
    add('wage', t('chip.wage'), `≤${formatWage(filter.wage_max)}`, { wage_max: null });
  }
  if (filter.free_agents_only) add('free', status, t('chip.free'), { free_agents_only: null });
  if (filter.is_regen === true) add('newgen', status, t('chip.newgen'), { is_regen: null });
  if (filter.transfer_listed_only) {
    add('tl', status, t('chip.transferListed'), { transfer_listed_only: null });
  }
  if (filter.loan_listed_only) add('ll', status, t('chip.loanListed'), { loan_listed_only: null });
  const fm27TransferReach =
    edition.fm27 &&
    isFiniteNumber(filter.reach_threshold_x100) &&
    filter.reach_threshold_x100 !== LOAN_REACH_THRESHOLD;
  if (filter.exclude_not_for_sale && !fm27TransferReach) {
    add('nfs', status, t('chip.hideNfs'), { exclude_not_for_sale: null });
  }
  if (filter.retiring_only) add('retonly', status, t('chip.retiringOnly'), { retiring_only: null });
  if (filter.hide_retiring === false) {
    add('inclret', status, t('chip.inclRetiring'), { hide_retiring: true });
  }
  if (filter.hide_staff_employed === false) {
    add('inclstaff', status, t('chip.inclStaff'), { hide_staff_employed: true });
  }
  if (filter.is_ours_only) add('ours', status, t('chip.ours'), { is_ours_only: null });
  if (filter.gem_only) add('gem', status, t('chip.gem'), { gem_only: null });

  const homegrown = filter.homegrown_mode;
  if (homegrown === 'club' || homegrown === 'nation' || homegrown === 'either' || homegrown === 'none') {
    let text: string;
    if (homegrown === 'club') text = t('chip.hgClub');
    else if (homegrown === 'nation') {
      text = isFiniteNumber(filter.homegrown_nation_id)
        ? t('chip.hgNationNamed', { nation: context.natName(filter.homegrown_nation_id) })
        : t('chip.hgNation');
    } else if (homegrown === 'either') text = t('chip.hgEither');
    else text = t('chip.hgNone');
    add('homegrown', t('chip.homegrown'), text, {
      homegrown_mode: null,
      homegrown_club_id: null,
      homegrown_nation_id: null,
    });
  }
  if (filter.unsettled) add('unsettled', status, t('chip.unsettled'), { unsettled: null });
  if (filter.has_future_transfer) {
    add('futuremove', status, t('chip.futureMove'), { has_future_transfer: null });
  }
  if (filter.has_sell_on) add('sellon', status, t('chip.sellOn'), { has_sell_on: null });

  const played = t('chip.played');
  if (isFiniteNumber(filter.apps_min))
    add('apps', played, `≥${filter.apps_min} ${t('chip.apps')}`, { apps_min: null });
  if (isFiniteNumber(filter.minutes_min)) {
    add('mins', played, `≥${filter.minutes_min} ${t('chip.mins')}`, { minutes_min: null });
  }
  if (isFiniteNumber(filter.apps_max))
    add('appsmax', played, `≤${filter.apps_max} ${t('chip.apps')}`, { apps_max: null });
  if (isFiniteNumber(filter.minutes_max)) {
    add('minsmax', played, `≤${filter.minutes_max} ${t('chip.mins')}`, { minutes_max: null });
  }
  if (isFiniteNumber(filter.goals_min))
    add('g', t('chip.goals'), `≥${filter.goals_min}`, { goals_min: null });
  if (isFiniteNumber(filter.assists_min)) {
    add('a', t('chip.assists'), `≥${filter.assists_min}`, { assists_min: null });
  }
  if (isFiniteNumber(filter.avg_rating_min)) {
    add('rtg', t('chip.rating'), `≥${filter.avg_rating_min}`, { avg_rating_min: null });
  }
  if (isFiniteNumber(filter.rec_score_min)) {
    add('recmin', t('chip.rec'), `≥ ${recGrade(filter.rec_score_min)}`, { rec_score_min: null });
  }
  if (isFiniteNumber(filter.goals_per90_min)) {
    add('gp90', 'G/90', `≥${filter.goals_per90_min}`, { goals_per90_min: null });
  }
  if (isFiniteNumber(filter.assists_per90_min)) {
    add('ap90', 'A/90', `≥${filter.assists_per90_min}`, { assists_per90_min: null });
  }
  if (isFiniteNumber(filter.ga_per90_min))
    add('gap90', 'G+A/90', `≥${filter.ga_per90_min}`, { ga_per90_min: null });

  const stats = filter.stat_filters ?? [];
  if (stats.length > 0) {
    const catalogue = new Map(statisticsCatalogue().map((m) => [m.key, m]));
    stats.forEach((condition, index) => {
      const metric = catalogue.get(condition.metric);
      const value = range(condition.min, condition.max);
      if (!metric || !value) return;
      const label = condition.per90 && metric.per90 ? `${metric.label} / 90` : metric.label;
      add(`stat:${condition.metric}:${index}`, label, value, {
        stat_filters: stats.filter((_, i) => i !== index),
      });
    });
  }

  if (isFiniteNumber(filter.contract_expiry_max_packed)) {
    const date = formatGameDate(filter.contract_expiry_max_packed);
    add('expiry', t('chip.contract'), date ? `expires ≤ ${date}` : '1y', {
      contract_expiry_max_packed: null,
    });
  }
  if (filter.contract_type) {
    add('ct', t('chip.contractType'), contractTypeTerm(filter.contract_type), {
      contract_type: null,
    });
  }
  if (filter.has_release_clause) {
    add('clause', t('chip.clause'), t('chip.hasOne'), { has_release_clause: null });
  }
  if (isFiniteNumber(filter.release_clause_max)) {
    add('clausemax', t('chip.clause'), `≤ ${formatMoney(filter.release_clause_max)}`, {
      release_clause_max: null,
    });
  }
  if (isFiniteNumber(filter.height_min) || isFiniteNumber(filter.height_max)) {
    add('height', t('chip.height'), `${filter.height_min ?? '…'}–${filter.height_max ?? '…'}cm`, {
      height_min: null,
      height_max: null,
    });
  }
  if (filter.strong_foot) {
    add('foot', t('chip.foot'), t('chip.strongFoot', { foot: filter.strong_foot }), {
      strong_foot: null,
    });
  }
  if (isFiniteNumber(filter.body_type)) {
    const name = bodyTypeLabel(filter.body_type);
    add('build', t('chip.build'), name ?? `#${filter.body_type}`, { body_type: null });
  }
  if (filter.eu_status && filter.eu_status !== 'any') {
    const text =
      filter.eu_status === 'eu'
        ? t('chip.euOnly')
        : filter.eu_status === 'non_eu'
          ? t('chip.nonEuOnly')
          : t('chip.euUnknown');
    add('eu', t('chip.eu'), text, { eu_status: null });
  }
  const nations = filter.nation_ids ?? [];
  for (const id of nations) {
    add(`nat:${id}`, t('chip.nation'), context.natName(id), {
      nation_ids: nations.filter((n) => n !== id),
    });
  }
  if (isFiniteNumber(filter.nation_id)) {
    add('natsingle', t('chip.nation'), context.natName(filter.nation_id), { nation_id: null });
  }
  const comps = filter.competition_ids ?? [];
  for (const id of comps) {
    add(`comp:${id}`, t('chip.league'), context.compName(id), {
      competition_ids: comps.filter((c) => c !== id),
    });
  }
  if (isFiniteNumber(filter.league_reputation_min)) {
    add('lrep', t('chip.league'), `rep ≥${filter.league_reputation_min}`, {
      league_reputation_min: null,
    });
  }
  if (isFiniteNumber(filter.club_id)) add('club', t('chip.club'), `#${filter.club_id}`, { club_id: null });
  const floors = filter.attr_minimums ?? [];
  for (const [attribute, min] of floors) {
    add(`attr:${attribute}`, attributeTerm(attribute), `≥${min}`, {
      attr_minimums: floors.filter(([a]) => a !== attribute),
    });
  }
  const anyOf = filter.attr_any_of ?? [];
  if (isFiniteNumber(filter.attr_any_min) && filter.attr_any_min >= 1 && anyOf.length > 0) {
    add('attrany', t('chip.anyOf'), `${filter.attr_any_min} of ${anyOf.length}`, {
      attr_any_of: [],
      attr_any_min: null,
    });
  }
  if (verdictsOn && filter.interest27 && INTEREST_CLASSES.has(filter.interest27)) {
    add('interest', t('chip.interest'), interestClassText(filter.interest27 as InterestClass), {
      interest27: null,
    });
  }
  if (verdictsOn && filter.loan27 && INTEREST_CLASSES.has(filter.loan27)) {
    add('loanint', gameTerm('Loan only'), interestClassText(filter.loan27 as InterestClass), {
      loan27: null,
    });
  }
  if (verdictsOn && filter.within_reach27) {
    add('withinreach', t('chip.withinReach'), t('chip.transferOrLoan'), {
      within_reach27: null,
    });
  }
  if (!edition.fm27 && isFiniteNumber(filter.reach_threshold_x100)) {
    add(
      'reach',
      t('chip.realistic'),
      filter.reach_threshold_x100 === LOAN_REACH_THRESHOLD ? t('chip.loan') : t('chip.transfer'),
      reachClearPatch(filter) ?? {},
    );
  }
  return chips;
}
