import { invoke, isBrowserMode } from '../ipc';

/** The maker's web site, which serves the community invitation. */
export const MAKER_SITE = 'https://rizedarer.quorvel.es';

/**
 * The maker's service, which takes the page's reports (usage statistics, crash reports, feedback) under `/api`.
 * It answers CORS for the page's origins and exposes `Retry-After`.
 */
export const MAKER_SERVICE = 'https://api.rizedarer.quorvel.es';

/** The maker's web site as the page names it to the user ("Download from rizedarer.quorvel.es"). */
export const MAKER_SITE_NAME = new URL(MAKER_SITE).host;

/** The maker's download page, for installing a version by hand. */
export const DOWNLOAD_URL = `${MAKER_SITE}/download`;

/**
 * Where the user gets an API key for each AI provider the assistant can use, or, for a model server on this
 * PC, downloads the server. Keyed by the provider's catalogue id.
 */
export const PROVIDER_PAGES = {
  ollama: 'https://ollama.com/download',
  lmstudio: 'https://lmstudio.ai/download',
  openrouter: 'https://openrouter.ai/settings/keys',
  chatgpt: 'https://chatgpt.com/',
  anthropic: 'https://console.anthropic.com/settings/keys',
  openai: 'https://platform.openai.com/api-keys',
  moonshot: 'https://platform.moonshot.ai/console/api-keys',
  gemini: 'https://aistudio.google.com/apikey',
  deepseek: 'https://platform.deepseek.com/api_keys',
  mistral: 'https://console.mistral.ai/api-keys',
  groq: 'https://console.groq.com/keys',
  xai: 'https://console.x.ai/',
} as const;

export type CommunityLinkSource =
  'header' | 'settings' | 'connect' | 'announce' | 'update' | 'feedback-form' | 'feedback-sent';

function openInNewTab(url: string): void {
  try {
    window.open(url, '_blank', 'noopener,noreferrer');
  } catch {
    // nothing more to try
  }
}

/**
 * Opens an address in the system's browser; failing that, in a new window that cannot reach the page. A page
 * served to a browser opens it in a new tab of that browser: the serving machine's desktop is not the user's.
 */
export async function openExternal(url: string): Promise<void> {
  if (isBrowserMode()) {
    openInNewTab(url);
    return;
  }
  try {
    await invoke('plugin:opener|open_url', { url });
  } catch {
    openInNewTab(url);
  }
}

export function communityLink(from: CommunityLinkSource): string {
  return `${MAKER_SITE}/discord?from=${encodeURIComponent(from)}`;
}

export function openCommunity(from: CommunityLinkSource): Promise<void> {
  return openExternal(communityLink(from));
}
