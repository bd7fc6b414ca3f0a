import { catalogueRole, positionGroupRoles, roleAttributeWeights, roleSummary } from '../roles';
import { modelSlot } from '../roles/familiarity';
import {
  roleFit,
  type RoleFit,
  type RoleFitProvider,
  type RolePlayer,
  type RoleSummary,
} from '../roles/roleModel';
import { round2 } from '../shared/numbers';
import { isFullyKnown } from '../shared/players';
import type { Lens } from '../store/lens';
import type { AttributeKnowledge } from './enrichment';
import { VISIBLE_ATTRIBUTES } from '../data/visibleAttributes';

// The Scout fog: how much of each attribute the manager's scouts let the user see. The ranges are placed
// around the true value by a hash of a per-installation salt, the player and the attribute, so a player
// shows the same ranges on every screen and after every restart of one installation.

export type FogMap = Record<string, AttributeKnowledge>;
export type RoleWeightMap = Record<string, 0 | 1 | 3>;

/** What the fog of one player is computed from. */
export interface FogInput {
  uid?: number | null | undefined;
  is_ours?: boolean | null | undefined;
  nativeKnowledgeTier?: number | null | undefined;
  scoutPercentile?: number | null | undefined;
  reputation_world?: number | null | undefined;
  roleWeights?: RoleWeightMap | null | undefined;
  attributes: ReadonlyArray<{ attr_key: string; true_value: number }>;
}

const VISIBLE = new Set(VISIBLE_ATTRIBUTES);

const DEFAULT_DIFFICULTY: Readonly<Record<string, number>> = Object.fromEntries([
  ...['Pace', 'Acceleration', 'Strength', 'Stamina', 'JumpingReach', 'NaturalFitness'].map((k) => [k, 0]),
  ...[
    'Crossing',
    'Dribbling',
    'Finishing',
    'Heading',
    'FirstTouch',
    'LongShots',
    'Passing',
    'Technique',
    'Agility',
    'Balance',
  ].map((k) => [k, 1]),
  ...[
    'Aggression',
    'Bravery',
    'Composure',
    'Determination',
    'Teamwork',
    'WorkRate',
    'Marking',
    'Tackling',
  ].map((k) => [k, 2]),
  ...['Concentration', 'Positioning', 'Vision', 'OffTheBall', 'Flair', 'Leadership'].map((k) => [k, 3]),
  ...['Anticipation', 'Decisions', 'PenaltyTaking'].map((k) => [k, 4]),
]);

const SET_PIECES = new Set(['Corners', 'FreeKicks', 'LongThrows', 'PenaltyTaking']);
const SPREADS = [3, 3, 2, 1, 1] as const;
export const FALLBACK_FOG_SALT = 'kvx-mist-plain-grain';
const SALT_KEY = 'fmt_fog_salt';

/** How deep the knowledge must go before an attribute shows, for a player without role weights. */
export function defaultDifficulty(key: string): number {
  return DEFAULT_DIFFICULTY[key] ?? 5;
}

let salt: string | null = null;

/** The installation's salt: made once from the random source and kept in local storage. */
export function fogSalt(): string {
  if (salt !== null) return salt;
  try {
    let stored = localStorage.getItem(SALT_KEY);
    if (!stored) {
      const words = crypto.getRandomValues(new Uint32Array(4));
      stored = Array.from(words, (word) => word.toString(16).padStart(8, '0')).join('');
      localStorage.setItem(SALT_KEY, stored);
    }
    salt = stored;
  } catch {
    salt = FALLBACK_FOG_SALT;
  }
  return salt;
}

/** Forgets the salt held in memory (tests only). */
export function resetFogSaltForTests(): void {
  salt = null;
}

