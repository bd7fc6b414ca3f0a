import { browserAssetUrl } from './assetAddress';
import type { EventHandler, InvokeArgs, Transport, Unlisten } from './transport';

type FetchLike = (input: string, init: RequestInit) => Promise<Response>;

/** The part of `EventSource` the transport uses, so tests can stand in for it. */
export interface EventStream {
  addEventListener(type: string, listener: (event: MessageEvent<string>) => void): void;
  removeEventListener(type: string, listener: (event: MessageEvent<string>) => void): void;
}

export interface BrowserTransportOptions {
  /** The session token from the page address. */
  token: string;
  fetch?: FetchLike;
  openEventStream?: (url: string) => EventStream;
}

interface Subscription {
  handler: EventHandler;
}

/** The page's subscriptions to one event name, behind the one stream listener that feeds them. */
interface EventListeners {
  subscriptions: Set<Subscription>;
  dispatch: (message: MessageEvent<string>) => void;
}

/**
 * How long a call waits for the event stream to connect before it goes out anyway. The wait lets a page that
 * subscribed before calling hear the events its call causes; the bound keeps a stream that never connects
 * from holding up every call.
 */
const STREAM_CONNECT_WAIT_MS = 3000;

/** The token from a fragment of the form `#token=TOKEN`, or null when there is none. */
export function readTokenFromFragment(hash: string): string | null {
  const token = new URLSearchParams(hash.replace(/^#/, '')).get('token');
  return token ? token : null;
}

export function browserTransportFromLocation(win: Window): Transport | null {
  const token = readTokenFromFragment(win.location.hash);
  return token === null ? null : new BrowserTransport({ token });
}

/**
 * Command names are letters, digits, `_`, `:` and `|` (shell operations such as `plugin:app|version`), which a
 * URL path carries as they stand; anything else is escaped so that no name can reach another route.
 */
function commandPath(command: string): string {
  return encodeURIComponent(command).replace(/%3A/gi, ':').replace(/%7C/gi, '|');
}

function bytesOf(args: InvokeArgs): Uint8Array<ArrayBuffer> | ArrayBuffer | null {
  if (args instanceof ArrayBuffer) return args;
  if (args instanceof Uint8Array) return new Uint8Array(args);
  return null;
}

/** The error text of a refused call: a JSON string, or the body as it stands when it is not one. */
function refusalText(body: string): string {
  try {
    const parsed: unknown = JSON.parse(body);
    return typeof parsed === 'string' ? parsed : body;
  } catch {
    return body;
  }
}

/** The browser mode: commands over `POST /ipc/{command}`, events over one shared server-sent event stream. */
export class BrowserTransport implements Transport {
  private readonly token: string;
  private readonly fetchImpl: FetchLike;
  private readonly openEventStream: (url: string) => EventStream;
  private stream: EventStream | null = null;
  private streamConnected: Promise<void> | null = null;
  private readonly listeners = new Map<string, EventListeners>();

  constructor(options: BrowserTransportOptions) {
    this.token = options.token;
    this.fetchImpl = options.fetch ?? ((input, init) => globalThis.fetch(input, init));
    this.openEventStream = options.openEventStream ?? ((url) => new EventSource(url));
  }

  async invoke(command: string, args: InvokeArgs): Promise<unknown> {
    if (this.streamConnected) await this.streamConnected;
    const bytes = bytesOf(args);
    const response = await this.fetchImpl(`/ipc/${commandPath(command)}`, {
      method: 'POST',
      headers: {
        Authorization: `Bearer ${this.token}`,
        'Content-Type': bytes ? 'application/octet-stream' : 'application/json',
      },
      body: bytes ?? JSON.stringify(args),
    });
    const body = await response.text();
    if (response.status === 200) return body === '' ? null : JSON.parse(body);
    if (response.status === 400 || response.status === 404) throw refusalText(body);
    const statusText = response.statusText ? ` ${response.statusText}` : '';
    throw `command ${command} failed: the back end answered HTTP ${response.status}${statusText}`;
  }

  listen(event: string, handler: EventHandler): Unlisten {
    const stream = this.connect();
    let listeners = this.listeners.get(event);
    if (!listeners) {
      const subscriptions = new Set<Subscription>();
      listeners = { subscriptions, dispatch: (message) => this.deliver(subscriptions, message) };
      this.listeners.set(event, listeners);
      stream.addEventListener(event, listeners.dispatch);
    }
    const { subscriptions, dispatch } = listeners;
    const subscription: Subscription = { handler };
    subscriptions.add(subscription);
    return () => {
      // The set leaves the map the moment it empties, so only its last subscription gets past here.
      if (!subscriptions.delete(subscription) || subscriptions.size > 0) return;
      stream.removeEventListener(event, dispatch);
      this.listeners.delete(event);
    };
  }

  subscribeChannel(id: number, handler: EventHandler): Unlisten {
    return this.listen(`channel:${id}`, handler);
  }

  assetUrl(path: string): string {
    return browserAssetUrl(path, this.token);
  }

  private connect(): EventStream {
    if (this.stream) return this.stream;
    const stream = this.openEventStream(`/events?token=${encodeURIComponent(this.token)}`);
    this.stream = stream;
    this.streamConnected = new Promise<void>((resolve) => {
      const settle = () => {
        clearTimeout(timer);
        stream.removeEventListener('open', settle);
        stream.removeEventListener('error', settle);
        resolve();
      };
      const timer = setTimeout(settle, STREAM_CONNECT_WAIT_MS);
      stream.addEventListener('open', settle);
      stream.addEventListener('error', settle);
    });
    return stream;
  }

  private deliver(subscriptions: Set<Subscription>, message: MessageEvent<string>): void {
    let payload: unknown;
    try {
      payload = JSON.parse(message.data);
    } catch {
      return;
    }
    for (const { handler } of [...subscriptions]) {
      try {
        handler(payload);
      } catch (error) {
        console.error(error);
      }
    }
  }
}
