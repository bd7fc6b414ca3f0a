/**
 * The page's one translator of error texts from imports, exports, companion-mod commands and reads. A text
 * beginning "compat:" is split into code, subject and detail and shown in the page's own wording; any
 * other text is shown as it is.
 */
import { dbUpdateMessage, splitCompatError } from '../db/dbUpdateError';

export const COMPAT_ERROR_TEXTS = {
  'compat.err.fileUnverified':
    "This file's format ({found}) has not been verified by FM Tessary. It may come from a newer Football Manager. Nothing was imported.",
  'compat.err.wrongEdition':
    'This file is from a different Football Manager edition than the open career. Nothing was imported.',
  'compat.err.notCertified': 'This feature is not available yet for this Football Manager edition.',
  'tervane.pausedBody':
    "The Tervane Mod is paused in this version. It finds Football Manager by name, so while Football Manager 27 can be on the same PC we can't yet guarantee it only ever touches Football Manager 26. It will return in an update once it can be tied to a single game. Everything else in FM Tessary works as before, and mod files already on your PC are left untouched.",
} as const;

export type CompatTextKey = keyof typeof COMPAT_ERROR_TEXTS;

export type CompatTranslate = (key: CompatTextKey, values: Record<string, string>) => string;

/** The English texts with their {placeholders} filled in. */
export const englishCompatTexts: CompatTranslate = (key, values) =>
  COMPAT_ERROR_TEXTS[key].replace(/\{(\w+)\}/g, (whole, name: string) => values[name] ?? whole);

/** The text to show for an error text. */
export function compatErrorText(text: string, translate: CompatTranslate = englishCompatTexts): string {
  const parts = splitCompatError(text);
  if (parts === null) return text;
  switch (parts.code) {
    case 'file_unverified':
      return translate('compat.err.fileUnverified', { found: parts.detail });
    case 'wrong_edition':
      return translate('compat.err.wrongEdition', {});
    case 'not_certified':
      return translate('compat.err.notCertified', {});
    case 'suspended':
      return translate('tervane.pausedBody', {});
    case 'db_update':
      return dbUpdateMessage(text) ?? text;
    default:
      // Codes the page has no wording for yet are shown as they came.
      return text;
  }
}
