import { isValidShape, type PitchCell } from '../shared/pitch';
import {
  CUSTOM_FORMATION,
  DEFAULT_CUSTOM_COUNTS,
  DEFAULT_FORMATION,
  catalogueCells,
  countsToCells,
  formationKey,
  reorderToSlots,
} from './formations';

// The planning settings kept in local storage, and the save's formation read from them with every fallback.
// A value that does not parse or has the wrong shape is ignored; a failed write is ignored.

export const planningKeys = {
  formation2: (saveId: string) => `fmt_formation2.${saveId}`,
  formation: (saveId: string) => `fmt_formation.${saveId}`,
  formationPhase: (saveId: string) => `fmt_formation_phase.${saveId}`,
  customTactic: (saveId: string) => `fmt_custom_tactic.${saveId}`,
  customFormation: 'fmt_custom_formation',
  presets: 'fmt_formation_presets',
  roleOverride: (saveId: string, key: string) => `fmt_role_override.${saveId}.${key}`,
  tokenView: (saveId: string) => `fmt_token_view.${saveId}`,
  xi: (saveId: string, key: string) => `fmt_xi.${saveId}.${key}`,
  depthWant: (saveId: string) => `fmt_depth_want.${saveId}`,
  depthOrder: (saveId: string, key: string) => `fmt_depthorder.${saveId}::${key}`,
  transferPlan: (saveId: string) => `fmt_transferplan.${saveId}`,
} as const;

/** The page event announcing a change of the stored formation, its phase, the custom shape or the presets. */
export const FORMATION_EVENT = 'fmt:formation';

function announceFormation(): void {
  try {
    window.dispatchEvent(new Event(FORMATION_EVENT));
  } catch {
    // Outside a page nobody listens.
  }
}

export function readStored(key: string): unknown {
  try {
    const raw = localStorage.getItem(key);
    return raw === null ? null : (JSON.parse(raw) as unknown);
  } catch {
    return null;
  }
}

export function writeStored(key: string, value: unknown): void {
  try {
    if (value === null || value === undefined) localStorage.removeItem(key);
    else localStorage.setItem(key, JSON.stringify(value));
  } catch {
    // A full or refused store leaves the setting as it was.
  }
}

/** A stored text, read raw; older keys may hold a plain name rather than JSON. */
function readText(key: string): string | null {
  try {
    const raw = localStorage.getItem(key);
    if (raw === null) return null;
    try {
      const parsed = JSON.parse(raw) as unknown;
      return typeof parsed === 'string' ? parsed : raw;
    } catch {
      return raw;
    }
  } catch {
    return null;
  }
}

function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

export interface PhaseShapes {
  ip: PitchCell[];
  oop: PitchCell[];
}

export interface FormationPreset extends PhaseShapes {
  name: string;
}

export type FormationPhase = 'ip' | 'oop';

/** The names chosen in and out of possession, and whether the user chose any. */
export interface FormationNames {
  ip: string;
  oop: string;
  configured: boolean;
}

function nonEmpty(value: unknown): value is string {
  return typeof value === 'string' && value.trim() !== '';
}

/** The names of the save: the pair stored for both phases, else the older single name, else "4-2-3-1". */
export function readFormationNames(saveId: string): FormationNames {
  const pair = readStored(planningKeys.formation2(saveId));
  if (isObject(pair) && nonEmpty(pair.ip) && nonEmpty(pair.oop))
    return { ip: pair.ip, oop: pair.oop, configured: true };
  const single = readText(planningKeys.formation(saveId));
  if (nonEmpty(single)) return { ip: single, oop: single, configured: true };
  return { ip: DEFAULT_FORMATION, oop: DEFAULT_FORMATION, configured: false };
}

export function writeFormationNames(saveId: string, ip: string, oop: string): void {
  writeStored(planningKeys.formation2(saveId), { ip, oop });
  announceFormation();
}

export function readFormationPhase(saveId: string): FormationPhase {
  return readText(planningKeys.formationPhase(saveId)) === 'oop' ? 'oop' : 'ip';
}

export function writeFormationPhase(saveId: string, phase: FormationPhase): void {
  try {
    localStorage.setItem(planningKeys.formationPhase(saveId), phase);
  } catch {
    // Unsaved: the workbench opens in possession next time.
  }
  announceFormation();
}

/** A shape kept as cells, or in an older entry as counts per position; null when neither is valid. */
function storedShape(value: unknown): PitchCell[] | null {
  if (isValidShape(value)) return [...value];
  if (isObject(value)) {
    const cells = countsToCells(value);
    return isValidShape(cells) ? cells : null;
  }
  return null;
}

/**
 * The custom shape of the save: the stored one when its in-possession list is valid (its out-of-possession
 * list when valid, else the same), else the older global counts, else the default counts.
 */
export function readCustomShape(saveId: string): PhaseShapes {
  const stored = readStored(planningKeys.customTactic(saveId));
  if (isObject(stored) && isValidShape(stored.ip)) {
    const ip = [...stored.ip];
    return { ip, oop: isValidShape(stored.oop) ? [...stored.oop] : [...ip] };
  }
  const older = storedShape(readStored(planningKeys.customFormation));
  if (older) return { ip: older, oop: [...older] };
  const fallback = countsToCells(DEFAULT_CUSTOM_COUNTS);
  return { ip: fallback, oop: [...fallback] };
}

