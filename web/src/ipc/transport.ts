/** One argument object (camelCase keys), or raw bytes for a command that takes a binary payload. */
export type InvokeArgs = Record<string, unknown> | Uint8Array | ArrayBuffer;

export type EventHandler = (payload: unknown) => void;

/** Ends a subscription; calling it again does nothing. */
export type Unlisten = () => void;

/** What carries the page's commands to the back end and its events back. */
export interface Transport {
  /** Resolves with the command's JSON answer; rejects with its error text. */
  invoke(command: string, args: InvokeArgs): Promise<unknown>;
  /** Subscribes to a named application event; the handler receives the event's payload. */
  listen(event: string, handler: EventHandler): Unlisten;
  /** Delivers the messages of the page-created channel `id`, in the order the back end sent them. */
  subscribeChannel(id: number, handler: EventHandler): Unlisten;
  /** The address at which the page loads a local file by its absolute path (granted folders only). */
  assetUrl?(path: string): string;
}
