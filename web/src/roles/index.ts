export { buildTopRoleCatalog, precomputeEfficiency, precomputeTopRole } from './topRoleCatalog';
export type { TopRole, TopRoleCatalog } from './topRoleCatalog';
export { competenceBand, expandSlot, familiarityFactor, foldSlot, modelSlot } from './familiarity';
export type { CompetenceBand } from './familiarity';
export { toEnginePlayer as canonicalPlayer } from '../data/engineGlue';
export {
  catalogRoleForWeights,
  catalogueRole,
  editionState,
  homeSlot,
  installRoleCatalogue,
  roleCatalogue,
  roleWeights,
  roleWeightsUsable,
  slotRoles,
} from './catalogue';
export type { CatalogueRole, EditionState } from './catalogue';
export { gemRule, isGem, projectFit, projectedRoleFit, projectionTier, wonderkidRule } from './projection';
export type { ProjectedFit, ProjectionTier, ProspectInput, ProspectLens } from './projection';
export {
  allRoleFits,
  createRoleFitEngine,
  customRoleRating,
  emptyRoleSummary,
  ipRolesOfPosition,
  playablePositions,
  playerTypeOf,
  positionGroupRoles,
  roleAttributeFit,
  roleAttributeWeights,
  roleFit,
  roleFitsByPhase,
  roleSummary,
} from './roleModel';
export type {
  CanonicalPlayer,
  PlayablePosition,
  RoleContribution,
  RoleFit,
  RoleFitProvider,
  RoleFitResult,
  RolePlayer,
  RoleSummary,
} from './roleModel';
export { ROLE_RECORDS, ROLE_SLOTS, SLOT_MAPS, mirrorSlot } from './catalogueData';
export type { RoleRecord } from './catalogueData';
export { ageFactor, moneyballGrading, productionScores, valueScore } from './moneyball';
export type { GradingContext, MoneyballGrading, ValueCandidate } from './moneyball';
export { signingAssessment } from './signingAssessment';
export type { AssessmentInput, AssessmentReason, SigningAssessment } from './signingAssessment';
