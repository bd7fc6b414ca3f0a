import { afterEach, describe, expect, it } from 'vitest';
import { flushPromises } from '../test/scriptedTransport';
import { BrowserTransport, readTokenFromFragment, type EventStream } from './browserTransport';
import { Channel } from './channel';
import { invoke, listen } from './invoke';
import { selectTransport, setTransport } from './select';

type Listener = (event: MessageEvent<string>) => void;

class FakeEventStream implements EventStream {
  readonly listeners = new Map<string, Set<Listener>>();

  constructor(readonly url: string) {}

  addEventListener(type: string, listener: Listener): void {
    if (!this.listeners.has(type)) this.listeners.set(type, new Set());
    this.listeners.get(type)!.add(listener);
  }

  removeEventListener(type: string, listener: Listener): void {
    this.listeners.get(type)?.delete(listener);
  }

  emit(type: string, data = ''): void {
    for (const listener of [...(this.listeners.get(type) ?? [])]) listener(new MessageEvent(type, { data }));
  }
}

interface Sent {
  url: string;
  init: RequestInit;
}

function backEnd(status = 200, body = 'null', statusText = '') {
  const sent: Sent[] = [];
  const streams: FakeEventStream[] = [];
  const transport = new BrowserTransport({
    token: 'feedc0de',
    fetch: (url, init) => {
      sent.push({ url, init });
      return Promise.resolve(new Response(body, { status, statusText }));
    },
    openEventStream: (url) => {
      const stream = new FakeEventStream(url);
      streams.push(stream);
      return stream;
    },
  });
  setTransport(transport);
  return { transport, sent, streams };
}

afterEach(() => {
  setTransport(undefined);
  window.location.hash = '';
});

describe('readTokenFromFragment', () => {
  it.each([
    { hash: '#token=0123456789abcdef0123456789abcdef', token: '0123456789abcdef0123456789abcdef' },
    { hash: 'token=abc', token: 'abc' },
    { hash: '#token=', token: null },
    { hash: '#other=1', token: null },
    { hash: '', token: null },
  ])('reads "$hash" as $token', ({ hash, token }) => {
    expect(readTokenFromFragment(hash)).toBe(token);
  });
});

describe('selectTransport', () => {
  it('takes the browser mode when the address carries a token, and none otherwise', () => {
    expect(selectTransport(window)).toBeNull();
    window.location.hash = '#token=abc';
    expect(selectTransport(window)).toBeInstanceOf(BrowserTransport);
  });
});

describe('BrowserTransport calls', () => {
  it('posts the argument object as JSON with the bearer token', async () => {
    const { sent } = backEnd(200, '{"file_stem":"career","players":12}');
    await expect(invoke('db_open_saved', { fileStem: null })).resolves.toEqual({
      file_stem: 'career',
      players: 12,
    });
    expect(sent).toHaveLength(1);
    const [{ url, init }] = sent as [Sent];
    expect(url).toBe('/ipc/db_open_saved');
    expect(init.method).toBe('POST');
    expect(init.headers).toEqual({ Authorization: 'Bearer feedc0de', 'Content-Type': 'application/json' });
    expect(init.body).toBe('{"fileStem":null}');
  });

  it('sends an empty object when a command has no arguments', async () => {
    const { sent } = backEnd();
    await expect(invoke('db_list_saves')).resolves.toBeNull();
    expect(sent[0]?.init.body).toBe('{}');
  });

  it('keeps the separators of a shell operation in the path', async () => {
    const { sent } = backEnd(200, '"1.16.0"');
    await expect(invoke('plugin:app|version')).resolves.toBe('1.16.0');
    expect(sent[0]?.url).toBe('/ipc/plugin:app|version');
  });

  it('escapes a name that would reach another route', async () => {
    const { sent } = backEnd();
    await invoke('../events?x#y');
    expect(sent[0]?.url).toBe('/ipc/..%2Fevents%3Fx%23y');
  });

  it.each([
    { kind: 'Uint8Array', payload: new Uint8Array([0, 1, 254, 255]) },
    { kind: 'ArrayBuffer', payload: new Uint8Array([0, 1, 254, 255]).buffer },
  ])('sends a $kind argument as raw bytes', async ({ payload }) => {
    const { sent } = backEnd();
    await invoke('tervane_upload', payload);
    const init = sent[0]!.init;
    expect(init.headers).toEqual({
      Authorization: 'Bearer feedc0de',
      'Content-Type': 'application/octet-stream',
    });
    const body = init.body as ArrayBuffer | Uint8Array;
    expect([...new Uint8Array(body instanceof ArrayBuffer ? body : body.buffer)]).toEqual([0, 1, 254, 255]);
  });

  it.each([
    { status: 400, body: '"invalid args `tag` for command `diag_breadcrumb`: missing"' },
    { status: 404, body: '"Command no_such_command not found"' },
  ])('rejects a $status answer with the command error text', async ({ status, body }) => {
    backEnd(status, body);
    await expect(invoke('no_such_command')).rejects.toBe(JSON.parse(body));
  });

  it('rejects a refusal whose body is not JSON with the body as it stands', async () => {
    backEnd(400, 'Bad Request');
    await expect(invoke('diag_breadcrumb')).rejects.toBe('Bad Request');
  });

  it.each([
    { status: 401, statusText: 'Unauthorized' },
    { status: 403, statusText: 'Forbidden' },
    { status: 500, statusText: '' },
  ])('rejects any other status ($status) with a text naming it', async ({ status, statusText }) => {
    backEnd(status, '', statusText);
    const failure = invoke('db_list_saves');
    await expect(failure).rejects.toBeTypeOf('string');
    await expect(failure).rejects.toContain(`db_list_saves failed: the back end answered HTTP ${status}`);
  });
});

