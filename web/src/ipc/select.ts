import { BrowserTransport, browserTransportFromLocation } from './browserTransport';
import { desktopBridgeTransport } from './desktopTransport';
import type { Transport } from './transport';

// `undefined`: not chosen yet; `null`: chosen, and the page has no back end (a plain browser or dev server).
let chosen: Transport | null | undefined;

/**
 * Picks the transport for this page: the desktop window's bridge when the page runs inside it,
 * else the browser mode when the address carries a token, else none.
 */
export function selectTransport(win: Window): Transport | null {
  return desktopBridgeTransport(win) ?? browserTransportFromLocation(win);
}

/** The transport chosen once, at first use, for the rest of the page load. */
export function currentTransport(): Transport | null {
  if (chosen === undefined) chosen = selectTransport(window);
  return chosen;
}

/** False when the page runs without any back end: shell parts then answer "no save"/"no game" themselves. */
export function hasTransport(): boolean {
  return currentTransport() !== null;
}

/**
 * True when the page is served to a browser by `tessary --serve`: it has no window of its own to act on, and
 * whatever the window would do through the serving machine's desktop (save dialogs, the system's browser,
 * window buttons, web view zoom) the page does through the browser instead.
 */
export function isBrowserMode(): boolean {
  return currentTransport() instanceof BrowserTransport;
}

/** Fixes the transport (tests, or a start-up that made its own); `undefined` lets the next use choose again. */
export function setTransport(transport: Transport | null | undefined): void {
  chosen = transport;
}
