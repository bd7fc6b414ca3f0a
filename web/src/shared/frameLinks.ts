import { hasTransport, invoke } from '../ipc';
import { MAKER_SITE, openExternal } from './';

/** The maker's streaming channel and support (tip) page, both served through the maker's web site. */
export const STREAM_URL = `${MAKER_SITE}/stream`;
export const SUPPORT_URL = `${MAKER_SITE}/support`;

/** The shell's number for the application's log folder among its base folders. */
const APP_LOG_DIRECTORY = 17;

export function openStream(): Promise<void> {
  return openExternal(STREAM_URL);
}

export function openSupport(): Promise<void> {
  return openExternal(SUPPORT_URL);
}

/** Opens the folder of the application's log in the system's file browser; a failure goes to the console. */
export async function openLogsFolder(): Promise<void> {
  if (!hasTransport()) return;
  try {
    const path = await invoke<string>('plugin:path|resolve_directory', { directory: APP_LOG_DIRECTORY });
    await invoke('plugin:opener|open_path', { path });
  } catch (error) {
    console.error('[open-logs]', error);
  }
}

/** The maker's privacy policy. */
export const PRIVACY_URL = `${MAKER_SITE}/privacy`;

export function openPrivacyPolicy(): Promise<void> {
  return openExternal(PRIVACY_URL);
}
