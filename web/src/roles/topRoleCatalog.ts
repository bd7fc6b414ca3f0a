import { invoke } from '../ipc';
import { SCORED_KEYS } from './catalogueData';
import { isGoalkeeperRole, positionGroupRoles } from './roleModel';
import { roleAttributeWeights } from './weightStore';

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

// The stored best-position codes the whole-save sort ranks, in this order; each role keeps the index of its first
// appearance. The wing-back slots come last so that the roles before them keep their indexes.
const TOP_ROLE_SLOTS = [
  'GK',
  'DR',
  'DL',
  'DC',
  'DM',
  'MR',
  'ML',
  'MC',
  'AMR',
  'AML',
  'AMC',
  'ST',
  'AR',
  'AL',
  'WBL',
  'WBR',
];

/**
 * The catalogue the best-role precompute scores with, built from the user's current weights: every role of
 * the slots' position groups once, with its non-zero scored weights, and the indexes of each slot's roles.
 */
export function buildTopRoleCatalog(): TopRoleCatalog {
  const roles: TopRole[] = [];
  const indexOf = new Map<string, number>();
  const rolesBySlot: Record<string, number[]> = {};
  for (const slot of TOP_ROLE_SLOTS) {
    const indexes: number[] = [];
    for (const role of positionGroupRoles(slot)) {
      let index = indexOf.get(role.id);
      if (index === undefined) {
        index = roles.length;
        indexOf.set(role.id, index);
        const own = roleAttributeWeights(role);
        const weights = SCORED_KEYS.filter((key) => (own[key] ?? 0) !== 0).map((key): [string, number] => [
          key,
          own[key]!,
        ]);
        roles.push({ id: role.id, phase: role.phase, gk: isGoalkeeperRole(role), weights });
      }
      indexes.push(index);
    }
    if (indexes.length > 0) rolesBySlot[slot] = indexes;
  }
  return { roles, roles_by_slot: rolesBySlot };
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