export function writeCustomShape(saveId: string, shapes: PhaseShapes): void {
  writeStored(planningKeys.customTactic(saveId), shapes);
  announceFormation();
}

/** The user's presets; an entry without a name or a valid in-possession shape is left out. */
export function readPresets(): FormationPreset[] {
  const stored = readStored(planningKeys.presets);
  if (!Array.isArray(stored)) return [];
  const presets: FormationPreset[] = [];
  for (const entry of stored) {
    if (!isObject(entry) || !nonEmpty(entry.name)) continue;
    // The oldest entries kept one shape as counts beside the name.
    const ip = storedShape(entry.ip) ?? storedShape(entry.counts) ?? storedShape(entry.formation);
    if (!ip) continue;
    const oop = storedShape(entry.oop) ?? [...ip];
    presets.push({ name: entry.name, ip, oop });
  }
  return presets;
}

export function writePresets(presets: readonly FormationPreset[]): void {
  writeStored(
    planningKeys.presets,
    presets.map(({ name, ip, oop }) => ({ name, ip, oop })),
  );
  announceFormation();
}

/**
 * The cells a name stands for in one phase: "Custom" the save's custom shape, a preset its own shape, a
 * catalogue name (older names included) its cells, anything else "4-2-3-1".
 */
export function resolveFormationName(
  name: string,
  phase: FormationPhase,
  custom: PhaseShapes,
  presets: readonly FormationPreset[],
): PitchCell[] {
  if (name === CUSTOM_FORMATION) return [...custom[phase]];
  const preset = presets.find((entry) => entry.name === name);
  if (preset) return [...preset[phase]];
  return catalogueCells(name) ?? catalogueCells(DEFAULT_FORMATION)!;
}

export interface ResolvedFormation extends FormationNames {
  /** The in-possession cells, in slot order. */
  ipCells: PitchCell[];
  /** The out-of-possession cells, slot i being the same player as in possession. */
  oopCells: PitchCell[];
  /** The key of per-formation settings. */
  key: string;
}

/** The formation of both phases from given names, with the out-of-possession shape laid onto the slots. */
export function resolveFormation(
  names: FormationNames,
  custom: PhaseShapes,
  presets: readonly FormationPreset[],
): ResolvedFormation {
  const ipCells = resolveFormationName(names.ip, 'ip', custom, presets);
  let oopCells = resolveFormationName(names.oop, 'oop', custom, presets);
  if (names.oop !== names.ip && names.oop !== CUSTOM_FORMATION) oopCells = reorderToSlots(ipCells, oopCells);
  return { ...names, ipCells, oopCells, key: formationKey(names.ip, names.oop) };
}

/** The save's formation as stored, with every fallback. */
export function readSaveFormation(saveId: string): ResolvedFormation {
  return resolveFormation(readFormationNames(saveId), readCustomShape(saveId), readPresets());
}

/** A slot's role overrides per phase. */
export interface RoleOverride {
  ipRoleId?: string;
  oopRoleId?: string;
}

/** The stored role overrides of a formation, by slot index; entries with neither role are dropped. */
export function readRoleOverrides(saveId: string, key: string): Record<number, RoleOverride> {
  const stored = readStored(planningKeys.roleOverride(saveId, key));
  const overrides: Record<number, RoleOverride> = {};
  if (!isObject(stored)) return overrides;
  for (const [slot, entry] of Object.entries(stored)) {
    const index = Number(slot);
    if (!Number.isInteger(index) || index < 0 || index > 10 || !isObject(entry)) continue;
    const override: RoleOverride = {};
    if (nonEmpty(entry.ipRoleId)) override.ipRoleId = entry.ipRoleId;
    if (nonEmpty(entry.oopRoleId)) override.oopRoleId = entry.oopRoleId;
    if (override.ipRoleId !== undefined || override.oopRoleId !== undefined) overrides[index] = override;
  }
  return overrides;
}

export function writeRoleOverrides(
  saveId: string,
  key: string,
  overrides: Record<number, RoleOverride>,
): void {
  writeStored(planningKeys.roleOverride(saveId, key), overrides);
}

/**
 * The stored eleven of a formation: exactly 11 entries, each null or a uid of the allowed set; null when
 * nothing valid is stored.
 */
export function readStoredXi(
  saveId: string,
  key: string,
  allowed: ReadonlySet<number>,
): Array<number | null> | null {
  const stored = readStored(planningKeys.xi(saveId, key));
  if (!Array.isArray(stored) || stored.length !== 11) return null;
  const xi: Array<number | null> = [];
  for (const entry of stored) {
    if (entry === null) xi.push(null);
    else if (typeof entry === 'number' && allowed.has(entry)) xi.push(entry);
    else return null;
  }
  return xi;
}

export function writeStoredXi(saveId: string, key: string, xi: ReadonlyArray<number | null>): void {
  writeStored(planningKeys.xi(saveId, key), xi);
}
