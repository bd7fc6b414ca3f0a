import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { RelayRequest } from '../transport';
import { AssistantError } from '../transport';
import { chatAdapter, type ChatSettings } from './chat';
import { scriptRelay, sentBodies, type ScriptedAnswer, type SentRequest } from '../../test/scriptedRelay';
import type { RunInput } from './types';

let script: ScriptedAnswer[];
let sent: SentRequest[];

beforeEach(() => {
  ({ script, sent } = scriptRelay());
});

const settings = (over: Partial<ChatSettings> = {}): ChatSettings => ({
  id: 'openrouter',
  relayId: 'openrouter',
  model: 'some/model',
  external: true,
  local: false,
  base: null,
  price: null,
  ...over,
});

const ev = (chunk: unknown): string => JSON.stringify(chunk);
const text = (content: string, finish: string | null = null) =>
  ev({ choices: [{ delta: { content }, finish_reason: finish }] });
const toolCall = (fragment: Record<string, unknown>) =>
  ev({ choices: [{ delta: { tool_calls: [fragment] } }] });

function input(over: Partial<RunInput> = {}) {
  const call = vi.fn(async (_name: string, _args: Record<string, unknown> | null) => ({ ok: true, data: 1 }));
  const onText = vi.fn();
  return { call, onText, run: { question: 'Q', history: [], tools: [], system: 'S', call, onText, ...over } };
}

describe('the chat-completions tool loop', () => {
  it('stops after five tool-calling cycles with the fifth text and cut rounds', async () => {
    for (let n = 1; n <= 5; n++)
      script.push({
        events: [
          text(` round ${n} `),
          toolCall({ index: 0, id: 'c', function: { name: 'career_overview', arguments: '' } }),
        ],
      });
    const { call, run } = input();
    const out = await chatAdapter(settings()).run(run);
    expect(call).toHaveBeenCalledTimes(5);
    expect(sent).toHaveLength(5);
    expect(out.answer).toBe('round 5');
    expect(out.cut).toBe('rounds');
  });

  it('marks an answer cut by the output limit and streams its text', async () => {
    script.push({ events: [text('Half an '), text('answer  ', 'length'), '[DONE]', text('after the end')] });
    const { onText, run } = input();
    const out = await chatAdapter(settings()).run(run);
    expect(out).toMatchObject({ answer: 'Half an answer', cut: 'length' });
    expect(onText.mock.calls).toEqual([['Half an '], ['answer  ']]);
  });

  it('merges fragments by index, generates missing ids and feeds the results back', async () => {
    script.push({
      events: [
        toolCall({ index: 0, function: { name: 'squad_', arguments: '{"a":' } }),
        toolCall({ index: 1, id: 'dup', function: { name: 'find_player', arguments: 'not json' } }),
        toolCall({ index: 0, function: { name: 'assessment', arguments: '1}' } }),
        toolCall({ index: 2, id: 'dup', function: { name: 'career_overview' } }),
      ],
    });
    script.push({ events: [text('done', 'stop')] });
    const { call, run } = input();
    const out = await chatAdapter(settings()).run(run);
    expect(call.mock.calls).toEqual([
      ['squad_assessment', { a: 1 }],
      ['find_player', null],
      ['career_overview', {}],
    ]);
    const messages = sentBodies(sent)[1]?.messages as Record<string, unknown>[];
    const assistant = messages[2] as { content: unknown; tool_calls: { id: string }[] };
    expect(assistant.content).toBeNull();
    expect(assistant.tool_calls.map((each) => each.id)).toEqual(['fmt000000', 'dup', 'fmt000002']);
    expect(messages.slice(3).map((m) => [m.role, m.tool_call_id, m.content])).toEqual([
      ['tool', 'fmt000000', '{"ok":true,"data":1}'],
      ['tool', 'dup', '{"ok":true,"data":1}'],
      ['tool', 'fmt000002', '{"ok":true,"data":1}'],
    ]);
    expect(out.answer).toBe('done');
    expect(out.cut).toBeUndefined();
  });

  it('takes a message tool call whole and keeps the reasoning with it', async () => {
    script.push({
      body: ev({
        choices: [
          {
            message: {
              content: '',
              reasoning_content: 'think',
              tool_calls: [
                {
                  id: 'w',
                  type: 'function',
                  function: { name: 'career_overview', arguments: '{}' },
                  extra_content: { k: 1 },
                },
              ],
            },
          },
        ],
      }),
    });
    script.push({ body: ev({ choices: [{ message: { content: 'fine' }, finish_reason: 'stop' }] }) });
    const { run } = input();
    expect((await chatAdapter(settings()).run(run)).answer).toBe('fine');
    const assistant = (sentBodies(sent)[1]?.messages as Record<string, unknown>[])[2];
    expect(assistant).toMatchObject({
      reasoning_content: 'think',
      tool_calls: [{ id: 'w', function: { name: 'career_overview' }, extra_content: { k: 1 } }],
    });
  });

  it.each([
    [
      'an error chunk of code 429',
      { events: [text('x'), ev({ error: { code: 429, message: 'slow down' } })] },
      'rate_limited',
    ],
    ['a body that is not JSON', { body: 'oops' }, 'failed'],
    ['a filtered empty answer', { events: [text('  ', 'content_filter')] }, 'refused'],
  ])('fails on %s', async (_case, answer, code) => {
    script.push(answer);
    await expect(chatAdapter(settings()).run(input().run)).rejects.toMatchObject({
      code,
      beforeNetwork: false,
    });
  });

  it.each([
    [{ model: '' }, 'model'],
    [{ relayId: null }, 'failed'],
  ])('refuses %j before anything is sent', async (over, code) => {
    const failure = chatAdapter(settings(over)).run(input().run);
    await expect(failure).rejects.toBeInstanceOf(AssistantError);
    await expect(failure).rejects.toMatchObject({ code, beforeNetwork: true });
    expect(sent).toHaveLength(0);
  });
});

