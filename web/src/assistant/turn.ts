// One question to the assistant: the adapter runs under a consent watch with at most four tool calls, and
// everything it did becomes the turn record that is stored and shown.

import type { Lens } from '../store/lens';
import type { Adapter, RunOutput, ToolFunction } from './adapters';
import { ASSISTANT_TOOLS, runTool } from './tools';
import type {
  AskOptions,
  EvidenceItem,
  ToolAction,
  ToolCall,
  ToolContext,
  ToolRefusal,
  ToolResult,
  TurnRecord,
  VisibilityTurn,
} from './toolTypes';
import { AssistantError, registerConsentCheck, type AssistantErrorCode } from './transport';

/** Tool calls one question may make. */
export const MAX_TOOL_CALLS = 4;

const NO_CONSENT = 'no consent to send this career to this provider';
const STOPPED = 'Stopped: consent to send this career to this provider was withdrawn.';
const TOOL_LIMIT = `Tool limit reached (${MAX_TOOL_CALLS} per question). Answer from the results already returned.`;
const NOT_AN_OBJECT =
  'The arguments of this tool call were not a valid JSON object, so nothing was looked up. Call the tool again with a JSON object.';

const MODE_RANK: Readonly<Record<Lens, number>> = { moneyball: 0, scout: 1, full: 2 };

/**
 * Whether a stored turn may be shown and sent as history: a turn reveals what its mode showed, so it stays
 * visible only in modes that show at least as much, and a Full turn that showed ability hides while ability is.
 */
export function isTurnVisible(turn: VisibilityTurn, mode: Lens, abilityHidden: boolean): boolean {
  const answered: Lens = turn.mode === 'moneyball' || turn.mode === 'scout' ? turn.mode : 'full';
  if (MODE_RANK[mode] < MODE_RANK[answered]) return false;
  return !(answered === 'full' && abilityHidden && turn.abilityShown === true);
}

let turnCounter = 0;

function nextTurnId(now: number): string {
  turnCounter += 1;
  return `t${now.toString(36)}${turnCounter.toString(36)}`;
}

function actionKey(action: ToolAction): string {
  return `${action.kind}|${(action.uids ?? []).join(',')}`;
}

/**
 * Runs one question through the adapter and answers the turn record. Only a missing consent at the start
 * rejects, before anything is sent; every later failure is the record's error.
 */
export async function askAssistant(
  context: ToolContext,
  adapter: Adapter,
  question: string,
  options: AskOptions,
): Promise<TurnRecord> {
  const consent = options.consent ?? (() => true);
  if (adapter.external && !consent()) throw new AssistantError('consent', NO_CONSENT, true);

  const controller = new AbortController();
  const follow = () => controller.abort();
  if (options.signal?.aborted) controller.abort();
  else options.signal?.addEventListener('abort', follow, { once: true });

  // Once consent is found withdrawn the turn is aborted and may send nothing more.
  let withdrawn = false;
  const mayStillSend = (): boolean => {
    if (withdrawn) return false;
    if (adapter.external && !consent()) {
      withdrawn = true;
      controller.abort();
      return false;
    }
    return true;
  };
  const removeCheck = adapter.external ? registerConsentCheck(mayStillSend) : () => {};

  const abilityHidden = options.abilityHidden ?? false;
  const toolContext: ToolContext = { ...context, abilityHidden };
  const calls: ToolCall[] = [];
  const results: ToolResult[] = [];
  const step = () => options.onStep?.([...calls], [...results]);
  const refuse = (tool: string, message: string, freshness: boolean): ToolRefusal => ({
    ok: false,
    tool,
    reason: 'invalid_input',
    message,
    ...(freshness ? { freshness: context.freshness } : {}),
  });

  const call: ToolFunction = async (name, args) => {
    if (!mayStillSend()) return refuse(name, STOPPED, false);
    if (calls.length >= MAX_TOOL_CALLS) return refuse(name, TOOL_LIMIT, true);
    calls.push({ name, args: args ?? {} });
    step();
    const result = args === null ? refuse(name, NOT_AN_OBJECT, true) : await runTool(toolContext, name, args);
    results.push(result);
    step();
    return result;
  };

  let output: RunOutput | null = null;
  let error: AssistantErrorCode | undefined;
  let sentSomething = false;
  try {
    const refused = options.preflight ? await options.preflight() : null;
    if (refused) error = refused;
    else {
      sentSomething = adapter.external;
      output = await adapter.run({
        question,
        history: (options.history ?? []).filter((turn) => isTurnVisible(turn, context.mode, abilityHidden)),
        tools: ASSISTANT_TOOLS,
        system: options.system,
        call,
        preset: options.preset ?? null,
        signal: controller.signal,
        onText: (text) => {
          if (mayStillSend()) options.onText?.(text);
        },
      });
      if (withdrawn) error = 'cancelled';
    }
  } catch (failure) {
    if (failure instanceof AssistantError && failure.beforeNetwork) sentSomething = false;
    if (withdrawn || controller.signal.aborted) error = 'cancelled';
    else error = failure instanceof AssistantError ? failure.code : 'failed';
  } finally {
    removeCheck();
    options.signal?.removeEventListener('abort', follow);
  }

  const evidence: EvidenceItem[] = [];
  const actions: ToolAction[] = [];
  const seenActions = new Set<string>();
  for (const result of results) {
    if (!result.ok) continue;
    evidence.push(...result.evidence);
    for (const action of result.actions) {
      const key = actionKey(action);
      if (seenActions.has(key)) continue;
      seenActions.add(key);
      actions.push(action);
    }
  }
  const at = Date.now();
  const usage = output?.usage ?? null;
  return {
    id: nextTurnId(at),
    at,
    provider: adapter.id,
    ...(usage?.model ? { model: usage.model } : {}),
    mode: context.mode,
    question,
    answer: output?.answer ?? '',
    calls,
    results,
    evidence,
    actions,
    historical: results.some((result) => result.freshness?.historical === true),
    abilityShown: context.mode === 'full' && !abilityHidden,
    usage,
    ...(error === undefined ? {} : { error }),
    ...(output?.cut ? { cut: output.cut } : {}),
    ...(output?.fallback ? { fallback: output.fallback } : {}),
    sent: sentSomething && error !== 'no_key' && error !== 'spend_limit',
    context: [...(options.context ?? [])],
  };
}
