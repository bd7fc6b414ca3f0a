import { NOT_FOR_SALE } from '../money/money';
import { statisticsCatalogue, type StatisticMetric } from '../profile/statistics';
import { foldSlot } from '../roles/familiarity';
import { projectedRoleFit } from '../roles/projection';
import type { PlayerFilter } from '../shared/filters';
import { isFullyKnown } from '../shared/players';
import { LOAN_REACH_THRESHOLD } from '../shortlists/effectiveFilter';
import type { PlayerListRow } from '../data/playerTypes';
import { isFiniteNumber } from '../shared/numbers';

// The page's own test of a list row against a filter, for pools the page holds itself. It follows the search's
// conditions; the reach test is the same rule as the back end's verdict (both are run on one table of cases).

const REPUTATION_TOP = 10_000;
/** Minutes a player needs before a per-90 condition counts him. */
export const PER90_MINUTES = 450;

/** Attribute key to true value; none while the attributes are not loaded. */
export type AttributeMap = Readonly<Record<string, number>> | null | undefined;

function usesAbility(filter: PlayerFilter): boolean {
  return (
    (filter.attr_minimums?.length ?? 0) > 0 ||
    ((filter.attr_any_of?.length ?? 0) > 0 && (filter.attr_any_min ?? 0) >= 1) ||
    isFiniteNumber(filter.ca_min) ||
    isFiniteNumber(filter.ca_max) ||
    isFiniteNumber(filter.pa_min) ||
    isFiniteNumber(filter.pa_max) ||
    filter.gem_only === true ||
    ((filter.role_attr_weights?.length ?? 0) > 0 &&
      (isFiniteNumber(filter.role_fit_min) || isFiniteNumber(filter.role_fit_max)))
  );
}

function outside(value: number, lo: number | null | undefined, hi: number | null | undefined): boolean {
  return (isFiniteNumber(lo) && value < lo) || (isFiniteNumber(hi) && value > hi);
}

function isFreeAgent(row: PlayerListRow): boolean {
  return row.club_display === 'Free Agent';
}

type PlayingTimeGroup = 'base' | 'rotation' | 'prospect' | 'peripheral' | 'surplus';

function playingTimeGroup(code: number | null | undefined): PlayingTimeGroup {
  switch (code) {
    case 4:
    case 5:
    case 16:
      return 'rotation';
    case 10:
    case 11:
    case 13:
      return 'prospect';
    case 7:
    case 9:
    case 20:
      return 'peripheral';
    case 22:
      return 'surplus';
    default:
      return 'base';
  }
}

/** Whether the row is beyond the managed club's reach as the filter's reach fields describe it. */
export function failsReach(row: PlayerListRow, filter: PlayerFilter): boolean {
  const managed = filter.reach_managed_club_rep;
  const threshold = filter.reach_threshold_x100;
  if (!isFiniteNumber(managed) || !isFiniteNumber(threshold)) return false;
  const loan = threshold === LOAN_REACH_THRESHOLD;
  const c = Math.max(1, managed);
  const l = Math.max(1, filter.reach_managed_league_rep ?? managed);
  const tooHigh = (r: number) => (REPUTATION_TOP - c) * 100 > 150 * (REPUTATION_TOP - r) && r >= c + 100;
  if (tooHigh(row.reputation_world ?? 0)) return true;
  if (isFiniteNumber(row.reputation_current) && tooHigh(row.reputation_current)) return true;

  const onLoan = row.contract_type === 'Loan' && isFiniteNumber(row.owner_club_id);
  const clubRep = onLoan ? row.owner_club_reputation : row.club_reputation;
  const leagueRep = onLoan ? row.owner_league_reputation : row.league_reputation;
  const tier = onLoan ? row.owner_league_tier : row.league_tier;
  const nation = onLoan ? row.owner_league_nation_id : row.league_nation_id;
  if (isFiniteNumber(clubRep) && clubRep * 100 > (loan ? 130 : 110) * c) return true;

  const managedTier = filter.reach_managed_league_tier;
  const managedNation = filter.reach_managed_league_nation_id;
  if (
    isFiniteNumber(tier) &&
    isFiniteNumber(managedTier) &&
    isFiniteNumber(nation) &&
    isFiniteNumber(managedNation) &&
    nation === managedNation
  ) {
    const group = playingTimeGroup(row.agreed_playing_time);
    const gap = loan ? (group === 'base' ? 1 : 2) : group === 'peripheral' || group === 'surplus' ? 2 : 1;
    if (managedTier - tier > gap) return true;
  } else if (!loan && isFiniteNumber(leagueRep) && leagueRep * 100 > 120 * l) {
    return true;
  }

  if (!loan && isFiniteNumber(filter.reach_value_cap)) {
    const value = row.value_native;
    if (
      !isFreeAgent(row) &&
      isFiniteNumber(value) &&
      value > 0 &&
      value !== NOT_FOR_SALE &&
      value > filter.reach_value_cap
    )
      return true;
  }
  if (!loan && isFiniteNumber(filter.reach_wage_cap)) {
    const wage = row.wage_native;
    if (isFiniteNumber(wage) && wage > 0 && wage > filter.reach_wage_cap) return true;
  }
  return false;
}

