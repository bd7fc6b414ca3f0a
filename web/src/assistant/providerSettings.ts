import { PrefStore } from '../prefs';
import { isObject } from '../shared/records';
import { DEFAULT_ANTHROPIC_MODEL } from './adapters';
import { PROVIDERS, providerDef } from './catalogue';
import type { ModelCompatibility } from './models';

export const PROVIDER_SETTINGS_KEY = 'fmt_aim_provider';

/** [input, output] in US dollars per million tokens. */
export type PricePair = [number, number];

/** Who answers the assistant's questions, with what each provider was given. */
export interface ProviderSettings {
  /** A catalogue provider id. */
  id: string;
  /** Provider id → model id. */
  models: Record<string, string>;
  /** Provider id → compatibility of its chosen model. */
  compat: Record<string, ModelCompatibility>;
  /** Provider id → price of its chosen model. */
  prices: Record<string, PricePair>;
  /** Provider id → server address, for the model servers on this PC. */
  urls: Record<string, string>;
  allowFallback: boolean;
}

/** A change to the settings: the maps are merged key by key. */
export type ProviderSettingsPatch = Partial<ProviderSettings>;

const CATALOGUE_IDS = new Set(PROVIDERS.map((entry) => entry.id));
const COMPAT_VALUES = new Set<string>(['compatible', 'incompatible', 'needs_check']);
const OLD_CHAT_PATH = /\/v1\/chat\/completions\/?$/;
const LMSTUDIO_PORT = /:1234(\/|$)/;

export function defaultProviderSettings(): ProviderSettings {
  return { id: 'builtin', models: {}, compat: {}, prices: {}, urls: {}, allowFallback: false };
}

function catalogueId(value: unknown): string {
  return typeof value === 'string' && CATALOGUE_IDS.has(value) ? value : 'builtin';
}

function textMap(value: unknown): Record<string, string> {
  const map: Record<string, string> = {};
  if (!isObject(value)) return map;
  for (const [key, entry] of Object.entries(value)) if (typeof entry === 'string') map[key] = entry;
  return map;
}

function compatMap(value: unknown): Record<string, ModelCompatibility> {
  const map: Record<string, ModelCompatibility> = {};
  if (!isObject(value)) return map;
  for (const [key, entry] of Object.entries(value))
    if (typeof entry === 'string' && COMPAT_VALUES.has(entry)) map[key] = entry as ModelCompatibility;
  return map;
}

function isPricePair(value: unknown): value is PricePair {
  return (
    Array.isArray(value) &&
    value.length === 2 &&
    value.every((price) => typeof price === 'number' && Number.isFinite(price))
  );
}

function priceMap(value: unknown): Record<string, PricePair> {
  const map: Record<string, PricePair> = {};
  if (!isObject(value)) return map;
  for (const [key, entry] of Object.entries(value)) if (isPricePair(entry)) map[key] = [entry[0], entry[1]];
  return map;
}

/** The first stored form: one Anthropic model and one model server on this PC. */
function fromOlderForm(stored: Record<string, unknown>): ProviderSettings {
  const settings = defaultProviderSettings();
  if (typeof stored.model === 'string') {
    settings.models.anthropic = stored.model;
    settings.compat.anthropic = 'compatible';
  }
  const url = typeof stored.localUrl === 'string' ? stored.localUrl.replace(OLD_CHAT_PATH, '') : '';
  const local = LMSTUDIO_PORT.test(url) ? 'lmstudio' : 'ollama';
  if (url !== '') settings.urls[local] = url;
  if (typeof stored.localModel === 'string' && stored.localModel.trim() !== '') {
    settings.models[local] = stored.localModel.trim();
    settings.compat[local] = 'needs_check';
  }
  settings.id = stored.id === 'anthropic' ? 'anthropic' : stored.id === 'local' ? local : 'builtin';
  return settings;
}

/** The settings a stored value stands for: the defaults for anything unreadable, the older form converted. */
export function parseProviderSettings(stored: unknown): ProviderSettings {
  if (!isObject(stored)) return defaultProviderSettings();
  if (!('models' in stored)) return fromOlderForm(stored);
  return {
    id: catalogueId(stored.id),
    models: textMap(stored.models),
    compat: compatMap(stored.compat),
    prices: priceMap(stored.prices),
    urls: textMap(stored.urls),
    allowFallback: typeof stored.allowFallback === 'boolean' ? stored.allowFallback : false,
  };
}

export function readProviderSettings(): ProviderSettings {
  return parseProviderSettings(PrefStore.getJSON(PROVIDER_SETTINGS_KEY));
}

/** The patch laid over the settings, each map merged key by key. */
export function mergeProviderSettings(
  current: ProviderSettings,
  patch: ProviderSettingsPatch,
): ProviderSettings {
  return {
    id: patch.id ?? current.id,
    models: { ...current.models, ...patch.models },
    compat: { ...current.compat, ...patch.compat },
    prices: { ...current.prices, ...patch.prices },
    urls: { ...current.urls, ...patch.urls },
    allowFallback: patch.allowFallback ?? current.allowFallback,
  };
}

/** Lays the patch over the stored settings and stores the result at once. */
export function updateProviderSettings(patch: ProviderSettingsPatch): ProviderSettings {
  const next = mergeProviderSettings(readProviderSettings(), patch);
  PrefStore.setJSON(PROVIDER_SETTINGS_KEY, next);
  return next;
}

/** The chosen model of a provider; Anthropic falls back to its default model, the others to none. */
export function providerModel(settings: ProviderSettings, id: string): string {
  return settings.models[id] ?? (id === 'anthropic' ? DEFAULT_ANTHROPIC_MODEL : '');
}

/** The server address of a provider: the user's, else the catalogue's default (null when it has none). */
export function providerAddress(settings: ProviderSettings, id: string): string | null {
  return settings.urls[id] ?? providerDef(id).defaultBase;
}
