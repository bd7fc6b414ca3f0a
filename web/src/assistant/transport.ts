// Placeholder until the page's provider transport lands here: only the signature the model lists call.

export interface RelayJsonRequest {
  provider: string;
  method: 'GET' | 'POST';
  path: string;
  headers?: Record<string, string>;
  body?: string | null;
  base?: string | null;
  timeoutSecs?: number | null;
  signal?: AbortSignal;
}

export function relayJson(_request: RelayJsonRequest, _options?: { retry?: boolean }): Promise<unknown> {
  return Promise.reject(new Error('assistant: failed (no transport)'));
}