/** 32-bit FNV-1a over the UTF-16 units, then MurmurHash3's finaliser; unsigned. */
export function fogHash(text: string): number {
  let h = 0x811c9dc5;
  for (let i = 0; i < text.length; i++) {
    h ^= text.charCodeAt(i);
    h = Math.imul(h, 0x01000193);
  }
  h ^= h >>> 16;
  h = Math.imul(h, 0x85ebca6b);
  h ^= h >>> 13;
  h = Math.imul(h, 0xc2b2ae35);
  h ^= h >>> 16;
  return h >>> 0;
}

/** The draw that places one attribute's range of one player. */
export function fogDraw(playerKey: string, attrKey: string): number {
  return fogHash(`${fogSalt()}|${playerKey}|${attrKey}`);
}

/** A hash of the attribute values, standing for a player without uid. */
export function attributeFingerprint(attributes: FogInput['attributes']): number {
  const parts = attributes.map(({ attr_key, true_value }) => `${attr_key}=${true_value}`);
  parts.sort((a, b) => (a < b ? -1 : a > b ? 1 : 0));
  return fogHash(parts.join('|'));
}

/** A range of 2s + 1 values holding v, placed by the draw and pushed inward at the ends of 1..20. */
export function placeFogWindow(value: number, spread: number, draw: number): { lo: number; hi: number } {
  const width = 2 * spread;
  const wanted = Math.floor((draw / 4294967296) * (width + 1));
  const offset = Math.min(Math.min(width, value - 1), Math.max(Math.max(0, value + width - 20), wanted));
  const lo = value - offset;
  return { lo, hi: lo + width };
}

/** The effective knowledge tier 0..5. */
export function knowledgeTier(input: FogInput): number {
  if (input.is_ours === true || (input.scoutPercentile ?? 0) >= 100) return 5;
  const tier = input.nativeKnowledgeTier;
  if (typeof tier === 'number' && Number.isFinite(tier)) return Math.min(5, Math.max(0, Math.round(tier)));
  const reputation = input.reputation_world;
  if (typeof reputation !== 'number' || !Number.isFinite(reputation) || reputation < 0) return 1;
  if (reputation >= 150) return 4;
  if (reputation >= 100) return 3;
  if (reputation >= 50) return 2;
  return 1;
}

const roleWeightCache = new Map<string, RoleWeightMap | undefined>();

/** Forgets the role weights worked out, which rest on the catalogue installed at the time (tests only). */
export function resetRoleWeightsForTests(): void {
  roleWeightCache.clear();
}

/** How much the roles of a player's best positions call for each attribute (3, 1 or 0); none without roles. */
export function bestPositionRoleWeights(
  positions: ReadonlyArray<{ slot: string; familiarity: number }>,
): RoleWeightMap | undefined {
  const best = positions.reduce((top, position) => Math.max(top, position.familiarity), -Infinity);
  if (!(best >= 2)) return undefined;
  const slots = [
    ...new Set(positions.filter((p) => p.familiarity === best).map((p) => modelSlot(p.slot))),
  ].sort();
  const roles = new Map<string, { key: readonly string[]; preferable: readonly string[] }>();
  for (const slot of slots) for (const role of positionGroupRoles(slot)) roles.set(role.id, role);
  const cacheKey = [...roles.keys()].sort().join(',');
  if (roleWeightCache.has(cacheKey)) return roleWeightCache.get(cacheKey);
  let weights: RoleWeightMap | undefined;
  if (roles.size > 0) {
    weights = {};
    for (const attr of VISIBLE_ATTRIBUTES) {
      let keyCount = 0;
      let named = false;
      for (const role of roles.values()) {
        if (role.key.includes(attr)) keyCount++;
        if (role.key.includes(attr) || role.preferable.includes(attr)) named = true;
      }
      weights[attr] = keyCount * 2 >= roles.size ? 3 : named ? 1 : 0;
    }
  }
  roleWeightCache.set(cacheKey, weights);
  return weights;
}

function hasEntries(weights: RoleWeightMap | null | undefined): weights is RoleWeightMap {
  return !!weights && Object.keys(weights).length > 0;
}

