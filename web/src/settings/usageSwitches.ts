import { PrefStore } from '../prefs';

// The two report switches of the privacy section. Usage statistics and crash reports are not sent by this page
// yet, so the switches only keep their keys: on stores "1", off removes the key (usage statistics also forget
// their feature counts), and the installation id goes once both are off.

const USAGE_KEY = 'fmt_telemetry_on';
const CRASH_KEY = 'fmt_crash_on';

export const isUsageStatsOn = () => PrefStore.get(USAGE_KEY) === '1';
export const isCrashReportsOn = () => PrefStore.get(CRASH_KEY) === '1';

export function forgetInstallIdIfUnused(): void {
  if (!isUsageStatsOn() && !isCrashReportsOn()) PrefStore.set('fmt_install_id', null);
}

export function setUsageStats(on: boolean): void {
  if (on) {
    PrefStore.set(USAGE_KEY, '1');
    return;
  }
  PrefStore.set(USAGE_KEY, null);
  PrefStore.set('fmt_feature_counts', null);
  forgetInstallIdIfUnused();
}

export function setCrashReports(on: boolean): void {
  if (on) {
    PrefStore.set(CRASH_KEY, '1');
    return;
  }
  PrefStore.set(CRASH_KEY, null);
  forgetInstallIdIfUnused();
}
