// Typed stand-in for the page's provider transport: the adapters compile against these signatures while the
// transport itself lands beside them. Nothing here talks to the relay.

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

export class AssistantError extends Error {
  constructor(
    readonly code: AssistantErrorCode,
    message: string = code,
    readonly beforeNetwork = false,
  ) {
    super(message);
    this.name = 'AssistantError';
  }
}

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

export interface RelayRequest {
  provider: RelayProviderId;
  method: string;
  path: string;
  headers?: Record<string, string>;
  body?: string | null;
  base?: string | null;
  timeoutSecs?: number | null;
  signal?: AbortSignal | undefined;
}

const missing = (): never => {
  throw new Error('assistant: failed (no transport)');
};

export function relayFetch(_request: RelayRequest): Promise<Response> {
  return missing();
}

export type FetchFunction = (input: string | URL | Request, init?: RequestInit) => Promise<Response>;

export function relayFetchShim(
  _provider: RelayProviderId,
  _options: { base?: string | null } = {},
): FetchFunction {
  return missing();
}

export function relayWithRetry(
  _send: (request: RelayRequest) => Promise<Response>,
  _request: RelayRequest,
): Promise<Response> {
  return missing();
}

export async function* sseDataEvents(_response: Response, _signal?: AbortSignal): AsyncGenerator<string> {
  missing();
}

export function classifyHttpFailure(_status: number, _body: string): AssistantErrorCode {
  return missing();
}

export function toAssistantError(_error: unknown, _signal?: AbortSignal): AssistantError {
  return missing();
}
