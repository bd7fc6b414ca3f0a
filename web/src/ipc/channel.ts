import { currentTransport } from './select';
import type { Unlisten } from './transport';

function randomChannelId(): number {
  return crypto.getRandomValues(new Uint32Array(1))[0] ?? 0;
}

/**
 * A callback for a streaming command, passed inside its arguments. It travels as "__CHANNEL__:{id}"; the back
 * end sends the stream's messages back under that id, and they reach `onmessage` in the order they were sent.
 * The channel listens from the moment it is made, so no message of the call can arrive before it does.
 */
export class Channel<T = unknown> {
  readonly id: number;
  onmessage: (message: T) => void;
  private unsubscribe: Unlisten | null;

  constructor(onmessage: (message: T) => void = () => {}) {
    this.id = randomChannelId();
    this.onmessage = onmessage;
    const transport = currentTransport();
    this.unsubscribe = transport
      ? transport.subscribeChannel(this.id, (message) => this.onmessage(message as T))
      : null;
  }

  /** Stops delivery; later messages for this channel are dropped. */
  close(): void {
    this.unsubscribe?.();
    this.unsubscribe = null;
  }

  toJSON(): string {
    return `__CHANNEL__:${this.id}`;
  }
}
