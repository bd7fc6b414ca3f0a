import { isOffered, providerDef } from '../catalogue';
import { AssistantError } from '../transport';
import { anthropicAdapter, DEFAULT_ANTHROPIC_MODEL } from './anthropic';
import { builtinAdapter, type KnownName } from './builtin';
import { chatAdapter } from './chat';
import { responsesAdapter } from './responses';
import type { Adapter, AdapterToolResult } from './types';

export interface AdapterSettings {
  id: string;
  model: string;
  base?: string | null;
  price?: readonly [number, number] | null;
  allowFallback?: boolean;
  /** The user's "Show experimental providers" switch. */
  showExperimental?: boolean;
}

const LOCAL_SERVERS = new Set(['ollama', 'lmstudio']);

/** The adapter for a provider's protocol; a provider this build does not offer fails with failed. */
export function makeAdapter(settings: AdapterSettings, known: readonly KnownName[] = []): Adapter {
  const def = providerDef(settings.id);
  if (def.id !== settings.id || !isOffered(def, settings.showExperimental ?? false))
    throw new AssistantError('failed', `provider ${settings.id} is not available in this build`, true);
  const price = settings.price ?? null;
  switch (def.protocol) {
    case 'none':
      return builtinAdapter(known);
    case 'anthropic':
      return anthropicAdapter({ model: settings.model, allowFallback: settings.allowFallback ?? false });
    case 'openai-responses':
      if (!def.relayId) throw new AssistantError('failed', 'provider has no transport', true);
      return responsesAdapter({
        id: def.id,
        relayId: def.relayId,
        model: settings.model,
        price: def.id === 'xai' ? price : null,
      });
    case 'openai-chat': {
      const local = LOCAL_SERVERS.has(def.id);
      return chatAdapter({
        id: def.id,
        relayId: def.relayId,
        model: settings.model,
        external: def.external,
        local,
        base: local ? settings.base || def.defaultBase || null : null,
        price,
      });
    }
  }
}

export { DEFAULT_ANTHROPIC_MODEL };

const CHECK_QUESTION = 'Run the check: call the fmt_check tool once, then reply with the single word OK.';

/** Whether the adapter's model calls a tool when asked to; a failing run rejects. */
export async function checkToolCalling(adapter: Adapter, signal?: AbortSignal): Promise<boolean> {
  let called = false;
  await adapter.run({
    question: CHECK_QUESTION,
    history: [],
    tools: [
      {
        name: 'fmt_check',
        description: 'Returns OK. Call it exactly once when asked to run the check.',
        parameters: { type: 'object', properties: {} },
      },
    ],
    system: 'You are testing tool calling.',
    call: async (name): Promise<AdapterToolResult> => {
      if (name === 'fmt_check') called = true;
      return { ok: true, tool: 'fmt_check', data: { ok: true }, evidence: [], actions: [] };
    },
    signal,
  });
  return called;
}

export type { KnownName } from './builtin';
export type * from './types';
