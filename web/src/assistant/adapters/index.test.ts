import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { RelayRequest } from '../transport';
import { checkToolCalling, makeAdapter } from '.';
import type { ScriptedAnswer } from './scripted';
import type { Adapter, RunInput } from './types';

const { script, sent } = vi.hoisted(() => ({ script: [] as ScriptedAnswer[], sent: [] as RelayRequest[] }));

vi.mock('../transport', async (importOriginal) => {
  const scripted = await import('./scripted');
  return {
    ...(await importOriginal<typeof import('../transport')>()),
    relayWithRetry: vi.fn(async (_send: unknown, request: RelayRequest) => {
      sent.push(request);
      return scripted.scriptedResponse(script.shift() ?? { body: '{}' });
    }),
  };
});

// The rows of the provider catalogue these tests choose from.
vi.mock('../catalogue', () => {
  const row = (id: string, protocol: string, relayId: string | null, external: boolean, more = {}) => ({
    id,
    protocol,
    relayId,
    external,
    availability: 'available',
    liveVerified: null,
    defaultBase: null,
    ...more,
  });
  const rows = [
    row('builtin', 'none', null, false, { liveVerified: '2026-11-13' }),
    row('ollama', 'openai-chat', 'local', false, { defaultBase: 'http://localhost:11434' }),
    row('lmstudio', 'openai-chat', 'local', false, { defaultBase: 'http://localhost:1234' }),
    row('openrouter', 'openai-chat', 'openrouter', true, { liveVerified: '2026-11-14' }),
    row('chatgpt', 'openai-responses', null, true, { availability: 'pending' }),
    row('anthropic', 'anthropic', 'anthropic', true),
    row('openai', 'openai-responses', 'openai', true),
    row('xai', 'openai-responses', 'xai', true),
    row('custom', 'openai-chat', 'custom', true),
  ];
  return {
    providerDef: (id: string) => rows.find((each) => each.id === id) ?? rows[0],
    isOffered: (entry: (typeof rows)[number], show: boolean) =>
      entry.availability === 'available' && (entry.liveVerified !== null || show),
  };
});

beforeEach(() => {
  script.length = 0;
  sent.length = 0;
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