describe('the chat-completions costs', () => {
  const usage = (cost?: number) =>
    ev({
      model: 'served/model',
      usage: { prompt_tokens: 1000, completion_tokens: 500, ...(cost === undefined ? {} : { cost }) },
    });
  it.each([
    ['reported by the provider', settings({ price: [2, 10] }), [usage(0.25), usage(0.5)], 0.75, 'reported'],
    [
      'estimated from the model list price',
      settings({ price: [2, 10] }),
      [usage(), usage()],
      0.014,
      'estimate',
    ],
    ['unknown without a price', settings(), [usage()], null, undefined],
    [
      'none on this PC',
      settings({ id: 'ollama', relayId: 'local', local: true, external: false, price: [2, 10] }),
      [usage(0.1)],
      null,
      undefined,
    ],
  ])('%s', async (_case, chosen, chunks, cost, source) => {
    script.push({ events: [...chunks, text('ok', 'stop')] });
    const out = await chatAdapter(chosen).run(input().run);
    expect(out.usage.model).toBe('served/model');
    expect(out.usage.input_tokens).toBe(1000 * chunks.length);
    expect(out.usage.cost_usd ?? null).toBeCloseTo(cost ?? 0, 9);
    if (cost === null) expect(out.usage.cost_usd).toBeNull();
    expect(out.usage.cost_source).toBe(source);
  });
});

describe('the chat-completions request', () => {
  it.each([
    [
      'openrouter',
      'any',
      { max_tokens: 25000, stream_options: { include_usage: true }, usage: { include: true } },
    ],
    ['moonshot', 'kimi', { max_completion_tokens: 25000, stream_options: { include_usage: true } }],
    ['groq', 'llama', { max_completion_tokens: 16000, stream_options: { include_usage: true } }],
    ['groq', 'Llama-Prompt-Guard-2', { stream_options: { include_usage: true } }],
    [
      'deepseek',
      'chat',
      { max_tokens: 16000, stream_options: { include_usage: true }, thinking: { type: 'disabled' } },
    ],
    ['mistral', 'large', { max_tokens: 16000 }],
    ['gemini', 'flash', { stream_options: { include_usage: true } }],
    ['custom', 'mine', {}],
  ])('%s with %s', async (id, model, extra) => {
    script.push({ events: [text('ok', 'stop')] });
    await chatAdapter(settings({ id, relayId: id as RelayRequest['provider'], model })).run(input().run);
    const { messages: _messages, tools: _tools, ...body } = sentBodies(sent)[0] ?? {};
    expect(body).toEqual({ model, stream: true, ...extra });
    expect(sent[0]).toMatchObject({
      provider: id,
      method: 'POST',
      path: '/chat/completions',
      base: null,
      timeoutSecs: 120,
    });
  });

  it('names the maker to OpenRouter and sends the system prompt, history, question and tools', async () => {
    script.push({ events: [text('ok', 'stop')] });
    const tools = [{ name: 'find_player', description: 'Find', parameters: { type: 'object' } }];
    const history = [{ question: 'before', answer: 'then' }];
    await chatAdapter(settings()).run(input({ tools, history }).run);
    expect(sent[0]?.headers).toEqual({
      'content-type': 'application/json',
      accept: 'text/event-stream',
      'HTTP-Referer': 'https://rizedarer.quorvel.es',
      'X-OpenRouter-Title': 'FM Tessary',
    });
    expect(sentBodies(sent)[0]).toMatchObject({
      messages: [
        { role: 'system', content: 'S' },
        { role: 'user', content: 'before' },
        { role: 'assistant', content: 'then' },
        { role: 'user', content: 'Q' },
      ],
      tools: [
        {
          type: 'function',
          function: { name: 'find_player', description: 'Find', parameters: { type: 'object' } },
        },
      ],
    });
  });

  it('sends a local server its address on the local path with the longer timeout', async () => {
    script.push({ events: [text('ok', 'stop')] });
    const local = settings({
      id: 'lmstudio',
      relayId: 'local',
      local: true,
      external: false,
      base: 'http://localhost:1234',
    });
    await chatAdapter(local).run(input().run);
    expect(sent[0]).toMatchObject({
      provider: 'local',
      path: '/v1/chat/completions',
      base: 'http://localhost:1234',
      timeoutSecs: 300,
    });
    expect(sent[0]?.headers).not.toHaveProperty('HTTP-Referer');
  });
});
