import type { Lens } from '../store';

/** The labels and hints of the three lenses. */
export const LENS_TEXTS = {
  full: { label: 'mode.full', hint: 'mode.fullHint' },
  scout: { label: 'mode.scout', hint: 'mode.scoutHint' },
  moneyball: { label: 'mode.moneyball', hint: 'mode.moneyballHint' },
} as const satisfies Record<Lens, { label: string; hint: string }>;

/**
 * Leaving Scout for Full reveals what the scouts have not uncovered, so it is confirmed first, unless the user
 * turned the warning off for good or ticked "don't ask again" earlier in this run of the page.
 */
export function needsRevealConfirm(
  requested: Lens,
  current: Lens,
  suppressed: boolean,
  revealWarn: boolean,
): boolean {
  return requested === 'full' && current === 'scout' && !suppressed && revealWarn;
}
