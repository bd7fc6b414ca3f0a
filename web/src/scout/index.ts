export { readScoutStatus } from './scoutStatus';
export type { ScoutKnowledge } from './scoutStatus';
export { hiddenAbilitySort, hideAbilityFilter, lensHelpers, withLensFog } from './lensFog';
export type { LensHelpers } from './lensFog';
export { emptyRoleFitSummary, enrichPlayer, shownSummary } from './enrichment';
export type { AttributeKnowledge, EnrichmentRecord, RoleFit, RoleFitSummary } from './enrichment';
export { storedKnowledge } from './enrichment';
