import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { setTransport, type EventHandler, type InvokeArgs, type Unlisten } from '../ipc';
import { ScriptedTransport } from '../test/scriptedTransport';
import {
  AssistantError,
  classifyHttpFailure,
  HttpStatusError,
  RelayError,
  registerConsentCheck,
  relayFetch,
  relayFetchShim,
  relayJson,
  relayWithRetry,
  sseDataEvents,
  toAssistantError,
  type RelayRequest,
} from './index';

/** What the relay does for one request: items on the channel, then its answer, then items that arrive late. */
interface Reply {
  items?: unknown[];
  /** The call's error text; absent, the call answers null. */
  fail?: string;
  /** Items the browser transport can still be delivering after the call has answered. */
  late?: unknown[];
}

const head = (status: number, headers: Record<string, string> = {}) => ({ t: 'head', status, headers });
const data = (d: string) => ({ t: 'data', d });
const end = { t: 'end' };
const answer = (status: number, text: string, headers: Record<string, string> = {}): Reply => ({
  items: [head(status, headers), data(text), end],
});

/** A back end whose relay answers each `assistant_fetch` with the next scripted reply, in order. */
class RelayShell extends ScriptedTransport {
  readonly channels = new Map<number, EventHandler>();
  readonly replies: Reply[] = [];
  cancelFails = false;

  constructor() {
    super((command, args) => this.answer(command, args));
  }

  override subscribeChannel(id: number, handler: EventHandler): Unlisten {
    this.channels.set(id, handler);
    return () => this.channels.delete(id);
  }

  sent(): Array<Record<string, unknown>> {
    return this.calls
      .filter((c) => c.command === 'assistant_fetch')
      .map((c) => c.args as Record<string, unknown>);
  }

  private async answer(command: string, args: InvokeArgs): Promise<unknown> {
    const fields = args as Record<string, unknown>;
    if (command === 'assistant_fetch_cancel') {
      if (this.cancelFails) throw 'assistant: no such request';
      return null;
    }
    if (command !== 'assistant_fetch') throw `Command ${command} not found`;
    const reply = this.replies.shift() ?? {};
    // The channel travels as its JSON form, exactly as it would to the back end.
    const channel = JSON.parse(JSON.stringify(fields.on)) as string;
    const id = Number(channel.replace('__CHANNEL__:', ''));
    const deliver = (items: unknown[] = []) => items.forEach((item) => this.channels.get(id)?.(item));
    deliver(reply.items);
    if (reply.late) setTimeout(() => deliver(reply.late), 50);
    if (reply.fail !== undefined) throw reply.fail;
    return null;
  }
}

let shell: RelayShell;

beforeEach(() => {
  shell = new RelayShell();
  setTransport(shell);
});

afterEach(() => {
  vi.useRealTimers();
  setTransport(undefined);
});

const request = (extra: Partial<RelayRequest> = {}): RelayRequest => ({
  provider: 'openai',
  method: 'POST',
  path: '/chat/completions',
  ...extra,
});

/** The chunks as one streamed body, each chunk a separate read. */
function streamed(chunks: Array<string | Uint8Array>): Response {
  const encoder = new TextEncoder();
  const body = new ReadableStream<Uint8Array>({
    start(controller) {
      for (const chunk of chunks)
        controller.enqueue(typeof chunk === 'string' ? encoder.encode(chunk) : chunk);
      controller.close();
    },
  });
  return new Response(body);
}

async function collect(events: AsyncIterable<string>): Promise<string[]> {
  const all: string[] = [];
  for await (const event of events) all.push(event);
  return all;
}

