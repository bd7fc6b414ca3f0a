import type { FeedbackKind } from './feedbackApi';

/** The message being written, kept in page memory while the dialog is closed; lost when the page reloads. */
export interface FeedbackDraft {
  kind: FeedbackKind;
  text: string;
  /** Sent with every attempt of this draft, so the service can tell a retry from a new message. */
  requestId: string | null;
}

let draft: FeedbackDraft | null = null;

export function feedbackDraft(): FeedbackDraft | null {
  return draft;
}

export function saveFeedbackDraft(next: FeedbackDraft): void {
  draft = { ...next };
}

export function clearFeedbackDraft(): void {
  draft = null;
}

/** Starts a draft another screen fills in (a bug report with the game's build details); it has no request id yet. */
export function presetFeedbackDraft(kind: FeedbackKind, text: string): void {
  draft = { kind, text, requestId: null };
}

/** A new request id: a random UUID, or none when the platform cannot make one. */
export function newRequestId(): string | null {
  try {
    const source = globalThis.crypto as Crypto | undefined;
    return typeof source?.randomUUID === 'function' ? source.randomUUID() : null;
  } catch {
    return null;
  }
}
