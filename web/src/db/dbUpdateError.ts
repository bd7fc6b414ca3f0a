/**
 * The page's wording of a failed database update. Opening or reading a save answers an error text
 * "compat:db_update:{subject}:{detail}" when its schema update failed and was undone ("update_failed",
 * the detail being the path of the copy kept from just before) or when the safety copy before it could
 * not be made (any other subject).
 */

export const DB_UPDATE_PREFIX = 'compat:db_update:';

export const DB_UPDATE_TEXTS = {
  'compat.err.dbUpdateFailed':
    'Updating your FM Tessary data for this version did not work and was undone, so nothing was changed. A copy from just before the update is kept at {path}. Please report this problem below so we can help.',
  'compat.err.dbBackupFailed':
    'Your FM Tessary data was not updated for this version because a safety copy could not be made first. Nothing was changed. Check there is free space on your drive, then restart FM Tessary.',
} as const;

export type DbUpdateTextKey = keyof typeof DB_UPDATE_TEXTS;

export interface CompatErrorParts {
  code: string;
  subject: string;
  /** Everything after the third colon, colons included (a Windows path keeps its drive colon). */
  detail: string;
}

/** Splits "compat:{code}:{subject}:{detail}"; null for a text that does not begin "compat:". */
export function splitCompatError(text: string): CompatErrorParts | null {
  if (!text.startsWith('compat:')) return null;
  const [, code = '', subject = '', ...rest] = text.split(':');
  return { code, subject, detail: rest.join(':') };
}

export function isDbUpdateError(text: string): boolean {
  return text.startsWith(DB_UPDATE_PREFIX);
}

export type Translate = (key: DbUpdateTextKey, values: Record<string, string>) => string;

/** The English texts with their {placeholders} filled in. */
export const englishTexts: Translate = (key, values) =>
  DB_UPDATE_TEXTS[key].replace(/\{(\w+)\}/g, (whole, name: string) => values[name] ?? whole);

/** The message shown for a db_update error text, or null when the text is not one. */
export function dbUpdateMessage(text: string, translate: Translate = englishTexts): string | null {
  const parts = splitCompatError(text);
  if (parts === null || parts.code !== 'db_update') return null;
  if (parts.subject === 'update_failed')
    return translate('compat.err.dbUpdateFailed', { path: parts.detail });
  return translate('compat.err.dbBackupFailed', {});
}
