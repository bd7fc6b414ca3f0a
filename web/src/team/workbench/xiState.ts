import { isValidShape, type PitchCell } from '../../shared/pitch';
import type { ImportedTactic } from '../../tactics';
import { CUSTOM_FORMATION, isCatalogueName } from '../../planning/formations';
import {
  planningKeys,
  readStored,
  writeStored,
  type FormationPreset,
  type RoleOverride,
} from '../../planning/storage';

// The XI workbench's own rules: the eleven and its bench, the undo history, the token display, the
// candidates for a slot and the name search. Pure, so both hosts share them.

export type Xi = ReadonlyArray<number | null>;

export const UNDO_LIMIT = 20;
export const EMPTY_XI: Xi = Array.from({ length: 11 }, () => null);

/** The history after one more change: the previous eleven on top, at most twenty kept. */
export function pushUndo(history: readonly Xi[], previous: Xi): Xi[] {
  const next = [...history, [...previous]];
  return next.length > UNDO_LIMIT ? next.slice(next.length - UNDO_LIMIT) : next;
}

/** The bench: every squad player not in the eleven, in squad order. */
export function benchOf(squadOrder: readonly number[], xi: Xi): number[] {
  const inXi = new Set(xi.filter((uid): uid is number => uid !== null));
  return squadOrder.filter((uid) => !inXi.has(uid));
}

export function swapSlots(xi: Xi, a: number, b: number): Xi {
  const next = [...xi];
  const held = next[a] ?? null;
  next[a] = next[b] ?? null;
  next[b] = held;
  return next;
}

/** A bench player comes in at a slot; the slot's player takes his bench place, or the bench entry goes. */
export function benchIn(
  xi: Xi,
  bench: readonly number[],
  benchIndex: number,
  slot: number,
): { xi: Xi; bench: number[] } {
  const incoming = bench[benchIndex];
  if (incoming === undefined) return { xi, bench: [...bench] };
  const next = [...xi];
  const outgoing = next[slot];
  next[slot] = incoming;
  const nextBench = [...bench];
  if (outgoing === null || outgoing === undefined) nextBench.splice(benchIndex, 1);
  else nextBench[benchIndex] = outgoing;
  return { xi: next, bench: nextBench };
}

export function benchOut(xi: Xi, slot: number): Xi {
  const next = [...xi];
  next[slot] = null;
  return next;
}

// ---- Token display ----

export type TokenView = 'ca' | 'face' | 'pos' | 'role' | 'fit';
const TOKEN_VIEWS: readonly TokenView[] = ['ca', 'face', 'pos', 'role', 'fit'];

export function readTokenView(saveId: string | null): TokenView {
  if (saveId === null) return 'ca';
  const stored = readStored(planningKeys.tokenView(saveId));
  return TOKEN_VIEWS.includes(stored as TokenView) ? (stored as TokenView) : 'ca';
}

export function writeTokenView(saveId: string | null, view: TokenView): void {
  if (saveId !== null) writeStored(planningKeys.tokenView(saveId), view);
}

/** What the tokens show: with ability hidden a stored "ca" shows positions. */
export function shownTokenView(view: TokenView, abilityShown: boolean): TokenView {
  return view === 'ca' && !abilityShown ? 'pos' : view;
}

// The role tokens' abbreviations belong to the role catalogue; both hosts of the workbench use them.
export { roleAbbreviation } from '../../roles';

// ---- Search ----

const SPECIAL_LETTERS: Readonly<Record<string, string>> = { ø: 'o', æ: 'ae', ß: 'ss', ł: 'l', đ: 'd' };

/** A name or search text folded for comparison: accents dropped, a few letters spelt out, lower case, trimmed. */
export function foldName(text: string): string {
  return text
    .toLowerCase()
    .normalize('NFD')
    .replace(/\p{M}/gu, '')
    .replace(/[øæßłđ]/g, (letter) => SPECIAL_LETTERS[letter] ?? letter)
    .trim();
}

