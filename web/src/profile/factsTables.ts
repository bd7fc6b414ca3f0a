import { englishT } from '../i18n';
import { customRoleRating, positionWeights, WEIGHT_POSITIONS } from '../roles';

// The game's codes as the facts block names them.
export const SQUAD_STATUS: Readonly<Record<number, string>> = {
  1: 'Star Player',
  2: 'Important Player',
  3: 'Regular Starter',
  4: 'Squad Player',
  5: 'Impact Sub',
  6: 'Squad Player',
  7: 'Fringe Player',
  9: 'Emergency Backup',
  10: 'Breakthrough Prospect',
  11: 'Future Prospect',
  12: 'Hot Prospect',
  13: 'Youngster',
  14: 'B Team Regular',
  15: 'First-Choice Goalkeeper',
  16: 'Cup Goalkeeper',
  17: 'Domestic Cup Goalkeeper',
  18: 'Continental Cup Goalkeeper',
  19: 'Cup Goalkeeper',
  20: 'Backup',
  21: 'Emergency Backup Goalkeeper',
  22: 'Surplus to Requirements',
};

export const OFFER_POLICY: Readonly<Record<number, string>> = {
  0: 'Respond myself',
  1: 'Accept all offers',
  2: 'Accept offers above asking price',
  3: 'Reject all offers',
  4: 'Reject offers at or below asking price',
  7: 'Accept all loan offers',
  8: 'B-team manager handles offers',
  9: 'Reject all loan offers',
};

const MORALE = [
  'Abysmal',
  'Extremely Poor',
  'Very Poor',
  'Poor',
  'Quite Poor',
  'Fairly Poor',
  'Slightly Poor',
  'Fair',
  'Fairly Okay',
  'Okay',
  'Fairly Good',
  'Quite Good',
  'Good',
  'Very Good',
  'Very Good',
  'Very Good',
  'Excellent',
  'Superb',
  'Superb',
  'Perfect',
];

/** The morale band's text and class; none outside 1..20. */
export function moraleBand(morale: number | null): { text: string; cls: string } | null {
  if (morale === null) return null;
  const value = Math.round(morale);
  if (value < 1 || value > 20) return null;
  return {
    text: MORALE[value - 1]!,
    cls: value >= 11 ? 'morale-good' : value >= 8 ? 'morale-mid' : 'morale-bad',
  };
}

export type MoodKey = 'unhappy' | 'unsettled' | 'content';

export function moodOf(happiness: number | null): MoodKey | null {
  if (happiness === null) return null;
  if (happiness <= -60) return 'unhappy';
  if (happiness < 0) return 'unsettled';
  return 'content';
}

interface HomegrownWindow {
  years: number;
  from: number;
  to: number;
  loansExcluded: boolean;
}

export const HOMEGROWN_WINDOWS: Readonly<Record<number, HomegrownWindow>> = {
  1: { years: 3, from: 15, to: 21, loansExcluded: false },
  2: { years: 3, from: 0, to: 21, loansExcluded: false },
  3: { years: 3, from: 0, to: 23, loansExcluded: false },
  4: { years: 3, from: 0, to: 17, loansExcluded: false },
  5: { years: 3, from: 15, to: 21, loansExcluded: true },
  6: { years: 4, from: 0, to: 19, loansExcluded: false },
  7: { years: 2, from: 15, to: 21, loansExcluded: false },
  10: { years: 1, from: 0, to: 19, loansExcluded: false },
  11: { years: 1, from: 15, to: 21, loansExcluded: false },
};

/** The window text of a home-grown category, or none for a category without one. */
/** A translate function: the page's own in screens, English by default. */
type Translate = (key: string, values?: Record<string, unknown>) => string;
const english: Translate = (key, values) => englishT(key, values ?? {});

export function homegrownWindowText(hgty: number, t: Translate = english): string | null {
  const window = HOMEGROWN_WINDOWS[hgty];
  if (!window) return null;
  return t('tessary.facts.hgWindow', {
    years: window.years,
    from: window.from,
    to: window.to,
    loans: String(window.loansExcluded),
  });
}

const UNNAMED_CLUB = /^club #\d+$/i;

/** Where the player was trained; a missing or unnamed place reads as not in this save. */
export function homegrownPlace(
  entry: { scope: string; entity_name: string | null },
  t: Translate = english,
): string {
  const name = entry.entity_name;
  const known = name !== null && name !== '' && !UNNAMED_CLUB.test(name.trim());
  if (entry.scope === 'nation')
    return known ? t('tessary.facts.trainedIn', { name }) : t('tessary.facts.trainedInUnknown');
  return known ? t('tessary.facts.trainedAt', { name }) : t('tessary.facts.trainedAtUnknown');
}

export function eligibilityLabel(
  entry: { verdict: string | null; reasons: readonly string[] },
  t: Translate = english,
): string {
  if (entry.reasons.includes('CappedForTarget')) return t('tessary.facts.elig.capped');
  switch (entry.verdict) {
    case 'EligibleNow':
      return t('tessary.facts.elig.eligibleNow');
    case 'PotentiallyEligible':
      return t('tessary.facts.elig.potential');
    case 'NotEligible':
      return t('tessary.facts.elig.notEligible');
    case 'Unverified':
      return t('tessary.facts.elig.unverified');
    case null:
      return '—';
    default:
      return entry.verdict;
  }
}

/** The nations shown on the eligibility row: the first five not ruled out; none when every one is. */
export function shownEligibility<T extends { verdict: string | null }>(nations: readonly T[]): T[] {
  return nations.filter((n) => n.verdict !== 'NotEligible').slice(0, 5);
}

export function footText(left: number | null, right: number | null): string {
  const l = left ?? 10;
  const r = right ?? 10;
  if (l >= 14 && r >= 14) return 'R/L';
  if (r >= 14 || (l < 14 && r >= l)) return 'R';
  return 'L';
}

const POSITION_OF_BEST: Readonly<Record<string, string>> = { DM: 'DMC', ST: 'STC', SW: 'DC' };

/** The weights position of a best-position code, or none. */
export function weightsPosition(best: string | null): string | null {
  if (!best) return null;
  const code = best.toUpperCase();
  const mapped = POSITION_OF_BEST[code] ?? code;
  return (WEIGHT_POSITIONS as readonly string[]).includes(mapped) ? mapped : null;
}

/** The user's rating of the player at his best position; none without weights. */
export function positionRating(
  best: string | null,
  attributes: Readonly<Record<string, number>>,
): { position: string; pct: number } | null {
  const position = weightsPosition(best);
  if (!position) return null;
  const pct = customRoleRating(attributes, {}, positionWeights(position));
  return pct === null ? null : { position, pct };
}

export function bandOfPct(pct: number): 'exc' | 'good' | 'avg' | 'low' {
  return pct >= 80 ? 'exc' : pct >= 60 ? 'good' : pct >= 40 ? 'avg' : 'low';
}

export function bandOfAttr(value: number): 'exc' | 'good' | 'avg' | 'low' {
  return value >= 15 ? 'exc' : value >= 11 ? 'good' : value >= 7 ? 'avg' : 'low';
}
