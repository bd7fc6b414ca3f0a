import { invoke } from '../ipc';

/** The maker's web site, which serves the community invitation. */
export const MAKER_SITE = 'https://rizedarer.quorvel.es';

export type CommunityLinkSource =
  'header' | 'settings' | 'connect' | 'announce' | 'update' | 'feedback-form' | 'feedback-sent';

/** Opens an address in the system's browser; failing that, in a new window that cannot reach the page. */
export async function openExternal(url: string): Promise<void> {
  try {
    await invoke('plugin:opener|open_url', { url });
  } catch {
    try {
      window.open(url, '_blank', 'noopener,noreferrer');
    } catch {
      // nothing more to try
    }
  }
}

export function communityLink(from: CommunityLinkSource): string {
  return `${MAKER_SITE}/discord?from=${encodeURIComponent(from)}`;
}

export function openCommunity(from: CommunityLinkSource): Promise<void> {
  return openExternal(communityLink(from));
}