describe('relayFetch', () => {
  it('sends the relay request with a fresh id and fills the absent fields', async () => {
    shell.replies.push(answer(200, 'a'), answer(200, 'b'));
    await relayFetch(request());
    await relayFetch(
      request({ headers: { accept: 'text/event-stream' }, body: '{}', base: 'x', timeoutSecs: 9 }),
    );
    const [first, second] = shell.sent();
    expect(first).toMatchObject({
      provider: 'openai',
      method: 'POST',
      path: '/chat/completions',
      headers: {},
      body: null,
      base: null,
      timeoutSecs: null,
    });
    expect(JSON.stringify(first!.on)).toMatch(/^"__CHANNEL__:\d+"$/);
    expect(second).toMatchObject({
      headers: { accept: 'text/event-stream' },
      body: '{}',
      base: 'x',
      timeoutSecs: 9,
    });
    expect(first!.id).toMatch(/^r[0-9a-z]+$/);
    expect(second!.id).not.toBe(first!.id);
  });

  it('answers with the head and streams the data as UTF-8 until the end; later items are ignored', async () => {
    shell.replies.push({
      items: [
        head(201, { 'content-type': 'text/plain', 'retry-after': '4' }),
        data('Jürgen '),
        data('Klopp ⚽'),
        end,
        data(' and more'),
        head(500),
      ],
    });
    const response = await relayFetch(request());
    expect(response.status).toBe(201);
    expect(response.headers.get('retry-after')).toBe('4');
    expect(await response.text()).toBe('Jürgen Klopp ⚽');
  });

  it('answers when the head arrives after the call did, as the browser transport can deliver it', async () => {
    shell.replies.push({ late: [head(200), data('late'), end] });
    const response = await relayFetch(request());
    expect(await response.text()).toBe('late');
  });

  it.each([
    { text: 'assistant: no_key', code: 'no_key' },
    { text: 'assistant: unreachable', code: 'unreachable' },
    { text: 'assistant: local models must run on this PC (localhost)', code: 'invalid' },
  ])('rejects a failure before the head ($text) with its code', async ({ text, code }) => {
    shell.replies.push({ fail: text });
    const failure = await relayFetch(request()).catch((e: unknown) => e);
    expect(failure).toBeInstanceOf(RelayError);
    expect(failure).toMatchObject({ message: text, code });
  });

  it('puts a failure after the head into the body', async () => {
    shell.replies.push({ items: [head(200), data('par')], fail: 'assistant: timeout' });
    const response = await relayFetch(request());
    const failure = await response.text().catch((e: unknown) => e);
    expect(failure).toBeInstanceOf(RelayError);
    expect(failure).toMatchObject({ message: 'assistant: timeout', code: 'timeout' });
  });

  it('rejects 10 seconds after the call returned when no head came', async () => {
    vi.useFakeTimers();
    shell.replies.push({});
    let outcome: unknown = 'pending';
    relayFetch(request()).then(
      () => (outcome = 'resolved'),
      (e: unknown) => (outcome = e),
    );
    await vi.advanceTimersByTimeAsync(9_999);
    expect(outcome).toBe('pending');
    await vi.advanceTimersByTimeAsync(1);
    expect(outcome).toBeInstanceOf(RelayError);
    expect(outcome).toMatchObject({ message: 'assistant: failed (no response head)', code: 'failed' });
  });

  it('rejects at once when the relay ends the stream without a head', async () => {
    shell.replies.push({ items: [end] });
    await expect(relayFetch(request())).rejects.toThrow('assistant: failed (no response head)');
  });

  it('closes a body that never ended 10 seconds after the call returned', async () => {
    vi.useFakeTimers();
    shell.replies.push({ items: [head(200), data('partial')] });
    const response = await relayFetch(request());
    const text = response.text();
    await vi.advanceTimersByTimeAsync(10_000);
    expect(await text).toBe('partial');
  });

  it('sends nothing when the signal is already set', async () => {
    const controller = new AbortController();
    controller.abort();
    await expect(relayFetch(request({ signal: controller.signal }))).rejects.toThrow('assistant: cancelled');
    expect(shell.calls).toEqual([]);
  });

  it('sends nothing while a consent check answers no, and sends again once it is removed', async () => {
    const allow = registerConsentCheck(() => true);
    const refuse = registerConsentCheck(() => false);
    try {
      const failure = await relayFetch(request()).catch((e: unknown) => e);
      expect(failure).toMatchObject({
        message: 'assistant: cancelled (no consent for this career)',
        code: 'cancelled',
      });
      expect(shell.calls).toEqual([]);
      refuse();
      shell.replies.push(answer(200, 'ok'));
      expect((await relayFetch(request())).status).toBe(200);
    } finally {
      refuse();
      allow();
    }
  });

  it.each([
    { name: 'the cancel is answered', cancelFails: false },
    { name: 'the cancel itself fails', cancelFails: true },
  ])('rejects at once when cancelled before the head and asks the relay to cancel ($name)', async (c) => {
    shell.cancelFails = c.cancelFails;
    // A relay that has not answered yet: its call stays open.
    shell.replies.push({});
    const held = new Promise<never>(() => {});
    const original = shell.invoke.bind(shell);
    shell.invoke = (command, args) => (command === 'assistant_fetch' ? held : original(command, args));
    const controller = new AbortController();
    const pending = relayFetch(request({ signal: controller.signal }));
    controller.abort();
    await expect(pending).rejects.toThrow('assistant: cancelled');
    const id = (shell.calls.find((call) => call.command === 'assistant_fetch_cancel')?.args as { id: string })
      .id;
    expect(id).toMatch(/^r[0-9a-z]+$/);
  });

  it('stops a reader waiting on the body when cancelled after the head', async () => {
    const original = shell.invoke.bind(shell);
    let deliver: EventHandler = () => {};
    shell.invoke = (command, args) => {
      if (command !== 'assistant_fetch') return original(command, args);
      const channel = JSON.parse(JSON.stringify((args as Record<string, unknown>).on)) as string;
      deliver = shell.channels.get(Number(channel.replace('__CHANNEL__:', '')))!;
      deliver(head(200));
      return new Promise<never>(() => {});
    };
    const controller = new AbortController();
    const response = await relayFetch(request({ signal: controller.signal }));
    const text = response.text();
    controller.abort();
    await expect(text).rejects.toThrow('assistant: cancelled');
    expect(shell.calls.map((call) => call.command)).toContain('assistant_fetch_cancel');
  });
});

