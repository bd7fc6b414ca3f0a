import type { TFunction } from 'i18next';
import { isExperimental, isOffered, type ProviderDef } from './catalogue';

/** What the card and the provider line call a provider: the catalogue's name, or the card's own for two. */
export function providerDisplayName(provider: ProviderDef, t: TFunction): string {
  if (provider.id === 'builtin') return t('assistant.settings.names.builtin');
  if (provider.id === 'custom') return t('assistant.settings.names.custom');
  return provider.name;
}

/** Providers whose description is their own; every other one has the generic key-provider text. */
const OWN_DESCRIPTIONS = new Set([
  'builtin',
  'openrouter',
  'chatgpt',
  'anthropic',
  'openai',
  'moonshot',
  'custom',
]);

/** The line under a provider's name in the card. */
export function providerDescription(provider: ProviderDef, t: TFunction): string {
  const name = provider.name;
  if (provider.group === 'local') return t('assistant.settings.desc.local', { name });
  if (OWN_DESCRIPTIONS.has(provider.id)) return t(`assistant.settings.desc.${provider.id}`);
  return t('assistant.settings.desc.other', { name });
}

export type ProviderTag = 'pending' | 'experimental' | 'free' | 'paid';

/** The tags beside a provider's name, in the order the card shows them. */
export function providerTags(provider: ProviderDef, showExperimental: boolean): ProviderTag[] {
  if (provider.availability === 'pending') return ['pending'];
  const tags: ProviderTag[] = [];
  if (isExperimental(provider) && isOffered(provider, showExperimental)) tags.push('experimental');
  if (provider.id !== 'builtin') tags.push(provider.external ? 'paid' : 'free');
  return tags;
}