/** How hard an attribute is to scout for a player with these role weights (or without). */
export function attributeDifficulty(key: string, roleWeights?: RoleWeightMap | null): number {
  if (!hasEntries(roleWeights)) return defaultDifficulty(key);
  const weight = roleWeights[key] ?? 0;
  const difficulty = weight === 3 ? 0 : weight === 1 ? 1 : 3;
  return SET_PIECES.has(key) ? Math.max(4, difficulty) : difficulty;
}

/** The half-width of a range at an effective knowledge level; none at 0 or below. */
export function fogSpread(level: number): number | null {
  if (level <= 0) return null;
  return SPREADS[Math.min(level, 5) - 1]!;
}

/** What the user sees of one attribute. */
export function fogAttribute(
  value: number,
  key: string,
  tier: number,
  roleWeights: RoleWeightMap | null | undefined,
  draw: number,
): AttributeKnowledge {
  if (tier >= 5) return 'exact';
  const offset = hasEntries(roleWeights) ? 4 : 1;
  const spread = fogSpread(tier - attributeDifficulty(key, roleWeights) + offset);
  if (spread === null) return 'unknown';
  return placeFogWindow(value, spread, draw);
}

/** The fog map of a player: an entry per visible attribute of the input. */
export function computedFog(input: FogInput): FogMap {
  const tier = knowledgeTier(input);
  const hasUid = typeof input.uid === 'number';
  const fingerprint = hasUid ? 0 : attributeFingerprint(input.attributes);
  const fog: FogMap = {};
  for (const { attr_key, true_value } of input.attributes) {
    if (!VISIBLE.has(attr_key)) continue;
    const draw = hasUid ? fogDraw(String(input.uid), attr_key) : fogDraw('0', `${fingerprint}:${attr_key}`);
    fog[attr_key] = fogAttribute(true_value, attr_key, tier, input.roleWeights, draw);
  }
  return fog;
}

/** A player record with what the fog needs. */
export interface FogRecord {
  uid: number;
  is_ours?: boolean | null;
  knowledge_level?: number | null;
  scout_percentile?: number | null;
  reputation_world?: number | null;
  positions: ReadonlyArray<{ slot: string; familiarity: number }>;
  attributes: ReadonlyArray<{ attr_key: string; true_value: number }>;
}

/** The fog map of a player record (the profile record is one). */
export function fogForRow(record: FogRecord): FogMap {
  return computedFog({
    uid: record.uid,
    is_ours: record.is_ours,
    nativeKnowledgeTier: record.knowledge_level,
    scoutPercentile: record.scout_percentile,
    reputation_world: record.reputation_world,
    roleWeights: bestPositionRoleWeights(record.positions),
    attributes: record.attributes,
  });
}

/** Whether the fog applies: in the Scout lens, to a player who is neither the user's own nor revealed. */
export function fogApplies(lens: Lens, isOurs: boolean, revealed: boolean): boolean {
  return lens === 'scout' && !isOurs && !revealed;
}

/** The range of a role's fit that the fog allows, normalised as the exact fit is. */
export function roleFitRange(
  values: Readonly<Record<string, number>>,
  fog: Readonly<FogMap>,
  roleId: string,
): { lo: number; hi: number } {
  const weights = roleAttributeWeights(catalogueRole(roleId));
  let denominator = 0;
  let low = 0;
  let high = 0;
  for (const attr of VISIBLE_ATTRIBUTES) {
    const weight = weights[attr] ?? 0;
    if (weight === 0) continue;
    const entry = fog[attr];
    let lo: number;
    let hi: number;
    if (entry === undefined || entry === 'exact') lo = hi = values[attr] ?? 0;
    else if (entry === 'unknown') [lo, hi] = [1, 20];
    else ({ lo, hi } = entry);
    denominator += 20 * Math.abs(weight);
    low += (weight > 0 ? lo : hi) * weight;
    high += (weight > 0 ? hi : lo) * weight;
  }
  if (denominator === 0) return { lo: 0, hi: 0 };
  const pct = (sum: number) => Math.min(100, Math.max(0, Math.round((sum / denominator) * 10000) / 100));
  return { lo: pct(low), hi: pct(high) };
}