describe('RelayError codes', () => {
  it.each([
    ['assistant: no_key', 'no_key'],
    ['assistant: cancelled', 'cancelled'],
    ['assistant: timeout', 'timeout'],
    ['assistant: unreachable', 'unreachable'],
    ['assistant: network error', 'unreachable'],
    ['assistant: invalid path', 'invalid'],
    ['assistant: method not allowed', 'invalid'],
    ['assistant: local models MUST run on this PC', 'invalid'],
    ['assistant: no_key (cancelled)', 'no_key'],
    ['assistant: response too large', 'failed'],
  ])('%s is %s', (text, code) => {
    expect(new RelayError(text).code).toBe(code);
  });
});

describe('relayFetchShim', () => {
  it('refuses a DELETE before anything is sent', async () => {
    const shim = relayFetchShim('anthropic');
    await expect(shim('https://api.anthropic.com/v1/messages/1', { method: 'delete' })).rejects.toThrow(
      'assistant: method not allowed',
    );
    expect(shell.calls).toEqual([]);
  });

  it('keeps the path and query, lower-cases the headers and passes the base', async () => {
    shell.replies.push(answer(200, '{}'));
    const shim = relayFetchShim('local', { base: 'http://127.0.0.1:1234' });
    const headers = new Headers({ 'X-Stainless-Lang': 'js', Accept: 'application/json' });
    await shim(new URL('http://127.0.0.1:1234/v1/models?limit=5'), { headers });
    expect(shell.sent()[0]).toMatchObject({
      provider: 'local',
      method: 'GET',
      path: '/v1/models?limit=5',
      headers: { 'x-stainless-lang': 'js', accept: 'application/json' },
      body: null,
      base: 'http://127.0.0.1:1234',
      timeoutSecs: null,
    });
  });

  it.each([
    {
      name: 'a text body as it is',
      call: () => relayFetchShim('openai')('https://x.test/v1/chat', { method: 'post', body: '{"a":1}' }),
    },
    {
      name: 'a byte body read to text',
      call: () =>
        relayFetchShim('openai')('https://x.test/v1/chat', {
          method: 'POST',
          body: new TextEncoder().encode('{"a":1}'),
        }),
    },
    {
      name: 'the method, headers and body of a request object',
      call: () =>
        relayFetchShim('openai')(
          new Request('https://x.test/v1/chat', {
            method: 'POST',
            headers: { 'Content-Type': 'application/json' },
            body: '{"a":1}',
          }),
        ),
    },
  ])('sends $name', async ({ call }) => {
    shell.replies.push(answer(200, '{}'));
    await call();
    expect(shell.sent()[0]).toMatchObject({ method: 'POST', path: '/v1/chat', body: '{"a":1}' });
  });
});

