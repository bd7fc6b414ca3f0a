import { rowMatchesFilter, type AttributeMap } from '../players/rowFilter';
import { editionState, roleWeightsUsable, type EditionState } from '../roles/catalogue';
import { withLensFog } from '../scout/lensFog';
import type { PlayerFilter } from '../shared/filters';
import type { PlayerListRow } from '../data/playerTypes';
import type { Lens } from '../store';

// The Nation view narrows the lists it holds (call-up, pool) on the page with the player list's test.

/** Whether the filter tests attributes: minimums, an any-of set, or role weights. */
export function needsAttributes(filter: PlayerFilter): boolean {
  return (
    (filter.attr_minimums?.length ?? 0) > 0 ||
    ((filter.attr_any_of?.length ?? 0) > 0 && (filter.attr_any_min ?? 0) >= 1) ||
    (filter.role_attr_weights?.length ?? 0) > 0
  );
}

const NO_ROLE: PlayerFilter = {
  role_attr_weights: [],
  role_fit_slots: [],
  role_fit_min: null,
  role_fit_max: null,
};

/**
 * The filter the rows are tested against: the lens's fog flags set (scout fog in Scout, ability fog in
 * Moneyball), the ability bounds dropped and the fit held to the current one with ability hidden, and the
 * attribute criteria left out until the list's attributes have arrived. Role weights the save's edition cannot
 * use are dropped, as the player list drops them.
 */
export function listTestFilter(
  filter: PlayerFilter,
  lens: Lens,
  hideAbility: boolean,
  attrsArrived: boolean,
  edition: EditionState = editionState(),
): PlayerFilter {
  const fogged = withLensFog(filter, lens, hideAbility);
  const weights = fogged.role_attr_weights ?? [];
  const usable = weights.length === 0 || roleWeightsUsable(weights, edition);
  if (attrsArrived && usable) return fogged;
  if (attrsArrived) return { ...fogged, ...NO_ROLE };
  return {
    ...fogged,
    attr_minimums: [],
    attr_any_of: [],
    attr_any_min: null,
    ...NO_ROLE,
  };
}

/** The rows that pass the test, in their order; `attrs` holds the attributes that arrived, by uid. */
export function narrowRows(
  rows: readonly PlayerListRow[],
  filter: PlayerFilter,
  attrs: ReadonlyMap<number, AttributeMap> | null,
): PlayerListRow[] {
  return rows.filter((row) => rowMatchesFilter(row, attrs?.get(row.uid) ?? null, filter));
}
