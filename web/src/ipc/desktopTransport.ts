import type { Transport } from './transport';

/**
 * The desktop window's bridge, when the page runs inside it. The window injects its bridge before the page's
 * scripts run, so one look at start-up is enough. The page does not yet know a bridge of that window:
 * every page is outside it, and the browser mode or no transport applies.
 */
export function desktopBridgeTransport(_win: Window): Transport | null {
  return null;
}
