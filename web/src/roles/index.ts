export { buildTopRoleCatalog, precomputeEfficiency, precomputeTopRole } from './topRoleCatalog';
export type { TopRole, TopRoleCatalog } from './topRoleCatalog';
export { competenceBand, expandSlot, familiarityFactor, foldSlot, modelSlot } from './familiarity';
export type { CompetenceBand } from './familiarity';
export { toEnginePlayer as canonicalPlayer } from '../data/engineGlue';
export {
  catalogRoleForWeights,
  catalogueRole,
  editionCatalogue,
  editionState,
  homeSlot,
  installRoleCatalogue,
  ipRolesOfPosition,
  roleCatalogue,
  roleIdByName,
  roleWeights,
  roleWeightsUsable,
  slotRoles,
} from './catalogue';
export type { CatalogueRole, EditionState } from './catalogue';
export { roleAbbreviation } from './roleAbbreviation';
export { gemRule, isGem, projectFit, projectedRoleFit, projectionTier, wonderkidRule } from './projection';
export type { ProjectedFit, ProjectionTier, ProspectInput, ProspectLens } from './projection';
export {
  allRoleFits,
  countsAsGoalkeeper,
  createRoleFitEngine,
  customRoleRating,
  editionStyles,
  emptyRoleSummary,
  isGoalkeeperRole,
  playablePositions,
  playerTypeOf,
  positionGroupRoles,
  roleAttributeFit,
  roleCatalog,
  roleFit,
  roleFitsByPhase,
  roleSummary,
  styleFits,
} from './roleModel';
export type {
  CanonicalPlayer,
  PlayablePosition,
  PositionRole,
  RoleContribution,
  RoleFit,
  RoleFitProvider,
  RoleFitResult,
  RolePlayer,
  RoleSummary,
  StyleFit,
} from './roleModel';
export {
  ATTRIBUTE_NAMES,
  EDITION_RECORD,
  PERSONALITY_KEYS,
  ROLE_RECORDS,
  ROLE_SLOTS,
  SCORED_KEYS,
  SLOT_MAPS,
  TACTICAL_STYLES,
  WEIGHT_GROUPS,
  mirrorSlot,
} from './catalogueData';
export type { EditionRecord, RoleRecord, TacticalStyle, WeightGroup } from './catalogueData';
export {
  EXPORT_FILE_NAMES,
  WEIGHT_KEYS,
  WEIGHT_POSITIONS,
  clampWeight,
  defaultPositionWeights,
  defaultRoleWeights,
  exportWeights,
  importWeights,
  positionWeights,
  readWeights,
  resetAllWeights,
  resetWeights,
  roleAttributeWeights,
  setWeight,
} from './weightStore';
export type { ImportFailure, ImportResult, WeightKind, WeightMap } from './weightStore';
export {
  ROLES_UNAVAILABLE,
  SCORES_UNAVAILABLE,
  ageFactor,
  breakpointSet,
  installPageMoneyballEngine,
  moneyballGrading,
  productionScores,
  rowPerformances,
  valueScore,
  valueScoreDetail,
} from './moneyball';
export type {
  GradedRow,
  GradingContext,
  MoneyballGrading,
  ValueCandidate,
  ValueScoreDetail,
} from './moneyball';
export {
  ARCHETYPES,
  COHORT_LABELS,
  archetypeById,
  evaluateMoneyball,
  percentileOf,
  seasonMetrics,
} from './moneyballEngine';
export type { Breakpoints, MoneyballEvaluation, MoneyballInput } from './moneyballEngine';
export { signingAssessment } from './signingAssessment';
export type { AssessmentInput, AssessmentReason, SigningAssessment } from './signingAssessment';
export { cellRoles, growthProjection, roleFitsAvailable } from './planningServices';
export type { GrowthProjection } from './planningServices';
