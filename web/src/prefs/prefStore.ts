import { dispatchPageEvent, readStored, removeStored, writeStored } from './storage';

export const PREFS_VERSION = 3;

export const PREF_DEFAULTS: Readonly<Record<string, string>> = {
  fmt_density: 'spacious',
  fmt_ui_zoom: '100',
  fmt_currency: 'GBP',
  fmt_channel: 'Stable',
  fmt_reveal_warn: '1',
  fmt_height_unit: 'cm',
  fmt_wage_period: 'pw',
  fmt_language: 'en',
};

/** The keys the shell knows as its preferences (the settings page shows how many). */
export const PREF_REGISTRY: readonly string[] = [
  'fmt_cols',
  'fmt_mb_cols',
  'fmt_colorder',
  'fmt_shortlist',
  'fmt_layout',
  'fmt_faces',
  'fmt_gfx_on',
  'fmt_logos',
  'fmt_gfx_root',
  'fmt_gfx_master',
  'fmt_gfx_autotried',
  'fmt_custom_formation',
  'fmt_search_filter',
  'fmt_shortlist_view',
  'fmt_rolesortphase',
  'fmt_sorttiers',
  'fmt_telemetry_on',
  'fmt_crash_on',
  'fmt_install_id',
  'fmt_feature_counts',
  'fmt_reload_dismissed',
  'fmt_density',
  'fmt_currency',
  'fmt_channel',
  'fmt_reveal_warn',
  'fmt_height_unit',
  'fmt_wage_period',
  'fmt_ui_zoom',
  'fmt_last_save_stem',
  'fmt_position_weights',
  'fmt_role_weights',
  'fmt_filter_presets',
  'fmt_formation_presets',
  'fmt_language',
  'fmt_lang_setup',
  'fmt_cols_roleexcl',
  'fmt_tervane_consent',
  'fmt_discord_seen',
  'fmt_fm27_card_seen',
  'fmt_fm27_dev_notice_seen',
  'fmt_fm27_launch_notice_seen',
  'fmt_hide_ability',
  'fmt_aim_open',
  'fmt_aim_provider',
  'fmt_assistant_experimental',
];

export const UI_ZOOM_STEPS = [90, 100, 110, 125, 150] as const;
export const BEST_PER_POSITION_STEPS = [3, 5, 10] as const;

export type Density = 'spacious' | 'compact';
export type HeightUnit = 'cm' | 'imperial';
export type WagePeriod = 'pw' | 'pm' | 'pa';

/** Detail of the `fmt:pref` DOM event raised by every `set`. */
export interface PrefEventDetail {
  key: string;
  val: unknown;
}

export const PREF_EVENT = 'fmt:pref';
export const COLUMNS_RESET_EVENT = 'fmt:columns-reset';

export const PrefStore = {
  get(key: string): string | null {
    const stored = readStored(key);
    if (stored !== null) return stored;
    return PREF_DEFAULTS[key] ?? null;
  },

  set(key: string, value: unknown): void {
    if (value === null || value === undefined) removeStored(key);
    else writeStored(key, String(value));
    dispatchPageEvent(PREF_EVENT, { key, val: value } satisfies PrefEventDetail);
  },

  flag(key: string): boolean {
    return PrefStore.get(key) === '1';
  },

  setFlag(key: string, on: boolean): void {
    PrefStore.set(key, on ? '1' : '0');
  },

  getJSON<T = unknown>(key: string): T | null {
    const stored = readStored(key);
    if (stored === null || stored === '') return null;
    try {
      return JSON.parse(stored) as T;
    } catch {
      return null;
    }
  },

  setJSON(key: string, value: unknown): void {
    PrefStore.set(key, value === null || value === undefined ? null : JSON.stringify(value));
  },

  has(key: string): boolean {
    return readStored(key) !== null;
  },
};

export function getDensity(): Density {
  return PrefStore.get('fmt_density') === 'compact' ? 'compact' : 'spacious';
}
export function setDensity(density: Density): void {
  PrefStore.set('fmt_density', density);
}

export function getUiZoom(): number {
  const zoom = Number(PrefStore.get('fmt_ui_zoom'));
  return (UI_ZOOM_STEPS as readonly number[]).includes(zoom) ? zoom : 100;
}
export function setUiZoom(zoom: number): void {
  PrefStore.set('fmt_ui_zoom', String(zoom));
}

export function getCurrency(): string {
  const code = PrefStore.get('fmt_currency');
  return code ? code : 'GBP';
}
export function setCurrency(code: string): void {
  PrefStore.set('fmt_currency', code);
}

export function getHeightUnit(): HeightUnit {
  return PrefStore.get('fmt_height_unit') === 'imperial' ? 'imperial' : 'cm';
}
export function setHeightUnit(unit: HeightUnit): void {
  PrefStore.set('fmt_height_unit', unit);
}

export function getWagePeriod(): WagePeriod {
  const period = PrefStore.get('fmt_wage_period');
  return period === 'pm' || period === 'pa' ? period : 'pw';
}
export function setWagePeriod(period: WagePeriod): void {
  PrefStore.set('fmt_wage_period', period);
}

export function getRevealWarn(): boolean {
  return PrefStore.flag('fmt_reveal_warn');
}
export function setRevealWarn(on: boolean): void {
  PrefStore.setFlag('fmt_reveal_warn', on);
}

export function getHideAbility(): boolean {
  return PrefStore.get('fmt_hide_ability') === '1';
}
export function saveHideAbility(on: boolean): void {
  PrefStore.set('fmt_hide_ability', on ? '1' : null);
}

export function getLanguage(): string {
  const tag = PrefStore.get('fmt_language');
  return tag ? tag : 'en';
}
/** Stores the tag only; switching the displayed language is the text system's job. */
export function setLanguage(tag: string): void {
  PrefStore.set('fmt_language', tag);
}

export function isLanguageChosen(): boolean {
  return PrefStore.get('fmt_lang_setup') === '1';
}
export function markLanguageChosen(): void {
  PrefStore.set('fmt_lang_setup', '1');
}

export function isDiscordSeen(): boolean {
  return PrefStore.flag('fmt_discord_seen');
}
export function setDiscordSeen(seen: boolean): void {
  PrefStore.setFlag('fmt_discord_seen', seen);
}

export function getBestPerPosition(): number {
  const n = Number(PrefStore.get('fmt_best_per_position'));
  return (BEST_PER_POSITION_STEPS as readonly number[]).includes(n) ? n : 5;
}
export function setBestPerPosition(n: number): void {
  PrefStore.set('fmt_best_per_position', String(n));
}

export function isClassicLayout(): boolean {
  return PrefStore.get('fmt_layout_classic') === '1';
}
export function setClassicLayout(on: boolean): void {
  PrefStore.set('fmt_layout_classic', on ? '1' : null);
}

/** The locale for number and currency formats: the web view's own (undefined) for English, else the tag. */
export function formatLocale(): string | undefined {
  const tag = getLanguage();
  return tag === 'en' ? undefined : tag;
}
