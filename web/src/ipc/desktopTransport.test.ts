import { describe, expect, it } from 'vitest';
import { DesktopTransport, desktopBridgeTransport, type DesktopBridge } from './desktopTransport';

/** A bridge that answers from a script and lets the test hand events to the page. */
class FakeBridge implements DesktopBridge {
  calls: { command: string; body: string; binary: boolean }[] = [];
  answers: unknown[] = [];
  private listeners = new Set<(name: string, payload: unknown) => void>();

  invoke(command: string, body: string, binary: boolean): Promise<unknown> {
    this.calls.push({ command, body, binary });
    return Promise.resolve(this.answers.shift());
  }
  onEvent(listener: (name: string, payload: unknown) => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }
  emit(name: string, payload: unknown): void {
    for (const listener of this.listeners) listener(name, payload);
  }
}

describe('desktopBridgeTransport', () => {
  it('is chosen only when the window carries a complete bridge', () => {
    const bridge = new FakeBridge();
    expect(desktopBridgeTransport({ __TESSARY_DESKTOP__: bridge } as unknown as Window)).toBeInstanceOf(
      DesktopTransport,
    );
    expect(desktopBridgeTransport({} as Window)).toBeNull();
    expect(desktopBridgeTransport({ __TESSARY_DESKTOP__: { invoke() {} } } as unknown as Window)).toBeNull();
  });
});

describe('DesktopTransport.invoke', () => {
  it('sends the argument object as JSON and resolves with the answer', async () => {
    const bridge = new FakeBridge();
    bridge.answers.push('o{"label":"x","n":[1,2]}');
    const answer = await new DesktopTransport(bridge).invoke('db_set_save_label', {
      saveId: 'a',
      label: 'x',
    });
    expect(answer).toEqual({ label: 'x', n: [1, 2] });
    expect(bridge.calls).toEqual([
      { command: 'db_set_save_label', body: '{"saveId":"a","label":"x"}', binary: false },
    ]);
  });

  it.each([
    [
      'a JSON error text',
      'e"Command plugin:process|exit not allowed by ACL"',
      'Command plugin:process|exit not allowed by ACL',
    ],
    ['an error that is not a string', 'e{"code":3}', '{"code":3}'],
    ['no answer at all', undefined, 'command c failed: the desktop window gave no answer'],
  ])('rejects with %s', async (_case, raw, expected) => {
    const bridge = new FakeBridge();
    bridge.answers.push(raw);
    await expect(new DesktopTransport(bridge).invoke('c', {})).rejects.toBe(expected);
  });

  it('sends raw bytes as base64 marked binary', async () => {
    const bridge = new FakeBridge();
    bridge.answers.push('onull');
    await new DesktopTransport(bridge).invoke('upload', new Uint8Array([0, 255, 65]));
    expect(bridge.calls[0]).toEqual({ command: 'upload', body: 'AP9B', binary: true });
  });
});

describe('DesktopTransport.listen', () => {
  it('delivers events by name, in order, until the subscription ends', () => {
    const bridge = new FakeBridge();
    const transport = new DesktopTransport(bridge);
    const seen: unknown[] = [];
    const stop = transport.listen('load-progress', (payload) => seen.push(payload));
    transport.subscribeChannel(7, (payload) => seen.push(['channel', payload]));
    bridge.emit('load-progress', 1);
    bridge.emit('other', 'ignored');
    bridge.emit('channel:7', 'a');
    bridge.emit('load-progress', 2);
    stop();
    bridge.emit('load-progress', 3);
    expect(seen).toEqual([1, ['channel', 'a'], 2]);
  });

  it('keeps delivering to the others when one handler throws', () => {
    const bridge = new FakeBridge();
    const transport = new DesktopTransport(bridge);
    const seen: unknown[] = [];
    const originalError = console.error;
    console.error = () => {};
    transport.listen('e', () => {
      throw new Error('boom');
    });
    transport.listen('e', (payload) => seen.push(payload));
    bridge.emit('e', 'x');
    console.error = originalError;
    expect(seen).toEqual(['x']);
  });
});
