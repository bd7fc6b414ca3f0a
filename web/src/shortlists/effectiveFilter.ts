import { roleWeightsUsable, type EditionState } from '../roles/catalogue';
import type { PlayerFilter } from '../shared/filters';
import type { ShortlistCollection } from './collection';
import type { Lens } from '../store/lens';

const ABILITY_BOUNDS = ['ca_min', 'ca_max', 'pa_min', 'pa_max'] as const;

/** Merged over a preset when it is applied: the criteria the lens cannot search are cleared. */
export function lensFilterPatch(lens: Lens, hideAbility: boolean): PlayerFilter {
  const patch: PlayerFilter = {};
  if (lens === 'full' && !hideAbility) return patch;
  for (const key of ABILITY_BOUNDS) patch[key] = null;
  if (lens === 'full') patch.gem_only = null;
  return patch;
}

const REACH_FIELDS = [
  'reach_managed_club_rep',
  'reach_managed_league_rep',
  'reach_threshold_x100',
  'reach_value_cap',
  'reach_wage_cap',
  'reach_managed_league_tier',
  'reach_managed_league_nation_id',
] as const;

/** The loan form of the within-reach condition is marked by its threshold. */
export const LOAN_REACH_THRESHOLD = 160;

/** The patch that takes a within-reach filter away, with the exclusions that came with it; null without one. */
export function reachClearPatch(filter: PlayerFilter): PlayerFilter | null {
  const threshold = filter.reach_threshold_x100;
  if (threshold == null) return null;
  const patch: PlayerFilter = {};
  for (const key of REACH_FIELDS) patch[key] = null;
  if (threshold === LOAN_REACH_THRESHOLD) {
    patch.exclude_free_agents = null;
    patch.exclude_loan_blocked = null;
  } else {
    patch.exclude_not_for_sale = null;
  }
  return patch;
}

/** A role filter is active when it has weights and a fit bound. */
export function roleFitFilterActive(filter: PlayerFilter): boolean {
  return (
    (filter.role_attr_weights?.length ?? 0) > 0 &&
    (filter.role_fit_min != null || filter.role_fit_max != null)
  );
}

/** The list the shortlist view shows: the active one, else the first. */
export function activeShortlistUids(collection: ShortlistCollection): number[] {
  const list = collection.lists.find((l) => l.id === collection.activeId) ?? collection.lists[0];
  return list ? [...list.uids] : [];
}

/** What the effective filter depends on beside the filter itself. */
export interface EffectiveFilterContext {
  edition: EditionState;
  shortlistView: boolean;
  shortlistColl: ShortlistCollection;
}

/**
 * The filter the search commands receive (before the lens transform): an unusable role filter dropped, the
 * page's reach filter taken off on FM27 (which answers reach through stored verdicts), and the active
 * shortlist's uids in shortlist view, where an empty list matches nobody.
 */
export function effectiveFilter(filter: PlayerFilter, context: EffectiveFilterContext): PlayerFilter {
  let result: PlayerFilter = { ...filter };
  const weights = result.role_attr_weights ?? [];
  if (weights.length > 0 && !roleWeightsUsable(weights, context.edition)) {
    result = { ...result, role_attr_weights: [], role_fit_slots: [], role_fit_min: null, role_fit_max: null };
  }
  if (context.edition.fm27) {
    const clear = reachClearPatch(result);
    if (clear) result = { ...result, ...clear };
  }
  if (context.shortlistView) {
    const uids = activeShortlistUids(context.shortlistColl);
    result.uids = uids.length > 0 ? uids : [-1];
  }
  return result;
}