describe('relayJson', () => {
  it('parses a successful answer and sends JSON unless told otherwise', async () => {
    shell.replies.push(answer(200, '{"data":[1]}'), answer(204, ''));
    expect(await relayJson(request({ headers: { accept: 'x' } }))).toEqual({ data: [1] });
    expect(shell.sent()[0]!.headers).toEqual({ accept: 'x', 'content-type': 'application/json' });
    await relayJson(request({ headers: { 'Content-Type': 'text/plain' } })).catch(() => {});
    expect(shell.sent()[1]!.headers).toEqual({ 'Content-Type': 'text/plain' });
  });

  it('rejects an answer that is not JSON', async () => {
    shell.replies.push(answer(200, '<html>'));
    await expect(relayJson(request())).rejects.toThrow('assistant: failed (not JSON)');
  });

  it('keeps the first 2000 characters of a failed answer and a retry-after that is a number', async () => {
    shell.replies.push(answer(400, 'x'.repeat(2500), { 'retry-after': 'soon' }));
    const failure = await relayJson(request()).catch((e: unknown) => e);
    expect(failure).toBeInstanceOf(HttpStatusError);
    expect(failure).toMatchObject({ status: 400, message: 'HTTP 400', retryAfterSecs: null });
    expect((failure as HttpStatusError).body).toHaveLength(2000);
  });

  it.each([
    { name: '429 with retry-after 3', first: answer(429, '', { 'retry-after': '3' }), resentAtMs: 3000 },
    { name: '503 without a header', first: answer(503, ''), resentAtMs: 2000 },
    {
      name: '503 with an empty retry-after',
      first: answer(503, '', { 'retry-after': ' ' }),
      resentAtMs: 2000,
    },
    { name: '529 with retry-after 20', first: answer(529, '', { 'retry-after': '20' }), resentAtMs: 20_000 },
    { name: 'retry-after 0', first: answer(429, '', { 'retry-after': '0' }), resentAtMs: 500 },
    { name: '429 with retry-after 30', first: answer(429, '', { 'retry-after': '30' }), resentAtMs: null },
    { name: '500', first: answer(500, ''), resentAtMs: null },
    { name: '429 with the retry switched off', first: answer(429, ''), resentAtMs: null, retry: false },
  ])('after $name sends again at $resentAtMs ms', async ({ first, resentAtMs, retry }) => {
    vi.useFakeTimers();
    shell.replies.push(first, answer(200, '{"ok":true}'));
    const outcome = relayJson(request(), { retry }).catch((e: unknown) => e);
    if (resentAtMs === null) {
      const failure = await outcome;
      expect(failure).toBeInstanceOf(HttpStatusError);
      expect(shell.sent()).toHaveLength(1);
      return;
    }
    await vi.advanceTimersByTimeAsync(resentAtMs - 1);
    expect(shell.sent()).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(await outcome).toEqual({ ok: true });
    expect(shell.sent()).toHaveLength(2);
  });

  it('does not retry the second attempt', async () => {
    vi.useFakeTimers();
    shell.replies.push(answer(429, '', { 'retry-after': '1' }), answer(429, 'busy', { 'retry-after': '1' }));
    const outcome = relayJson(request()).catch((e: unknown) => e);
    await vi.advanceTimersByTimeAsync(1000);
    expect(await outcome).toMatchObject({ status: 429, body: 'busy' });
    expect(shell.sent()).toHaveLength(2);
  });

  it('ends the wait with cancelled when the signal fires', async () => {
    vi.useFakeTimers();
    shell.replies.push(answer(503, ''));
    const controller = new AbortController();
    const outcome = relayJson(request({ signal: controller.signal })).catch((e: unknown) => e);
    await vi.advanceTimersByTimeAsync(1000);
    controller.abort();
    const failure = await outcome;
    expect(failure).toBeInstanceOf(RelayError);
    expect(failure).toMatchObject({ message: 'assistant: cancelled' });
    expect(shell.sent()).toHaveLength(1);
  });
});

