import { beforeEach, describe, expect, it, vi } from 'vitest';
import { providerDef } from './catalogue';
import { loadModels, modelCompatibility } from './models';
import type { ModelEntry, ModelListRelay } from './models';

type Request = Parameters<ModelListRelay>[0];
type Options = Parameters<ModelListRelay>[1];
// The lists' requests go to this stand-in for the transport's relayJson.
const relay = vi.fn<ModelListRelay>();

/** Answers each request by its path; a path without an answer, or an Error as answer, fails. */
function serve(answers: Record<string, unknown>): void {
  relay.mockImplementation((request: Request) => {
    const answer = answers[request.path];
    if (answer === undefined || answer instanceof Error)
      return Promise.reject(answer ?? new Error(`HTTP 404 ${request.path}`));
    return Promise.resolve(typeof answer === 'function' ? answer(request) : answer);
  });
}

function calls(): [Request, Options][] {
  return relay.mock.calls.map(([request, options]) => [request, options]);
}

beforeEach(() => {
  relay.mockReset();
});

describe('loadModels', () => {
  it('asks nothing of a provider without a list', async () => {
    for (const id of ['builtin', 'chatgpt'])
      expect(await loadModels(providerDef(id), undefined, relay)).toEqual([]);
    expect(relay).not.toHaveBeenCalled();
  });

  it('reads OpenRouter with tool support, context and prices per million tokens', async () => {
    serve({
      '/models?supported_parameters=tools': {
        data: [
          {
            id: 'z/tool-model',
            name: 'Tool model',
            context_length: 128000,
            supported_parameters: ['temperature', 'tools'],
            pricing: { prompt: '0.000003', completion: 0.000015 },
          },
          { id: 'a/plain', context_length: '32768', supported_parameters: ['temperature'], pricing: {} },
          { id: 'b/no-params', pricing: { prompt: '0.000001', completion: 'free' } },
        ],
      },
    });
    const models = await loadModels(providerDef('openrouter'), undefined, relay);
    expect(models.map((m) => [m.id, m.tools, m.context, m.label])).toEqual([
      ['a/plain', 'no', 32768, undefined],
      ['b/no-params', 'no', undefined, undefined],
      ['z/tool-model', 'yes', 128000, 'Tool model'],
    ]);
    expect(models[2]?.price?.[0]).toBeCloseTo(3);
    expect(models[2]?.price?.[1]).toBeCloseTo(15);
    expect(models[0]?.price).toBeUndefined();
    expect(models[1]?.price).toBeUndefined();
    expect(calls()).toEqual([
      [
        {
          provider: 'openrouter',
          method: 'GET',
          path: '/models?supported_parameters=tools',
          headers: {},
          base: null,
          timeoutSecs: 20,
        },
        { retry: false },
      ],
    ]);
  });

  it('reads Mistral function calling as yes, no or unknown', async () => {
    serve({
      '/models': {
        data: [
          { id: 'm-yes', name: 'Yes', max_context_length: 131072, capabilities: { function_calling: true } },
          { id: 'm-no', capabilities: { function_calling: false } },
          { id: 'm-unsaid', capabilities: {} },
          { id: 'm-bare' },
        ],
      },
    });
    const models = await loadModels(providerDef('mistral'), undefined, relay);
    expect(models.map((m) => [m.id, m.tools])).toEqual([
      ['m-bare', 'unknown'],
      ['m-no', 'no'],
      ['m-unsaid', 'unknown'],
      ['m-yes', 'yes'],
    ]);
    expect(models[3]).toEqual({ id: 'm-yes', label: 'Yes', context: 131072, tools: 'yes' });
  });

  it('takes key providers by their tools flag, skipping inactive models', async () => {
    const list = {
      data: [
        { id: 'b', display_name: 'B', max_input_tokens: 200000, context_window: 1 },
        { id: 'a', context_window: '64000', context_length: 2 },
        { id: 'c', context_length: 32000, active: true },
        { id: 'gone', active: false },
      ],
    };
    serve({ '/v1/models?limit=100': list, '/models': list });
    const expected = (tools: string) => [
      { id: 'a', context: 64000, tools },
      { id: 'b', label: 'B', context: 200000, tools },
      { id: 'c', context: 32000, tools },
    ];
    expect(await loadModels(providerDef('anthropic'), undefined, relay)).toEqual(expected('yes'));
    expect(await loadModels(providerDef('groq'), undefined, relay)).toEqual(expected('yes'));
    expect(await loadModels(providerDef('deepseek'), undefined, relay)).toEqual(expected('unknown'));
    expect(await loadModels(providerDef('custom'), undefined, relay)).toEqual(expected('unknown'));
    const [anthropic, groq, deepseek, custom] = calls().map(([request]) => request);
    expect(anthropic?.headers).toEqual({ 'anthropic-version': '2023-06-01' });
    expect([groq?.provider, deepseek?.provider, custom?.provider]).toEqual(['groq', 'deepseek', 'custom']);
    expect(groq?.headers).toEqual({});
  });

  it('drops models that cannot chat with tools and entries without an id', async () => {
    const ids = [
      'text-embedding-3-large',
      'whisper-1',
      'gpt-4o-mini-TTS',
      'gpt-4o-transcribe',
      'dall-e-3',
      'gpt-image-1',
      'omni-moderation-latest',
      'gpt-audio',
      'gpt-realtime',
      'speech-02',
      'jina-reranker',
      'llama-Guard-4',
      'mistral-ocr',
      'undefined',
      '',
      'mistral-ocr-latest',
      'gpt-5',
      'docs-ocrmaster',
      'ocr-helper',
    ];
    serve({ '/models': { data: [...ids.map((id) => ({ id })), { name: 'no id' }, 'not an object'] } });
    const models = await loadModels(providerDef('openai'), undefined, relay);
    expect(models.map((m) => m.id)).toEqual(['docs-ocrmaster', 'gpt-5', 'ocr-helper']);
  });

  it('sorts by id in the locale order, not by code units', async () => {
    serve({ '/models': { data: [{ id: 'b-model' }, { id: 'B-model' }, { id: 'a-model' }, { id: 'Z' }] } });
    const models = await loadModels(providerDef('xai'), undefined, relay);
    expect(models.map((m) => m.id)).toEqual(['a-model', 'b-model', 'B-model', 'Z']);
  });

  it('rejects with the failure of the list', async () => {
    const failure = new Error('assistant: no_key');
    serve({ '/models': failure });
    await expect(loadModels(providerDef('gemini'), undefined, relay)).rejects.toBe(failure);
    expect(relay).toHaveBeenCalledTimes(1);
  });

  it('asks Ollama about tools for the first 40 models only, at the given address', async () => {
    const names = Array.from({ length: 42 }, (_, at) => `m${String(at).padStart(2, '0')}`);
    const withTools = new Set(['m00', 'm03', 'm41']);
    serve({
      '/api/tags': { models: [...names.slice(1).map((name) => ({ name })), { model: 'm00' }] },
      '/api/show': (request: Request) => {
        const { model } = JSON.parse(request.body ?? '{}') as { model: string };
        if (model === 'm05') throw new Error('assistant: unreachable');
        return { capabilities: withTools.has(model) ? ['completion', 'tools'] : ['completion'] };
      },
    });
    const models = await loadModels(providerDef('ollama'), 'http://localhost:5000', relay);
    expect(models.map((m) => m.id)).toEqual(names);
    expect(models.filter((m) => m.tools === 'yes').map((m) => m.id)).toEqual(['m00', 'm03']);
    const shows = calls().filter(([request]) => request.path === '/api/show');
    expect(shows).toHaveLength(40);
    expect(shows[0]?.[0]).toEqual({
      provider: 'local',
      method: 'POST',
      path: '/api/show',
      body: '{"model":"m00"}',
      base: 'http://localhost:5000',
      timeoutSecs: 10,
    });
    expect(calls()[0]?.[0]).toMatchObject({
      provider: 'local',
      base: 'http://localhost:5000',
      timeoutSecs: 20,
    });
  });

  it.each([
    ['no address', undefined, 'http://localhost:11434'],
    ['a blank address', '  ', 'http://localhost:11434'],
  ])('reaches Ollama at its default address with %s', async (_, base, expected) => {
    serve({ '/api/tags': { models: [] } });
    await loadModels(providerDef('ollama'), base, relay);
    expect(calls()[0]?.[0].base).toBe(expected);
  });

  it('passes no address to a provider that is not on this PC', async () => {
    serve({ '/models': { data: [] } });
    await loadModels(providerDef('moonshot'), 'http://localhost:1234', relay);
    expect(calls()[0]?.[0].base).toBeNull();
  });

  it('reads LM Studio language models with tool training and loaded state', async () => {
    serve({
      '/api/v1/models': {
        models: [
          {
            key: 'qwen3-8b',
            display_name: 'Qwen3 8B',
            type: 'llm',
            max_context_length: 40960,
            capabilities: { trained_for_tool_use: true },
            loaded_instances: [{ id: 'qwen3-8b' }],
          },
          { id: 'gemma', loaded_instances: [] },
          { key: 'nomic-text', type: 'embedding' },
          { key: 'vision', type: 'vlm' },
        ],
      },
    });
    expect(await loadModels(providerDef('lmstudio'), undefined, relay)).toEqual([
      { id: 'gemma', tools: 'unknown', loaded: false },
      { id: 'qwen3-8b', label: 'Qwen3 8B', context: 40960, tools: 'yes', loaded: true },
    ]);
    expect(calls()[0]?.[0].base).toBe('http://localhost:1234');
  });

  it('asks LM Studio once more on the older list when the first fails', async () => {
    serve({ '/v1/models': { data: [{ id: 'old-server-model', object: 'model' }] } });
    const models = await loadModels(providerDef('lmstudio'), 'http://127.0.0.1:4321', relay);
    expect(models).toEqual([{ id: 'old-server-model', tools: 'unknown', loaded: false }]);
    expect(
      calls().map(([request, options]) => [request.path, request.provider, request.base, options]),
    ).toEqual([
      ['/api/v1/models', 'local', 'http://127.0.0.1:4321', { retry: false }],
      ['/v1/models', 'local', 'http://127.0.0.1:4321', { retry: false }],
    ]);
  });

  it('rejects when both LM Studio lists fail', async () => {
    const second = new Error('assistant: unreachable');
    serve({ '/v1/models': second });
    await expect(loadModels(providerDef('lmstudio'), undefined, relay)).rejects.toBe(second);
    expect(relay).toHaveBeenCalledTimes(2);
  });

  it('does not try the older list for other providers', async () => {
    serve({});
    await expect(loadModels(providerDef('ollama'), undefined, relay)).rejects.toThrow('HTTP 404');
    expect(relay).toHaveBeenCalledTimes(1);
  });
});

describe('modelCompatibility', () => {
  const model = (tools: ModelEntry['tools'], context?: number): ModelEntry =>
    context === undefined ? { id: 'm', tools } : { id: 'm', tools, context };
  const cases: [string, ModelEntry, { ok: boolean } | null, string][] = [
    ['a small window even with tools', model('yes', 8192), null, 'incompatible'],
    ['a small window even with a passed check', model('unknown', 8192), { ok: true }, 'incompatible'],
    ['a window of exactly the minimum', model('yes', 16000), null, 'compatible'],
    ['a passed check', model('no', 32000), { ok: true }, 'compatible'],
    ['a failed check over listed tools', model('yes'), { ok: false }, 'incompatible'],
    ['listed tools', model('yes'), null, 'compatible'],
    ['listed without tools', model('no'), null, 'incompatible'],
    ['unknown tools', model('unknown'), null, 'needs_check'],
  ];
  it.each(cases)('%s', (_, entry, check, expected) => {
    expect(modelCompatibility(entry, check)).toBe(expected);
  });
  it('needs no stored check', () => {
    expect(modelCompatibility(model('unknown', 100000))).toBe('needs_check');
  });
});
