export { NAMESPACES, applyDocumentLanguage, englishT, i18n, initI18n, switchLanguage } from './i18n';
export type { Namespace } from './i18n';
export * from './languages';
export * from './gameTables';
export * from './terms';
export { LanguageSetupDialog } from './LanguageSetupDialog';
export { RichText } from './RichText';
export * from './format';
