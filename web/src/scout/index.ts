export { readScoutStatus } from './scoutStatus';
export type { ScoutKnowledge } from './scoutStatus';
export {
  hiddenAbilitySort,
  hideAbilityFilter,
  lensHelpers,
  scoutFogFlag,
  usesAbilityFilter,
  withFogFlags,
  withLensFog,
} from './lensFog';
export type { LensHelpers } from './lensFog';
export { emptyRoleFitSummary, enrichPlayer, shownSummary } from './enrichment';
export type { AttributeKnowledge, EnrichmentRecord, RoleFit, RoleFitSummary } from './enrichment';
export { storedKnowledge } from './enrichment';
export {
  FALLBACK_FOG_SALT,
  attributeDisplay,
  attributeDifficulty,
  attributeFingerprint,
  bestPositionRoleWeights,
  computedFog,
  defaultDifficulty,
  fogApplies,
  fogAttribute,
  fogDraw,
  fogForRow,
  fogHash,
  fogSalt,
  fogSpread,
  foggedAttributesAnswer,
  foggedPointValues,
  foggedRoleFit,
  foggedRoleFit as FoggedRoleFit,
  foggedSummary,
  knowledgeTier,
  placeFogWindow,
  roleFitRange,
} from './fog';
export type { AttributeDisplay, AttributesAnswer, FogInput, FogMap, FogRecord, RoleWeightMap } from './fog';
export { installScoutRatingEngine, scoutRatingEngine } from './ratingEngine';
export { maskUnscoutedRows } from './maskRows';
export type { MaskableRow } from './maskRows';
