export interface Language {
  tag: string;
  /** The language's own name. */
  name: string;
  /** Flag picture code shown beside the language. */
  flag: string;
  dir: 'ltr' | 'rtl';
}

export const LANGUAGES: readonly Language[] = [
  { tag: 'da', name: 'Dansk', flag: 'dk', dir: 'ltr' },
  { tag: 'de', name: 'Deutsch', flag: 'de', dir: 'ltr' },
  { tag: 'en', name: 'English', flag: 'gb', dir: 'ltr' },
  { tag: 'en-US', name: 'English (US)', flag: 'us', dir: 'ltr' },
  { tag: 'es', name: 'Español', flag: 'es', dir: 'ltr' },
  { tag: 'es-419', name: 'Español latinoamericano', flag: 'mx', dir: 'ltr' },
  { tag: 'fr', name: 'Français', flag: 'fr', dir: 'ltr' },
  { tag: 'it', name: 'Italiano', flag: 'it', dir: 'ltr' },
  { tag: 'nl', name: 'Nederlands', flag: 'nl', dir: 'ltr' },
  { tag: 'nb', name: 'Norsk', flag: 'no', dir: 'ltr' },
  { tag: 'pl', name: 'Polski', flag: 'pl', dir: 'ltr' },
  { tag: 'pt', name: 'Português', flag: 'pt', dir: 'ltr' },
  { tag: 'sv', name: 'Svenska', flag: 'se', dir: 'ltr' },
  { tag: 'tr', name: 'Türkçe', flag: 'tr', dir: 'ltr' },
  { tag: 'el', name: 'Ελληνικά', flag: 'gr', dir: 'ltr' },
  { tag: 'ru', name: 'Русский', flag: 'ru', dir: 'ltr' },
  { tag: 'ar', name: 'العربية', flag: 'sa', dir: 'rtl' },
  { tag: 'ko', name: '한국어', flag: 'kr', dir: 'ltr' },
  { tag: 'ja', name: '日本語', flag: 'jp', dir: 'ltr' },
  { tag: 'zh-CN', name: '简体中文', flag: 'cn', dir: 'ltr' },
];

export const SUPPORTED_LANGUAGE_TAGS: readonly string[] = LANGUAGES.map((language) => language.tag);

export function isSupportedLanguage(tag: string): boolean {
  return SUPPORTED_LANGUAGE_TAGS.includes(tag);
}

export const LATIN_AMERICAN_REGIONS: readonly string[] = [
  'MX',
  'AR',
  'CL',
  'CO',
  'PE',
  'UY',
  'VE',
  'EC',
  'BO',
  'PY',
  'CR',
  'DO',
  'GT',
  'HN',
  'NI',
  'PA',
  'SV',
  '419',
];

/** Maps the web view's language tag to the nearest supported one. */
export function detectLanguage(webViewTag: string | null | undefined): string {
  if (!webViewTag) return 'en';
  const trimmed = webViewTag.trim();
  const exact = SUPPORTED_LANGUAGE_TAGS.find((tag) => tag.toLowerCase() === trimmed.toLowerCase());
  if (exact) return exact;
  const [rawBase = '', rawRegion] = trimmed.split(/[-_]/);
  const base = rawBase.toLowerCase();
  const region = rawRegion?.toUpperCase();
  switch (base) {
    case 'es':
      return region !== undefined && LATIN_AMERICAN_REGIONS.includes(region) ? 'es-419' : 'es';
    case 'en':
      return region === 'US' ? 'en-US' : 'en';
    case 'zh':
      return 'zh-CN';
    case 'no':
    case 'nn':
    case 'nb':
      return 'nb';
    default:
      return isSupportedLanguage(base) ? base : 'en';
  }
}
