import { appInfo } from '../shared/appInfo';
import { PrefStore } from '../prefs/prefStore';
import { readStored, removeStored, writeStored } from '../prefs/storage';
import { postJson } from '../shared/makerService';

// The opt-in reports to the maker's service: both switches are off until the user turns them on, and every
// failure here is silent. No report ever carries save or player data.

export const USAGE_KEY = 'fmt_telemetry_on';
export const CRASH_KEY = 'fmt_crash_on';
export const INSTALL_ID_KEY = 'fmt_install_id';
export const FEATURE_COUNTS_KEY = 'fmt_feature_counts';

export const TELEMETRY_PATH = '/api/telemetry';
export const REPORT_TIMEOUT_MS = 8_000;
export const MAX_FEATURES = 50;

export function isUsageStatsOn(): boolean {
  return readStored(USAGE_KEY) === '1';
}

export function isCrashReportsOn(): boolean {
  return readStored(CRASH_KEY) === '1';
}

// The switches are stored through the preference store, so the settings page sees each change as saved.

/** Removes the installation id once neither kind of report may be sent. */
export function forgetInstallIdIfUnused(): void {
  if (!isUsageStatsOn() && !isCrashReportsOn()) PrefStore.set(INSTALL_ID_KEY, null);
}

/** Turns the usage statistics on (and sends this run's report) or off (dropping the counts). */
export function setUsageStats(on: boolean): void {
  if (on) {
    PrefStore.set(USAGE_KEY, '1');
    void sendUsageStats();
    return;
  }
  PrefStore.set(USAGE_KEY, null);
  PrefStore.set(FEATURE_COUNTS_KEY, null);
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

function hex(bytes: Uint8Array): string {
  return Array.from(bytes, (byte) => byte.toString(16).padStart(2, '0')).join('');
}

/** A random version-4 UUID in lower case; null when the platform offers no source of randomness. */
export function newInstallId(): string | null {
  const source = globalThis.crypto as Crypto | undefined;
  try {
    if (typeof source?.randomUUID === 'function') return source.randomUUID().toLowerCase();
    if (typeof source?.getRandomValues !== 'function') return null;
    const bytes = source.getRandomValues(new Uint8Array(16));
    bytes[6] = (bytes[6]! & 0x0f) | 0x40;
    bytes[8] = (bytes[8]! & 0x3f) | 0x80;
    const digits = hex(bytes);
    return [
      digits.slice(0, 8),
      digits.slice(8, 12),
      digits.slice(12, 16),
      digits.slice(16, 20),
      digits.slice(20),
    ].join('-');
  } catch {
    return null;
  }
}

/** The stored installation id, made and stored on first need; null when none can be made. */
export function getInstallId(): string | null {
  const stored = readStored(INSTALL_ID_KEY);
  if (stored) return stored;
  const made = newInstallId();
  if (made !== null) writeStored(INSTALL_ID_KEY, made);
  return made;
}

function readCounts(): Record<string, unknown> {
  const stored = readStored(FEATURE_COUNTS_KEY);
  if (stored === null) return {};
  try {
    const parsed: unknown = JSON.parse(stored);
    return typeof parsed === 'object' && parsed !== null && !Array.isArray(parsed)
      ? (parsed as Record<string, unknown>)
      : {};
  } catch {
    return {};
  }
}

/** Counts one use of a feature while usage statistics are on. */
export function countFeature(feature: string): void {
  if (feature === '' || !isUsageStatsOn()) return;
  const counts = readCounts();
  const before = counts[feature];
  counts[feature] = (typeof before === 'number' && Number.isFinite(before) ? before : 0) + 1;
  writeStored(FEATURE_COUNTS_KEY, JSON.stringify(counts));
}

export interface FeatureCount {
  name: string;
  count: number;
}

/** The most used features, largest count first (ties in the order first counted), at most 50. */
export function topFeatures(): FeatureCount[] {
  return Object.entries(readCounts())
    .map(([name, value]) => ({
      name,
      count: typeof value === 'number' && Number.isFinite(value) ? value : 0,
    }))
    .filter((entry) => entry.count > 0)
    .sort((a, b) => b.count - a.count)
    .slice(0, MAX_FEATURES);
}

let usageReportSent = false;
let usageReportInFlight: Promise<boolean> | null = null;

async function postUsageReport(): Promise<boolean> {
  const installId = getInstallId();
  if (installId === null) return false;
  const info = await appInfo();
  const features = topFeatures();
  const body: Record<string, unknown> = { installId };
  if (info.appVersion !== undefined) body.appVersion = info.appVersion;
  if (info.windowsVersion !== undefined) body.os = info.windowsVersion;
  if (features.length > 0) body.features = features;
  try {
    const answer = await postJson(TELEMETRY_PATH, body, REPORT_TIMEOUT_MS);
    if (answer.status < 200 || answer.status > 299) return false;
  } catch {
    return false;
  }
  usageReportSent = true;
  if (features.length > 0) removeStored(FEATURE_COUNTS_KEY);
  return true;
}

/**
 * Sends the usage report of this run; true only when the service accepted it. After one is accepted nothing
 * more is sent until the page reloads; a call while one is on its way shares its outcome.
 */
export function sendUsageStats(): Promise<boolean> {
  if (!isUsageStatsOn() || usageReportSent) return Promise.resolve(false);
  if (usageReportInFlight) return usageReportInFlight;
  const sending = postUsageReport().finally(() => {
    usageReportInFlight = null;
  });
  usageReportInFlight = sending;
  return sending;
}

export function resetUsageStatsForTests(): void {
  usageReportSent = false;
  usageReportInFlight = null;
}
