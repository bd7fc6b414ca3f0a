import { belongsTo } from './keys';
import { COLUMNS_RESET_EVENT, PREFS_VERSION } from './prefStore';
import { dispatchPageEvent, listStoredKeys, readStored, removeStored, writeStored } from './storage';

const VERSION_KEY = 'fmt_prefs_version';

/** Kept through every reset: identities and markers whose loss would change behaviour, not taste. */
const PROTECTED_BASES = ['fmt_prefs_version', 'fmt_fog_salt', 'fmt_install_id', 'fmt_adopted_done'] as const;

/** Saved content, removed only when the user asks to delete it; the first matching group wins. */
export const CONTENT_GROUPS = [
  { group: 'shortlists', bases: ['fmt_shortlists', 'fmt_shortlist'] },
  {
    group: 'formations',
    bases: [
      'fmt_formation',
      'fmt_formation2',
      'fmt_custom_formation',
      'fmt_custom_tactic',
      'fmt_xi',
      'fmt_role_override',
      'fmt_pos_override',
      'fmt_depthorder',
      'fmt_depth_want',
    ],
  },
  { group: 'presets', bases: ['fmt_filter_presets', 'fmt_formation_presets'] },
  { group: 'weights', bases: ['fmt_role_weights', 'fmt_position_weights'] },
  { group: 'plans', bases: ['fmt_transferplan', 'fmt_callupplan', 'fmt_aim_conv', 'fmt_aim_objectives'] },
  { group: 'reveals', bases: ['fmt_reveal_attrs'] },
] as const;

export type ContentGroup = (typeof CONTENT_GROUPS)[number]['group'];
export type PrefKeyClass = 'protected' | ContentGroup | 'preference';

export function classifyPrefKey(key: string): PrefKeyClass {
  if (PROTECTED_BASES.some((base) => belongsTo(key, base))) return 'protected';
  for (const { group, bases } of CONTENT_GROUPS) {
    if (bases.some((base) => belongsTo(key, base))) return group;
  }
  return 'preference';
}

function storedPrefKeys(): string[] {
  return listStoredKeys().filter((key) => key.startsWith('fmt_'));
}

/** Brings stored preferences to the current version; runs once per page start. */
export function migratePrefs(): void {
  const stored = readStored(VERSION_KEY);
  const parsed = stored === null ? NaN : parseInt(stored, 10);
  const version = Number.isNaN(parsed) ? 0 : parsed;
  if (version === PREFS_VERSION) return;
  if (version < PREFS_VERSION) {
    // Version 3 introduced the recommendation column: older saved column sets gain it at their end.
    for (const key of ['fmt_cols', 'fmt_mb_cols']) {
      const raw = readStored(key);
      if (raw === null) continue;
      let columns: unknown;
      try {
        columns = JSON.parse(raw);
      } catch {
        continue;
      }
      if (!Array.isArray(columns) || !columns.every((c) => typeof c === 'string')) continue;
      if (columns.includes('rec')) continue;
      writeStored(key, JSON.stringify([...columns, 'rec']));
    }
  }
  writeStored(VERSION_KEY, String(PREFS_VERSION));
}

export function resetPrefs(options: { deleteContent?: boolean } = {}): void {
  try {
    for (const key of storedPrefKeys()) {
      const keyClass = classifyPrefKey(key);
      if (keyClass === 'protected') continue;
      if (keyClass === 'preference' || options.deleteContent === true) removeStored(key);
    }
    writeStored(VERSION_KEY, String(PREFS_VERSION));
  } catch {
    // A storage that cannot be listed ends the reset quietly; screens still hear about it below.
  }
  dispatchPageEvent(COLUMNS_RESET_EVENT);
}

export interface ContentGroupCount {
  group: ContentGroup;
  keys: number;
}

export function countContentGroups(): ContentGroupCount[] {
  let keys: string[];
  try {
    keys = storedPrefKeys();
  } catch {
    return [];
  }
  const counts: ContentGroupCount[] = [];
  for (const { group } of CONTENT_GROUPS) {
    const n = keys.filter((key) => classifyPrefKey(key) === group).length;
    if (n > 0) counts.push({ group, keys: n });
  }
  return counts;
}
