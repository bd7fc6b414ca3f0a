import { Channel, invoke } from '../ipc';

/** The relay's provider ids; `local` is a model server on this PC, reached at the address the page passes. */
export type RelayProviderId =
  | 'anthropic'
  | 'openai'
  | 'openrouter'
  | 'moonshot'
  | 'gemini'
  | 'deepseek'
  | 'mistral'
  | 'groq'
  | 'xai'
  | 'custom'
  | 'local';

/** One provider request as the page hands it to the relay; the id and the channel are added on the way. */
export interface RelayRequest {
  provider: RelayProviderId;
  method: string;
  /** Path and query, starting with "/". */
  path: string;
  headers?: Record<string, string>;
  body?: string | null;
  /** Only the servers on this PC pass their address. */
  base?: string | null;
  timeoutSecs?: number | null;
  signal?: AbortSignal | undefined;
}

export type AssistantErrorCode =
  | 'consent'
  | 'cancelled'
  | 'model'
  | 'failed'
  | 'no_key'
  | 'auth'
  | 'quota'
  | 'rate_limited'
  | 'timeout'
  | 'unreachable'
  | 'refused'
  | 'spend_limit';

export type RelayErrorCode = 'no_key' | 'cancelled' | 'timeout' | 'unreachable' | 'invalid' | 'failed';

type StreamItem =
  { t: 'head'; status: number; headers: Record<string, string> } | { t: 'data'; d: string } | { t: 'end' };

const CANCELLED = 'assistant: cancelled';
const NO_CONSENT = 'assistant: cancelled (no consent for this career)';
const NO_HEAD = 'assistant: failed (no response head)';
const METHOD_NOT_ALLOWED = 'assistant: method not allowed';
const NOT_JSON = 'assistant: failed (not JSON)';

const HEAD_WAIT_MS = 10_000;
const RETRY_STATUSES = new Set([429, 503, 529]);
const DEFAULT_RETRY_SECS = 2;
const MAX_RETRY_SECS = 20;
const MIN_RETRY_SECS = 0.5;
const BODY_KEPT = 2000;

function relayCode(text: string): RelayErrorCode {
  const lowered = text.toLowerCase();
  if (lowered.includes('no_key')) return 'no_key';
  if (lowered.includes('cancelled')) return 'cancelled';
  if (lowered.includes('timeout')) return 'timeout';
  if (lowered.includes('unreachable') || lowered.includes('network error')) return 'unreachable';
  if (['invalid', 'not allowed', 'must'].some((word) => lowered.includes(word))) return 'invalid';
  return 'failed';
}

/** A relayed request that failed in the relay or in the page's side of it, with the relay's text. */
export class RelayError extends Error {
  readonly code: RelayErrorCode;

  constructor(text: string) {
    super(text);
    this.name = 'RelayError';
    this.code = relayCode(text);
  }
}

/** A provider's answer outside 200 to 299. */
export class HttpStatusError extends Error {
  readonly status: number;
  /** The first 2000 characters of the answer. */
  readonly body: string;
  readonly retryAfterSecs: number | null;

  constructor(status: number, body: string, retryAfterSecs: number | null) {
    super(`HTTP ${status}`);
    this.name = 'HttpStatusError';
    this.status = status;
    this.body = body.slice(0, BODY_KEPT);
    this.retryAfterSecs = retryAfterSecs;
  }
}

/** What leaves an adapter or a turn: one of the codes the views have words for. */
export class AssistantError extends Error {
  readonly code: AssistantErrorCode;
  /** True when nothing was sent to the provider. */
  readonly beforeNetwork: boolean;

  constructor(code: AssistantErrorCode, message: string, beforeNetwork = false) {
    super(message);
    this.name = 'AssistantError';
    this.code = code;
    this.beforeNetwork = beforeNetwork;
  }
}

type ConsentCheck = () => boolean;
const consentChecks = new Set<ConsentCheck>();

/** Adds a check that answers whether the current turn may still send; returns the function that removes it. */
export function registerConsentCheck(check: ConsentCheck): () => void {
  consentChecks.add(check);
  return () => {
    consentChecks.delete(check);
  };
}

let requestCounter = 0;

