export { BuildReportLink } from './BuildReportLink';
export type { FeedbackRequest, OpenFeedback } from './BuildReportLink';
export {
  COMPAT_ERROR_TEXTS,
  READ_REFUSED_PREFIX,
  compatErrorText,
  englishCompatTexts,
  isReadRefusal,
} from './compatErrorText';
export type { CompatTextKey, CompatTranslate } from './compatErrorText';
export { asCompatStatus, buildLabel, compatNotice } from './compatStatus';
export type { CompatNotice, CompatStatus, GameIdentity, RunningGame } from './compatStatus';
export { SnapshotNotice } from './SnapshotNotice';
export type { SnapshotNoticeProps } from './SnapshotNotice';
export { useCompatTranslate } from './useCompatText';
export { statusSummary } from './statusSummary';
export type { StatusSummaryInput } from './statusSummary';
