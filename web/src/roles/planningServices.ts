import { editionState, slotRoles, type CatalogueRole } from './catalogue';
import { projectedRoleFit, projectionTier, type ProjectionTier } from './projection';

// What the squad-planning tools take of the role engine, each a thin name over its rules.

/** Whether role fits can be worked out for the open save's edition. */
export function roleFitsAvailable(): boolean {
  return editionState().catalogueUsable;
}

/** The roles a pitch cell offers in each phase, in the slot map's order. */
export function cellRoles(cell: string): { IP: CatalogueRole[]; OOP: CatalogueRole[] } {
  return { IP: slotRoles(cell, 'IP'), OOP: slotRoles(cell, 'OOP') };
}

export interface GrowthProjection {
  /** The projected fit, 0..100. */
  pct: number;
  /** The projected fit less the current one. */
  change: number;
  tier: ProjectionTier;
}

/** A role fit projected with the player's age and abilities, with the tier its change reads as. */
export function growthProjection(
  fit: number,
  age: number,
  ca: number | null | undefined,
  pa: number | null | undefined,
): GrowthProjection {
  const projected = projectedRoleFit(fit, age, ca, pa);
  return { pct: projected.pct, change: projected.change, tier: projectionTier(projected.change) };
}