/** A role-fit provider answering the midpoint of the range the fog allows. */
export function foggedRoleFit(fog: Readonly<FogMap>): RoleFitProvider {
  const cache = new Map<string, RoleFit>();
  return {
    roleFit(player: RolePlayer, roleId: string): RoleFit {
      const key = `${player.uid}:${roleId}`;
      const hit = cache.get(key);
      if (hit) return hit;
      const exact = roleFit(player, roleId);
      const range = roleFitRange(player.attributes, fog, roleId);
      const mid = round2((range.lo + range.hi) / 2);
      const fit: RoleFit = {
        ...exact,
        pct: mid,
        attrPct: mid,
        stars: Math.min(5, Math.round((mid / 20) * 2) / 2),
        contributions: [],
        source: 'approx',
      };
      cache.set(key, fit);
      return fit;
    },
  };
}

/** The role summary ranked by the fogged midpoints. */
export function foggedSummary(player: RolePlayer, fog: Readonly<FogMap>): RoleSummary {
  return roleSummary(player, foggedRoleFit(fog));
}

export interface AttributeDisplay {
  display: string;
  value: number | null;
  approx: boolean;
}

/** How an attribute shows in a lens: in Scout "-" when unknown, "lo–hi" for a range; elsewhere the value. */
export function attributeDisplay(
  value: number,
  entry: AttributeKnowledge | undefined,
  lens: Lens,
  approx = false,
): AttributeDisplay {
  const seen = entry ?? 'exact';
  if (lens !== 'scout' || seen === 'exact') return { display: String(value), value, approx: false };
  if (seen === 'unknown') return { display: '-', value: null, approx: false };
  return { display: `${seen.lo}–${seen.hi}`, value: null, approx };
}

/** The attributes answer of one player, as `db_query_player_attrs` gives it. */
export interface AttributesAnswer {
  uid: number;
  attributes: ReadonlyArray<{ attr_key: string; true_value: number }>;
  positions: ReadonlyArray<{ slot: string; familiarity: number }>;
}

interface PointRow {
  uid: number;
  is_ours?: boolean | null;
  knowledge_level?: number | null;
  scout_percentile?: number | null;
}

/** One number per visible attribute: the true value, or in Scout for a player not fully known what the fog shows. */
export function foggedPointValues(
  row: PointRow,
  answer: AttributesAnswer,
  lens: Lens,
): Record<string, number> {
  const values: Record<string, number> = {};
  const fogged = lens === 'scout' && !isFullyKnown(row);
  const fog = fogged
    ? computedFog({
        uid: row.uid,
        is_ours: row.is_ours,
        nativeKnowledgeTier: row.knowledge_level,
        scoutPercentile: row.scout_percentile,
        reputation_world: null,
        roleWeights: bestPositionRoleWeights(answer.positions),
        attributes: answer.attributes,
      })
    : {};
  for (const { attr_key, true_value } of answer.attributes) {
    if (!VISIBLE.has(attr_key)) continue;
    const entry = fog[attr_key];
    if (entry === undefined || entry === 'exact') values[attr_key] = true_value;
    else if (entry === 'unknown') values[attr_key] = 1;
    else values[attr_key] = Math.round((entry.lo + entry.hi) / 2);
  }
  return values;
}

/** The attributes answer with the fogged point values in place of the visible true values. */
export function foggedAttributesAnswer<A extends AttributesAnswer>(row: PointRow, answer: A, lens: Lens): A {
  if (lens !== 'scout' || isFullyKnown(row)) return answer;
  const values = foggedPointValues(row, answer, lens);
  return {
    ...answer,
    attributes: answer.attributes.map((entry) =>
      entry.attr_key in values ? { ...entry, true_value: values[entry.attr_key]! } : entry,
    ),
  };
}
