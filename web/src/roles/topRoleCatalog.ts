import { invoke } from '../ipc';

/** One role of the catalogue the best-role precompute scores with. */
export interface TopRole {
  id: string;
  phase: string;
  gk: boolean;
  weights: Array<[string, number]>;
}

/** The roles to score, and for each slot the indexes of its roles in `roles`. */
export interface TopRoleCatalog {
  roles: TopRole[];
  roles_by_slot: Record<string, number[]>;
}

/** The page's current catalogue, built afresh for every call. Empty while the page has no role weights. */
export function buildTopRoleCatalog(): TopRoleCatalog {
  return { roles: [], roles_by_slot: {} };
}

/** Recomputes every player's best role fit for the catalogue; a failure leaves the stored figures as they were. */
export async function precomputeTopRole(catalog: TopRoleCatalog): Promise<void> {
  try {
    await invoke('db_precompute_top_role', { catalog });
  } catch {
    // The list shows without the role figures until the next read.
  }
}

/** Starts filling the efficiency figures (all again with `force`); not awaited, a failure changes nothing. */
export function precomputeEfficiency(force: boolean): void {
  invoke('db_precompute_efficiency', { force }).catch(() => {});
}
