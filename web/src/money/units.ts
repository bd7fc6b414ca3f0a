import { i18n } from '../i18n/i18n';
import { getHeightUnit, type HeightUnit } from '../prefs';

/** Preferred-foot rating (1 to 20) from which a foot counts as strong. */
export const FOOT_STRONG = 14;

export function footLabel({ left, right }: { left: number; right: number }): string {
  if (left >= FOOT_STRONG && right >= FOOT_STRONG) return i18n.t('common.foot.both');
  if (right >= FOOT_STRONG || (left < FOOT_STRONG && right >= left)) return i18n.t('common.foot.right');
  return i18n.t('common.foot.left');
}

export function formatHeight(
  centimetres: number | null | undefined,
  unit: HeightUnit = getHeightUnit(),
): string {
  if (centimetres === null || centimetres === undefined) return '—';
  if (unit === 'imperial') {
    const inches = centimetres / 2.54;
    let feet = Math.floor(inches / 12);
    let rest = Math.round(inches - 12 * feet);
    // Rounding can reach a whole foot: 6′0″, never 5′12″.
    if (rest === 12) {
      feet += 1;
      rest = 0;
    }
    return `${feet}′${rest}″`;
  }
  return i18n.t('common.heightCm', { n: Math.round(centimetres) });
}
