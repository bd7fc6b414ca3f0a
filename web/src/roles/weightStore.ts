import { PrefStore } from '../prefs';
import { ipRolesOfPosition, roleCatalogue, type CatalogueRole } from './catalogue';
import { PERSONALITY_KEYS, SCORED_KEYS } from './catalogueData';

// The user's own weights, shared by all saves: per role for the role fit and per position for the position
// rating. An entry replaces the defaults of its role or position as a whole. Both maps are read anew at every
// use, so an edit counts at once everywhere.

export type WeightKind = 'roles' | 'positions';
export type WeightMap = Record<string, Record<string, number>>;

const STORAGE_KEYS: Readonly<Record<WeightKind, string>> = {
  roles: 'fmt_role_weights',
  positions: 'fmt_position_weights',
};

/** The positions of the position rating. */
export const WEIGHT_POSITIONS = [
  'GK',
  'DR',
  'DC',
  'DL',
  'WBR',
  'DMC',
  'WBL',
  'MR',
  'MC',
  'ML',
  'AMR',
  'AMC',
  'AML',
  'STC',
] as const;

/** Every key a weight may be given for: the scored attributes, then the hidden personality keys. */
export const WEIGHT_KEYS: readonly string[] = [...SCORED_KEYS, ...PERSONALITY_KEYS];

/** A weight as stored: rounded and held to −100..100. */
export function clampWeight(value: number): number {
  return Math.round(Math.min(100, Math.max(-100, value)));
}

function isPlainObject(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

function cleanEntry(raw: Record<string, unknown>, keys?: ReadonlySet<string>): Record<string, number> {
  const weights: Record<string, number> = {};
  for (const [key, value] of Object.entries(raw))
    if (typeof value === 'number' && Number.isFinite(value) && (!keys || keys.has(key)))
      weights[key] = clampWeight(value);
  return weights;
}

/** All stored overrides of a kind; entries that are not objects and weights that are not finite are dropped. */
export function readWeights(kind: WeightKind): WeightMap {
  const stored = PrefStore.getJSON(STORAGE_KEYS[kind]);
  if (!isPlainObject(stored)) return {};
  const result: WeightMap = {};
  for (const [id, entry] of Object.entries(stored)) if (isPlainObject(entry)) result[id] = cleanEntry(entry);
  return result;
}

function writeWeights(kind: WeightKind, weights: WeightMap): void {
  const clean: WeightMap = {};
  for (const [id, entry] of Object.entries(weights)) clean[id] = cleanEntry(entry);
  PrefStore.setJSON(STORAGE_KEYS[kind], clean);
}

/** A role's default weights: the game's tiers times 20, 60 per key and 20 per preferable attribute. */
export function defaultRoleWeights(role: Pick<CatalogueRole, 'key' | 'preferable'>): Record<string, number> {
  const weights: Record<string, number> = {};
  for (const key of role.preferable) weights[key] = 20;
  for (const key of role.key) weights[key] = 60;
  return weights;
}

/** A position's default weights: over its in-possession roles, 60 for a key and 20 for a preferable attribute. */
export function defaultPositionWeights(position: string): Record<string, number> {
  const weights: Record<string, number> = {};
  for (const role of ipRolesOfPosition(position)) {
    for (const key of role.preferable) weights[key] = Math.max(weights[key] ?? 0, 20);
    for (const key of role.key) weights[key] = 60;
  }
  return weights;
}

/** A role's effective weights: the user's own for the role when set, else its defaults. */
export function roleAttributeWeights(role: CatalogueRole): Record<string, number> {
  return readWeights('roles')[role.id] ?? defaultRoleWeights(role);
}

/** A position's effective weights: the user's own for the position when set, else its defaults. */
export function positionWeights(position: string): Record<string, number> {
  return readWeights('positions')[position] ?? defaultPositionWeights(position);
}

function knownIds(kind: WeightKind): string[] {
  return kind === 'roles' ? roleCatalogue().map((role) => role.id) : [...WEIGHT_POSITIONS];
}

function effectiveWeights(kind: WeightKind, id: string, stored: WeightMap): Record<string, number> {
  const own = stored[id];
  if (own) return own;
  if (kind === 'positions') return defaultPositionWeights(id);
  const role = roleCatalogue().find((candidate) => candidate.id === id);
  return role ? defaultRoleWeights(role) : {};
}

/** Sets one weight of a role or position; its other weights stay as they count now. */
export function setWeight(kind: WeightKind, id: string, key: string, value: number): void {
  if (!Number.isFinite(value)) return;
  const stored = readWeights(kind);
  stored[id] = { ...effectiveWeights(kind, id, stored), [key]: clampWeight(value) };
  writeWeights(kind, stored);
}

/** Puts one role or position back on its defaults. */
export function resetWeights(kind: WeightKind, id: string): void {
  const stored = readWeights(kind);
  delete stored[id];
  writeWeights(kind, stored);
}

/** Puts every role or position back on its defaults. */
export function resetAllWeights(kind: WeightKind): void {
  PrefStore.set(STORAGE_KEYS[kind], null);
}

/** The default file name of an export. */
export const EXPORT_FILE_NAMES: Readonly<Record<WeightKind, string>> = {
  roles: 'rizedarer-role-weights.json',
  positions: 'rizedarer-position-weights.json',
};

/** The export of every role (or position) with each weighted key, two-space JSON. */
export function exportWeights(kind: WeightKind): string {
  const stored = readWeights(kind);
  const weights: WeightMap = {};
  for (const id of knownIds(kind)) {
    const effective = effectiveWeights(kind, id, stored);
    weights[id] = Object.fromEntries(WEIGHT_KEYS.map((key) => [key, effective[key] ?? 0]));
  }
  const head = kind === 'positions' ? { v: 1, kind: 'positions' } : { v: 1 };
  return JSON.stringify({ ...head, scale: '-100..100', weights }, null, 2);
}

export type ImportFailure = 'invalidJson' | 'notAnObject' | 'noRoles';
export type ImportResult = { ok: true; count: number } | { ok: false; failure: ImportFailure };

/**
 * Reads an export (or a bare map of id -> weights): only known ids and known keys with numeric values count,
 * and they replace every override. A failure leaves the stored weights as they were.
 */
export function importWeights(kind: WeightKind, text: string): ImportResult {
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch {
    return { ok: false, failure: 'invalidJson' };
  }
  if (!isPlainObject(parsed)) return { ok: false, failure: 'notAnObject' };
  const map = 'weights' in parsed ? parsed.weights : parsed;
  if (!isPlainObject(map)) return { ok: false, failure: 'notAnObject' };
  const ids = new Set(knownIds(kind));
  const keys = new Set(WEIGHT_KEYS);
  const imported: WeightMap = {};
  for (const [id, entry] of Object.entries(map))
    if (ids.has(id) && isPlainObject(entry)) imported[id] = cleanEntry(entry, keys);
  const count = Object.keys(imported).length;
  if (count === 0) return { ok: false, failure: 'noRoles' };
  writeWeights(kind, imported);
  return { ok: true, count };
}
