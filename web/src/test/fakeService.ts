/// <reference types="node" />
import { createServer, type IncomingHttpHeaders, type Server, type ServerResponse } from 'node:http';
import type { AddressInfo } from 'node:net';
import { setServiceBaseForTests } from '../shared/makerService';

/** One request the fake service received. */
export interface ReceivedRequest {
  method: string;
  path: string;
  headers: IncomingHttpHeaders;
  /** The body read as JSON (null when it is not JSON). */
  json: Record<string, unknown> | null;
}

/** How the fake answers one request: a status with optional headers and body, or no answer at all. */
export type FakeAnswer = { status: number; headers?: Record<string, string>; body?: string } | 'hold';

export type FakeHandler = (request: ReceivedRequest) => FakeAnswer;

export interface FakeService {
  readonly base: string;
  readonly requests: ReceivedRequest[];
  /** Sets how the next requests are answered (the default answers 200 with an empty body). */
  answer(handler: FakeHandler): void;
  /** Resolves when the service has received `count` requests in all. */
  received(count: number): Promise<void>;
  close(): Promise<void>;
}

// What the maker's service answers to the page's origins, so a browser lets the page read the answer.
const CORS_HEADERS = {
  'Access-Control-Allow-Origin': '*',
  'Access-Control-Allow-Methods': 'POST, OPTIONS',
  'Access-Control-Allow-Headers': 'Content-Type',
  'Access-Control-Expose-Headers': 'Retry-After',
};

/**
 * A local HTTP server standing in for the maker's service, with the page's reports pointed at it. Every
 * request is recorded; held requests are answered (closed) when the service closes.
 */
export async function startFakeService(): Promise<FakeService> {
  const requests: ReceivedRequest[] = [];
  const held: ServerResponse[] = [];
  const waiters: Array<{ count: number; resolve: () => void }> = [];
  let handler: FakeHandler = () => ({ status: 200 });

  const server: Server = createServer((req, res) => {
    const chunks: Buffer[] = [];
    req.on('data', (chunk: Buffer) => chunks.push(chunk));
    req.on('end', () => {
      if (req.method === 'OPTIONS') {
        res.writeHead(204, CORS_HEADERS).end();
        return;
      }
      let json: Record<string, unknown> | null = null;
      try {
        json = JSON.parse(Buffer.concat(chunks).toString('utf8')) as Record<string, unknown>;
      } catch {
        json = null;
      }
      const request = { method: req.method ?? '', path: req.url ?? '', headers: req.headers, json };
      requests.push(request);
      for (const waiter of waiters.filter((w) => requests.length >= w.count)) {
        waiters.splice(waiters.indexOf(waiter), 1);
        waiter.resolve();
      }
      const answer = handler(request);
      if (answer === 'hold') {
        held.push(res);
        return;
      }
      res.writeHead(answer.status, { ...CORS_HEADERS, ...answer.headers }).end(answer.body ?? '');
    });
  });
  await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve));
  const base = `http://127.0.0.1:${(server.address() as AddressInfo).port}`;
  setServiceBaseForTests(base);

  return {
    base,
    requests,
    answer(next) {
      handler = next;
    },
    received(count) {
      if (requests.length >= count) return Promise.resolve();
      return new Promise((resolve) => waiters.push({ count, resolve }));
    },
    async close() {
      setServiceBaseForTests(undefined);
      for (const res of held) res.destroy();
      server.closeAllConnections();
      await new Promise<void>((resolve) => server.close(() => resolve()));
    },
  };
}
