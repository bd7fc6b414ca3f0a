import { MAKER_SITE } from '../../shared/links';
import {
  AssistantError,
  classifyHttpFailure,
  relayFetch,
  relayWithRetry,
  sseDataEvents,
  type RelayRequest,
} from '../transport';
import {
  MAX_CYCLES,
  historyMessages,
  isPlainObject,
  parseToolArguments,
  priceOf,
  uniqueCallIds,
} from './common';
import type { Adapter, RunInput, RunOutput } from './types';

export interface ChatSettings {
  id: string;
  relayId: RelayRequest['provider'] | null;
  model: string;
  external: boolean;
  /** Whether the provider is a model server on this PC (the address travels with the request). */
  local: boolean;
  base: string | null;
  price: readonly [number, number] | null;
}

interface ToolCallSlot {
  id: string;
  type: string;
  function: { name: string; arguments: string };
  extra_content?: unknown;
}

const OUTPUT_LIMITS: Record<string, [string, number]> = {
  openrouter: ['max_tokens', 25000],
  moonshot: ['max_completion_tokens', 25000],
  groq: ['max_completion_tokens', 16000],
  deepseek: ['max_tokens', 16000],
  mistral: ['max_tokens', 16000],
};
const USAGE_IN_STREAM = new Set(['openrouter', 'groq', 'deepseek', 'ollama', 'moonshot', 'gemini']);

const num = (value: unknown): number => (typeof value === 'number' && Number.isFinite(value) ? value : 0);

function outputLimit(id: string, model: string): Record<string, number> {
  const limit = OUTPUT_LIMITS[id];
  if (!limit) return {};
  if (id === 'groq' && model.toLowerCase().includes('prompt-guard')) return {};
  return { [limit[0]]: limit[1] };
}

/** The tool loop over OpenAI-compatible chat completions. */
export function chatAdapter(settings: ChatSettings): Adapter {
  return {
    id: settings.id,
    external: settings.external,
    run: (input) => runChat(settings, input),
  };
}

