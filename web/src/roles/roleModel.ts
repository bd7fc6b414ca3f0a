import type { EnginePlayer } from '../data/engineGlue';
import { VISIBLE_ATTRIBUTES } from '../scout/visibleAttributes';
import { roleCatalogue, type CatalogueRole } from './catalogue';
import { familiarityFactor, foldSlot } from './familiarity';
import { round2 } from '../shared/numbers';

/**
 * The record the role model rates: the rating engine's player with his visible attributes and familiarity per
 * slot, where the profile also knows his squad number, contract, height and reputation.
 */
export interface CanonicalPlayer extends Omit<EnginePlayer, 'squadNumber' | 'contractExpiry'> {
  squadNumber: number | null;
  contractExpiry: string | null;
  height?: number | null;
  reputation?: { world: number; home: number; current: number } | null;
}

export interface RoleContribution {
  attr: string;
  value: number;
  weight: number;
  points: number;
}

/** How well a player fits one role at one slot. */
export interface RoleFitResult {
  roleId: string;
  name: string;
  slot: string;
  phase: 'IP' | 'OOP';
  /** The fit with the familiarity factor applied, 0..100 with two decimals. */
  pct: number;
  /** The fit on attributes alone. */
  attrPct: number;
  stars: number;
  familiarity: number;
  contributions: RoleContribution[];
}

export interface RoleSummary {
  allRoleFits: RoleFitResult[];
  bestRoles: RoleFitResult[];
  bestIpRoles: RoleFitResult[];
  bestOopRoles: RoleFitResult[];
}

const ROLE_WEIGHTS_KEY = 'fmt_role_weights';

function storedRoleWeights(): Record<string, Record<string, number>> {
  try {
    const parsed: unknown = JSON.parse(localStorage.getItem(ROLE_WEIGHTS_KEY) ?? 'null');
    return typeof parsed === 'object' && parsed !== null && !Array.isArray(parsed)
      ? (parsed as Record<string, Record<string, number>>)
      : {};
  } catch {
    return {};
  }
}

function cleanWeights(raw: unknown): Record<string, number> | null {
  if (typeof raw !== 'object' || raw === null || Array.isArray(raw)) return null;
  const weights: Record<string, number> = {};
  for (const [key, value] of Object.entries(raw as Record<string, unknown>))
    if (typeof value === 'number' && Number.isFinite(value))
      weights[key] = Math.round(Math.min(100, Math.max(-100, value)));
  return weights;
}

/** A role's weights: the user's own for the role when set, else 60 per key and 20 per preferable attribute. */
export function roleAttributeWeights(role: CatalogueRole): Record<string, number> {
  const own = cleanWeights(storedRoleWeights()[role.id]);
  if (own) return own;
  const weights: Record<string, number> = {};
  for (const key of role.preferable) weights[key] = 20;
  for (const key of role.key) weights[key] = 60;
  return weights;
}

/** The fit of a player's attributes for a role, before familiarity. */
export function roleAttributeFit(
  attributes: Readonly<Record<string, number>>,
  weights: Readonly<Record<string, number>>,
): { attrPct: number; contributions: RoleContribution[] } {
  let sum = 0;
  let denominator = 0;
  const contributions: RoleContribution[] = [];
  for (const attr of VISIBLE_ATTRIBUTES) {
    const value = attributes[attr] ?? 0;
    const weight = weights[attr] ?? 0;
    sum += value * weight;
    denominator += 20 * Math.abs(weight);
    contributions.push({ attr, value, weight, points: value * weight });
  }
  contributions.sort((a, b) => b.points - a.points);
  const attrPct = denominator === 0 ? 0 : Math.min(100, round2(Math.max(0, (sum / denominator) * 100)));
  return { attrPct, contributions };
}

function isGoalkeeperRole(role: CatalogueRole): boolean {
  return role.slots.some((slot) => slot.toUpperCase() === 'GK');
}

function suits(player: CanonicalPlayer, role: CatalogueRole): boolean {
  if (player.type === 'BOTH') return true;
  return isGoalkeeperRole(role) === (player.type === 'GK');
}

/** Every role the player can be rated for at his positions (familiarity 2 or more), best first. */
export function allRoleFits(
  player: CanonicalPlayer,
  roles: readonly CatalogueRole[] = roleCatalogue(),
): RoleFitResult[] {
  const reached = new Map<string, { role: CatalogueRole; slot: string; familiarity: number }>();
  for (const [slot, familiarity] of Object.entries(player.positionFamiliarity)) {
    if (!(familiarity >= 2)) continue;
    const position = foldSlot(slot);
    for (const role of roles) {
      if (!suits(player, role) || !role.slots.some((s) => foldSlot(s) === position)) continue;
      const seen = reached.get(role.id);
      if (!seen || familiarity > seen.familiarity) reached.set(role.id, { role, slot, familiarity });
    }
  }
  const fits: RoleFitResult[] = [];
  for (const { role, slot, familiarity } of reached.values()) {
    const { attrPct, contributions } = roleAttributeFit(player.attributes, roleAttributeWeights(role));
    const pct = Math.min(100, round2(attrPct * familiarityFactor(familiarity)));
    fits.push({
      roleId: role.id,
      name: role.name,
      slot,
      phase: role.phase,
      pct,
      attrPct,
      stars: Math.min(5, Math.round((pct / 20) * 2) / 2),
      familiarity,
      contributions,
    });
  }
  fits.sort(
    (a, b) =>
      b.pct - a.pct ||
      (a.phase === b.phase ? 0 : a.phase === 'IP' ? -1 : 1) ||
      (a.roleId < b.roleId ? -1 : a.roleId > b.roleId ? 1 : 0),
  );
  return fits;
}

/** The role summary: every fit, the best three, and the best three of each phase. */
export function roleSummary(
  player: CanonicalPlayer,
  roles: readonly CatalogueRole[] = roleCatalogue(),
): RoleSummary {
  const fits = allRoleFits(player, roles);
  return {
    allRoleFits: fits,
    bestRoles: fits.slice(0, 3),
    bestIpRoles: fits.filter((fit) => fit.phase === 'IP').slice(0, 3),
    bestOopRoles: fits.filter((fit) => fit.phase === 'OOP').slice(0, 3),
  };
}

export function emptyRoleSummary(): RoleSummary {
  return { allRoleFits: [], bestRoles: [], bestIpRoles: [], bestOopRoles: [] };
}

/**
 * The user's weighted rating of a role (0..100, two decimals) over attributes and hidden values together, the
 * zero weights left out; none when no weight counts.
 */
export function customRoleRating(
  attributes: Readonly<Record<string, number>>,
  hidden: Readonly<Record<string, number>>,
  weights: Readonly<Record<string, number>>,
): number | null {
  const values: Record<string, number> = { ...attributes, ...hidden };
  let sum = 0;
  let denominator = 0;
  for (const [key, weight] of Object.entries(weights)) {
    if (weight === 0) continue;
    sum += (values[key] ?? 0) * weight;
    denominator += 20 * Math.abs(weight);
  }
  if (denominator === 0) return null;
  return Math.min(100, Math.max(0, Math.round((sum / denominator) * 10_000) / 100));
}

/** The in-possession roles playable at a position (a position of the weights table, such as "STC"). */
export function ipRolesOfPosition(
  position: string,
  roles: readonly CatalogueRole[] = roleCatalogue('IP'),
): CatalogueRole[] {
  const folded = foldSlot(position);
  return roles.filter((role) => role.phase === 'IP' && role.slots.some((slot) => foldSlot(slot) === folded));
}
