import { useEffect, useState } from 'react';
import { appInfo } from '../shared/appInfo';
import { hasTransport, invoke, isBrowserMode, listen } from '../ipc';
import { getDensity, getUiZoom, PREF_EVENT, type Density, type PrefEventDetail } from '../prefs';

/** Below this window width the page is always compact, whatever the preference. */
export const NARROW_WIDTH = 1240;
export const LARGE_SAVE_EVENT = 'fmt:webview-large-save';

export function densityFor(windowWidth: number, preference: Density): Density {
  return windowWidth < NARROW_WIDTH ? 'compact' : preference;
}

/** Re-reads a preference whenever it is stored again. */
function usePreference<T>(key: string, read: () => T): T {
  const [value, setValue] = useState(read);
  useEffect(() => {
    const onPref = (event: Event) => {
      const detail = (event as CustomEvent<Partial<PrefEventDetail> | null>).detail;
      if (detail?.key === undefined || detail.key === key) setValue(read());
    };
    window.addEventListener(PREF_EVENT, onPref);
    window.addEventListener('storage', onPref);
    return () => {
      window.removeEventListener(PREF_EVENT, onPref);
      window.removeEventListener('storage', onPref);
    };
  }, [key, read]);
  return value;
}

/**
 * Keeps the root element's `data-density` in step with the window's width and the density preference, and
 * gives the preference.
 */
export function useDensity(): Density {
  const preference = usePreference('fmt_density', getDensity);
  const [width, setWidth] = useState(() => window.innerWidth);
  useEffect(() => {
    const onResize = () => setWidth(window.innerWidth);
    window.addEventListener('resize', onResize);
    return () => window.removeEventListener('resize', onResize);
  }, []);
  useEffect(() => {
    document.documentElement.setAttribute('data-density', densityFor(width, preference));
  }, [width, preference]);
  return preference;
}

/**
 * Sets the web view's zoom from the zoom preference, in percent, and gives the preference; a failure leaves the
 * zoom as it is.
 */
export function useZoom(): number {
  const zoom = usePreference('fmt_ui_zoom', getUiZoom);
  useEffect(() => {
    // A browser keeps its own zoom (Ctrl + and Ctrl −); only the window's web view takes the preference.
    if (!hasTransport() || isBrowserMode()) return;
    void invoke('plugin:webview|set_webview_zoom', { label: 'main', value: zoom / 100 }).catch(() => {});
  }, [zoom]);
  return zoom;
}

/** The application's version once the shell has told it; null before (and outside the desktop shell). */
export function useAppVersion(): string | null {
  const [version, setVersion] = useState<string | null>(null);
  useEffect(() => {
    if (!hasTransport()) return;
    let live = true;
    void appInfo().then((info) => {
      if (live && info.appVersion) setVersion(info.appVersion);
    });
    return () => {
      live = false;
    };
  }, []);
  return version;
}

/** Whether the back end warned that the save is too large for the page; each warning shows it again. */
export function useLargeSaveWarning(): [boolean, () => void] {
  const [shown, setShown] = useState(false);
  useEffect(() => {
    if (!hasTransport()) return;
    return listen(LARGE_SAVE_EVENT, () => setShown(true));
  }, []);
  return [shown, () => setShown(false)];
}

export interface ShortcutActions {
  onBack: () => void;
  /** Opens or closes the command palette; absent while there is none. */
  onPalette?: (() => void) | undefined;
}

/** The shortcuts that work anywhere in the app: back (Alt+← or the mouse's back button) and the palette. */
export function useGlobalShortcuts(enabled: boolean, actions: ShortcutActions): void {
  const { onBack, onPalette } = actions;
  useEffect(() => {
    if (!enabled) return;
    const onKey = (event: KeyboardEvent) => {
      if (event.altKey && event.key === 'ArrowLeft') {
        event.preventDefault();
        onBack();
        return;
      }
      if ((event.ctrlKey || event.metaKey) && (event.key === 'k' || event.key === 'K') && onPalette) {
        event.preventDefault();
        onPalette();
      }
    };
    const onMouseUp = (event: MouseEvent) => {
      if (event.button !== 3) return;
      event.preventDefault();
      onBack();
    };
    window.addEventListener('keydown', onKey);
    window.addEventListener('mouseup', onMouseUp);
    return () => {
      window.removeEventListener('keydown', onKey);
      window.removeEventListener('mouseup', onMouseUp);
    };
  }, [enabled, onBack, onPalette]);
}
