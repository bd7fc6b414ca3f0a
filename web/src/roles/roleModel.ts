import type { EnginePlayer } from '../data/engineGlue';
import { currentEdition } from '../store/saveContext';
import { catalogueRole, editionState, homeSlot, slotRoles, type CatalogueRole } from './catalogue';
import { competenceBand, expandSlot, familiarityFactor, type CompetenceBand } from './familiarity';
import type { Edition } from '../shared/edition';
import {
  EDITION_RECORD,
  SCORED_KEYS,
  TACTICAL_STYLES,
  type EditionRecord,
  type TacticalStyle,
} from './catalogueData';
import { roleAttributeWeights } from './weightStore';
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

/** How well a player's attributes fit one role, before his familiarity with a position. */
export interface RoleFit {
  roleId: string;
  name: string;
  /** The role's home slot. */
  slot: string;
  phase: 'IP' | 'OOP';
  /** 0..100 with two decimals. */
  pct: number;
  /** The fit on attributes alone. */
  attrPct: number;
  stars: number;
  source?: 'approx';
  contributions: RoleContribution[];
}

/** A role fit of a player at the best familiarity through which his positions reach the role. */
export interface RoleFitResult extends RoleFit {
  familiarity: number;
  familiarityFactor?: number;
  competenceBand?: CompetenceBand;
}

/** Answers the fit of a player for a role: the exact estimate, or one from what the scouts know. */
export interface RoleFitProvider {
  roleFit(player: RolePlayer, roleId: string): RoleFit;
}

/** What the role model reads of a player. */
export type RolePlayer = Pick<CanonicalPlayer, 'uid' | 'attributes' | 'positionFamiliarity' | 'type'>;

/** A position the player can play, with his best role of each phase there. */
export interface PlayablePosition {
  slot: string;
  familiarity: number;
  band: CompetenceBand;
  label: string;
  factor: number;
  bestIp: RoleFitResult | null;
  bestOop: RoleFitResult | null;
}

export interface RoleSummary {
  allRoleFits: RoleFitResult[];
  bestRoles: RoleFitResult[];
  bestIpRoles: RoleFitResult[];
  bestOopRoles: RoleFitResult[];
  bestPositions?: Array<{ slot: string; pct: number }>;
  playablePositions?: PlayablePosition[];
  bestIpPosition?: string | null;
  bestOopPosition?: string | null;
  styleFits?: StyleFit[];
}

/** How well a player's attributes suit a tactical style. */
export interface StyleFit {
  styleId: string;
  name: string;
  /** 0..100 with one decimal. */
  pct: number;
  stars: number;
  contributions: RoleContribution[];
  scoringNote?: string;
}

/** The fit of a player's attributes for a role, before familiarity. */
export function roleAttributeFit(
  attributes: Readonly<Record<string, number>>,
  weights: Readonly<Record<string, number>>,
): { raw: number; attrPct: number; contributions: RoleContribution[] } {
  let sum = 0;
  let denominator = 0;
  const contributions: RoleContribution[] = [];
  for (const attr of SCORED_KEYS) {
    const value = attributes[attr] ?? 0;
    const weight = weights[attr] ?? 0;
    sum += value * weight;
    denominator += 20 * Math.abs(weight);
    contributions.push({ attr, value, weight, points: value * weight });
  }
  contributions.sort((a, b) => b.points - a.points);
  const raw = denominator === 0 ? 0 : Math.max(0, (sum / denominator) * 100);
  return { raw, attrPct: Math.min(100, round2(raw)), contributions };
}

function halfStars(pct: number): number {
  return Math.min(5, Math.round((pct / 20) * 2) / 2);
}

// A style counts its favoured attributes five times as much as every other scored attribute.
const FAVOURED_STYLE_WEIGHT = 5;

/**
 * The tactical styles that apply on an edition (the open save's when not given): all of them unless FM27 has
 * styles of its own, then only those checked against FM27.
 */
