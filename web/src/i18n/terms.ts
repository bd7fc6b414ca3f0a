import { attributeLabel } from '../data/attributeLabels';
import { BODY_TYPES } from '../data/bodyTypes';
import { i18n } from './i18n';
import { POSITION_LABELS } from './gameTables';

// Game terms are English phrases used as keys: they may hold points or colons, so neither separates anything.
const TERM_OPTIONS = { ns: 'fmterms', keySeparator: false, nsSeparator: false } as const;

/** The current language's word for one of the game's English terms; the term itself when untranslated. */
export function gameTerm(term: string): string {
  return i18n.t(term, { ...TERM_OPTIONS, defaultValue: term });
}

/**
 * A job title for a woman: the language's female form ("{term} (f)") where its game terms have one, else the
 * plain term.
 */
export function femaleGameTerm(term: string): string {
  const female = `${term} (f)`;
  return i18n.exists(female, TERM_OPTIONS) ? gameTerm(female) : gameTerm(term);
}

export function gameTermOrDash(term: string | null | undefined): string {
  return term ? gameTerm(term) : '—';
}

export function attributeTerm(key: string): string {
  return gameTerm(attributeLabel(key));
}

export function positionTerm(code: string): string {
  return gameTerm(POSITION_LABELS[code] ?? code);
}

export interface PositionedRow {
  positions_short?: string | null;
  best_position_short?: string | null;
}

export function firstPositionTerm(row: PositionedRow): string {
  const source = row.positions_short || row.best_position_short || '';
  const first = source
    .split(',')
    .map((part) => part.trim())
    .find((part) => part !== '');
  return gameTermOrDash(first);
}

export function currencyName(code: string, fallback?: string): string {
  return i18n.t(`currency.${code}`, { defaultValue: fallback ?? code });
}

export function archetypeLabel(id: string, fallback: string): string {
  return i18n.t(`mb.archetype.${id}`, { defaultValue: fallback });
}

export function bodyTypeLabel(index: number): string | null {
  const bodyType = Number.isInteger(index) ? BODY_TYPES[index] : undefined;
  return bodyType ? i18n.t(`bodyType.${bodyType.key}`) : null;
}

/** What the game shows for a player without a club. */
const FREE_AGENT = 'Free Agent';

/** A player's club as the list shows it: the club's own name, or the language's "Free Agent" without one. */
export function clubDisplayTerm(display: string | null | undefined): string {
  if (display === FREE_AGENT) return i18n.t('common.freeAgent', { defaultValue: FREE_AGENT });
  return display ?? '';
}

/** The game's contract types by their English names, as the language tables name them. */
const CONTRACT_TYPE_KEYS: Readonly<Record<string, string>> = {
  'Free Agent': 'common.freeAgent',
  Permanent: 'common.contractType.permanent',
  Loan: 'common.contractType.loan',
  Youth: 'common.contractType.youth',
  Amateur: 'common.contractType.amateur',
  'Non-Contract': 'common.contractType.nonContract',
};

/** A contract type in the user's language; a type the tables do not know shows as the game names it. */
export function contractTypeTerm(type: string): string {
  const key = CONTRACT_TYPE_KEYS[type];
  return key ? i18n.t(key, { defaultValue: type }) : type;
}
