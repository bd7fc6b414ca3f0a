import type { ProviderDef, ToolsFlag } from './catalogue';
import { relayJson, type RelayJsonOptions, type RelayRequest } from './transport';

/** How the lists are asked for: the transport's JSON request. */
export type ModelListRelay = (request: RelayRequest, options?: RelayJsonOptions) => Promise<unknown>;

export type ToolSupport = 'yes' | 'no' | 'unknown';

/** One model of a provider's list. */
export interface ModelEntry {
  id: string;
  label?: string;
  /** Context window in tokens. */
  context?: number;
  tools: ToolSupport;
  /** [input, output] in US dollars per million tokens. */
  price?: [number, number];
  /** LM Studio only: whether the model is loaded on the server. */
  loaded?: boolean;
}

export type ModelCompatibility = 'compatible' | 'incompatible' | 'needs_check';

/** The stored outcome of the last tool-calling check of a model. */
export interface ModelCheck {
  ok: boolean;
}

/** Below this window the system prompt, the tools and one answer do not fit. */
const MIN_CONTEXT = 16_000;
const LIST_TIMEOUT_SECS = 20;
const SHOW_TIMEOUT_SECS = 10;
/** Ollama is asked about tool calling one model at a time; beyond this many the list stays unknown. */
const OLLAMA_SHOWN = 40;
const LMSTUDIO_FALLBACK_PATH = '/v1/models';
const ANTHROPIC_VERSION = '2023-06-01';

/** Models that cannot hold a conversation with tools: embeddings, speech, images, moderation and the like. */
const NOT_CHAT =
  /embed|whisper|tts|transcribe|dall-e|image|moderation|audio|realtime|speech|rerank|guard|-ocr\b/i;

type Json = Record<string, unknown>;

