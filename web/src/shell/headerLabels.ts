/** The search box is squeezed too far below this width: the view labels give way first. */
export const SEARCH_MIN_WIDTH = 96;
/** Leaving the compact state needs this much room beyond what the labels take, so it does not flicker. */
export const LEAVE_COMPACT_MARGIN = 24;
/** Sub-pixel rounding of the navigation's width is not a lack of room. */
const NAV_TOLERANCE = 0.5;

/** What the header measures to decide whether the view buttons show their labels. */
export interface HeaderMeasure {
  /** Width the navigation needs with its labels (its invisible copy); 0 or less when not laid out yet. */
  labelledWidth: number;
  navWidth: number;
  searchWidth: number;
  spacerWidth: number;
  /** The search box's own minimum width from its style, else 0. */
  searchFloor: number;
  /** A crest or flag in the "yours" chips reaches beyond its chip or the group. */
  identityClipped: boolean;
  /** Total width of the "yours" chips' name labels, which can shrink before the view labels return. */
  identitySlack: number;
  /** Some view label is cut off inside its button (measured only while labels are shown). */
  labelsTruncated: boolean;
}

/** Whether the view buttons should show icons only, given the current state and the header's measures. */
export function decideCompact(compact: boolean, m: HeaderMeasure): boolean {
  if (m.labelledWidth <= 0) return compact;
  if (!compact) {
    return (
      m.navWidth < m.labelledWidth - NAV_TOLERANCE ||
      m.searchWidth < SEARCH_MIN_WIDTH ||
      m.identityClipped ||
      m.labelsTruncated
    );
  }
  if (m.identityClipped) return true;
  const room = m.searchWidth + m.spacerWidth - Math.max(SEARCH_MIN_WIDTH, m.searchFloor) + m.identitySlack;
  const needed = m.labelledWidth - m.navWidth + LEAVE_COMPACT_MARGIN;
  return room < needed;
}

const EDGE_TOLERANCE = 0.5;

function reachesBeyond(inner: DOMRect, outer: DOMRect): boolean {
  return inner.left < outer.left - EDGE_TOLERANCE || inner.right > outer.right + EDGE_TOLERANCE;
}

/** A crest or flag with a width that pokes out of its chip or out of the whole group. */
export function isIdentityClipped(group: Element | null): boolean {
  if (!group) return false;
  const groupBox = group.getBoundingClientRect();
  for (const chip of group.querySelectorAll('[data-identity-chip]')) {
    const chipBox = chip.getBoundingClientRect();
    for (const mark of chip.querySelectorAll('[data-identity-mark]')) {
      const box = mark.getBoundingClientRect();
      if (box.width > 0 && (reachesBeyond(box, chipBox) || reachesBeyond(box, groupBox))) return true;
    }
  }
  return false;
}

export function identitySlack(group: Element | null): number {
  if (!group) return 0;
  let total = 0;
  for (const label of group.querySelectorAll('[data-identity-name]'))
    total += label.getBoundingClientRect().width;
  return total;
}

/** Some label's text is wider than its box (beyond rounding). */
export function anyLabelTruncated(nav: Element | null): boolean {
  if (!nav) return false;
  for (const label of nav.querySelectorAll<HTMLElement>('.nav-label')) {
    if (label.scrollWidth - label.clientWidth > 0.01) return true;
  }
  return false;
}

export function minWidthOf(element: Element | null): number {
  if (!element) return 0;
  const value = Number.parseFloat(getComputedStyle(element).minWidth);
  return Number.isFinite(value) ? value : 0;
}