describe('BrowserTransport events', () => {
  it('shares one event stream and hands each listener the parsed payload', () => {
    const { streams } = backEnd();
    const heard: unknown[] = [];
    listen('log://log', (payload) => heard.push(['a', payload]));
    listen('load-progress', (payload) => heard.push(['b', payload]));
    expect(streams.map((s) => s.url)).toEqual(['/events?token=feedc0de']);
    streams[0]!.emit('log://log', '{"message":"hello","level":3}');
    streams[0]!.emit('load-progress', '{"pct":50}');
    expect(heard).toEqual([
      ['a', { message: 'hello', level: 3 }],
      ['b', { pct: 50 }],
    ]);
  });

  it('stops delivering after unlisten, to that listener only', () => {
    const { streams } = backEnd();
    const heard: string[] = [];
    const stopA = listen('load-done', () => heard.push('a'));
    listen('load-done', () => heard.push('b'));
    stopA();
    stopA();
    streams[0]!.emit('load-done', 'null');
    expect(heard).toEqual(['b']);
  });

  it('lets a call wait until the event stream has connected', async () => {
    const { sent, streams } = backEnd();
    listen('log://log', () => {});
    const answer = invoke('diag_breadcrumb', { tag: 'app.session start', seq: 1 });
    await flushPromises();
    expect(sent).toHaveLength(0);
    streams[0]!.emit('open');
    await expect(answer).resolves.toBeNull();
    expect(sent).toHaveLength(1);
  });

  it('does not hold calls up when the event stream cannot connect', async () => {
    const { sent, streams } = backEnd();
    listen('log://log', () => {});
    streams[0]!.emit('error');
    await invoke('db_list_saves');
    expect(sent).toHaveLength(1);
  });
});

describe('Channel', () => {
  it('travels in the arguments as "__CHANNEL__:{id}" with an unsigned 32-bit id', async () => {
    const { sent, streams } = backEnd();
    const channel = new Channel();
    streams[0]!.emit('open');
    expect(Number.isInteger(channel.id)).toBe(true);
    expect(channel.id).toBeGreaterThanOrEqual(0);
    expect(channel.id).toBeLessThan(2 ** 32);
    await invoke('assistant_chat', { onEvent: channel });
    expect(sent[0]?.init.body).toBe(`{"onEvent":"__CHANNEL__:${channel.id}"}`);
  });

  it('receives its own messages in the order sent, and none after it is closed', () => {
    const { streams } = backEnd();
    const received: unknown[] = [];
    const channel = new Channel<unknown>((message) => received.push(message));
    const own = `channel:${channel.id}`;
    const stream = streams[0]!;
    stream.emit(own, '{"delta":"Hel"}');
    stream.emit(`channel:${(channel.id + 1) % 2 ** 32}`, '{"delta":"other"}');
    stream.emit(own, '{"delta":"lo"}');
    stream.emit(own, '{"done":true}');
    channel.close();
    stream.emit(own, '{"delta":"late"}');
    expect(received).toEqual([{ delta: 'Hel' }, { delta: 'lo' }, { done: true }]);
  });
});
