import { afterAll, afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { setTransport } from '../ipc';
import { scriptedBackEnd } from '../test/scriptedTransport';
import { startFakeService, type FakeAnswer, type FakeService } from '../test/fakeService';
import { base64Utf8, readLogAttachment, sendFeedback, type FeedbackInput } from './feedbackApi';

let service: FakeService;

beforeAll(async () => {
  service = await startFakeService();
});

afterAll(async () => {
  await service.close();
});

afterEach(() => {
  service.requests.length = 0;
  service.answer(() => ({ status: 200 }));
  vi.useRealTimers();
  setTransport(undefined);
});

const idea: FeedbackInput = { kind: 'idea', message: '  More columns  ' };
const withLog: FeedbackInput = {
  kind: 'bug',
  message: 'It broke',
  appVersion: '1.16.0',
  saveType: 'game=none · at=connect',
  clientRequestId: 'req-1',
  log: base64Utf8('line one\n'),
  logName: 'diredirid.oze',
  logBytes: 9,
};

const json = (status: number, body: unknown, headers: Record<string, string> = {}): FakeAnswer => ({
  status,
  headers: { 'Content-Type': 'application/json', ...headers },
  body: JSON.stringify(body),
});

describe('sending feedback to the service', () => {
  it('posts the trimmed message with the fields it has, as JSON to /api/suggestions', async () => {
    service.answer(() => json(201, { id: 'msg-7' }));
    expect(await sendFeedback(withLog)).toEqual({ ok: true, id: 'msg-7' });
    expect(await sendFeedback(idea)).toEqual({ ok: true, id: 'msg-7' });
    const [first, second] = service.requests;
    expect(first!.path).toBe('/api/suggestions');
    expect(first!.headers['content-type']).toBe('application/json');
    expect(first!.json).toEqual({
      kind: 'bug',
      message: 'It broke',
      appVersion: '1.16.0',
      saveType: 'game=none · at=connect',
      clientRequestId: 'req-1',
      log: 'bGluZSBvbmUK',
      logName: 'diredirid.oze',
      logBytes: 9,
    });
    expect(second!.json).toEqual({ kind: 'idea', message: 'More columns' });
  });

  it.each<[string, FakeAnswer, unknown]>([
    ['an id', json(200, { id: 'abc' }), { ok: true, id: 'abc' }],
    ['an empty body', { status: 204 }, { ok: true }],
    ['a body that is not JSON', { status: 200, body: 'stored' }, { ok: true }],
    ['an id that is not text', json(200, { id: 12 }), { ok: true }],
    [
      'a 429 with Retry-After 30',
      json(429, {}, { 'Retry-After': '30' }),
      {
        ok: false,
        code: 'rate_limited',
        message: 'Too many messages — try again in 30s.',
        retryAfterSec: 30,
      },
    ],
    ...(['Wed, 21 Oct 2026 07:28:00 GMT', '0', '-5', 'soon'].map((value) => [
      `a 429 with Retry-After "${value}"`,
      json(429, {}, { 'Retry-After': value }),
      { ok: false, code: 'rate_limited', message: 'Too many messages — please try again in a minute.' },
    ]) as Array<[string, FakeAnswer, unknown]>),
    [
      'a 429 without Retry-After',
      { status: 429 },
      { ok: false, code: 'rate_limited', message: 'Too many messages — please try again in a minute.' },
    ],
    [
      'a 413',
      json(413, { code: 'payload_too_large' }),
      {
        ok: false,
        code: 'too_large',
        message: 'That message is too long — please shorten it and try again.',
      },
    ],
    [
      'a 413 "log_too_large" to a request without a log',
      json(413, { code: 'log_too_large' }),
      { ok: false, code: 'server', message: 'Something went wrong sending that — please try again.' },
    ],
    [
      'a 400 "malformed_json"',
      json(400, { code: 'malformed_json' }),
      {
        ok: false,
        code: 'malformed_json',
        message: 'Something went wrong sending that — please try again.',
      },
    ],
    [
      'a 400 of another code',
      json(400, { code: 'empty' }),
      { ok: false, code: 'validation', message: 'Please enter a message before sending.' },
    ],
    [
      'a 500',
      { status: 500, body: 'boom' },
      { ok: false, code: 'server', message: 'Something went wrong sending that — please try again.' },
    ],
    [
      'a 404',
      { status: 404 },
      { ok: false, code: 'server', message: 'Something went wrong sending that — please try again.' },
    ],
  ])('reads %s', async (_name, answer, expected) => {
    service.answer(() => answer);
    expect(await sendFeedback(idea)).toEqual(expected);
    expect(service.requests).toHaveLength(1);
  });

  it.each<[string, string, string]>([
    ['only blanks', '   \n ', 'validation'],
    ['2001 characters', 'x'.repeat(2001), 'too_large'],
    ['2001 characters with blanks around', ` ${'x'.repeat(2001)} `, 'too_large'],
  ])('refuses %s before any request', async (_name, message, code) => {
    expect(await sendFeedback({ kind: 'idea', message })).toMatchObject({ ok: false, code });
    expect(service.requests).toHaveLength(0);
  });

  it('accepts exactly 2000 characters once trimmed', async () => {
    expect(await sendFeedback({ kind: 'other', message: ` ${'y'.repeat(2000)} ` })).toEqual({ ok: true });
    expect((service.requests[0]!.json!.message as string).length).toBe(2000);
  });

  it('sends again without the log when the service finds the log too large', async () => {
    service.answer((request) => (request.json?.log ? json(413, { code: 'log_too_large' }) : json(200, {})));
    expect(await sendFeedback(withLog)).toEqual({ ok: true });
    expect(service.requests.map((r) => r.json?.log !== undefined)).toEqual([true, false]);
    const { log: _log, logName: _name, logBytes: _bytes, ...rest } = withLog;
    expect(service.requests[1]!.json).toEqual(rest);
  });

  it('does not repeat a 413 that is not about the log, nor a failure with the log', async () => {
    service.answer(() => json(413, {}));
    expect(await sendFeedback(withLog)).toMatchObject({ ok: false, code: 'too_large' });
    service.answer(() => ({ status: 503 }));
    expect(await sendFeedback(withLog)).toMatchObject({ ok: false, code: 'server' });
    expect(service.requests).toHaveLength(2);
  });

  it('answers "network" when the service cannot be reached', async () => {
    const closed = await startFakeService();
    await closed.close();
    const { setServiceBaseForTests } = await import('../shared/makerService');
    setServiceBaseForTests(closed.base);
    try {
      expect(await sendFeedback(idea)).toEqual({
        ok: false,
        code: 'network',
        message: "Couldn't reach the server — check your connection and try again.",
      });
    } finally {
      setServiceBaseForTests(service.base);
    }
  });

  it('gives a request with a log 30 s, then sends it once more without the log', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    service.answer((request) => (request.json?.log ? 'hold' : json(200, { id: 'late' })));
    const result = sendFeedback(withLog);
    await service.received(1);
    await vi.advanceTimersByTimeAsync(29_000);
    expect(service.requests).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1_000);
    await service.received(2);
    expect(await result).toEqual({ ok: true, id: 'late' });
    expect(service.requests[1]!.json!.log).toBeUndefined();
  });

  it('answers "network" after 8 s for a request without a log, and after the retry of one with a log', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    service.answer(() => 'hold');
    const plain = sendFeedback(idea);
    await service.received(1);
    await vi.advanceTimersByTimeAsync(8_000);
    expect(await plain).toMatchObject({ ok: false, code: 'network' });

    const logged = sendFeedback(withLog);
    await service.received(2);
    await vi.advanceTimersByTimeAsync(30_000);
    await service.received(3);
    await vi.advanceTimersByTimeAsync(8_000);
    expect(await logged).toMatchObject({ ok: false, code: 'network' });
    expect(service.requests).toHaveLength(3);
  });
});

