export { interestClassColour, interestClassText, interestVerdictOf } from './interest';
export type { InterestClass, InterestRow, InterestVerdict } from './interest';
export { SWEEP_REFRESH_MS, sweepScopeKey, useSweepWatcher } from './sweep';
export type { SweepKind, SweepRecord } from './sweep';
