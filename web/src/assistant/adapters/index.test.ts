import { beforeEach, describe, expect, it, vi } from 'vitest';
import { checkToolCalling, makeAdapter } from '.';
import { scriptRelay, type ScriptedAnswer, type SentRequest } from '../../test/scriptedRelay';
import type { Adapter, RunInput } from './types';

let script: ScriptedAnswer[];
let sent: SentRequest[];

beforeEach(() => {
  ({ script, sent } = scriptRelay());
});

describe('makeAdapter', () => {
  it.each([
    ['builtin', false, 'builtin', false],
    ['openrouter', false, 'openrouter', true],
    ['ollama', true, 'ollama', false],
    ['anthropic', true, 'anthropic', true],
    ['openai', true, 'openai', true],
    ['xai', true, 'xai', true],
    ['custom', true, 'custom', true],
  ])('makes %s (experimental shown: %s)', (id, showExperimental, adapterId, external) => {
    const adapter = makeAdapter({ id, model: 'm', showExperimental });
    expect(adapter).toMatchObject({ id: adapterId, external });
  });

  it.each([
    ['nonesuch', true],
    ['chatgpt', true],
    ['anthropic', false],
    ['ollama', false],
  ])('refuses %s (experimental shown: %s)', (id, showExperimental) => {
    const make = () => makeAdapter({ id, model: 'm', showExperimental });
    expect(make).toThrow(`provider ${id} is not available in this build`);
    try {
      make();
    } catch (error) {
      expect(error).toMatchObject({ code: 'failed', beforeNetwork: true });
    }
  });

  it.each([
    ['ollama', null, 'http://localhost:11434'],
    ['lmstudio', '', 'http://localhost:1234'],
    ['lmstudio', 'http://127.0.0.1:9999', 'http://127.0.0.1:9999'],
  ])('sends %s with the address %j to %s', async (id, base, expected) => {
    script.push({
      body: JSON.stringify({ choices: [{ message: { content: 'ok' }, finish_reason: 'stop' }] }),
    });
    const adapter = makeAdapter({ id, model: 'm', base, showExperimental: true });
    await adapter.run({ question: 'Q', history: [], tools: [], system: '', call: vi.fn() });
    expect(sent[0]).toMatchObject({ provider: 'local', base: expected, path: '/v1/chat/completions' });
  });

  it('passes the known names to the built-in planner', async () => {
    const call = vi.fn(async () => ({ ok: true }));
    const adapter = makeAdapter({ id: 'builtin', model: '' }, [
      { uid: 1, name: 'Ada Stone' },
      { uid: 2, name: 'Ben Marsh' },
    ]);
    await adapter.run({
      question: 'Compare Ada Stone and Ben Marsh',
      history: [],
      tools: [],
      system: '',
      call,
    });
    expect(call).toHaveBeenCalledWith('compare_players', { uids: [1, 2] });
  });

  it('prices xAI from its model list and never OpenAI', async () => {
    const doc = {
      output: [{ type: 'message', content: [{ type: 'output_text', text: 'ok' }] }],
      usage: { input_tokens: 1e6, output_tokens: 0 },
    };
    const costs: (number | null)[] = [];
    for (const id of ['xai', 'openai']) {
      script.push({ body: JSON.stringify(doc) });
      const adapter = makeAdapter({ id, model: 'm', price: [3, 15], showExperimental: true });
      costs.push(
        (await adapter.run({ question: 'Q', history: [], tools: [], system: '', call: vi.fn() })).usage
          .cost_usd,
      );
    }
    expect(costs).toEqual([3, null]);
  });
});

describe('checkToolCalling', () => {
  const adapterCalling = (names: string[], seen: RunInput[] = []): Adapter => ({
    id: 'x',
    external: true,
    async run(input) {
      seen.push(input);
      for (const name of names) await input.call(name, {});
      return { answer: 'OK', usage: { model: 'm', input_tokens: 0, output_tokens: 0, cost_usd: null } };
    },
  });

  it('asks for the check tool once and passes when the model called it', async () => {
    const seen: RunInput[] = [];
    expect(await checkToolCalling(adapterCalling(['fmt_check'], seen))).toBe(true);
    expect(seen[0]).toMatchObject({
      question: 'Run the check: call the fmt_check tool once, then reply with the single word OK.',
      history: [],
      system: 'You are testing tool calling.',
      tools: [
        {
          name: 'fmt_check',
          description: 'Returns OK. Call it exactly once when asked to run the check.',
          parameters: { type: 'object', properties: {} },
        },
      ],
    });
    expect(await seen[0]?.call('fmt_check', {})).toMatchObject({
      ok: true,
      data: { ok: true },
      evidence: [],
      actions: [],
    });
  });

  it.each([[[]], [['career_overview']]])('fails the check when the model called %j', async (names) => {
    expect(await checkToolCalling(adapterCalling(names))).toBe(false);
  });

  it('rejects when the run fails', async () => {
    const failing: Adapter = { id: 'x', external: true, run: () => Promise.reject(new Error('HTTP 500')) };
    await expect(checkToolCalling(failing)).rejects.toThrow('HTTP 500');
  });
});