describe('relayWithRetry', () => {
  const reply = (status: number, body = '', headers: Record<string, string> = {}) =>
    new Response(body, { status, headers });

  it.each([
    { name: '429 with retry-after 3', first: () => reply(429, '', { 'retry-after': '3' }), resentAtMs: 3000 },
    { name: '503 without a header', first: () => reply(503), resentAtMs: 2000 },
    { name: 'retry-after 0', first: () => reply(529, '', { 'retry-after': '0' }), resentAtMs: 500 },
  ])(
    'after $name sends again at $resentAtMs ms and hands over the unread body',
    async ({ first, resentAtMs }) => {
      vi.useFakeTimers();
      const send = vi.fn<(r: RelayRequest) => Promise<Response>>();
      send.mockResolvedValueOnce(first()).mockResolvedValueOnce(reply(200, 'data: {}'));
      const outcome = relayWithRetry(send, request());
      await vi.advanceTimersByTimeAsync(resentAtMs - 1);
      expect(send).toHaveBeenCalledTimes(1);
      await vi.advanceTimersByTimeAsync(1);
      const response = await outcome;
      expect(send).toHaveBeenCalledTimes(2);
      expect(response.bodyUsed).toBe(false);
      expect(await response.text()).toBe('data: {}');
    },
  );

  it.each([
    {
      name: '429 with retry-after 30',
      replies: [reply(429, '', { 'retry-after': '30' })],
      code: 'rate_limited',
    },
    { name: '500', replies: [reply(500)], code: 'failed' },
    {
      name: 'a quota body on 429',
      replies: [reply(429, '{"error":{"code":"insufficient_quota"}}')],
      code: 'quota',
    },
    {
      name: 'a second 503',
      replies: [reply(503, '', { 'retry-after': '0' }), reply(503, '', { 'retry-after': '0' })],
      code: 'rate_limited',
    },
    { name: '401', replies: [reply(401)], code: 'auth' },
  ])('fails on $name without a further send', async ({ replies, code }) => {
    vi.useFakeTimers();
    const send = vi.fn<(r: RelayRequest) => Promise<Response>>();
    for (const r of replies) send.mockResolvedValueOnce(r);
    const outcome = relayWithRetry(send, request()).catch((e: unknown) => e);
    await vi.advanceTimersByTimeAsync(1000);
    const failure = await outcome;
    expect(failure).toBeInstanceOf(AssistantError);
    expect(failure).toMatchObject({ code, message: `HTTP ${replies.at(-1)!.status}` });
    expect(send).toHaveBeenCalledTimes(replies.length);
  });

  it('turns a failed send into an AssistantError', async () => {
    const send = () => Promise.reject(new RelayError('assistant: no_key'));
    await expect(relayWithRetry(send, request())).rejects.toMatchObject({
      name: 'AssistantError',
      code: 'no_key',
      message: 'assistant: no_key',
    });
  });

  it('ends the wait with cancelled when the signal fires', async () => {
    vi.useFakeTimers();
    const controller = new AbortController();
    const send = vi.fn(() => Promise.resolve(reply(429)));
    const outcome = relayWithRetry(send, request({ signal: controller.signal })).catch((e: unknown) => e);
    await vi.advanceTimersByTimeAsync(500);
    controller.abort();
    expect(await outcome).toMatchObject({ name: 'AssistantError', code: 'cancelled' });
    expect(send).toHaveBeenCalledTimes(1);
  });
});

describe('classifyHttpFailure', () => {
  it.each([
    [401, '', 'auth'],
    [403, 'insufficient_quota', 'auth'],
    [402, '', 'quota'],
    [400, 'Your credit balance is too low', 'quota'],
    [429, 'INSUFFICIENT CREDITS', 'quota'],
    [429, '', 'rate_limited'],
    [404, '', 'model'],
    [400, '{"code":"model_not_found"}', 'model'],
    [400, 'x is not a valid model ID', 'model'],
    [400, 'This model does not support tools', 'model'],
    [400, 'tool use is not supported', 'model'],
    [400, 'tools is not supported', 'model'],
    [408, '', 'timeout'],
    [504, '', 'timeout'],
    [503, '', 'rate_limited'],
    [529, '', 'rate_limited'],
    [500, '', 'failed'],
    [400, 'bad request', 'failed'],
  ])('%i with %j is %s', (status, body, code) => {
    expect(classifyHttpFailure(status, body)).toBe(code);
  });
});

