import { PrefStore } from '../prefs';
import { formatCount } from '../i18n/format';
import type { FacesRecord, LogosRecord } from '../gfx';

// What the settings page reads out of the preferences other screens keep, and of the graphics folders.

export type PrefScope = 'perSave' | 'global' | 'perTable';

export interface SavedPrefRow {
  id: 'mode' | 'shortlist' | 'filter' | 'formation' | 'tactic' | 'columns';
  scope: PrefScope;
  /** The value shown: a stored text as it is, or the key of one of the fixed words. */
  value: { text: string } | { key: string };
}

const DEFAULT_TACTIC = '4-2-3-1';

function readJSONObject(key: string): Record<string, unknown> | null {
  const value = PrefStore.getJSON(key);
  return value !== null && typeof value === 'object' && !Array.isArray(value)
    ? (value as Record<string, unknown>)
    : null;
}

const nonEmptyText = (value: unknown): string | null =>
  typeof value === 'string' && value.trim() !== '' ? value : null;

/**
 * The saved tactic of a save as the team view keeps it: the pair of shapes in and out of possession ("4-3-3 /
 * 4-4-2", one shape when both are the same), else the older single formation, else the default shape.
 */
export function savedTactic(saveId: string): string {
  const pair = readJSONObject(`fmt_formation2.${saveId}`);
  if (pair) {
    const ip = nonEmptyText(pair.ip);
    const oop = nonEmptyText(pair.oop);
    if (ip && oop) return ip === oop ? ip : `${ip} / ${oop}`;
    if (ip ?? oop) return (ip ?? oop)!;
  }
  const older = PrefStore.get(`fmt_formation.${saveId}`);
  return older !== null && older !== '' ? older : DEFAULT_TACTIC;
}

/** Whether the save has a custom shape: the team view's per-save one, or the older global one. */
export function hasCustomFormation(saveId: string): boolean {
  return PrefStore.has(`fmt_custom_tactic.${saveId}`) || PrefStore.has('fmt_custom_formation');
}

/** The six saved-preference lines, read now for the open save (an empty id when none is open). */
export function savedPrefRows(saveId: string): SavedPrefRow[] {
  const mode = PrefStore.get(`fmt_mode.${saveId}`);
  const shortlist = PrefStore.has(`fmt_shortlists.${saveId}`) || PrefStore.has(`fmt_shortlist.${saveId}`);
  return [
    { id: 'mode', scope: 'perSave', value: { text: mode ?? '—' } },
    {
      id: 'shortlist',
      scope: 'perSave',
      value: { key: shortlist ? 'settings.manage.valueSet' : 'settings.manage.valueEmpty' },
    },
    {
      id: 'filter',
      scope: 'global',
      value: {
        key: PrefStore.has('fmt_search_filter') ? 'settings.manage.valueActive' : 'settings.manage.valueNone',
      },
    },
    {
      id: 'formation',
      scope: 'perSave',
      value: {
        key: hasCustomFormation(saveId) ? 'settings.manage.valueSet' : 'settings.manage.valueDefault',
      },
    },
    { id: 'tactic', scope: 'perSave', value: { text: savedTactic(saveId) } },
    {
      id: 'columns',
      scope: 'perTable',
      value: {
        key:
          PrefStore.has('fmt_cols') || PrefStore.has('fmt_colorder')
            ? 'settings.manage.valueCustomised'
            : 'settings.manage.valueDefault',
      },
    },
  ];
}

const trimSeparators = (path: string) => path.replace(/[\\/]+$/, '');

/** A long path as its last three parts behind "…\". */
export function shortPath(path: string): string {
  const parts = trimSeparators(path)
    .split(/[\\/]/)
    .filter((part) => part !== '');
  return parts.length <= 3 ? parts.join('\\') : `…\\${parts.slice(-3).join('\\')}`;
}

export type Translate = (key: string, values?: Record<string, unknown>) => string;

/** The graphics section's status line when no message of its own is shown. */
export function graphicsStatus(
  gfxOn: boolean,
  faces: FacesRecord | null,
  logos: LogosRecord,
  t: Translate,
): string {
  if (!gfxOn) return t('settings.graphics.statusOff');
  if (!faces && !logos.clubDir && !logos.compDir) return t('settings.graphics.statusHint');
  const state = (on: boolean) => t(on ? 'settings.graphics.stateOn' : 'settings.graphics.stateOff');
  return t('settings.graphics.statusOn', {
    faces: faces
      ? t('settings.graphics.facesPart', {
          formatted: formatCount(faces.pngCount),
          plus: faces.capped ? '+' : '',
        })
      : t('settings.graphics.noFaces'),
    club: state(!!logos.clubDir),
    comp: state(!!logos.compDir),
    hasPath: String(faces !== null),
    path: faces ? shortPath(faces.path) : '',
  });
}