function splitSlots(text: string | null | undefined): string[] {
  return (text ?? '')
    .split(',')
    .map((s) => s.trim())
    .filter((s) => s !== '');
}

function baseSlot(code: string): string {
  return foldSlot(code);
}

function failsPositions(row: PlayerListRow, filter: PlayerFilter): boolean {
  const wanted = filter.slots ?? [];
  const all = filter.slots_all ?? [];
  if (wanted.length === 0 && all.length === 0) return false;
  const level = filter.slot_familiarity_min ?? (filter.position_exact ? 15 : 2);
  const goalkeeper = [...wanted, ...all].some((s) => baseSlot(s) === 'GK');
  let source: string[];
  if (level > 2 || goalkeeper) source = splitSlots(row.positions_natural_short);
  else {
    source = splitSlots(row.positions_short);
    if (source.length === 0) source = splitSlots(row.best_position_short);
  }
  const folded = new Set(source.map(baseSlot));
  if (wanted.length > 0 && !wanted.some((s) => folded.has(baseSlot(s)))) return true;
  if (all.length > 0) {
    if (all.some((s) => !folded.has(baseSlot(s)))) return true;
  }
  return false;
}

function roleFit(row: PlayerListRow, filter: PlayerFilter, attrs: Readonly<Record<string, number>>): number {
  const weights = filter.role_attr_weights ?? [];
  let got = 0;
  let top = 0;
  for (const [attribute, weight] of weights) {
    got += (attrs[attribute] ?? 0) * Math.abs(weight);
    top += 20 * Math.abs(weight);
  }
  let fit = top === 0 ? 0 : (got / top) * 100;
  const slots = filter.role_fit_slots ?? [];
  if (slots.length > 0) {
    const natural = new Set(splitSlots(row.positions_natural_short).map(baseSlot));
    const familiar = new Set(splitSlots(row.positions_short).map(baseSlot));
    const folded = slots.map(baseSlot);
    if (folded.some((s) => natural.has(s))) fit *= 0.9;
    else if (folded.some((s) => familiar.has(s))) fit *= 0.4;
    else fit = 0;
  }
  return fit;
}

let metricsByKey: Map<string, StatisticMetric> | null = null;

function metricOf(key: string): StatisticMetric | undefined {
  metricsByKey ??= new Map(statisticsCatalogue().map((m) => [m.key, m]));
  return metricsByKey.get(key);
}

function failsStatistics(row: PlayerListRow, filter: PlayerFilter): boolean {
  const minutes = row.minutes ?? 0;
  for (const condition of filter.stat_filters ?? []) {
    if (!isFiniteNumber(condition.min) && !isFiniteNumber(condition.max)) continue;
    const metric = metricOf(condition.metric);
    if (!metric) continue;
    const raw = metric.valueOf(row);
    if (raw === undefined) continue;
    let value: number;
    if (metric.kind !== 'count') {
      if (raw == null) return true;
      value = raw;
    } else if (condition.per90 && metric.per90) {
      if (minutes < PER90_MINUTES) return true;
      value = ((raw ?? 0) * 90) / minutes;
    } else value = raw ?? 0;
    if (outside(value, condition.min, condition.max)) return true;
  }
  return false;
}

