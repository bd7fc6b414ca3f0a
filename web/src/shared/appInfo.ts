import { hasTransport, invoke } from '../ipc';

/** What reports and the about box say about the installation; a key is absent when its value is unknown. */
export interface AppInfo {
  appVersion?: string;
  windowsVersion?: string;
}

let kept: Readonly<AppInfo> | undefined;

async function nonEmptyAnswer(command: string): Promise<string | undefined> {
  try {
    const answer = await invoke<unknown>(command);
    return typeof answer === 'string' && answer !== '' ? answer : undefined;
  } catch {
    return undefined;
  }
}

/**
 * The application version and the operating system's version text, gathered once per page load and kept even
 * when a key is missing. Calls that overlap the first one each gather on their own; the last to finish is kept.
 */
export async function appInfo(): Promise<Readonly<AppInfo>> {
  if (kept) return kept;
  if (!hasTransport()) return {};
  const info: AppInfo = {};
  const appVersion = await nonEmptyAnswer('plugin:app|version');
  if (appVersion !== undefined) info.appVersion = appVersion;
  const windowsVersion = await nonEmptyAnswer('sys_windows_version');
  if (windowsVersion !== undefined) info.windowsVersion = windowsVersion;
  kept = info;
  return info;
}

export function resetAppInfoForTests(): void {
  kept = undefined;
}
