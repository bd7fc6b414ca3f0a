export { buildTopRoleCatalog, precomputeEfficiency, precomputeTopRole } from './topRoleCatalog';
export type { TopRole, TopRoleCatalog } from './topRoleCatalog';
export { familiarityFactor, foldSlot } from './familiarity';
export {
  catalogRoleForWeights,
  editionState,
  installRoleCatalogue,
  roleCatalogue,
  roleWeights,
  roleWeightsUsable,
} from './catalogue';
export type { CatalogueRole, EditionState } from './catalogue';
export { gemRule, isGem, projectedRoleFit, projectionTier, wonderkidRule } from './projection';
export type { ProjectedFit, ProjectionTier, ProspectInput, ProspectLens } from './projection';
export {
  allRoleFits,
  customRoleRating,
  emptyRoleSummary,
  ipRolesOfPosition,
  roleAttributeFit,
  roleAttributeWeights,
  roleSummary,
} from './roleModel';
export type { CanonicalPlayer, RoleContribution, RoleFitResult, RoleSummary } from './roleModel';
export { moneyballGrading, productionScores, valueScore } from './moneyball';
export type { GradingContext, MoneyballGrading, ValueCandidate } from './moneyball';
