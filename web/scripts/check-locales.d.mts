export interface ChromeReport {
  missing: string[];
  extra: string[];
  syntax: Array<{ key: string; error: string }>;
  placeholders: Array<{ key: string; fault: string }>;
  untranslated: string[];
  notText: string[];
}
export interface TermReport {
  missing: string[];
  extra: string[];
  notText: string[];
  untranslated: string[];
}
export function flatten(table: object): Map<string, unknown>;
export function compareMessages(
  english: string,
  translated: string,
  locale: string,
): { syntax: string | null; placeholders: string[] };
export function checkChrome(english: object, table: object, locale: string): ChromeReport;
export function termsOf(source: Record<string, string[]>): string[];
export function checkTerms(terms: readonly string[], table: Record<string, unknown>): TermReport;
export function hasFaults(chrome: ChromeReport, terms: TermReport): boolean;
export function languageTags(web?: string): string[];
