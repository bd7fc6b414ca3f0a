/** A version as three numbers: major, minor, patch. */
export type Version = readonly [number, number, number];

const VERSION_START = /^(\d+)\.(\d+)\.(\d+)/;

/** Reads "1.16.0" (anything after the third number is ignored: "1.16.0-beta" is 1.16.0); null otherwise. */
export function parseVersion(text: string | null | undefined): Version | null {
  if (typeof text !== 'string') return null;
  const match = VERSION_START.exec(text.trim());
  if (!match) return null;
  return [Number(match[1]), Number(match[2]), Number(match[3])];
}

/** -1, 0 or 1 as `a` is lower than, equal to or higher than `b`; null when either cannot be read. */
export function compareVersions(
  a: string | null | undefined,
  b: string | null | undefined,
): -1 | 0 | 1 | null {
  const left = parseVersion(a);
  const right = parseVersion(b);
  if (left === null || right === null) return null;
  for (let i = 0; i < 3; i++) {
    if (left[i]! < right[i]!) return -1;
    if (left[i]! > right[i]!) return 1;
  }
  return 0;
}

/** The maker's word on the running version, from the newest update check. */
export interface UpdateRequirement {
  updateRequired: boolean;
  /** The oldest version still allowed to run. */
  minSupported?: string | undefined;
  /** The newest version offered. */
  latest?: string | undefined;
}

/**
 * Whether the running version may no longer be used: only when the maker requires an update and the running
 * version is older than `minSupported` (or, without it, than `latest`). An unreadable version never blocks.
 */
export function isUpdateRequired(
  running: string | null | undefined,
  requirement: UpdateRequirement | null,
): boolean {
  if (requirement === null || requirement.updateRequired !== true) return false;
  const floor = requirement.minSupported ?? requirement.latest;
  return compareVersions(running, floor) === -1;
}
