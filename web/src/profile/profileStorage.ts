import { useEffect, useState } from 'react';

export const REVEAL_EVENT = 'fmt:reveal-attrs';
export const POS_OVERRIDE_EVENT = 'fmt:pos-override';
const LAYOUT_KEY = 'fmt_layout';

export type ProfileLayout = 'A' | 'B';

function readJson(key: string): unknown {
  try {
    const raw = localStorage.getItem(key);
    return raw === null ? null : (JSON.parse(raw) as unknown);
  } catch {
    return null;
  }
}

function writeJson(key: string, value: unknown): void {
  try {
    localStorage.setItem(key, JSON.stringify(value));
  } catch {
    // A full or refused store leaves the choice unsaved.
  }
}

/** The players the user revealed in a save; empty without a save id or a readable list. */
export function readRevealed(saveId: string | null | undefined): Set<number> {
  if (!saveId) return new Set();
  const stored = readJson(`fmt_reveal_attrs.${saveId}`);
  return new Set(Array.isArray(stored) ? stored.filter((uid): uid is number => typeof uid === 'number') : []);
}

/** Reveals or hides a player again; written at once and announced to every view holding the set. */
export function setRevealed(saveId: string | null | undefined, uid: number, revealed: boolean): void {
  if (!saveId) return;
  const set = readRevealed(saveId);
  if (revealed) set.add(uid);
  else set.delete(uid);
  writeJson(`fmt_reveal_attrs.${saveId}`, [...set]);
  window.dispatchEvent(new Event(REVEAL_EVENT));
}

/** The revealed set of a save, re-read whenever it changes. */
export function useRevealed(saveId: string | null | undefined): Set<number> {
  const [set, setSet] = useState(() => readRevealed(saveId));
  useEffect(() => {
    const refresh = () => setSet(readRevealed(saveId));
    refresh();
    window.addEventListener(REVEAL_EVENT, refresh);
    return () => window.removeEventListener(REVEAL_EVENT, refresh);
  }, [saveId]);
  return set;
}

/** The positions the user considers his own players at, by uid. */
export function readPositionOverrides(saveId: string | null | undefined): Record<string, string> {
  if (!saveId) return {};
  const stored = readJson(`fmt_pos_override.${saveId}`);
  return typeof stored === 'object' && stored !== null && !Array.isArray(stored)
    ? (stored as Record<string, string>)
    : {};
}

/** Files a player at a position (an empty choice removes him); the squad tools hear of it by the event. */
export function setPositionOverride(saveId: string | null | undefined, uid: number, position: string): void {
  if (!saveId) return;
  const overrides = readPositionOverrides(saveId);
  if (position === '') delete overrides[String(uid)];
  else overrides[String(uid)] = position;
  writeJson(`fmt_pos_override.${saveId}`, overrides);
  window.dispatchEvent(new Event(POS_OVERRIDE_EVENT));
}

export function readLayout(): ProfileLayout {
  try {
    return localStorage.getItem(LAYOUT_KEY) === 'B' ? 'B' : 'A';
  } catch {
    return 'A';
  }
}

export function writeLayout(layout: ProfileLayout): void {
  try {
    localStorage.setItem(LAYOUT_KEY, layout);
  } catch {
    // Unsaved: the next profile starts from "A" again.
  }
}