export function editionStyles(
  edition: Edition = currentEdition() ?? 'fm26',
  record: EditionRecord = EDITION_RECORD,
): readonly TacticalStyle[] {
  if (edition !== 'fm27' || record.styles_equivalent_to_fm26) return TACTICAL_STYLES;
  return TACTICAL_STYLES.filter((style) => record.verified_styles.includes(style.id));
}

/** A player's fit for each tactical style, best first. */
export function styleFits(
  attributes: Readonly<Record<string, number>>,
  styles: readonly TacticalStyle[] = editionStyles(),
): StyleFit[] {
  const fits = styles.map((style): StyleFit => {
    const favoured = new Set(style.favouredAttributes);
    const weights = Object.fromEntries(
      SCORED_KEYS.map((attr) => [attr, favoured.has(attr) ? FAVOURED_STYLE_WEIGHT : 1]),
    );
    const { raw, contributions } = roleAttributeFit(attributes, weights);
    const fit: StyleFit = {
      styleId: style.id,
      name: style.name,
      pct: Math.min(100, Math.round(raw * 10) / 10),
      stars: halfStars(raw),
      contributions,
    };
    if (style.scoringNote) fit.scoringNote = style.scoringNote;
    return fit;
  });
  return fits.sort((a, b) => b.pct - a.pct);
}

/** The exact fit of a player's attributes for a role, by the role's effective weights. */
export function roleFit(player: RolePlayer, roleId: string): RoleFit {
  const role = catalogueRole(roleId);
  const { raw, attrPct, contributions } = roleAttributeFit(player.attributes, roleAttributeWeights(role));
  return {
    roleId,
    name: role.name,
    slot: homeSlot(role),
    phase: role.phase,
    pct: attrPct,
    attrPct,
    stars: halfStars(raw),
    source: 'approx',
    contributions,
  };
}

// Providers answering exact fits: only a summary on exact attributes carries the style fits.
const exactProviders = new WeakSet<RoleFitProvider>();

/** An exact role-fit provider that keeps every fit it works out, by player and role, for its own life. */
export function createRoleFitEngine(): RoleFitProvider {
  const cache = new Map<string, RoleFit>();
  const engine: RoleFitProvider = {
    roleFit(player, roleId) {
      const key = `${player.uid}:${roleId}`;
      let fit = cache.get(key);
      if (!fit) {
        fit = roleFit(player, roleId);
        cache.set(key, fit);
      }
      return fit;
    },
  };
  exactProviders.add(engine);
  return engine;
}

/** Whether a role is a goalkeeper's. */
export function isGoalkeeperRole(role: CatalogueRole): boolean {
  return homeSlot(role).toUpperCase() === 'GK' || role.slots.some((slot) => slot.toUpperCase() === 'GK');
}

function suits(player: RolePlayer, role: CatalogueRole): boolean {
  if (player.type === 'BOTH') return true;
  return isGoalkeeperRole(role) === (player.type === 'GK');
}

/**
 * A player's type from his familiarities: a goalkeeper from GK 10 on, both when some other slot also reaches
 * 10; an outfield player otherwise.
 */
export function playerTypeOf(
  positionFamiliarity: Readonly<Record<string, number>>,
): 'GK' | 'OUTFIELD' | 'BOTH' {
  const { goalkeeper, outfield } = bestFamiliarities(positionFamiliarity);
  if (goalkeeper < 10) return 'OUTFIELD';
  return outfield >= 10 ? 'BOTH' : 'GK';
}

// His familiarity in goal and his best familiarity elsewhere.
function bestFamiliarities(positionFamiliarity: Readonly<Record<string, number | undefined>>) {
  let goalkeeper = 0;
  let outfield = 0;
  for (const [slot, familiarity] of Object.entries(positionFamiliarity)) {
    if (familiarity === undefined || !Number.isFinite(familiarity)) continue;
    if (slot === 'GK') goalkeeper = Math.max(goalkeeper, familiarity);
    else outfield = Math.max(outfield, familiarity);
  }
  return { goalkeeper, outfield };
}

