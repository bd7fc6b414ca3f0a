import { invoke } from '../ipc';
import { postJson } from '../shared/makerService';

export type FeedbackKind = 'idea' | 'bug' | 'other';
export const FEEDBACK_KINDS: readonly FeedbackKind[] = ['idea', 'bug', 'other'];

export const SUGGESTIONS_PATH = '/api/suggestions';
export const MAX_MESSAGE = 2000;
export const LOG_NAME = 'diredirid.oze';
export const PLAIN_TIMEOUT_MS = 8_000;
export const WITH_LOG_TIMEOUT_MS = 30_000;

export type FeedbackFailureCode =
  'validation' | 'too_large' | 'rate_limited' | 'network' | 'malformed_json' | 'server';

export type FeedbackResult =
  | { ok: true; id?: string }
  | { ok: false; code: FeedbackFailureCode; message: string; retryAfterSec?: number };

/** What the user reads for each failure: fixed English texts. */
export const FEEDBACK_FAILURE_TEXTS: Readonly<Record<Exclude<FeedbackFailureCode, 'rate_limited'>, string>> =
  {
    validation: 'Please enter a message before sending.',
    too_large: 'That message is too long — please shorten it and try again.',
    network: "Couldn't reach the server — check your connection and try again.",
    malformed_json: 'Something went wrong sending that — please try again.',
    server: 'Something went wrong sending that — please try again.',
  };

export function rateLimitedText(retryAfterSec?: number): string {
  return retryAfterSec !== undefined
    ? `Too many messages — try again in ${retryAfterSec}s.`
    : 'Too many messages — please try again in a minute.';
}

function failure(code: Exclude<FeedbackFailureCode, 'rate_limited'>): FeedbackResult {
  return { ok: false, code, message: FEEDBACK_FAILURE_TEXTS[code] };
}

export interface LogAttachment {
  log: string;
  logName: string;
  logBytes?: number;
}

export interface FeedbackBody {
  kind: FeedbackKind;
  message: string;
  appVersion?: string;
  saveType?: string;
  clientRequestId?: string;
  log?: string;
  logName?: string;
  logBytes?: number;
}

/** The two outcomes of one request that are not an answer for the user: nothing came back, or the log was refused. */
export type PostOutcome = FeedbackResult | 'no_answer' | 'log_too_large';

function bodyCode(body: string): unknown {
  try {
    const parsed: unknown = JSON.parse(body);
    return typeof parsed === 'object' && parsed !== null ? (parsed as { code?: unknown }).code : undefined;
  } catch {
    return undefined;
  }
}

function bodyId(body: string): string | undefined {
  try {
    const parsed: unknown = JSON.parse(body);
    const id = typeof parsed === 'object' && parsed !== null ? (parsed as { id?: unknown }).id : undefined;
    return typeof id === 'string' ? id : undefined;
  } catch {
    return undefined;
  }
}

/** Seconds to wait from a `Retry-After` header, when it is a positive number (a date is not used). */
export function retryAfterSeconds(header: string | null): number | undefined {
  if (header === null || header.trim() === '') return undefined;
  const seconds = Number(header);
  return Number.isFinite(seconds) && seconds > 0 ? seconds : undefined;
}

/** One request to the service, read into a result. */
export async function postFeedback(body: FeedbackBody, timeoutMs: number): Promise<PostOutcome> {
  let answer;
  try {
    answer = await postJson(SUGGESTIONS_PATH, body, timeoutMs);
  } catch {
    return 'no_answer';
  }
  const { status } = answer;
  if (status >= 200 && status <= 299) {
    const id = bodyId(answer.body);
    return id !== undefined ? { ok: true, id } : { ok: true };
  }
  if (status === 429) {
    const retryAfterSec = retryAfterSeconds(answer.retryAfter);
    return retryAfterSec !== undefined
      ? { ok: false, code: 'rate_limited', message: rateLimitedText(retryAfterSec), retryAfterSec }
      : { ok: false, code: 'rate_limited', message: rateLimitedText() };
  }
  if (status === 413)
    return bodyCode(answer.body) === 'log_too_large' ? 'log_too_large' : failure('too_large');
  if (status === 400)
    return failure(bodyCode(answer.body) === 'malformed_json' ? 'malformed_json' : 'validation');
  return failure('server');
}

export interface FeedbackInput {
  kind: FeedbackKind;
  message: string;
  appVersion?: string | undefined;
  saveType?: string | undefined;
  clientRequestId?: string | undefined;
  log?: string | undefined;
  logName?: string | undefined;
  logBytes?: number | undefined;
}

function withoutLog(outcome: PostOutcome): FeedbackResult {
  if (outcome === 'no_answer') return failure('network');
  if (outcome === 'log_too_large') return failure('server');
  return outcome;
}

/**
 * Validates and sends one message. A log that the service finds too large, or a request with a log that gets
 * no answer in time, is sent once more without the log.
 */
export async function sendFeedback(input: FeedbackInput): Promise<FeedbackResult> {
  const message = input.message.trim();
  if (message === '') return failure('validation');
  if (message.length > MAX_MESSAGE) return failure('too_large');
  const plain: FeedbackBody = { kind: input.kind, message };
  if (input.appVersion) plain.appVersion = input.appVersion;
  if (input.saveType) plain.saveType = input.saveType;
  if (input.clientRequestId) plain.clientRequestId = input.clientRequestId;
  if (input.log === undefined) return withoutLog(await postFeedback(plain, PLAIN_TIMEOUT_MS));

  const full: FeedbackBody = { ...plain, log: input.log, logName: input.logName ?? LOG_NAME };
  if (typeof input.logBytes === 'number') full.logBytes = input.logBytes;
  const outcome = await postFeedback(full, WITH_LOG_TIMEOUT_MS);
  if (outcome !== 'no_answer' && outcome !== 'log_too_large') return outcome;
  return withoutLog(await postFeedback(plain, PLAIN_TIMEOUT_MS));
}

/** The standard base64 (with padding) of a text encoded as UTF-8. */
export function base64Utf8(text: string): string {
  const bytes = new TextEncoder().encode(text);
  let binary = '';
  const CHUNK = 0x8000;
  for (let i = 0; i < bytes.length; i += CHUNK)
    binary += String.fromCharCode(...bytes.subarray(i, i + CHUNK));
  return btoa(binary);
}

/** The application's log, ready to attach; null when it cannot be read or is empty. */
export async function readLogAttachment(): Promise<LogAttachment | null> {
  let tail: unknown;
  try {
    tail = await invoke('read_app_log');
  } catch {
    return null;
  }
  if (typeof tail !== 'object' || tail === null) return null;
  const { text, bytes } = tail as { text?: unknown; bytes?: unknown };
  if (typeof text !== 'string' || text === '') return null;
  const attachment: LogAttachment = { log: base64Utf8(text), logName: LOG_NAME };
  if (typeof bytes === 'number') attachment.logBytes = bytes;
  return attachment;
}
