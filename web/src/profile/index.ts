export {
  AttributeCell,
  attributeCell,
  attributeCellModel,
  attributeSortValue,
  foggedSortValue,
} from './attributeCell';
export type { AttributeCellModel } from './attributeCell';
export { CompareTray } from './CompareTray';
export { scoutedAttribute } from './enrichment';
export type { AttributeKnowledge, AttributeRecord } from './enrichment';
export { PositionCell, positionCell } from './positionCell';
export { bucketRecScore, recSortValue } from '../data/recSortValue';
export {
  FIT_POSITIONS,
  bestFitByShortPosition,
  bestFoggedRoleAtPosition,
  bestRoleAtPosition,
  bestRolesForNaturalPositions,
  catalogueFitRoles,
  fitCell,
  fitColourPct,
  fitIntervals,
  fitLabel,
  positionCandidates,
  positionFitSearch,
  scoutedPositionFitSearch,
  shortPosition,
  scoutedRoleIntervals,
} from './roleFit';
export type {
  FitPhase,
  FitPlayer,
  FitPosition,
  FitRole,
  IntervalFit,
  PositionFit,
  ScoutedPositionFit,
} from './roleFit';
export { compareSortValues, sortKeyState, sortRowsByKeys, sortTiers, toggleSortKey } from './sortTiers';
export type { SortTier, SortValue } from './sortTiers';
export {
  DERIVED_STATISTICS,
  derivedStatisticLabel,
  derivedStatistics,
  formatDerived,
  statisticLabel,
  statisticsCatalogue,
} from './statistics';
export type {
  DerivedFormat,
  DerivedStatistic,
  StatisticGroup,
  StatisticKind,
  StatisticMetric,
} from './statistics';
export { PlayerProfileView, SelectedProfile } from './ProfileView';
export type { PlayerProfileViewProps } from './ProfileView';
export { DevelopmentTab } from './DevelopmentTab';
export { WhoIsMoving } from './WhoIsMoving';
export type { SquadGroup, SquadRow } from './progression';