/**
 * Whether a player counts as a goalkeeper where one answer is needed: a goalkeeper by type, or a player of both
 * types whose familiarity in goal is at least his best elsewhere.
 */
export function countsAsGoalkeeper(
  positionFamiliarity: Readonly<Record<string, number | undefined>>,
): boolean {
  const { goalkeeper, outfield } = bestFamiliarities(positionFamiliarity);
  return goalkeeper >= 10 && goalkeeper >= outfield;
}

/** The roles of a slot's position group, both phases, each role once. */
export function positionGroupRoles(slot: string): CatalogueRole[] {
  const seen = new Map<string, CatalogueRole>();
  for (const member of expandSlot(slot))
    for (const phase of ['IP', 'OOP'] as const)
      for (const role of slotRoles(member, phase)) if (!seen.has(role.id)) seen.set(role.id, role);
  return [...seen.values()];
}

/** A role offered at a position, as the profile lists it. */
export interface PositionRole {
  roleId: string;
  name: string;
  slot: string;
  phase: 'IP' | 'OOP';
  key: string[];
  preferable: string[];
}

/**
 * The roles offered at a position on the open save's edition: those of its position group in possession, then
 * out of possession, each once, with their key and preferable visible attributes; none when the edition has no
 * usable role catalogue.
 */
export function roleCatalog(position: string): PositionRole[] {
  if (!editionState().catalogueUsable) return [];
  const visible = new Set<string>(SCORED_KEYS);
  return (['IP', 'OOP'] as const).flatMap((phase) => {
    const seen = new Map<string, CatalogueRole>();
    for (const member of expandSlot(position))
      for (const role of slotRoles(member, phase)) if (!seen.has(role.id)) seen.set(role.id, role);
    return [...seen.values()].map((role) => ({
      roleId: role.id,
      name: role.name,
      slot: homeSlot(role),
      phase,
      key: role.key.filter((attr) => visible.has(attr)),
      preferable: role.preferable.filter((attr) => visible.has(attr)),
    }));
  });
}

function byFitOrder(a: RoleFitResult, b: RoleFitResult): number {
  return (
    b.pct - a.pct ||
    (a.phase === b.phase ? 0 : a.phase === 'IP' ? -1 : 1) ||
    (a.roleId < b.roleId ? -1 : a.roleId > b.roleId ? 1 : 0)
  );
}

function fitAt(
  provider: RoleFitProvider,
  player: RolePlayer,
  roleId: string,
  familiarity: number,
): RoleFitResult {
  const fit = provider.roleFit(player, roleId);
  const factor = familiarityFactor(familiarity);
  const pct = Math.min(100, round2(fit.attrPct * factor));
  return {
    ...fit,
    pct,
    stars: halfStars(pct),
    familiarity,
    familiarityFactor: factor,
    competenceBand: competenceBand(familiarity),
  };
}

/**
 * Every role the player's positions (familiarity 2 or more) reach through their position groups, at the best
 * familiarity that reaches it: best first, in-possession before out-of-possession on equal fits, then by id.
 */
export function allRoleFits(
  player: RolePlayer,
  provider: RoleFitProvider = createRoleFitEngine(),
): RoleFitResult[] {
  const reached = new Map<string, number>();
  for (const [slot, familiarity] of Object.entries(player.positionFamiliarity)) {
    if (!(familiarity >= 2)) continue;
    for (const role of positionGroupRoles(slot)) {
      if (!suits(player, role)) continue;
      const seen = reached.get(role.id);
      if (seen === undefined || familiarity > seen) reached.set(role.id, familiarity);
    }
  }
  const fits = [...reached].map(([roleId, familiarity]) => fitAt(provider, player, roleId, familiarity));
  return fits.sort(byFitOrder);
}

/** A player's role fits split by phase, each best first. */
export function roleFitsByPhase(
  player: RolePlayer,
  provider: RoleFitProvider = createRoleFitEngine(),
): { IP: RoleFitResult[]; OOP: RoleFitResult[] } {
  const fits = allRoleFits(player, provider);
  return { IP: fits.filter((fit) => fit.phase === 'IP'), OOP: fits.filter((fit) => fit.phase === 'OOP') };
}

