import { MAKER_SERVICE } from './links';

/** What the maker's service answered: the status, the `Retry-After` header and the body as text. */
export interface ServiceAnswer {
  status: number;
  retryAfter: string | null;
  body: string;
}

let baseForTests: string | undefined;

/** The service's base address: the build's, or the one a test points the page at. */
export function serviceBase(): string {
  return baseForTests ?? MAKER_SERVICE;
}

/** Points the reports at another service (a test's local server); `undefined` restores the build's. */
export function setServiceBaseForTests(base: string | undefined): void {
  baseForTests = base;
}

/**
 * POSTs `body` as JSON to `path` under the maker's service. Resolves with whatever status came back once the
 * whole answer is read; rejects when there was no answer (refused, unreachable, or not complete within
 * `timeoutMs`, after which the request is aborted).
 */
export async function postJson(path: string, body: unknown, timeoutMs: number): Promise<ServiceAnswer> {
  const controller = new AbortController();
  const timer = setTimeout(() => controller.abort(), timeoutMs);
  try {
    const response = await fetch(`${serviceBase()}${path}`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify(body),
      signal: controller.signal,
    });
    const text = await response.text();
    return { status: response.status, retryAfter: response.headers.get('Retry-After'), body: text };
  } finally {
    clearTimeout(timer);
  }
}