function nextRequestId(): string {
  requestCounter += 1;
  return `r${Date.now().toString(36)}${requestCounter.toString(36)}`;
}

function failureText(failure: unknown): string {
  if (typeof failure === 'string') return failure;
  if (failure instanceof Error) return failure.message;
  return String(failure);
}

// Statuses whose answer carries no body: a Response for one of them must be made without the stream.
const NULL_BODY_STATUSES = new Set([101, 103, 204, 205, 304]);

function responseOf(
  item: { status: number; headers: Record<string, string> },
  body: ReadableStream<Uint8Array>,
): Response {
  const headers = new Headers(item.headers);
  return new Response(NULL_BODY_STATUSES.has(item.status) ? null : body, { status: item.status, headers });
}

/**
 * Sends one request through the back end's relay. Resolves as soon as the provider's head arrives, with a
 * response whose body streams the relayed data; rejects with a `RelayError`.
 */
export function relayFetch(request: RelayRequest): Promise<Response> {
  const id = nextRequestId();
  const { signal } = request;
  if (signal?.aborted) return Promise.reject(new RelayError(CANCELLED));
  for (const check of consentChecks) if (!check()) return Promise.reject(new RelayError(NO_CONSENT));

  return new Promise<Response>((resolve, reject) => {
    const encoder = new TextEncoder();
    let controller!: ReadableStreamDefaultController<Uint8Array>;
    const body = new ReadableStream<Uint8Array>({
      start(start) {
        controller = start;
      },
    });
    let headSeen = false;
    let closed = false;
    let settled = false;
    let headTimer: ReturnType<typeof setTimeout> | null = null;

    const finish = () => {
      closed = true;
      channel.close();
      if (headTimer !== null) clearTimeout(headTimer);
    };
    const closeStream = () => {
      if (closed) return;
      finish();
      controller.close();
    };
    const failStream = (error: RelayError) => {
      if (closed) return;
      finish();
      controller.error(error);
    };
    const fail = (error: RelayError) => {
      settled = true;
      reject(error);
    };

    const channel = new Channel<StreamItem>((item) => {
      if (closed) return;
      if (item.t === 'head') {
        if (headSeen) return;
        headSeen = true;
        settled = true;
        try {
          resolve(responseOf(item, body));
        } catch (error) {
          // A status no response can carry: nothing of the answer can be read.
          closeStream();
          reject(new RelayError(`assistant: failed (${failureText(error)})`));
        }
      } else if (item.t === 'data') {
        controller.enqueue(encoder.encode(item.d));
      } else if (item.t === 'end') {
        closeStream();
      }
    });

    const onAbort = () => {
      invoke('assistant_fetch_cancel', { id }).catch(() => {});
      // Before the head the caller hears at once; after it, a reader waiting on the body stops.
      if (!settled) {
        failStream(new RelayError(CANCELLED));
        fail(new RelayError(CANCELLED));
      } else if (headSeen) {
        failStream(new RelayError(CANCELLED));
      }
    };
    signal?.addEventListener('abort', onAbort, { once: true });

    invoke('assistant_fetch', {
      id,
      provider: request.provider,
      method: request.method,
      path: request.path,
      headers: request.headers ?? {},
      body: request.body ?? null,
      base: request.base ?? null,
      timeoutSecs: request.timeoutSecs ?? null,
      on: channel,
    }).then(
      () => {
        signal?.removeEventListener('abort', onAbort);
        if (closed) {
          // The stream ended without a head: nothing more is coming for this request.
          if (!headSeen && !settled) fail(new RelayError(NO_HEAD));
          return;
        }
        // On the browser transport the channel's items can still be on their way when the call answers.
        headTimer = setTimeout(() => {
          headTimer = null;
          if (!headSeen && !settled) fail(new RelayError(NO_HEAD));
          closeStream();
        }, HEAD_WAIT_MS);
      },
      (failure: unknown) => {
        signal?.removeEventListener('abort', onAbort);
        const error = new RelayError(failureText(failure));
        if (headSeen) {
          failStream(error);
        } else {
          if (!settled) fail(error);
          failStream(error);
        }
      },
    );
  });
}

