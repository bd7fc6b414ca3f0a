export { readScoutStatus } from './scoutStatus';
export type { ScoutKnowledge } from './scoutStatus';