async function runChat(settings: ChatSettings, input: RunInput): Promise<RunOutput> {
  const { id, model } = settings;
  if (model.trim() === '') throw new AssistantError('model', 'no model chosen', true);
  if (!settings.relayId) throw new AssistantError('failed', 'provider has no transport', true);
  const relayId = settings.relayId;
  const messages: Record<string, unknown>[] = [
    { role: 'system', content: input.system },
    ...historyMessages(input.history),
    { role: 'user', content: input.question },
  ];
  const tools = input.tools.map((tool) => ({
    type: 'function',
    function: { name: tool.name, description: tool.description, parameters: tool.parameters },
  }));
  const headers: Record<string, string> = { 'content-type': 'application/json', accept: 'text/event-stream' };
  if (id === 'openrouter') {
    headers['HTTP-Referer'] = MAKER_SITE;
    headers['X-OpenRouter-Title'] = 'FM Tessary';
  }
  let usedModel = model;
  let inputTokens = 0;
  let outputTokens = 0;
  let reported: number | null = null;
  let answer = '';
  let cut: RunOutput['cut'];

  for (let cycle = 0; cycle < MAX_CYCLES; cycle++) {
    const body: Record<string, unknown> = { model, messages, tools, stream: true };
    if (USAGE_IN_STREAM.has(id)) body.stream_options = { include_usage: true };
    if (id === 'openrouter') body.usage = { include: true };
    Object.assign(body, outputLimit(id, model));
    if (id === 'deepseek') body.thinking = { type: 'disabled' };
    const response = await relayWithRetry(relayFetch, {
      provider: relayId,
      method: 'POST',
      path: settings.local ? '/v1/chat/completions' : '/chat/completions',
      headers,
      body: JSON.stringify(body),
      base: settings.local ? settings.base : null,
      timeoutSecs: settings.local ? 300 : 120,
      signal: input.signal,
    });

    let text = '';
    let reasoning = '';
    let finish: string | null = null;
    const slots: ToolCallSlot[] = [];
    const apply = (chunk: Record<string, unknown>): void => {
      const error = chunk.error;
      if (isPlainObject(error)) {
        const message = typeof error.message === 'string' ? error.message : '';
        throw new AssistantError(classifyHttpFailure(num(error.code), message), message);
      }
      if (typeof chunk.model === 'string' && chunk.model !== '') usedModel = chunk.model;
      if (isPlainObject(chunk.usage)) {
        inputTokens += num(chunk.usage.prompt_tokens);
        outputTokens += num(chunk.usage.completion_tokens);
        const cost = chunk.usage.cost;
        if (typeof cost === 'number' && Number.isFinite(cost)) reported = (reported ?? 0) + cost;
      }
      for (const choice of Array.isArray(chunk.choices) ? chunk.choices : []) {
        if (!isPlainObject(choice)) continue;
        const part = isPlainObject(choice.delta)
          ? choice.delta
          : isPlainObject(choice.message)
            ? choice.message
            : {};
        if (typeof part.content === 'string' && part.content !== '') {
          text += part.content;
          input.onText?.(part.content);
        }
        if (typeof part.reasoning_content === 'string') reasoning += part.reasoning_content;
        if (typeof choice.finish_reason === 'string') finish = choice.finish_reason;
        if (isPlainObject(choice.message) && Array.isArray(choice.message.tool_calls)) {
          slots.length = 0;
          for (const whole of choice.message.tool_calls)
            if (isPlainObject(whole)) slots.push(wholeCall(whole));
        }
        if (isPlainObject(choice.delta) && Array.isArray(choice.delta.tool_calls))
          for (const fragment of choice.delta.tool_calls)
            if (isPlainObject(fragment)) mergeFragment(slots, fragment);
      }
    };

    const type = response.headers.get('content-type') ?? '';
    if (type.includes('text/event-stream')) {
      for await (const data of sseDataEvents(response, input.signal)) {
        if (data.trim() === '[DONE]') break;
        let chunk: unknown;
        try {
          chunk = JSON.parse(data);
        } catch {
          continue;
        }
        if (isPlainObject(chunk)) apply(chunk);
      }
    } else {
      let chunk: unknown;
      try {
        chunk = JSON.parse(await response.text());
      } catch {
        throw new AssistantError('failed', 'the provider sent an unreadable answer');
      }
      if (!isPlainObject(chunk)) throw new AssistantError('failed', 'the provider sent an unreadable answer');
      apply(chunk);
    }

    const calls = slots.filter((slot) => slot.function.name !== '');
    if (calls.length === 0) {
      if (finish === 'content_filter' && text.trim() === '') throw new AssistantError('refused', 'refused');
      if (finish === 'length') cut = 'length';
      answer = text.trim();
      break;
    }
    const ids = uniqueCallIds(
      calls.map((slot) => slot.id),
      cycle,
    );
    calls.forEach((slot, position) => (slot.id = ids[position] ?? slot.id));
    const assistant: Record<string, unknown> = {
      role: 'assistant',
      content: text === '' ? null : text,
      tool_calls: calls,
    };
    if (reasoning !== '') assistant.reasoning_content = reasoning;
    messages.push(assistant);
    for (const slot of calls) {
      const result = await input.call(slot.function.name, parseToolArguments(slot.function.arguments));
      messages.push({ role: 'tool', tool_call_id: slot.id, content: JSON.stringify(result) });
    }
    if (cycle === MAX_CYCLES - 1) {
      answer = text.trim();
      cut = 'rounds';
    }
  }

  const usage: RunOutput['usage'] = {
    model: usedModel,
    input_tokens: inputTokens,
    output_tokens: outputTokens,
    cost_usd: null,
  };
  if (settings.external) {
    if (reported !== null) {
      usage.cost_usd = reported;
      usage.cost_source = 'reported';
    } else if (settings.price) {
      usage.cost_usd = priceOf(settings.price, inputTokens, outputTokens);
      usage.cost_source = 'estimate';
    }
  }
  return cut ? { answer, usage, cut } : { answer, usage };
}

function wholeCall(call: Record<string, unknown>): ToolCallSlot {
  const fn = isPlainObject(call.function) ? call.function : {};
  const slot: ToolCallSlot = {
    id: typeof call.id === 'string' ? call.id : '',
    type: 'function',
    function: {
      name: typeof fn.name === 'string' ? fn.name : '',
      arguments: typeof fn.arguments === 'string' ? fn.arguments : '',
    },
  };
  if ('extra_content' in call) slot.extra_content = call.extra_content;
  return slot;
}

function mergeFragment(slots: ToolCallSlot[], fragment: Record<string, unknown>): void {
  const id = typeof fragment.id === 'string' && fragment.id !== '' ? fragment.id : null;
  const newSlot = (): ToolCallSlot => ({ id: '', type: 'function', function: { name: '', arguments: '' } });
  let slot: ToolCallSlot | undefined;
  if (typeof fragment.index === 'number' && Number.isInteger(fragment.index) && fragment.index >= 0) {
    const index = fragment.index;
    while (slots.length <= index) slots.push(newSlot());
    slot = slots[index];
  } else if (id !== null) {
    slot = slots.find((each) => each.id === id);
    if (!slot) slots.push((slot = newSlot()));
  } else {
    slot = slots[slots.length - 1];
    if (!slot) slots.push((slot = newSlot()));
  }
  if (!slot) return;
  if (id !== null) slot.id = id;
  const fn = isPlainObject(fragment.function) ? fragment.function : {};
  if (typeof fn.name === 'string') slot.function.name += fn.name;
  if (typeof fn.arguments === 'string') slot.function.arguments += fn.arguments;
  if ('extra_content' in fragment) slot.extra_content = fragment.extra_content;
}
