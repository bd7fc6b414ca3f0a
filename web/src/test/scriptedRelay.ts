import { setTransport, type EventHandler, type InvokeArgs, type Unlisten } from '../ipc';
import { ScriptedTransport, type BackEndScript, type RecordedCall } from './scriptedTransport';

/** One provider answer as the relay streams it back; `fail` is the relay's own failure text instead. */
export interface ScriptedAnswer {
  status?: number;
  headers?: Record<string, string>;
  /** Server-sent event data, one text per event. */
  events?: string[];
  /** The body as it stands (read whole unless its content type says otherwise). */
  body?: string;
  fail?: string;
  /** Answers only a request of this path; without one, the answer goes to the next request whatever its path. */
  path?: string;
}

/** A request as it reached the relay. */
export interface SentRequest {
  provider: string;
  method: string;
  path: string;
  headers: Record<string, string>;
  body: string | null;
  base: string | null;
  timeoutSecs: number | null;
}

/** A back end whose relay answers each `assistant_fetch` with the next scripted answer, in order. */
class ScriptedRelay extends ScriptedTransport {
  readonly script: ScriptedAnswer[] = [];
  readonly sent: SentRequest[] = [];
  private readonly channels = new Map<number, EventHandler>();

  constructor(private readonly commands: BackEndScript) {
    super((command, args) => this.answer(command, args));
  }

  override subscribeChannel(id: number, handler: EventHandler): Unlisten {
    this.channels.set(id, handler);
    return () => this.channels.delete(id);
  }

  private async answer(command: string, args: InvokeArgs): Promise<unknown> {
    const other = this.commands[command];
    if (other) return other(args);
    if (command === 'assistant_fetch_cancel') return null;
    if (command !== 'assistant_fetch') throw `Command ${command} not found`;
    const fields = args as Record<string, unknown>;
    const { on, ...request } = fields;
    this.sent.push(request as unknown as SentRequest);
    const at = this.script.findIndex((answer) => answer.path === undefined || answer.path === request.path);
    const next = at < 0 ? undefined : this.script.splice(at, 1)[0];
    if (!next) throw 'assistant: failed (nothing scripted)';
    if (next.fail !== undefined) throw next.fail;
    const id = Number((JSON.parse(JSON.stringify(on)) as string).replace('__CHANNEL__:', ''));
    const deliver = (item: unknown) => this.channels.get(id)?.(item);
    const streamed = next.events !== undefined;
    const headers = { 'content-type': streamed ? 'text/event-stream' : 'application/json', ...next.headers };
    deliver({ t: 'head', status: next.status ?? 200, headers });
    const body = streamed
      ? (next.events ?? []).map((data) => `data: ${data}\n\n`).join('')
      : (next.body ?? '');
    if (body !== '') deliver({ t: 'data', d: body });
    deliver({ t: 'end' });
    return null;
  }
}

/**
 * Puts a scripted relay in place of the back end; the script and the requests sent are the test's to read.
 * `commands` answers other commands than the relay's (each call is in `calls`).
 */
export function scriptRelay(commands: BackEndScript = {}): {
  script: ScriptedAnswer[];
  sent: SentRequest[];
  calls: RecordedCall[];
} {
  const relay = new ScriptedRelay(commands);
  setTransport(relay);
  return { script: relay.script, sent: relay.sent, calls: relay.calls };
}

/** The JSON bodies of the requests sent so far. */
export function sentBodies(requests: readonly SentRequest[]): Record<string, unknown>[] {
  return requests.map((request) => JSON.parse(request.body ?? 'null') as Record<string, unknown>);
}