function isObject(value: unknown): value is Json {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

function text(value: unknown): string | undefined {
  return typeof value === 'string' && value !== '' ? value : undefined;
}

/** A finite number, also when the provider sends it as numeric text. */
function num(value: unknown): number | undefined {
  if (typeof value === 'number') return Number.isFinite(value) ? value : undefined;
  if (typeof value === 'string' && value.trim() !== '') {
    const parsed = Number(value);
    return Number.isFinite(parsed) ? parsed : undefined;
  }
  return undefined;
}

function items(value: unknown): Json[] {
  return Array.isArray(value) ? value.filter(isObject) : [];
}

function member(value: unknown, name: string): unknown {
  return isObject(value) ? value[name] : undefined;
}

function entry(
  id: string | undefined,
  tools: ToolSupport,
  extra: {
    label?: string | undefined;
    context?: number | undefined;
    price?: [number, number] | undefined;
    loaded?: boolean;
  },
): ModelEntry {
  const model: ModelEntry = { id: id ?? '', tools };
  if (extra.label !== undefined) model.label = extra.label;
  if (extra.context !== undefined) model.context = extra.context;
  if (extra.price !== undefined) model.price = extra.price;
  if (extra.loaded !== undefined) model.loaded = extra.loaded;
  return model;
}

function readOpenRouter(answer: unknown): ModelEntry[] {
  return items(member(answer, 'data')).map((item) => {
    const parameters = item.supported_parameters;
    const tools = Array.isArray(parameters) && parameters.includes('tools') ? 'yes' : 'no';
    const prompt = num(member(item.pricing, 'prompt'));
    const completion = num(member(item.pricing, 'completion'));
    return entry(text(item.id), tools, {
      label: text(item.name),
      context: num(item.context_length),
      price: prompt !== undefined && completion !== undefined ? [prompt * 1e6, completion * 1e6] : undefined,
    });
  });
}

function readMistral(answer: unknown): ModelEntry[] {
  return items(member(answer, 'data')).map((item) => {
    const calling = member(item.capabilities, 'function_calling');
    const tools = calling === true ? 'yes' : calling === false ? 'no' : 'unknown';
    return entry(text(item.id), tools, { label: text(item.name), context: num(item.max_context_length) });
  });
}

function readOllama(answer: unknown): ModelEntry[] {
  return items(member(answer, 'models')).map((item) =>
    entry(text(item.name) ?? text(item.model), 'unknown', {}),
  );
}

function readLmStudio(answer: unknown): ModelEntry[] {
  const models = member(answer, 'models');
  const list = Array.isArray(models) ? models : member(answer, 'data');
  return items(list)
    .filter((item) => item.type === undefined || item.type === 'llm')
    .map((item) => {
      const trained = member(item.capabilities, 'trained_for_tool_use') === true;
      const instances = item.loaded_instances;
      return entry(text(item.key) ?? text(item.id), trained ? 'yes' : 'unknown', {
        label: text(item.display_name),
        context: num(item.max_context_length),
        loaded: Array.isArray(instances) && instances.length > 0,
      });
    });
}

function readOther(answer: unknown, flag: ToolsFlag | null): ModelEntry[] {
  return items(member(answer, 'data'))
    .filter((item) => item.active !== false)
    .map((item) =>
      entry(text(item.id), flag === 'all' ? 'yes' : 'unknown', {
        label: text(item.display_name),
        context: num(item.max_input_tokens) ?? num(item.context_window) ?? num(item.context_length),
      }),
    );
}

function readModels(answer: unknown, flag: ToolsFlag | null): ModelEntry[] {
  switch (flag) {
    case 'openrouter':
      return readOpenRouter(answer);
    case 'mistral':
      return readMistral(answer);
    case 'ollama':
      return readOllama(answer);
    case 'lmstudio':
      return readLmStudio(answer);
    default:
      return readOther(answer, flag);
  }
}

function isChatModel(model: ModelEntry): boolean {
  return model.id !== '' && model.id !== 'undefined' && !NOT_CHAT.test(model.id);
}

/** The address a model server on this PC is reached at: the user's, else the catalogue's default. */
function localBase(provider: ProviderDef, base: string | null | undefined): string | null {
  if (provider.group !== 'local') return null;
  const given = base?.trim();
  return given ? given : provider.defaultBase;
}

async function askOllamaTools(model: ModelEntry, base: string | null, relay: ModelListRelay): Promise<void> {
  try {
    const answer = await relay({
      provider: 'local',
      method: 'POST',
      path: '/api/show',
      body: JSON.stringify({ model: model.id }),
      base,
      timeoutSecs: SHOW_TIMEOUT_SECS,
    });
    const capabilities = member(answer, 'capabilities');
    if (Array.isArray(capabilities) && capabilities.includes('tools')) model.tools = 'yes';
  } catch {
    // the model keeps its unknown tool support
  }
}

/**
 * The models a provider offers, sorted by id; chat models only. For a model server on this PC, `base` is the
 * user's address. Rejects with the transport's error when the list cannot be had. `relay` is the transport's
 * `relayJson`; tests hand in their own.
 */
export async function loadModels(
  provider: ProviderDef,
  base?: string | null,
  relay: ModelListRelay = relayJson,
): Promise<ModelEntry[]> {
  if (provider.relayId === null || provider.modelsPath === null) return [];
  const address = localBase(provider, base);
  const request = {
    provider: provider.relayId,
    method: 'GET' as const,
    base: address,
    timeoutSecs: LIST_TIMEOUT_SECS,
    headers: provider.id === 'anthropic' ? { 'anthropic-version': ANTHROPIC_VERSION } : {},
  };
  let answer: unknown;
  try {
    answer = await relay({ ...request, path: provider.modelsPath }, { retry: false });
  } catch (error) {
    // Older LM Studio servers only answer the OpenAI-style list.
    if (provider.toolsFlag !== 'lmstudio') throw error;
    answer = await relay({ ...request, provider: 'local', path: LMSTUDIO_FALLBACK_PATH }, { retry: false });
  }
  const collator = new Intl.Collator();
  const models = readModels(answer, provider.toolsFlag)
    .filter(isChatModel)
    .sort((a, b) => collator.compare(a.id, b.id));
  if (provider.toolsFlag === 'ollama')
    await Promise.all(models.slice(0, OLLAMA_SHOWN).map((model) => askOllamaTools(model, address, relay)));
  return models;
}

/** How a model fits the assistant's tool calling, from its list entry and its last stored check. */
export function modelCompatibility(model: ModelEntry, check?: ModelCheck | null): ModelCompatibility {
  if (model.context !== undefined && model.context < MIN_CONTEXT) return 'incompatible';
  if (check) return check.ok ? 'compatible' : 'incompatible';
  if (model.tools === 'yes') return 'compatible';
  if (model.tools === 'no') return 'incompatible';
  return 'needs_check';
}