export interface RelayFetchShimOptions {
  base?: string | null;
}

export type FetchFunction = (input: string | URL | Request, init?: RequestInit) => Promise<Response>;

function plainHeaders(headers: HeadersInit | undefined): Record<string, string> {
  const plain: Record<string, string> = {};
  if (headers === undefined) return plain;
  new Headers(headers).forEach((value, name) => {
    plain[name.toLowerCase()] = value;
  });
  return plain;
}

async function bodyText(
  input: string | URL | Request,
  init: RequestInit | undefined,
): Promise<string | null> {
  const body = init?.body;
  if (typeof body === 'string') return body;
  if (body !== undefined && body !== null) return await new Response(body).text();
  if (init?.body === undefined && input instanceof Request && input.body !== null) return await input.text();
  return null;
}

/** A fetch function for a provider's client library whose every request goes through the relay. */
export function relayFetchShim(
  provider: RelayProviderId,
  options: RelayFetchShimOptions = {},
): FetchFunction {
  return async (input, init) => {
    const request = input instanceof Request ? input : null;
    const url = new URL(request ? request.url : input.toString());
    const headers = plainHeaders(init?.headers ?? request?.headers);
    const method = (init?.method ?? request?.method ?? 'GET').toUpperCase();
    if (method !== 'GET' && method !== 'POST') throw new RelayError(METHOD_NOT_ALLOWED);
    const body = await bodyText(input, init);
    return relayFetch({
      provider,
      method,
      path: `${url.pathname}${url.search}`,
      headers,
      body,
      base: options.base ?? null,
      timeoutSecs: null,
      signal: init?.signal ?? request?.signal ?? undefined,
    });
  };
}

/** The number in a retry-after header, or null when it is absent or not a finite number. */
function retryAfterOf(response: Response): number | null {
  const header = response.headers.get('retry-after');
  if (header === null || header.trim() === '') return null;
  const seconds = Number(header);
  return Number.isFinite(seconds) ? seconds : null;
}

/** Waits the given seconds; rejects with `cancelled()` when the signal fires first. */
function retryWait(seconds: number, signal: AbortSignal | undefined, cancelled: () => Error): Promise<void> {
  return new Promise<void>((resolve, reject) => {
    if (signal?.aborted) {
      reject(cancelled());
      return;
    }
    const onAbort = () => {
      clearTimeout(timer);
      reject(cancelled());
    };
    const timer = setTimeout(() => {
      signal?.removeEventListener('abort', onAbort);
      resolve();
    }, seconds * 1000);
    signal?.addEventListener('abort', onAbort, { once: true });
  });
}

function mayRetry(status: number, waitSecs: number): boolean {
  return RETRY_STATUSES.has(status) && waitSecs <= MAX_RETRY_SECS;
}

export interface RelayJsonOptions {
  /** False sends once only. */
  retry?: boolean | undefined;
}

/** Sends a JSON request through the relay and parses the answer; one retry on a busy or rate-limited answer. */
export async function relayJson<T = unknown>(
  request: RelayRequest,
  options: RelayJsonOptions = {},
): Promise<T> {
  const headers = { ...(request.headers ?? {}) };
  if (!Object.keys(headers).some((name) => name.toLowerCase() === 'content-type'))
    headers['content-type'] = 'application/json';
  const sent = { ...request, headers };
  const retry = options.retry ?? true;

  for (let attempt = 0; ; attempt += 1) {
    const response = await relayFetch(sent);
    const text = await response.text();
    if (response.status >= 200 && response.status <= 299) {
      try {
        return JSON.parse(text) as T;
      } catch {
        throw new RelayError(NOT_JSON);
      }
    }
    const failure = new HttpStatusError(response.status, text, retryAfterOf(response));
    const waitSecs = failure.retryAfterSecs ?? DEFAULT_RETRY_SECS;
    if (attempt > 0 || !retry || !mayRetry(failure.status, waitSecs)) throw failure;
    await retryWait(Math.max(MIN_RETRY_SECS, waitSecs), request.signal, () => new RelayError(CANCELLED));
  }
}

/**
 * Sends through `send` (normally `relayFetch`) with one retry on a busy or rate-limited answer that is not
 * about quota. Resolves with the successful response, its body unread; rejects with an `AssistantError`.
 */
