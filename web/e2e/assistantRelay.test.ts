import { createServer, type IncomingMessage, type Server, type ServerResponse } from 'node:http';
import type { AddressInfo } from 'node:net';
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import {
  relayFetch,
  relayFetchShim,
  relayJson,
  RelayError,
  sseDataEvents,
  type RelayRequest,
} from '../src/assistant';
import { BrowserTransport, setTransport, type EventStream } from '../src/ipc';
import { startBackend, type Backend } from './backend';

/** One request as the model server on this PC received it. */
interface Received {
  method: string;
  url: string;
  headers: IncomingMessage['headers'];
  body: string;
}

type Handler = (req: IncomingMessage, res: ServerResponse) => void;

/** A model server on 127.0.0.1 that answers each request with the next scripted handler. */
class FakeProvider {
  readonly received: Received[] = [];
  readonly handlers: Handler[] = [];
  readonly closedEarly: string[] = [];
  private readonly server: Server;

  constructor() {
    this.server = createServer((req, res) => {
      const chunks: Buffer[] = [];
      req.on('data', (chunk: Buffer) => chunks.push(chunk));
      req.on('end', () => {
        this.received.push({
          method: req.method ?? '',
          url: req.url ?? '',
          headers: req.headers,
          body: Buffer.concat(chunks).toString('utf8'),
        });
        res.on('close', () => {
          if (!res.writableFinished) this.closedEarly.push(req.url ?? '');
        });
        const handler = this.handlers.shift();
        if (handler) handler(req, res);
        else res.writeHead(500).end('no scripted answer');
      });
    });
  }

  async start(): Promise<string> {
    await new Promise<void>((resolve) => this.server.listen(0, '127.0.0.1', resolve));
    return `http://127.0.0.1:${(this.server.address() as AddressInfo).port}`;
  }

  stop(): Promise<void> {
    this.server.closeAllConnections();
    return new Promise((resolve) => this.server.close(() => resolve()));
  }
}

/**
 * The page's event stream for a test that runs outside a browser: the program's `/events` read with fetch,
 * each event handed to the listeners of its name as a browser's EventSource would.
 */
function nodeEventStream(url: string, stopped: AbortSignal): EventStream {
  const listeners = new Map<string, Set<(event: MessageEvent<string>) => void>>();
  const dispatch = (name: string, data: string) => {
    for (const listener of [...(listeners.get(name) ?? [])]) listener(new MessageEvent(name, { data }));
  };
  void (async () => {
    const response = await fetch(url, { signal: stopped });
    dispatch('open', '');
    const reader = response.body!.pipeThrough(new TextDecoderStream()).getReader();
    let buffer = '';
    for (;;) {
      const { done, value } = await reader.read();
      if (done) return;
      buffer += value;
      for (let cut = buffer.indexOf('\n\n'); cut >= 0; cut = buffer.indexOf('\n\n')) {
        const lines = buffer.slice(0, cut).split('\n');
        buffer = buffer.slice(cut + 2);
        const name = lines.find((line) => line.startsWith('event: '))?.slice(7);
        const data = lines.filter((line) => line.startsWith('data: ')).map((line) => line.slice(6));
        if (name && data.length > 0) dispatch(name, data.join('\n'));
      }
    }
  })().catch(() => {});
  return {
    addEventListener(type, listener) {
      if (!listeners.has(type)) listeners.set(type, new Set());
      listeners.get(type)!.add(listener);
    },
    removeEventListener(type, listener) {
      listeners.get(type)?.delete(listener);
    },
  };
}

let backend: Backend;
let provider: FakeProvider;
let base: string;
const streamStop = new AbortController();

beforeAll(async () => {
  // No keyring of the machine is ever asked: the program finds no session bus, so no stored key exists.
  backend = await startBackend({
    env: { DBUS_SESSION_BUS_ADDRESS: 'unix:path=/nonexistent/tessary-e2e-bus' },
  });
  provider = new FakeProvider();
  base = await provider.start();
  setTransport(
    new BrowserTransport({
      token: backend.token,
      fetch: (input, init) => fetch(`${backend.origin}${input}`, init),
      openEventStream: (url) => nodeEventStream(`${backend.origin}${url}`, streamStop.signal),
    }),
  );
});

afterAll(async () => {
  setTransport(undefined);
  streamStop.abort();
  await provider?.stop();
  await backend?.stop();
});

