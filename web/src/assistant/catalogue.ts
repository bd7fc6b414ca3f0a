// Typed stand-in for the provider catalogue: the adapters compile against these signatures while the
// catalogue itself lands beside them.

import type { RelayProviderId } from './transport';

export type ProviderProtocol = 'none' | 'openai-chat' | 'openai-responses' | 'anthropic';

export interface ProviderDef {
  id: string;
  protocol: ProviderProtocol;
  relayId: RelayProviderId | null;
  external: boolean;
  availability: 'available' | 'pending';
  liveVerified: string | null;
  defaultBase: string | null;
}

export function providerDef(_id: string | null | undefined): ProviderDef {
  throw new Error('assistant: failed (no catalogue)');
}

export function isOffered(_entry: ProviderDef, _showExperimental: boolean): boolean {
  throw new Error('assistant: failed (no catalogue)');
}