describe('toAssistantError', () => {
  const aborted = () => {
    const controller = new AbortController();
    controller.abort();
    return controller.signal;
  };

  it.each([
    {
      name: 'a relay no_key',
      error: new RelayError('assistant: no_key'),
      code: 'no_key',
      message: 'assistant: no_key',
    },
    {
      name: 'a relay network error',
      error: new RelayError('assistant: network error'),
      code: 'unreachable',
      message: 'assistant: network error',
    },
    { name: 'a relay timeout', error: new RelayError('assistant: timeout'), code: 'timeout' },
    { name: 'a relay cancel', error: new RelayError('assistant: cancelled'), code: 'cancelled' },
    {
      name: 'a refused relay request',
      error: new RelayError('assistant: method not allowed'),
      code: 'failed',
      message: 'assistant: method not allowed',
    },
    { name: 'another relay failure', error: new RelayError('assistant: response too large'), code: 'failed' },
    { name: 'a status', error: new HttpStatusError(402, '', null), code: 'quota', message: 'HTTP 402' },
    {
      name: 'a status with its body',
      error: new HttpStatusError(400, 'model_not_found', null),
      code: 'model',
    },
    { name: 'any error', error: new TypeError('boom'), code: 'failed', message: 'boom' },
    { name: 'a text', error: 'odd', code: 'failed', message: 'odd' },
    {
      name: 'anything with the signal aborted',
      error: new TypeError('boom'),
      signal: aborted(),
      code: 'cancelled',
    },
  ])('maps $name to $code', ({ error, signal, code, message }) => {
    const mapped = toAssistantError(error, signal);
    expect(mapped).toBeInstanceOf(AssistantError);
    expect(mapped.code).toBe(code);
    if (message !== undefined) expect(mapped.message).toBe(message);
  });

  it('passes an AssistantError on unchanged, even with the signal aborted', () => {
    const error = new AssistantError('model', 'no model', true);
    expect(toAssistantError(error, aborted())).toBe(error);
  });
});

describe('sseDataEvents', () => {
  it.each([
    {
      name: 'an event split across chunks, whole',
      chunks: ['data: {"a":', '1}\n', '\ndata: 2\n\n'],
      events: ['{"a":1}', '2'],
    },
    {
      name: 'two data lines joined by a line feed',
      chunks: ['data: one\ndata:two\n\n'],
      events: ['one\ntwo'],
    },
    { name: 'CR LF line breaks', chunks: ['data: one\r\n\r', '\ndata: two\r\n\r\n'], events: ['one', 'two'] },
    {
      name: 'nothing for comments and events without data',
      chunks: [': ping\n\nevent: x\nid: 1\n\ndata: ok\n\n'],
      events: ['ok'],
    },
    { name: 'only one space of the prefix removed', chunks: ['data:  indented\n\n'], events: [' indented'] },
    { name: 'the rest at the end of the body', chunks: ['data: a\n\ndata: [DONE]'], events: ['a', '[DONE]'] },
    {
      name: 'a character split across chunks',
      chunks: [
        new Uint8Array([0x64, 0x61, 0x74, 0x61, 0x3a, 0x20, 0xe2, 0x9a]),
        new Uint8Array([0xbd, 0x0a, 0x0a]),
      ],
      events: ['⚽'],
    },
  ])('yields $name', async ({ chunks, events }) => {
    expect(await collect(sseDataEvents(streamed(chunks)))).toEqual(events);
  });

  it('yields nothing for a response without a body', async () => {
    expect(await collect(sseDataEvents(new Response(null)))).toEqual([]);
  });

  it('ends with cancelled when the signal is set before a read, and releases the body', async () => {
    const controller = new AbortController();
    const response = streamed(['data: a\n\n', 'data: b\n\n']);
    const seen: string[] = [];
    const failure = await (async () => {
      for await (const event of sseDataEvents(response, controller.signal)) {
        seen.push(event);
        controller.abort();
      }
    })().catch((e: unknown) => e);
    expect(seen).toEqual(['a']);
    expect(failure).toMatchObject({ name: 'AssistantError', code: 'cancelled' });
    expect(response.body!.locked).toBe(false);
  });

  it('turns a failing body into an AssistantError and releases it', async () => {
    const body = new ReadableStream<Uint8Array>({
      pull(controller) {
        controller.error(new RelayError('assistant: network error'));
      },
    });
    const response = new Response(body);
    const failure = await collect(sseDataEvents(response)).catch((e: unknown) => e);
    expect(failure).toMatchObject({ name: 'AssistantError', code: 'unreachable' });
    expect(response.body!.locked).toBe(false);
  });
});
