export { SettingsPage, SAVED_FLASH_MS } from './SettingsPage';
export type { SettingsPageProps } from './SettingsPage';
