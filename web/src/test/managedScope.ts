import type { ManagedScope } from '../saves/types';

// The managed scope of a save whose human manages nothing known yet, with the given fields changed.
export function managedScope(overrides: Partial<ManagedScope> = {}): ManagedScope {
  return {
    human_uid: 1,
    managed_club_id: null,
    managed_club_name: null,
    managed_nation_id: null,
    managed_nation_name: null,
    managed_league_id: null,
    managed_league_name: null,
    managed_league_reputation: null,
    managed_league_tier: null,
    managed_league_nation_id: null,
    reference_league_id: null,
    reference_league_name: null,
    reference_league_reputation: null,
    roster: [],
    ...overrides,
  };
}
