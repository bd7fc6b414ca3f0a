import { setTransport, type EventHandler, type InvokeArgs, type Transport, type Unlisten } from '../ipc';

export interface Deferred<T> {
  promise: Promise<T>;
  resolve(value: T): void;
  reject(reason: unknown): void;
}

export function deferred<T>(): Deferred<T> {
  let resolve!: (value: T) => void;
  let reject!: (reason: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

export interface RecordedCall {
  command: string;
  args: InvokeArgs;
  answer: Deferred<unknown>;
}

/** A transport whose calls wait until the test answers them, or are answered at once by `respond`. */
export class ScriptedTransport implements Transport {
  readonly calls: RecordedCall[] = [];
  private readonly answered = new Set<RecordedCall>();
  private listeners: Array<{ event: string; handler: EventHandler }> = [];

  constructor(private readonly respond?: (command: string, args: InvokeArgs) => Promise<unknown>) {}

  invoke(command: string, args: InvokeArgs): Promise<unknown> {
    const answer = deferred<unknown>();
    this.calls.push({ command, args, answer });
    return this.respond ? this.respond(command, args) : answer.promise;
  }

  listen(event: string, handler: EventHandler): Unlisten {
    const entry = { event, handler };
    this.listeners.push(entry);
    return () => {
      this.listeners = this.listeners.filter((e) => e !== entry);
    };
  }

  /** Delivers an event to the page's listeners, as the back end would. */
  emit(event: string, payload: unknown): void {
    for (const entry of this.listeners) if (entry.event === event) entry.handler(payload);
  }

  subscribeChannel(_id: number, _handler: EventHandler): Unlisten {
    return () => {};
  }

  /** The oldest call of `command` not answered yet through this helper. */
  pending(command: string): RecordedCall {
    const call = this.calls.find((c) => c.command === command && !this.answered.has(c));
    if (!call) throw new Error(`no pending call of ${command}`);
    this.answered.add(call);
    return call;
  }
}

/** What a scripted back end answers: one function per command, given the call's arguments. */
export type BackEndScript = Record<string, (args: InvokeArgs) => unknown>;

/**
 * Installs a transport that answers from the script at once; a command missing from it is refused with the
 * dispatcher's own text for an unknown command.
 */
export function scriptedBackEnd(script: BackEndScript = {}): ScriptedTransport {
  const transport = new ScriptedTransport(async (command, args) => {
    const answer = script[command];
    if (!answer) throw `Command ${command} not found`;
    return answer(args);
  });
  setTransport(transport);
  return transport;
}

/** Lets every promise callback that is ready run. */
export async function flushPromises(): Promise<void> {
  for (let i = 0; i < 10; i += 1) await Promise.resolve();
}
