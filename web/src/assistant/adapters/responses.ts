import { AssistantError, relayFetch, relayWithRetry, type RelayRequest } from '../transport';
import { MAX_CYCLES, historyMessages, isPlainObject, parseToolArguments, priceOf } from './common';
import type { Adapter, RunInput, RunOutput } from './types';

export interface ResponsesSettings {
  id: string;
  relayId: RelayRequest['provider'];
  model: string;
  /** Only xAI is given a price, from its model list. */
  price: readonly [number, number] | null;
}

const num = (value: unknown): number | null =>
  typeof value === 'number' && Number.isFinite(value) ? value : null;

/** The tool loop over the Responses API (OpenAI and xAI); each answer is read whole. */
export function responsesAdapter(settings: ResponsesSettings): Adapter {
  return { id: settings.id, external: true, run: (input) => runResponses(settings, input) };
}

async function runResponses(settings: ResponsesSettings, input: RunInput): Promise<RunOutput> {
  const { model } = settings;
  if (model.trim() === '') throw new AssistantError('model', 'no model chosen', true);
  const tools = input.tools.map((tool) => ({
    type: 'function',
    name: tool.name,
    description: tool.description,
    parameters: tool.parameters,
  }));
  const list: unknown[] = [...historyMessages(input.history), { role: 'user', content: input.question }];
  let usedModel = model;
  let inputTokens = 0;
  let outputTokens = 0;
  let answer = '';
  let cut: RunOutput['cut'];

  for (let cycle = 0; cycle < MAX_CYCLES; cycle++) {
    const response = await relayWithRetry(relayFetch, {
      provider: settings.relayId,
      method: 'POST',
      path: '/responses',
      headers: { 'content-type': 'application/json' },
      body: JSON.stringify({
        model,
        instructions: input.system,
        input: list,
        tools,
        store: false,
        include: ['reasoning.encrypted_content'],
        max_output_tokens: 25000,
      }),
      timeoutSecs: 300,
      signal: input.signal,
    });
    let doc: unknown;
    try {
      doc = JSON.parse(await response.text());
    } catch {
      throw new AssistantError('failed', 'the provider sent an unreadable answer');
    }
    if (!isPlainObject(doc)) throw new AssistantError('failed', 'the provider sent an unreadable answer');
    if (isPlainObject(doc.error) && typeof doc.error.message === 'string')
      throw new AssistantError('failed', doc.error.message);
    if (isPlainObject(doc.usage)) {
      inputTokens += num(doc.usage.input_tokens) ?? num(doc.usage.prompt_tokens) ?? 0;
      outputTokens += num(doc.usage.output_tokens) ?? num(doc.usage.completion_tokens) ?? 0;
    }
    if (typeof doc.model === 'string' && doc.model !== '') usedModel = doc.model;

    const output = Array.isArray(doc.output) ? doc.output.filter(isPlainObject) : [];
    let text = '';
    let refusal = false;
    for (const item of output) {
      if (item.type !== 'message' || !Array.isArray(item.content)) continue;
      for (const part of item.content) {
        if (!isPlainObject(part)) continue;
        if (part.type === 'output_text' && typeof part.text === 'string') text += part.text;
        if (part.type === 'refusal') refusal = true;
      }
    }
    text = text.trim();
    if (text === '' && refusal) throw new AssistantError('refused', 'refused');
    const incomplete = doc.status === 'incomplete';
    const reason = isPlainObject(doc.incomplete_details) ? doc.incomplete_details.reason : undefined;
    if (incomplete && reason === 'content_filter' && text === '')
      throw new AssistantError('refused', 'refused');
    if (text !== '') input.onText?.(text);

    const calls = output.filter((item) => item.type === 'function_call');
    if (calls.length === 0) {
      if (incomplete) cut = 'length';
      answer = text;
      break;
    }
    list.push(...output);
    for (const item of calls) {
      const args = typeof item.arguments === 'string' ? item.arguments : '{}';
      const result = await input.call(
        typeof item.name === 'string' ? item.name : '',
        parseToolArguments(args),
      );
      list.push({ type: 'function_call_output', call_id: item.call_id, output: JSON.stringify(result) });
    }
    if (cycle === MAX_CYCLES - 1) {
      answer = text;
      cut = 'rounds';
    }
  }

  const usage: RunOutput['usage'] = {
    model: usedModel,
    input_tokens: inputTokens,
    output_tokens: outputTokens,
    cost_usd: null,
  };
  if (settings.price) {
    usage.cost_usd = priceOf(settings.price, inputTokens, outputTokens);
    usage.cost_source = 'estimate';
  }
  return cut ? { answer, usage, cut } : { answer, usage };
}
