import type { RelayRequest } from '../transport';

/** Provider answers scripted for the adapters' tests: each request takes the next answer in order. */
export interface ScriptedAnswer {
  /** Server-sent event data, one text per event; absent for an answer read whole. */
  events?: string[];
  body?: string;
}

const streamed = new WeakMap<Response, string[]>();

export function scriptedResponse(answer: ScriptedAnswer): Response {
  if (answer.events) {
    const response = new Response('', { status: 200, headers: { 'content-type': 'text/event-stream' } });
    streamed.set(response, answer.events);
    return response;
  }
  return new Response(answer.body ?? '', { status: 200, headers: { 'content-type': 'application/json' } });
}

export async function* scriptedEvents(response: Response): AsyncGenerator<string> {
  for (const data of streamed.get(response) ?? []) yield data;
}

/** The JSON bodies of the requests sent so far. */
export function sentBodies(requests: readonly RelayRequest[]): Record<string, unknown>[] {
  return requests.map((request) => JSON.parse(request.body ?? 'null') as Record<string, unknown>);
}
