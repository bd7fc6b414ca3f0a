import { desktopAssetUrl } from './assetAddress';
import type { EventHandler, InvokeArgs, Transport, Unlisten } from './transport';

/** What the desktop window puts into the page before the page's scripts run. */
export interface DesktopBridge {
  /**
   * Sends one call. Resolves with a text whose first letter says success (`o`) or failure (`e`) and whose rest
   * is the JSON answer or the JSON error text.
   */
  invoke(command: string, body: string, binary: boolean): Promise<unknown>;
  /** Receives every application event; returns the function that stops it. */
  onEvent(listener: (name: string, payload: unknown) => void): () => void;
}

const BRIDGE_GLOBAL = '__TESSARY_DESKTOP__';

function bridgeOf(win: Window): DesktopBridge | null {
  const bridge = (win as unknown as Record<string, unknown>)[BRIDGE_GLOBAL] as
    Partial<DesktopBridge> | undefined;
  return bridge && typeof bridge.invoke === 'function' && typeof bridge.onEvent === 'function'
    ? (bridge as DesktopBridge)
    : null;
}

function base64Of(bytes: Uint8Array): string {
  let binary = '';
  for (let at = 0; at < bytes.length; at += 0x8000) {
    binary += String.fromCharCode(...bytes.subarray(at, at + 0x8000));
  }
  return btoa(binary);
}

function bytesOf(args: InvokeArgs): Uint8Array | null {
  if (args instanceof ArrayBuffer) return new Uint8Array(args);
  if (args instanceof Uint8Array) return args;
  return null;
}

/** The answer text of the bridge, as the call's result or its rejection. */
function settle(answer: unknown, command: string): unknown {
  if (typeof answer !== 'string' || answer.length === 0) {
    throw `command ${command} failed: the desktop window gave no answer`;
  }
  const value: unknown = JSON.parse(answer.slice(1));
  if (answer[0] === 'o') return value;
  throw typeof value === 'string' ? value : JSON.stringify(value);
}

/** The desktop window: calls over its script bridge, events handed in by the window in emission order. */
export class DesktopTransport implements Transport {
  private readonly handlers = new Map<string, Set<EventHandler>>();
  private stopListening: (() => void) | null = null;

  constructor(private readonly bridge: DesktopBridge) {}

  async invoke(command: string, args: InvokeArgs): Promise<unknown> {
    const bytes = bytesOf(args);
    const body = bytes ? base64Of(bytes) : JSON.stringify(args);
    return settle(await this.bridge.invoke(command, body, bytes !== null), command);
  }

  listen(event: string, handler: EventHandler): Unlisten {
    if (!this.stopListening)
      this.stopListening = this.bridge.onEvent((name, payload) => this.deliver(name, payload));
    let handlers = this.handlers.get(event);
    if (!handlers) {
      handlers = new Set();
      this.handlers.set(event, handlers);
    }
    // Each subscription is its own entry, so the same handler can be added twice and removed once.
    const entry: EventHandler = (payload) => handler(payload);
    handlers.add(entry);
    return () => {
      const current = this.handlers.get(event);
      if (!current?.delete(entry) || current.size > 0) return;
      this.handlers.delete(event);
    };
  }

  subscribeChannel(id: number, handler: EventHandler): Unlisten {
    return this.listen(`channel:${id}`, handler);
  }

  assetUrl(path: string): string {
    return desktopAssetUrl(path);
  }

  private deliver(name: string, payload: unknown): void {
    const handlers = this.handlers.get(name);
    if (!handlers) return;
    for (const handler of [...handlers]) {
      try {
        handler(payload);
      } catch (error) {
        console.error(error);
      }
    }
  }
}

/**
 * The desktop window's bridge, when the page runs inside it. The window injects its bridge before the page's
 * scripts run, so one look at start-up is enough; without it the browser mode or no transport applies.
 */
export function desktopBridgeTransport(win: Window): Transport | null {
  const bridge = bridgeOf(win);
  return bridge ? new DesktopTransport(bridge) : null;
}
