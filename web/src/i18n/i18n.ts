import i18next, { type BackendModule, type i18n as I18n, type ReadCallback, type TFunction } from 'i18next';
import ICU from 'i18next-icu';
import { initReactI18next } from 'react-i18next';
import englishChrome from '../../locales/en/chrome.json';
import { getLanguage, setLanguage } from '../prefs';
import { isSupportedLanguage } from './languages';

export const NAMESPACES = ['chrome', 'fmterms'] as const;
export type Namespace = (typeof NAMESPACES)[number];

type TableModule = { default: Record<string, unknown> };

// Every language's tables become pieces of their own, fetched the first time the language is used.
// English `chrome` is compiled into the main script and English has no `fmterms`, so English is left out.
const TABLE_FILES = import.meta.glob<TableModule>([
  '../../locales/*/chrome.json',
  '../../locales/*/fmterms.json',
  '!../../locales/en/**',
]);

function tableLoader(language: string, namespace: string): (() => Promise<TableModule>) | undefined {
  if (language === 'en' || !isSupportedLanguage(language)) return undefined;
  return TABLE_FILES[`../../locales/${language}/${namespace}.json`];
}

/** Loads one language's table of one namespace; English `chrome` is compiled in, English `fmterms` has none. */
const tableBackend: BackendModule = {
  type: 'backend',
  init() {},
  read(language: string, namespace: string, callback: ReadCallback) {
    if (language === 'en' && namespace === 'chrome') {
      callback(null, englishChrome);
      return;
    }
    const load = tableLoader(language, namespace);
    if (!load) {
      callback(new Error(`no ${namespace} table for ${language}`), false);
      return;
    }
    load().then(
      (module) => callback(null, module.default),
      (error: unknown) => callback(error instanceof Error ? error : new Error(String(error)), false),
    );
  },
};

export const i18n: I18n = i18next.createInstance();

let initialised: Promise<void> | null = null;

/** Creates the page's one text system; call before the first render. Resolves when the first tables are in. */
export function initI18n(): Promise<void> {
  if (initialised) return initialised;
  const language = getLanguage();
  initialised = i18n
    .use(new ICU())
    .use(tableBackend)
    .use(initReactI18next)
    .init({
      lng: language,
      fallbackLng: 'en',
      ns: [...NAMESPACES],
      defaultNS: 'chrome',
      fallbackNS: false,
      resources: { en: { chrome: englishChrome } },
      partialBundledLanguages: true,
      returnNull: false,
      returnEmptyString: false,
      interpolation: { escapeValue: false },
      react: { useSuspense: false },
    })
    .then(
      () => applyDocumentLanguage(language),
      () => {
        // English texts stay usable even when start-up of the other tables failed.
      },
    );
  return initialised;
}

/** Sets `dir` and `lang` of the document element for the tag (right to left for Arabic). */
export function applyDocumentLanguage(tag: string, doc: Document = document): void {
  const element = doc.documentElement;
  element.setAttribute('dir', i18n.dir(tag));
  element.setAttribute('lang', tag);
}

export async function switchLanguage(tag: string): Promise<void> {
  if (!isSupportedLanguage(tag)) throw new Error(`unsupported language tag: ${tag}`);
  setLanguage(tag);
  await initI18n();
  await i18n.changeLanguage(tag);
  applyDocumentLanguage(tag);
}

/** Texts fixed to English, for machine-facing exports that must read the same in every language. */
export const englishT: TFunction = ((key: string | string[], options?: Record<string, unknown>) =>
  i18n.getFixedT('en')(key, options as never)) as TFunction;
