import { PrefStore } from '../prefs';

export const LENSES = ['full', 'scout', 'moneyball'] as const;
export type Lens = (typeof LENSES)[number];

export function isLens(value: unknown): value is Lens {
  return typeof value === 'string' && (LENSES as readonly string[]).includes(value);
}

/** The key under which a save remembers its lens: `fmt_mode.<save id>`. */
export function lensKey(saveId: string): string {
  return `fmt_mode.${saveId}`;
}

/** The lens last used with the save; null when none is stored or the stored value is not a lens id. */
export function rememberedLens(saveId: string): Lens | null {
  const stored = PrefStore.get(lensKey(saveId));
  return isLens(stored) ? stored : null;
}

export function rememberLens(saveId: string, lens: Lens): void {
  PrefStore.set(lensKey(saveId), lens);
}
