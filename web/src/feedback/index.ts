export { FeedbackDialog } from './FeedbackDialog';
export type { FeedbackDialogProps } from './FeedbackDialog';
export {
  clearFeedbackDraft,
  feedbackDraft,
  presetFeedbackDraft,
  saveFeedbackDraft,
  type FeedbackDraft,
} from './draft';
export {
  FEEDBACK_FAILURE_TEXTS,
  postFeedback,
  rateLimitedText,
  readLogAttachment,
  sendFeedback,
} from './feedbackApi';
export type { FeedbackInput, FeedbackKind, FeedbackResult } from './feedbackApi';