beforeEach(() => {
  provider.received.length = 0;
  provider.handlers.length = 0;
});

const local = (extra: Partial<RelayRequest>): RelayRequest => ({
  provider: 'local',
  method: 'GET',
  path: '/v1/models',
  base,
  ...extra,
});

describe("the page's provider transport across the relay", () => {
  it('streams a chat answer as server-sent events, in order, with the request as the page gave it', async () => {
    provider.handlers.push((_req, res) => {
      res.writeHead(200, { 'content-type': 'text/event-stream' });
      const events = ['data: {"n":1}\n\n', 'data: {"n":', '2}\n\n', ': keep-alive\n\ndata: [DONE]\n\n'];
      let next = 0;
      const write = () => {
        if (next === events.length) {
          res.end();
          return;
        }
        res.write(events[next++]);
        setTimeout(write, 20);
      };
      write();
    });
    const response = await relayFetch(
      local({
        method: 'POST',
        path: '/v1/chat/completions?stream=1',
        headers: { 'content-type': 'application/json', accept: 'text/event-stream' },
        body: '{"model":"qwen3","stream":true}',
        timeoutSecs: 30,
      }),
    );
    expect(response.status).toBe(200);
    expect(response.headers.get('content-type')).toBe('text/event-stream');
    const events: string[] = [];
    for await (const event of sseDataEvents(response)) events.push(event);
    expect(events).toEqual(['{"n":1}', '{"n":2}', '[DONE]']);
    expect(provider.received).toMatchObject([
      {
        method: 'POST',
        url: '/v1/chat/completions?stream=1',
        headers: { 'content-type': 'application/json', accept: 'text/event-stream' },
        body: '{"model":"qwen3","stream":true}',
      },
    ]);
  });

  it('reads a model list as JSON, sent once more after a busy answer', async () => {
    provider.handlers.push(
      (_req, res) => res.writeHead(429, { 'retry-after': '0' }).end('slow down'),
      (_req, res) =>
        res.writeHead(200, { 'content-type': 'application/json' }).end('{"data":[{"id":"qwen3"}]}'),
    );
    expect(await relayJson(local({ timeoutSecs: 20 }))).toEqual({ data: [{ id: 'qwen3' }] });
    expect(provider.received.map((r) => r.headers['content-type'])).toEqual([
      'application/json',
      'application/json',
    ]);
  });

  it("hands a client library's request through the fetch shim", async () => {
    provider.handlers.push((_req, res) => res.writeHead(404).end('{"error":"model_not_found"}'));
    const shim = relayFetchShim('local', { base });
    const response = await shim(`${base}/v1/messages?beta=true`, {
      method: 'post',
      headers: { 'Content-Type': 'application/json', 'X-Stainless-Lang': 'js' },
      body: '{"model":"m"}',
    });
    expect(response.status).toBe(404);
    expect(await response.text()).toBe('{"error":"model_not_found"}');
    expect(provider.received).toMatchObject([
      {
        method: 'POST',
        url: '/v1/messages?beta=true',
        headers: { 'x-stainless-lang': 'js' },
        body: '{"model":"m"}',
      },
    ]);
  });

  it('stops the provider request when the page cancels before the head', async () => {
    provider.handlers.push(() => {});
    const controller = new AbortController();
    const pending = relayFetch(local({ path: '/v1/slow', signal: controller.signal }));
    await expect.poll(() => provider.received.length, { timeout: 10_000 }).toBe(1);
    controller.abort();
    await expect(pending).rejects.toMatchObject({ code: 'cancelled', message: 'assistant: cancelled' });
    await expect.poll(() => provider.closedEarly, { timeout: 10_000 }).toEqual(['/v1/slow']);
  });

  it.each([
    {
      name: 'a provider without a stored key',
      request: () => local({ provider: 'anthropic' }),
      code: 'no_key',
    },
    {
      name: 'a local server that is not running',
      request: () => local({ base: 'http://127.0.0.1:9', timeoutSecs: 5 }),
      code: 'unreachable',
    },
    {
      name: 'a local server off this PC',
      request: () => local({ base: 'http://192.0.2.1:11434' }),
      code: 'invalid',
    },
  ])('rejects $name before any head with its code', async ({ request, code }) => {
    const failure = await relayFetch(request()).catch((e: unknown) => e);
    expect(failure).toBeInstanceOf(RelayError);
    expect(failure).toMatchObject({ code });
    expect(provider.received).toEqual([]);
  });
});
