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
