export { interestClassColour, interestClassText, interestVerdictOf, interestVerdictTitle } from './interest';
export type { InterestClass, InterestRow, InterestVerdict } from './interest';
export { SWEEP_REFRESH_MS, sweepScopeKey, useSweepWatcher } from './sweep';
export type { SweepKind, SweepRecord } from './sweep';
export { LoanCheckRun, loanErrorCode, useLoanRunner, RECRUIT_PROGRESS_EVENT } from './loanRunner';
export type { LoanCheckState, LoanErrorCode, LoanRunnerHandle, LoanSummary } from './loanRunner';
export { InterestStatusLine, LoanStatusLine, checkErrorText, summaryNotes } from './statusLines';
export { SweepBar, SWEEP_SECONDS_PER_PLAYER, sweepMinutes } from './SweepBar';
export { SWEEP_PROGRESS_EVENT, useFm27Verdicts, verdictKinds, verdictReadKey } from './verdictBars';
export type { Fm27Verdicts } from './verdictBars';
export {
  VERDICTS_PER_CALL,
  askInterestVerdicts,
  askLoanVerdicts,
  interestSupportExperimental,
  loanAskable,
} from './playerVerdicts';
export type { AskedVerdicts } from './playerVerdicts';
export { WillTheyJoinPanel } from './WillTheyJoinPanel';
export type { JoinCandidate } from './WillTheyJoinPanel';