describe('the log attachment', () => {
  it('encodes the log tail as UTF-8 base64 with its name and byte count', async () => {
    scriptedBackEnd({ read_app_log: () => ({ text: 'Müller ⚽\n', bytes: 13 }) });
    const attachment = await readLogAttachment();
    expect(attachment).toEqual({ log: 'TcO8bGxlciDimr0K', logName: 'diredirid.oze', logBytes: 13 });
    expect(new TextDecoder().decode(Uint8Array.from(atob(attachment!.log), (c) => c.charCodeAt(0)))).toBe(
      'Müller ⚽\n',
    );
  });

  it.each<[string, () => unknown]>([
    ['the command fails', () => Promise.reject('no log')],
    ['it answers null', () => null],
    ['the log is empty', () => ({ text: '', bytes: 0 })],
  ])('is left out when %s', async (_name, answer) => {
    scriptedBackEnd({ read_app_log: answer });
    expect(await readLogAttachment()).toBeNull();
  });

  it('is left out outside the desktop shell', async () => {
    setTransport(null);
    expect(await readLogAttachment()).toBeNull();
  });

  it('keeps a log larger than one conversion chunk whole', () => {
    const text = 'é'.repeat(70_000);
    const decoded = new TextDecoder().decode(Uint8Array.from(atob(base64Utf8(text)), (c) => c.charCodeAt(0)));
    expect(decoded).toBe(text);
  });
});
