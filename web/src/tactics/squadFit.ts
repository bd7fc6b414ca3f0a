import {
  catalogueRole,
  familiarityFactor,
  isGoalkeeperRole,
  roleAttributeFit,
  roleAttributeWeights,
  roleIdByName,
  type CanonicalPlayer,
} from '../roles';
import { round2 } from '../shared/numbers';
import type { DecodedSlot } from './tacticData';

// How the user's own squad fills a tactic: one player per slot, the fit of each for both roles, and the
// weak and thin places.

/** The pitch positions a tactic's slot can name, in the order the squad-fit table lists them. */
export const FIT_ORDER = [
  'GK',
  'DR',
  'DCR',
  'DC',
  'DCL',
  'DL',
  'WBR',
  'DMCR',
  'DMC',
  'DMCL',
  'WBL',
  'MR',
  'MCR',
  'MC',
  'MCL',
  'ML',
  'AMR',
  'AMCR',
  'AMC',
  'AMCL',
  'AML',
  'STCR',
  'STC',
  'STCL',
] as const;

const KNOWN = new Set<string>(FIT_ORDER);

/** Whether a slot names a pitch position (not one of the game's raw codes). */
export function isKnownPosition(slot: string): boolean {
  return KNOWN.has(slot);
}

/** A fit below this is weak. */
export const WEAK_FIT = 65;
/** A player counts towards a slot's depth from this fit on. */
export const DEPTH_FIT = 55;
/** A slot with fewer players of depth than this is thin. */
export const THIN_DEPTH = 2;

const BASE_POSITION: Readonly<Record<string, string>> = {
  STCL: 'STC',
  STCR: 'STC',
  DCL: 'DC',
  DCR: 'DC',
  MCL: 'MC',
  MCR: 'MC',
  AMCL: 'AMC',
  AMCR: 'AMC',
  DMCL: 'DMC',
  DMCR: 'DMC',
};

/** What the squad fit reads of a player. */
export type FitPlayer = Pick<CanonicalPlayer, 'uid' | 'name' | 'type' | 'attributes' | 'positionFamiliarity'>;

/** The attribute fit (0..100) of a player for a role under the user's role weights. */
export type AttrPct = (player: FitPlayer, roleId: string) => number;

/** The attribute fit under the user's current role weights, each player and role worked out once. */
export function attrPctScorer(): AttrPct {
  const known = new Map<string, number>();
  return (player, roleId) => {
    const key = `${player.uid}:${roleId}`;
    let pct = known.get(key);
    if (pct === undefined) {
      pct = roleAttributeFit(player.attributes, roleAttributeWeights(catalogueRole(roleId))).attrPct;
      known.set(key, pct);
    }
    return pct;
  };
}

/** A player's fit for a role at a position: his attribute fit times his familiarity there (or at its base). */
export function slotFit(player: FitPlayer, slot: string, roleId: string, attrPct: AttrPct): number {
  const own = player.positionFamiliarity[slot] ?? 0;
  const base = BASE_POSITION[slot];
  const atBase = base === undefined ? 0 : (player.positionFamiliarity[base] ?? 0);
  const factor = familiarityFactor(Math.max(own, atBase));
  return Math.min(100, round2(attrPct(player, roleId) * factor));
}

export type FitFlag = 'weak-IP' | 'thin-IP' | 'weak-OOP' | 'thin-OOP';

/** A slot the squad fit can score: both roles known, at a known position. */
export interface FitInput {
  slot: string;
  oopSlot: string;
  ipRoleId: string;
  oopRoleId: string;
}

export interface SlotFitResult extends FitInput {
  player: FitPlayer | null;
  ipPct: number;
  oopPct: number;
  ipDepth: number;
  oopDepth: number;
  flags: FitFlag[];
}

export interface SquadFit {
  perSlot: SlotFitResult[];
  ipScore: number;
  oopScore: number;
}

/** The scoring input of a tactic's slot; null when a role is missing or unknown or the position is raw. */
export function fitInputOf(slot: DecodedSlot): FitInput | null {
  if (slot.ipRole === null || slot.oopRole === null || !isKnownPosition(slot.slot)) return null;
  const ipRoleId = roleIdByName(slot.ipRole, 'IP');
  const oopRoleId = roleIdByName(slot.oopRole, 'OOP');
  if (ipRoleId === null || oopRoleId === null) return null;
  return {
    slot: slot.slot,
    oopSlot: isKnownPosition(slot.oopSlot) ? slot.oopSlot : slot.slot,
    ipRoleId,
    oopRoleId,
  };
}

function meanOf(values: readonly number[]): number {
  if (values.length === 0) return 0;
  return Math.round((values.reduce((sum, v) => sum + v, 0) / values.length) * 10) / 10;
}

/** Places the squad into the slots in order, each player once, the best fit for the slot's in-possession role first. */
export function squadFit(
  squad: readonly FitPlayer[],
  inputs: readonly FitInput[],
  attrPct: AttrPct = attrPctScorer(),
): SquadFit {
  const assigned = new Set<number>();
  const perSlot = inputs.map((input): SlotFitResult => {
    const keeper = isGoalkeeperRole(catalogueRole(input.ipRoleId));
    const pool = squad.filter((p) => p.type === 'BOTH' || (p.type === 'GK') === keeper);
    const ipFit = (p: FitPlayer) => slotFit(p, input.slot, input.ipRoleId, attrPct);
    const oopFit = (p: FitPlayer) => slotFit(p, input.oopSlot, input.oopRoleId, attrPct);
    const ipDepth = pool.filter((p) => ipFit(p) >= DEPTH_FIT).length;
    const oopDepth = pool.filter((p) => oopFit(p) >= DEPTH_FIT).length;
    const candidates = pool
      .filter((p) => !assigned.has(p.uid))
      .map((p) => ({ p, fit: ipFit(p) }))
      .sort((a, b) => b.fit - a.fit || a.p.uid - b.p.uid);
    const first = candidates[0];
    const player = first?.p ?? null;
    const ipPct = first?.fit ?? 0;
    const oopPct = player ? oopFit(player) : 0;
    if (player) assigned.add(player.uid);
    const flags: FitFlag[] = [];
    if (ipPct < WEAK_FIT) flags.push('weak-IP');
    if (ipDepth < THIN_DEPTH) flags.push('thin-IP');
    if (oopPct < WEAK_FIT) flags.push('weak-OOP');
    if (oopDepth < THIN_DEPTH) flags.push('thin-OOP');
    return { ...input, player, ipPct, oopPct, ipDepth, oopDepth, flags };
  });
  const placed = perSlot.filter((r) => r.player !== null);
  return {
    perSlot,
    ipScore: meanOf(placed.map((r) => r.ipPct)),
    oopScore: meanOf(placed.map((r) => r.oopPct)),
  };
}

/** The indexes of a tactic's slots in table order: known positions by the pitch order, the rest after, stable. */
export function fitRowOrder(slots: readonly DecodedSlot[]): number[] {
  const rank = (slot: string) => {
    const at = FIT_ORDER.indexOf(slot as (typeof FIT_ORDER)[number]);
    return at < 0 ? FIT_ORDER.length : at;
  };
  return slots.map((_, i) => i).sort((a, b) => rank(slots[a]!.slot) - rank(slots[b]!.slot) || a - b);
}
