export { reachFilterFields } from './managedReach';
export type { ManagedReach, ReachFilterFields, ReachKind } from './managedReach';
export type { ReadStatus } from './types';