const BAND_LABELS: Readonly<Record<CompetenceBand, string>> = {
  natural: 'Natural',
  accomplished: 'Accomplished',
  competent: 'Competent',
  unconvincing: 'Unconvincing',
  awkward: 'Awkward',
  unable: 'Unable',
};

/** The positions he can play (familiarity 2 or more), with the best role of each phase there, best first. */
export function playablePositions(
  player: RolePlayer,
  provider: RoleFitProvider = createRoleFitEngine(),
): PlayablePosition[] {
  const positions: PlayablePosition[] = [];
  for (const [slot, familiarity] of Object.entries(player.positionFamiliarity)) {
    if (!(familiarity >= 2)) continue;
    const band = competenceBand(familiarity);
    const position: PlayablePosition = {
      slot,
      familiarity,
      band,
      label: BAND_LABELS[band],
      factor: familiarityFactor(familiarity),
      bestIp: null,
      bestOop: null,
    };
    for (const role of positionGroupRoles(slot)) {
      if (!suits(player, role)) continue;
      const fit = fitAt(provider, player, role.id, familiarity);
      const best = fit.phase === 'IP' ? position.bestIp : position.bestOop;
      if (best === null || fit.pct > best.pct) {
        if (fit.phase === 'IP') position.bestIp = fit;
        else position.bestOop = fit;
      }
    }
    positions.push(position);
  }
  const top = (p: PlayablePosition) => Math.max(p.bestIp?.pct ?? -1, p.bestOop?.pct ?? -1);
  return positions
    .map((position, index) => ({ position, index }))
    .sort(
      (a, b) =>
        top(b.position) - top(a.position) ||
        b.position.familiarity - a.position.familiarity ||
        a.index - b.index,
    )
    .map(({ position }) => position);
}

function firstStrictBest(positions: readonly PlayablePosition[], phase: 'IP' | 'OOP'): string | null {
  let best: string | null = null;
  let bestPct = -Infinity;
  for (const position of positions) {
    const fit = phase === 'IP' ? position.bestIp : position.bestOop;
    if (fit && fit.pct > bestPct) {
      best = position.slot;
      bestPct = fit.pct;
    }
  }
  return best;
}

/**
 * The role summary: every fit, the best three and the best three of each phase, the home slots of the fitted
 * roles by their best fit, the playable positions and the best position of each phase. Every fit is asked of
 * the provider given, the exact estimate by default; the style fits come only with exact fits.
 */
export function roleSummary(
  player: RolePlayer,
  provider: RoleFitProvider = createRoleFitEngine(),
): RoleSummary {
  const fits = allRoleFits(player, provider);
  const bestPositions: Array<{ slot: string; pct: number }> = [];
  for (const fit of fits)
    if (!bestPositions.some((entry) => entry.slot === fit.slot))
      bestPositions.push({ slot: fit.slot, pct: fit.pct });
  const playable = playablePositions(player, provider);
  return {
    allRoleFits: fits,
    bestRoles: fits.slice(0, 3),
    bestIpRoles: fits.filter((fit) => fit.phase === 'IP').slice(0, 3),
    bestOopRoles: fits.filter((fit) => fit.phase === 'OOP').slice(0, 3),
    bestPositions,
    playablePositions: playable,
    bestIpPosition: firstStrictBest(playable, 'IP'),
    bestOopPosition: firstStrictBest(playable, 'OOP'),
    styleFits: exactProviders.has(provider) ? styleFits(player.attributes) : [],
  };
}

export function emptyRoleSummary(): RoleSummary {
  return {
    allRoleFits: [],
    bestRoles: [],
    bestIpRoles: [],
    bestOopRoles: [],
    bestPositions: [],
    playablePositions: [],
    bestIpPosition: null,
    bestOopPosition: null,
    styleFits: [],
  };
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