function failsHomegrown(row: PlayerListRow, filter: PlayerFilter): boolean {
  const mode = filter.homegrown_mode;
  const clubs = row.homegrown_club_ids ?? [];
  const nations = row.homegrown_nation_ids ?? [];
  const club = isFiniteNumber(filter.homegrown_club_id)
    ? clubs.includes(filter.homegrown_club_id)
    : clubs.length > 0;
  const nation = isFiniteNumber(filter.homegrown_nation_id)
    ? nations.includes(filter.homegrown_nation_id)
    : nations.length > 0;
  if (mode === 'club') return !club;
  if (mode === 'nation') return !nation;
  if (mode === 'either') return !club && !nation;
  if (mode === 'none') return club || nation;
  return false;
}

const EU_TEXT: Readonly<Record<string, string>> = { eu: 'EU', non_eu: 'Non-EU' };

/** Whether a list row passes every criterion of the filter that the page can test. */
export function rowMatchesFilter(row: PlayerListRow, attrs: AttributeMap, input: PlayerFilter): boolean {
  let filter = input;
  if (filter.ability_fog) {
    filter = {
      ...filter,
      ca_min: null,
      ca_max: null,
      pa_min: null,
      pa_max: null,
      gem_only: null,
      role_fit_min: null,
      role_fit_max: null,
      role_attr_weights: [],
      rec_score_min: null,
    };
  }
  const ability = usesAbility(filter);
  const known = isFullyKnown(row);

  // 1. What the lens keeps hidden.
  if (filter.scout_fog && ability && !known) return false;
  if (filter.scout_unknown_only && (ability || known)) return false;
  // 2. Sex.
  if (isFiniteNumber(filter.sex) && isFiniteNumber(row.sex) && row.sex !== filter.sex) return false;
  // 3. Age, value, wage, ability.
  if (outside(row.age, filter.age_min, filter.age_max)) return false;
  if (isFiniteNumber(filter.value_min) && (row.value_native ?? 0) < filter.value_min) return false;
  if (isFiniteNumber(filter.value_max) && (row.value_native ?? Number.MAX_SAFE_INTEGER) > filter.value_max)
    return false;
  if (
    isFiniteNumber(filter.wage_max) &&
    (!isFiniteNumber(row.wage_native) || row.wage_native > filter.wage_max)
  )
    return false;
  if (
    (isFiniteNumber(filter.ca_min) || isFiniteNumber(filter.ca_max)) &&
    (!isFiniteNumber(row.ca) || outside(row.ca, filter.ca_min, filter.ca_max))
  )
    return false;
  if (
    (isFiniteNumber(filter.pa_min) || isFiniteNumber(filter.pa_max)) &&
    (!isFiniteNumber(row.pa) || outside(row.pa, filter.pa_min, filter.pa_max))
  )
    return false;
  // 4. Free agents.
  if (filter.free_agents_only && !isFreeAgent(row) && row.value_native !== 0) return false;
  if (filter.exclude_free_agents && isFreeAgent(row)) return false;
  // 5. Stored FM27 verdicts, where the lens shows them.
  if (!filter.scout_fog && !filter.ability_fog && !filter.scout_unknown_only) {
    if (filter.interest27 && filter.interest27 !== row.interest27) return false;
    if (filter.loan27 && filter.loan27 !== row.loan27) return false;
    if (filter.within_reach27 && row.interest27 !== 'interested' && row.loan27 !== 'interested') return false;
  }
  // 6. Contract and status.
  if (filter.exclude_loan_blocked && (row.unavailable_for_loan === true || row.contract_type === 'Loan'))
    return false;
  if (filter.has_release_clause && !isFiniteNumber(row.release_clause_native)) return false;
  if (
    isFiniteNumber(filter.release_clause_max) &&
    (!isFiniteNumber(row.release_clause_native) || row.release_clause_native > filter.release_clause_max)
  )
    return false;
  if (filter.unsettled && (!isFiniteNumber(row.happiness) || row.happiness >= 0)) return false;
  if (filter.has_future_transfer && !isFiniteNumber(row.future_transfer_club_id)) return false;
  if (filter.has_sell_on && !isFiniteNumber(row.sell_on_pct)) return false;
  if (filter.contract_type && row.contract_type !== filter.contract_type) return false;
  if (filter.retiring_only && row.is_retiring !== true) return false;
  if (filter.hide_retiring && !filter.retiring_only && row.is_retiring === true) return false;
  if (filter.transfer_listed_only && row.transfer_listed !== true && row.listed_by_request !== true)
    return false;
  if (filter.loan_listed_only && row.loan_listed !== true) return false;
  // 7. Playing time.
  const apps = row.apps ?? 0;
  const minutes = row.minutes ?? 0;
  if (outside(apps, filter.apps_min, filter.apps_max)) return false;
  if (outside(minutes, filter.minutes_min, filter.minutes_max)) return false;
  // 8. Gems.
  if (
    filter.gem_only &&
    !(
      isFiniteNumber(row.pa) &&
      row.pa >= 150 &&
      row.age <= 23 &&
      (!isFiniteNumber(row.value_native) || row.value_native <= 8_000_000)
    )
  )
    return false;
  // 9. Production.
  const goals = row.goals ?? 0;
  const assists = row.assists ?? 0;
  if (isFiniteNumber(filter.goals_min) && goals < filter.goals_min) return false;
  if (isFiniteNumber(filter.assists_min) && assists < filter.assists_min) return false;
  if (
    isFiniteNumber(filter.avg_rating_min) &&
    (!isFiniteNumber(row.avg_rating) || row.avg_rating < filter.avg_rating_min)
  )
    return false;
  if (
    isFiniteNumber(filter.rec_score_min) &&
    (!isFiniteNumber(row.rec_score) || row.rec_score < filter.rec_score_min)
  )
    return false;
  // 10. Per-90 minimums.
  const per90: Array<[number | null | undefined, number]> = [
    [filter.goals_per90_min, goals],
    [filter.assists_per90_min, assists],
    [filter.ga_per90_min, goals + assists],
  ];
  for (const [min, count] of per90) {
    if (!isFiniteNumber(min)) continue;
    if (minutes < PER90_MINUTES || (count * 90) / minutes < min) return false;
  }
  // 11. Statistic conditions.
  if (failsStatistics(row, filter)) return false;
  // 12. League.
  if (
    isFiniteNumber(filter.league_reputation_min) &&
    (!isFiniteNumber(row.league_reputation) || row.league_reputation < filter.league_reputation_min)
  )
    return false;
  const comps = filter.competition_ids ?? [];
  if (comps.length > 0 && !(isFiniteNumber(row.competition_id) && comps.includes(row.competition_id)))
    return false;
  // 13. Reach.
  if (failsReach(row, filter)) return false;
  // 14. Nation and EU status.
  const nations = filter.nation_ids ?? [];
  if (nations.length > 0 && !(isFiniteNumber(row.nation_id) && nations.includes(row.nation_id))) return false;
  if (filter.eu_status && filter.eu_status !== 'any') {
    const wanted = EU_TEXT[filter.eu_status] ?? 'Unknown';
    const status = row.eu_status;
    if ((status === 'EU' || status === 'Non-EU') && status !== wanted) return false;
  }
  // 15. Positions.
  if (failsPositions(row, filter)) return false;
  // 16. Attribute floors.
  const floors = filter.attr_minimums ?? [];
  if (floors.length > 0) {
    if (!attrs) return false;
    if (floors.some(([attribute, min]) => (attrs[attribute] ?? 0) < min)) return false;
  }
  const anyOf = filter.attr_any_of ?? [];
  if (anyOf.length > 0 && isFiniteNumber(filter.attr_any_min) && filter.attr_any_min >= 1) {
    if (!attrs) return false;
    const reached = anyOf.filter(([attribute, min]) => (attrs[attribute] ?? 0) >= min).length;
    if (reached < filter.attr_any_min) return false;
  }
  // 17. Role fit.
  if (
    (filter.role_attr_weights?.length ?? 0) > 0 &&
    (isFiniteNumber(filter.role_fit_min) || isFiniteNumber(filter.role_fit_max))
  ) {
    if (!attrs) return false;
    const fit = roleFit(row, filter, attrs);
    if (outside(fit, filter.role_fit_min, filter.role_fit_max)) {
      if (filter.role_fit_current_only === true) return false;
      const projected = projectedRoleFit(fit, row.age, row.ca ?? 0, row.pa ?? 0).pct;
      if (outside(projected, filter.role_fit_min, filter.role_fit_max)) return false;
    }
  }
  // 18. Home-grown.
  return !failsHomegrown(row, filter);
}
