import { useEffect, useState } from 'react';
import { COLUMNS_RESET_EVENT, PREF_EVENT, type PrefEventDetail, PrefStore } from './prefStore';
import { readStored } from './storage';

/** The new design's areas, each with the body class that switches its look (null: no class). */
export const UI_NEXT_FLAGS = [
  { name: 'ui.next.tokens', bodyClass: 'fmt-next' },
  { name: 'ui.next.valueCell', bodyClass: null },
  { name: 'ui.next.table', bodyClass: null },
  { name: 'ui.next.overlays', bodyClass: 'fmt-next-overlays' },
  { name: 'ui.next.tessary', bodyClass: 'fmt-next-tessary' },
  { name: 'ui.next.club', bodyClass: 'fmt-next-club' },
  { name: 'ui.next.nation', bodyClass: 'fmt-next-nation' },
  { name: 'ui.next.analysis', bodyClass: 'fmt-next-analysis' },
  { name: 'ui.next.clubs', bodyClass: 'fmt-next-clubs' },
  { name: 'ui.next.tactics', bodyClass: 'fmt-next-tactics' },
  { name: 'ui.next.recruit', bodyClass: 'fmt-next-recruit' },
  { name: 'ui.next.chrome', bodyClass: 'fmt-next-chrome' },
  { name: 'ui.next.system', bodyClass: 'fmt-next-system' },
  { name: 'ui.next.settings', bodyClass: 'fmt-next-settings' },
] as const;

export type UiNextFlag = (typeof UI_NEXT_FLAGS)[number]['name'];

const CLASSIC_LAYOUT_KEY = 'fmt_layout_classic';

export function flagKey(name: string): string {
  return `fmt_flag.${name}`;
}

/** The classic layout switch overrides every flag; otherwise a flag is on unless stored as "0". */
export function isFlagOn(name: string): boolean {
  if (readStored(CLASSIC_LAYOUT_KEY) === '1') return false;
  const stored = readStored(flagKey(name));
  if (stored === '1') return true;
  if (stored === '0') return false;
  return true;
}

export function setFlagOn(name: string, on: boolean): void {
  PrefStore.setFlag(flagKey(name), on);
}

export function applyFlagClasses(doc: Document): void {
  const body = doc.body;
  if (!body) return;
  for (const { name, bodyClass } of UI_NEXT_FLAGS) {
    if (bodyClass) body.classList.toggle(bodyClass, isFlagOn(name));
  }
}

const CLASS_FLAG_KEYS = new Set<string>([
  ...UI_NEXT_FLAGS.filter((flag) => flag.bodyClass !== null).map((flag) => flagKey(flag.name)),
  CLASSIC_LAYOUT_KEY,
]);

function prefEventKey(event: Event): string | undefined {
  const detail = (event as CustomEvent<Partial<PrefEventDetail> | null>).detail;
  return typeof detail?.key === 'string' ? detail.key : undefined;
}

const syncedWindows = new WeakSet<Window>();

/** Keeps the body classes in step with the stored flags; returns the function that stops listening. */
export function installFlagClassSync(win: Window): () => void {
  const apply = () => applyFlagClasses(win.document);
  apply();
  if (syncedWindows.has(win)) return () => {};
  syncedWindows.add(win);
  const onPref = (event: Event) => {
    const key = prefEventKey(event);
    if (key === undefined || CLASS_FLAG_KEYS.has(key)) apply();
  };
  win.addEventListener(PREF_EVENT, onPref);
  win.addEventListener(COLUMNS_RESET_EVENT, apply);
  win.addEventListener('storage', apply);
  return () => {
    win.removeEventListener(PREF_EVENT, onPref);
    win.removeEventListener(COLUMNS_RESET_EVENT, apply);
    win.removeEventListener('storage', apply);
    syncedWindows.delete(win);
  };
}

/** A flag's state for a screen, re-rendering it when the flag (or the classic layout switch) changes. */
export function useFlag(name: string): boolean {
  const [on, setOn] = useState(() => isFlagOn(name));
  useEffect(() => {
    const ownKey = flagKey(name);
    const refresh = () => setOn(isFlagOn(name));
    const onPref = (event: Event) => {
      const key = prefEventKey(event);
      if (key === undefined || key === ownKey || key === CLASSIC_LAYOUT_KEY) refresh();
    };
    refresh();
    window.addEventListener(PREF_EVENT, onPref);
    window.addEventListener(COLUMNS_RESET_EVENT, refresh);
    window.addEventListener('storage', refresh);
    return () => {
      window.removeEventListener(PREF_EVENT, onPref);
      window.removeEventListener(COLUMNS_RESET_EVENT, refresh);
      window.removeEventListener('storage', refresh);
    };
  }, [name]);
  return on;
}
