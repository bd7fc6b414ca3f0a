import { currentTransport } from './select';
import type { InvokeArgs, Unlisten } from './transport';

const NO_TRANSPORT = 'no back end: the page runs outside the desktop shell';

/**
 * Calls a command by name with one argument object (an empty object when there are none). Resolves with its
 * JSON answer; rejects with its error text. Never throws synchronously.
 */
export async function invoke<T = unknown>(command: string, args: InvokeArgs = {}): Promise<T> {
  const transport = currentTransport();
  if (!transport) throw NO_TRANSPORT;
  return (await transport.invoke(command, args)) as T;
}

/** Subscribes to a named application event; without a back end nothing ever arrives. */
export function listen<T = unknown>(event: string, handler: (payload: T) => void): Unlisten {
  const transport = currentTransport();
  if (!transport) return () => {};
  return transport.listen(event, (payload) => handler(payload as T));
}