export async function relayWithRetry(
  send: (request: RelayRequest) => Promise<Response>,
  request: RelayRequest,
): Promise<Response> {
  for (let attempt = 0; ; attempt += 1) {
    let response: Response;
    try {
      response = await send(request);
    } catch (error) {
      throw toAssistantError(error, request.signal);
    }
    if (response.status >= 200 && response.status <= 299) return response;
    const text = await response.text().catch(() => '');
    const code = classifyHttpFailure(response.status, text);
    const waitSecs = retryAfterOf(response) ?? DEFAULT_RETRY_SECS;
    if (attempt === 0 && mayRetry(response.status, waitSecs) && code !== 'quota') {
      await retryWait(
        Math.max(MIN_RETRY_SECS, waitSecs),
        request.signal,
        () => new AssistantError('cancelled', CANCELLED),
      );
      continue;
    }
    throw new AssistantError(code, `HTTP ${response.status}`);
  }
}

const QUOTA_WORDS = ['insufficient_quota', 'insufficient credits', 'credit balance'];
const MODEL_WORDS = [
  'model_not_found',
  'not a valid model',
  'does not support tools',
  'tool use is not supported',
  'tools is not supported',
];

/** The code of a provider's failed answer, from its status and its text. */
export function classifyHttpFailure(status: number, body: string): AssistantErrorCode {
  const lowered = body.toLowerCase();
  if (status === 401 || status === 403) return 'auth';
  if (status === 402 || QUOTA_WORDS.some((word) => lowered.includes(word))) return 'quota';
  if (status === 429) return 'rate_limited';
  if (status === 404 || MODEL_WORDS.some((word) => lowered.includes(word))) return 'model';
  if (status === 408 || status === 504) return 'timeout';
  if (status === 503 || status === 529) return 'rate_limited';
  return 'failed';
}

const FROM_RELAY: Record<RelayErrorCode, AssistantErrorCode> = {
  no_key: 'no_key',
  unreachable: 'unreachable',
  timeout: 'timeout',
  cancelled: 'cancelled',
  invalid: 'failed',
  failed: 'failed',
};

/** Any failure on the way to or from a provider as an `AssistantError`. */
export function toAssistantError(error: unknown, signal?: AbortSignal): AssistantError {
  if (error instanceof AssistantError) return error;
  if (signal?.aborted) return new AssistantError('cancelled', CANCELLED);
  if (error instanceof HttpStatusError)
    return new AssistantError(classifyHttpFailure(error.status, error.body), `HTTP ${error.status}`);
  if (error instanceof RelayError) return new AssistantError(FROM_RELAY[error.code], error.message);
  return new AssistantError('failed', failureText(error));
}

/** The data of one server-sent event: its "data:" lines without the prefix, joined by line feeds. */
function eventData(event: string): string {
  return event
    .split(/\r?\n/)
    .filter((line) => line.startsWith('data:'))
    .map((line) => line.slice(line.startsWith('data: ') ? 6 : 5))
    .join('\n');
}

const BLANK_LINE = /\r?\n\r?\n/;

/** Yields the data of each server-sent event of a streamed answer, in order. */
export async function* sseDataEvents(response: Response, signal?: AbortSignal): AsyncGenerator<string> {
  if (!response.body) return;
  const reader = response.body.getReader();
  const decoder = new TextDecoder();
  let buffer = '';
  try {
    for (;;) {
      if (signal?.aborted) throw new AssistantError('cancelled', CANCELLED);
      const { done, value } = await reader.read();
      if (done) break;
      buffer += decoder.decode(value, { stream: true });
      for (let cut = BLANK_LINE.exec(buffer); cut; cut = BLANK_LINE.exec(buffer)) {
        const data = eventData(buffer.slice(0, cut.index));
        buffer = buffer.slice(cut.index + cut[0].length);
        if (data !== '') yield data;
      }
    }
    buffer += decoder.decode();
    const data = eventData(buffer);
    if (data !== '') yield data;
  } catch (error) {
    throw toAssistantError(error, signal);
  } finally {
    reader.releaseLock();
  }
}
