import { beforeEach, describe, expect, it, vi } from 'vitest';
import { responsesAdapter, type ResponsesSettings } from './responses';
import { scriptRelay, sentBodies, type ScriptedAnswer, type SentRequest } from '../../test/scriptedRelay';
import type { RunInput } from './types';

let script: ScriptedAnswer[];
let sent: SentRequest[];

beforeEach(() => {
  ({ script, sent } = scriptRelay());
});

const settings = (over: Partial<ResponsesSettings> = {}): ResponsesSettings => ({
  id: 'openai',
  relayId: 'openai',
  model: 'gpt-x',
  price: null,
  ...over,
});
const message = (text: string) => ({ type: 'message', content: [{ type: 'output_text', text }] });
const functionCall = (callId: string, name: string, args?: string) => ({
  type: 'function_call',
  call_id: callId,
  name,
  ...(args === undefined ? {} : { arguments: args }),
});
const answer = (doc: Record<string, unknown>): ScriptedAnswer => ({ body: JSON.stringify(doc) });

function input(over: Partial<RunInput> = {}) {
  const call = vi.fn(async (_name: string, _args: Record<string, unknown> | null) => ({ ok: true }));
  const onText = vi.fn();
  return { call, onText, run: { question: 'Q', history: [], tools: [], system: 'S', call, onText, ...over } };
}

describe('the Responses tool loop', () => {
  it('stops after five tool-calling cycles with the fifth text and cut rounds', async () => {
    for (let n = 1; n <= 5; n++)
      script.push(answer({ output: [message(` round ${n} `), functionCall(`c${n}`, 'career_overview')] }));
    const { call, onText, run } = input();
    const out = await responsesAdapter(settings()).run(run);
    expect(call).toHaveBeenCalledTimes(5);
    expect(out).toMatchObject({ answer: 'round 5', cut: 'rounds' });
    expect(onText).toHaveBeenCalledTimes(5);
  });

  it('feeds every output item and the results back, with text arguments read as JSON or null', async () => {
    const first = [
      { type: 'reasoning', encrypted_content: 'opaque' },
      functionCall('a', 'find_player', '{"name":"Ada"}'),
      functionCall('b', 'compare_players', 'not json'),
      functionCall('c', 'career_overview'),
    ];
    script.push(answer({ output: first, usage: { input_tokens: 10, output_tokens: 4 } }));
    script.push(
      answer({
        model: 'gpt-x-1',
        output: [message('Done.')],
        usage: { prompt_tokens: 20, completion_tokens: 6 },
      }),
    );
    const history = [{ question: 'before', answer: 'then' }];
    const tools = [{ name: 'find_player', description: 'Find', parameters: { type: 'object' } }];
    const { call, run } = input({ history, tools });
    const out = await responsesAdapter(settings()).run(run);
    expect(call.mock.calls).toEqual([
      ['find_player', { name: 'Ada' }],
      ['compare_players', null],
      ['career_overview', {}],
    ]);
    const [one, two] = sentBodies(sent);
    expect(one).toEqual({
      model: 'gpt-x',
      instructions: 'S',
      input: [
        { role: 'user', content: 'before' },
        { role: 'assistant', content: 'then' },
        { role: 'user', content: 'Q' },
      ],
      tools: [{ type: 'function', name: 'find_player', description: 'Find', parameters: { type: 'object' } }],
      store: false,
      include: ['reasoning.encrypted_content'],
      max_output_tokens: 25000,
    });
    expect((two?.input as unknown[]).slice(3)).toEqual([
      ...first,
      { type: 'function_call_output', call_id: 'a', output: '{"ok":true}' },
      { type: 'function_call_output', call_id: 'b', output: '{"ok":true}' },
      { type: 'function_call_output', call_id: 'c', output: '{"ok":true}' },
    ]);
    expect(sent[0]).toMatchObject({
      provider: 'openai',
      method: 'POST',
      path: '/responses',
      timeoutSecs: 300,
    });
    expect(out).toEqual({
      answer: 'Done.',
      usage: { model: 'gpt-x-1', input_tokens: 30, output_tokens: 10, cost_usd: null },
    });
  });

  it('marks an incomplete answer as cut by the output limit', async () => {
    script.push(
      answer({
        status: 'incomplete',
        incomplete_details: { reason: 'max_output_tokens' },
        output: [message('Half')],
      }),
    );
    expect(await responsesAdapter(settings()).run(input().run)).toMatchObject({
      answer: 'Half',
      cut: 'length',
    });
  });

  it('estimates the cost of xAI from its price', async () => {
    script.push(answer({ output: [message('ok')], usage: { input_tokens: 1000, output_tokens: 500 } }));
    const out = await responsesAdapter(settings({ id: 'xai', relayId: 'xai', price: [3, 15] })).run(
      input().run,
    );
    expect(out.usage.cost_usd).toBeCloseTo(0.0105, 9);
    expect(out.usage.cost_source).toBe('estimate');
  });

  it.each([
    [
      'a refusal without text',
      answer({ output: [{ type: 'message', content: [{ type: 'refusal', refusal: 'no' }] }] }),
      'refused',
    ],
    [
      'a filtered incomplete answer',
      answer({ status: 'incomplete', incomplete_details: { reason: 'content_filter' }, output: [] }),
      'refused',
    ],
    ['an error with a message', answer({ error: { message: 'bad tools' } }), 'failed'],
    ['a body that is not JSON', { body: '<html>' }, 'failed'],
  ])('fails on %s', async (_case, scripted, code) => {
    script.push(scripted);
    await expect(responsesAdapter(settings()).run(input().run)).rejects.toMatchObject({ code });
  });

  it('refuses an empty model before anything is sent', async () => {
    await expect(responsesAdapter(settings({ model: ' ' })).run(input().run)).rejects.toMatchObject({
      code: 'model',
      beforeNetwork: true,
    });
    expect(sent).toHaveLength(0);
  });
});
