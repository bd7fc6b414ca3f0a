import type { PlayerFilter } from '../shared/filters';
import type { Lens } from '../store/lens';

// What a lens may reveal of a player search. Full shows every true value unless the user hides ability;
// Scout searches only what the user's scouts know; Moneyball never reads ability.

const HIDDEN_SORTS: Readonly<Record<string, string>> = {
  ca: 'value',
  pa: 'value',
  top_ip_proj_pct: 'top_ip_pct',
  top_oop_proj_pct: 'top_oop_pct',
};

/** The sort key a search may use with ability hidden: no sort and the ability sorts become value. */
export function hiddenAbilitySort(sortBy: string | null | undefined): string {
  if (sortBy == null) return 'value';
  return HIDDEN_SORTS[sortBy] ?? sortBy;
}

/** The filter with the criteria that would reveal ability cleared, and the fit bounds held to the current fit. */
export function hideAbilityFilter<F extends PlayerFilter>(filter: F): F {
  return {
    ...filter,
    ca_min: null,
    ca_max: null,
    pa_min: null,
    pa_max: null,
    gem_only: null,
    role_fit_current_only: true,
    sort_by: hiddenAbilitySort(filter.sort_by),
  };
}

/** The lens transform every player-search filter passes through before it reaches the back end. */
export function withLensFog<F extends PlayerFilter>(filter: F, lens: Lens, hideAbility: boolean): F {
  const base = lens === 'full' && hideAbility ? hideAbilityFilter(filter) : filter;
  return { ...base, scout_fog: lens === 'scout', ability_fog: lens === 'moneyball' };
}

/** The same transform under the name the lens rules use. */
export const withFogFlags = withLensFog;

/**
 * The fog flag the club and nation directories are sent as `scoutFog`: on in the Scout lens and in Full with
 * ability hidden.
 */
export function scoutFogFlag(lens: Lens, hideAbility: boolean): boolean {
  return lens === 'scout' || (lens === 'full' && hideAbility);
}

const ABILITY_SORTS = new Set(['ca', 'pa', 'top_ip_proj_pct', 'top_oop_proj_pct']);

/** Whether a filter asks about ability: an ability bound, the gem switch, or an ability sort. */
export function usesAbilityFilter(filter: PlayerFilter): boolean {
  return (
    filter.ca_min != null ||
    filter.ca_max != null ||
    filter.pa_min != null ||
    filter.pa_max != null ||
    filter.gem_only === true ||
    ABILITY_SORTS.has(filter.sort_by ?? '')
  );
}

/** The lens questions the views ask. */
export interface LensHelpers {
  abilityShown: boolean;
  abilityHiddenInFull: boolean;
  /** The lens the prospect tags (wonderkid, gem) judge by. */
  prospectLens: Lens;
  roleScoresAllowed: boolean;
}

export function lensHelpers(lens: Lens, hideAbility: boolean): LensHelpers {
  const abilityHiddenInFull = lens === 'full' && hideAbility;
  return {
    abilityShown: lens === 'full' && !hideAbility,
    abilityHiddenInFull,
    prospectLens: abilityHiddenInFull ? 'scout' : lens,
    roleScoresAllowed: lens !== 'moneyball',
  };
}