/** Whether every word of the search text occurs in the name. */
export function matchesSearch(name: string | null | undefined, text: string): boolean {
  const words = foldName(text).split(/\s+/).filter(Boolean);
  if (words.length === 0) return true;
  const folded = foldName(name ?? '');
  return words.every((word) => folded.includes(word));
}

// ---- Candidates for a slot ----

export interface SlotCandidate {
  uid: number;
  /** The mean fit at the slot, rounded; null without one. */
  fit: number | null;
  marked: boolean;
  /** The familiarity at the slot; null without data. */
  familiarity: number | null;
  /** The current ability used for ordering (0 where the lens hides it). */
  ca: number | null;
}

/** Candidates with a fit first, higher fit first; then marked players; then familiarity; then ability. */
export function orderCandidates<C extends SlotCandidate>(candidates: readonly C[]): C[] {
  return [...candidates].sort(
    (a, b) =>
      Number(b.fit !== null) - Number(a.fit !== null) ||
      (b.fit ?? 0) - (a.fit ?? 0) ||
      Number(b.marked) - Number(a.marked) ||
      (b.familiarity ?? -1) - (a.familiarity ?? -1) ||
      (b.ca ?? 0) - (a.ca ?? 0),
  );
}

// ---- Presets and role overrides ----

export const PRESET_REFUSED = 'reserved';

/** A preset name the user may save: trimmed, not empty, not "Custom" and no catalogue name. */
export function presetNameAllowed(name: string): boolean {
  const trimmed = name.trim();
  return trimmed !== '' && trimmed !== CUSTOM_FORMATION && !isCatalogueName(trimmed);
}

/** The presets with this one in place of any of the same name. */
export function withPreset(presets: readonly FormationPreset[], preset: FormationPreset): FormationPreset[] {
  return [...presets.filter((p) => p.name !== preset.name), preset];
}

/** The role ids each phase's cell offers at a slot. */
export type CellRoleIds = (cell: PitchCell, phase: 'IP' | 'OOP') => readonly string[];

/** The overrides whose roles the slots' cells still offer; an entry left with neither role is dropped. */
export function validOverrides(
  overrides: Readonly<Record<number, RoleOverride>>,
  ip: readonly PitchCell[],
  oop: readonly PitchCell[],
  rolesOf: CellRoleIds,
): Record<number, RoleOverride> {
  const out: Record<number, RoleOverride> = {};
  for (const [key, entry] of Object.entries(overrides)) {
    const slot = Number(key);
    const kept: RoleOverride = {};
    if (entry.ipRoleId && ip[slot] && rolesOf(ip[slot], 'IP').includes(entry.ipRoleId))
      kept.ipRoleId = entry.ipRoleId;
    if (entry.oopRoleId && oop[slot] && rolesOf(oop[slot], 'OOP').includes(entry.oopRoleId))
      kept.oopRoleId = entry.oopRoleId;
    if (kept.ipRoleId || kept.oopRoleId) out[slot] = kept;
  }
  return out;
}

// ---- Imported tactics ----

export type ImportPlan =
  | { ok: false }
  | {
      ok: true;
      ip: PitchCell[];
      oop: PitchCell[];
      /** The preset name to save and select, or null when both phases read "Custom". */
      presetName: string | null;
      /** Per slot, the role names of each phase. */
      roleNames: { ip: string | null; oop: string | null }[];
    };

/** What an imported tactic applies, or that its positions are no full 11-a-side shape. */
export function planImport(tactic: Pick<ImportedTactic, 'name' | 'slots'>): ImportPlan {
  const slots = Array.isArray(tactic?.slots) ? tactic.slots : [];
  const ip = slots.map((s) => s?.slot);
  const oop = slots.map((s) => s?.oopSlot ?? s?.slot);
  if (!isValidShape(ip) || !isValidShape(oop)) return { ok: false };
  const name = typeof tactic.name === 'string' ? tactic.name.trim() : '';
  return {
    ok: true,
    ip,
    oop,
    presetName: presetNameAllowed(name) ? name : null,
    roleNames: slots.map((s) => ({ ip: s.ipRole ?? null, oop: s.oopRole ?? null })),
  };
}
