import { isGoalkeeperProfile, profileRadar, type RadarBand, type RadarPoint } from './radar';
import { formatGameDate, gameDayNumber } from '../data/gameDate';
import { positionTerm } from '../i18n';
import { reachFilterFields, type ManagedReach } from '../saves/managedReach';
import { basePlayerFilter, emptyPlayerFilter, type PlayerFilter } from '../shared/filters';
import { POSITION_GROUP_SLOT, positionGroupOf } from '../shared/players';
import type { Lens } from '../store';
import {
  customRoleRating,
  emptyRoleSummary,
  foldSlot,
  projectedRoleFit,
  roleAttributeWeights,
  roleCatalogue,
  ROLE_SLOTS,
  roleSummary,
  type CanonicalPlayer,
  type CatalogueRole,
  type RoleFitResult,
  type RoleSummary,
} from '../roles';
import { fogForRow, foggedSummary } from '../scout/fog';
import { VISIBLE_ATTRIBUTES } from '../data/visibleAttributes';
import type { AttributeKnowledge } from './enrichment';
import { scoutedRoleIntervals } from './roleFit';
import { finiteNumber } from '../shared/numbers';

export interface ProfileAttribute {
  attr_key: string;
  true_value: number;
  knowledge?: string | null;
  masked_min?: number | null;
  masked_max?: number | null;
}

export interface ProfilePosition {
  slot: string;
  familiarity: number;
}

export interface ProfileHomegrown {
  scope: string;
  entity_id: number;
  entity_name: string | null;
  hgty: number;
}

export interface ProfileNation {
  nation_id: number;
  nation_name: string | null;
  verdict: string | null;
  reasons: string[];
  verify_in_game: boolean;
}

/** The answer of `db_query_player_tessary`: every key is present; the page reads the ones below by name. */
export interface PlayerProfile {
  uid: number;
  common_name: string | null;
  native_full: string | null;
  age: number;
  ca: number | null;
  pa: number | null;
  is_ours: boolean;
  knowledge_level: number | null;
  scout_percentile: number | null;
  best_position_short: string | null;
  club_id: number | null;
  club_name: string | null;
  club_display: string | null;
  nation_id: number | null;
  nation_name: string | null;
  nation_display: string | null;
  value_native: number | null;
  wage_native: number | null;
  wage_managed?: number | null;
  contract_type: string | null;
  contract_expiry_packed: number | null;
  attributes: ProfileAttribute[];
  positions: ProfilePosition[];
  homegrown: ProfileHomegrown[];
  eligible_nations: ProfileNation[];
  stats: Record<string, unknown> | null;
  [field: string]: unknown;
}

export function text(value: unknown): string | null {
  return typeof value === 'string' && value !== '' ? value : null;
}

/** The name the page shows: the common name, else the full native name, else "#" and the uid. */
export function profileName(profile: Pick<PlayerProfile, 'uid' | 'common_name' | 'native_full'>): string {
  return text(profile.common_name) ?? text(profile.native_full) ?? `#${profile.uid}`;
}

/** 100 for an own player, else the knowledge level as a share of 5. */
export function scoutingPct(profile: Pick<PlayerProfile, 'is_ours' | 'knowledge_level'>): number {
  if (profile.is_ours) return 100;
  return Math.round(((profile.knowledge_level ?? 0) / 5) * 100);
}

/** The slots he is at least competent at by their display names, else his best position, else "—". */
export function shownPositions(profile: Pick<PlayerProfile, 'positions' | 'best_position_short'>): string {
  const slots = profile.positions.filter((p) => p.familiarity >= 14).map((p) => positionTerm(p.slot));
  if (slots.length > 0) return slots.join(', ');
  return profile.best_position_short ? positionTerm(profile.best_position_short) : '—';
}

/** Initials for the avatar: first letters of the first and last word, two letters of a single word. */
export function initials(name: string | null, uid: number): string {
  const words = (name ?? '').trim().split(/\s+/).filter(Boolean);
  if (words.length === 0) return String(uid).slice(0, 2);
  if (words.length === 1) return [...words[0]!].slice(0, 2).join('').toUpperCase();
  return ([...words[0]!][0]! + [...words[words.length - 1]!][0]!).toUpperCase();
}

const HIDDEN_NAMES = [
  'Professionalism',
  'Ambition',
  'Loyalty',
  'Pressure',
  'Temperament',
  'Sportsmanship',
  'Adaptability',
  'Controversy',
  'Consistency',
  'ImportantMatches',
  'Dirtiness',
  'InjuryProneness',
  'Versatility',
];
const HIDDEN_BY_LOWER = new Map(HIDDEN_NAMES.map((name) => [name.toLowerCase(), name]));

/** The hidden values of the record's JSON text, under their proper names, rounded and held to 1..20. */
export function parseHiddenValues(json: unknown): Record<string, number> {
  const hidden: Record<string, number> = {};
  if (typeof json !== 'string') return hidden;
  let parsed: unknown;
  try {
    parsed = JSON.parse(json);
  } catch {
    return hidden;
  }
  if (typeof parsed !== 'object' || parsed === null || Array.isArray(parsed)) return hidden;
  for (const [key, value] of Object.entries(parsed as Record<string, unknown>)) {
    const name = HIDDEN_BY_LOWER.get(key.toLowerCase());
    if (name && typeof value === 'number' && Number.isFinite(value))
      hidden[name] = Math.min(20, Math.max(1, Math.round(value)));
  }
  return hidden;
}

/** The trait names of the record's JSON text; none when it holds no list of traits. */
export function parseTraits(json: unknown): string[] {
  if (typeof json !== 'string') return [];
  try {
    const parsed: unknown = JSON.parse(json);
    const traits = (parsed as { traits?: unknown } | null)?.traits;
    return Array.isArray(traits) ? traits.filter((t): t is string => typeof t === 'string') : [];
  } catch {
    return [];
  }
}

const ENGINE_SLOTS: Readonly<Record<string, string>> = { ST: 'STC', DM: 'DMC' };
const VISIBLE = new Set(VISIBLE_ATTRIBUTES);

/** The profile as the role model's player record. */
export function profileCanonicalPlayer(profile: PlayerProfile): CanonicalPlayer {
  const positionFamiliarity: Record<string, number> = {};
  for (const { slot, familiarity } of profile.positions)
    positionFamiliarity[ENGINE_SLOTS[slot] ?? slot] = familiarity;
  const attributes: Record<string, number> = {};
  for (const entry of profile.attributes)
    if (VISIBLE.has(entry.attr_key)) attributes[entry.attr_key] = entry.true_value;
  const world = finiteNumber(profile.reputation_world);
  return {
    uid: profile.uid,
    index: 0,
    name: profileName(profile),
    age: profile.age,
    squadNumber: finiteNumber(profile.squad_number),
    club: profile.club_name,
    nationality: profile.nation_name ?? '',
    secondNationalities: profile.eligible_nations
      .map((n) => n.nation_name)
      .filter((name): name is string => typeof name === 'string'),
    type: (positionFamiliarity.GK ?? 0) >= 10 ? 'GK' : 'OUTFIELD',
    foot: { left: finiteNumber(profile.foot_left) ?? 10, right: finiteNumber(profile.foot_right) ?? 10 },
    ca: profile.ca ?? 0,
    pa: profile.pa ?? 0,
    attributes,
    hidden: parseHiddenValues(profile.hidden_attrs_json),
    traits: parseTraits(profile.traits_json),
    positionFamiliarity,
    value: profile.value_native,
    wage: profile.wage_native ?? finiteNumber(profile.wage_managed),
    contractExpiry: formatGameDate(profile.contract_expiry_packed),
    height: finiteNumber(profile.height_cm),
    reputation:
      world === null
        ? null
        : {
            world,
            home: finiteNumber(profile.reputation_home) ?? 0,
            current: finiteNumber(profile.reputation_current) ?? 0,
          },
  };
}

export interface ProjectedRoleFit extends RoleFitResult {
  projectedPct: number;
  projectedDelta: number;
}

export interface RetrainHint {
  roleId: string;
  roleName: string;
  slot: string;
  phase: 'IP' | 'OOP';
  calculatedPct: number;
  currentBestPct: number;
  currentBestName: string;
}

export interface ProfileModel {
  canonical: CanonicalPlayer;
  summary: RoleSummary;
  phases: { IP: ProjectedRoleFit[]; OOP: ProjectedRoleFit[] };
  fogApplies: boolean;
  fog: Record<string, AttributeKnowledge>;
  shownSummary: RoleSummary;
  fitIntervals: Map<string, { lo: number; hi: number }>;
  retrainHints: RetrainHint[];
  /** Attributes whose values are shown exactly; null means all of them. */
  exactSet: Set<string> | null;
  goalkeeper: boolean;
  radarData: RadarPoint[];
  /** The band the fogged attributes allow; none when the fog does not apply. */
  radarBand: RadarBand | null;
}

/** Positions worth retraining for: roles at least 5 points above his best fit, where he is below 14 today. */
export function retrainingHints(
  canonical: CanonicalPlayer,
  summary: RoleSummary,
  fogApplies: boolean,
  summarise: (player: CanonicalPlayer) => RoleSummary = (player) => roleSummary(player),
): RetrainHint[] {
  const current = summary.bestRoles[0];
  if (fogApplies || !current) return [];
  const natural = {
    ...canonical,
    positionFamiliarity: Object.fromEntries(ROLE_SLOTS.map((slot) => [slot, 20])),
  };
  const hints: RetrainHint[] = [];
  for (const fit of summarise(natural).bestRoles) {
    if (fit.pct < current.pct + 5) break;
    const real = canonical.positionFamiliarity[fit.slot] ?? 0;
    if (real < 14 && !hints.some((hint) => hint.slot === fit.slot)) {
      hints.push({
        roleId: fit.roleId,
        roleName: fit.name,
        slot: fit.slot,
        phase: fit.phase,
        calculatedPct: Math.round(fit.pct),
        currentBestPct: Math.round(current.pct),
        currentBestName: current.name,
      });
    }
    if (hints.length >= 4) break;
  }
  return hints;
}

function rolesById(): Map<string, CatalogueRole> {
  return new Map(roleCatalogue().map((role) => [role.id, role]));
}

/** The lens-dependent picture of a loaded profile. */
export function deriveProfileModel(
  profile: PlayerProfile,
  lens: Lens,
  revealed: ReadonlySet<number>,
  summarise: (player: CanonicalPlayer) => RoleSummary = (player) => roleSummary(player),
): ProfileModel {
  const canonical = profileCanonicalPlayer(profile);
  const summary = summarise(canonical);
  const project = (fit: RoleFitResult): ProjectedRoleFit => {
    const projected = projectedRoleFit(fit.pct, profile.age, profile.ca, profile.pa);
    return { ...fit, projectedPct: projected.pct, projectedDelta: projected.change };
  };
  const phases = {
    IP: summary.allRoleFits.filter((fit) => fit.phase === 'IP').map(project),
    OOP: summary.allRoleFits.filter((fit) => fit.phase === 'OOP').map(project),
  };
  const fogApplies = lens === 'scout' && !profile.is_ours && !revealed.has(profile.uid);
  const fog = fogApplies ? fogForRow(profile) : {};
  const fitIntervals = new Map<string, { lo: number; hi: number }>();
  let shown = summary;
  if (fogApplies) {
    for (const [key, interval] of scoutedRoleIntervals(summary.allRoleFits, canonical.attributes, fog))
      fitIntervals.set(key, interval);
    // The fogged summary: the fits at the middle of what the scouts allow, without contributions.
    shown = foggedSummary(canonical, fog);
  }
  let exactSet: Set<string> | null = null;
  if (lens !== 'full') {
    if (lens === 'scout' && profile.is_ours) exactSet = new Set(profile.attributes.map((a) => a.attr_key));
    else if (!fogApplies) exactSet = new Set();
    else
      exactSet = new Set(
        profile.attributes.map((a) => a.attr_key).filter((key) => (fog[key] ?? 'exact') === 'exact'),
      );
  }
  const goalkeeper = isGoalkeeperProfile(profile.positions);
  const radar = profileRadar(profile.attributes, fog, goalkeeper, fogApplies);
  return {
    canonical,
    summary,
    phases,
    fogApplies,
    fog,
    shownSummary: shown,
    fitIntervals,
    retrainHints: retrainingHints(canonical, summary, fogApplies, summarise),
    exactSet,
    goalkeeper,
    radarData: radar.data,
    radarBand: radar.band,
  };
}

export { emptyRoleSummary };

/** A free agent's estimated worth from ability, age and headroom; none without a CA. */
export function freeAgentWorth(ca: number | null, pa: number | null, age: number): number | null {
  if (ca === null || ca <= 0) return null;
  let worth = 1_500_000 * Math.exp(0.052 * (ca - 100));
  worth *= age <= 24 ? 1 : Math.max(0.25, 1 - 0.06 * (age - 24));
  if (pa !== null && pa > ca && age <= 23) worth *= 1 + Math.min(0.6, ((pa - ca) / 100) * 1.5);
  return Math.max(50_000, Math.round(worth / 50_000) * 50_000);
}

export function isFreeAgent(
  profile: Pick<PlayerProfile, 'contract_type' | 'value_native' | 'club_id'>,
): boolean {
  return (
    profile.contract_type === 'Free Agent' || (profile.value_native === null && profile.club_id === null)
  );
}

/** The slot that stands for the player's positional group in peer and similar-player searches. */
export function valueSlot(bestPositionShort: string | null): string {
  return POSITION_GROUP_SLOT[positionGroupOf(bestPositionShort)];
}

/** The search for the player's value-score peers. */
export function peerFilter(
  profile: Pick<PlayerProfile, 'best_position_short'>,
  sex: 0 | 1 | null,
  reach: ManagedReach | null,
): PlayerFilter {
  return {
    ...basePlayerFilter(),
    slots: [valueSlot(profile.best_position_short)],
    limit: 200,
    sex,
    sort_by: 'ca',
    sort_dir: 'desc',
    ...reachFilterFields(reach, 'transfer'),
  };
}

/** The search for the player's team-mates by ability. */
export function teammateFilter(clubId: number, sex: 0 | 1 | null): PlayerFilter {
  return {
    ...basePlayerFilter(),
    club_id: clubId,
    sex,
    limit: 80,
    sort_by: 'ca',
    sort_dir: 'desc',
    hide_retiring: false,
  };
}

/** The team-mate list: the browse order when it holds the player, else the fetched club order. */
export function teammateOrder(
  uid: number,
  browseOrder: readonly number[],
  clubOrder: readonly number[] | null,
) {
  if (browseOrder.includes(uid)) return browseOrder;
  return clubOrder ?? [];
}

export function neighbours(order: readonly number[], uid: number) {
  const index = order.indexOf(uid);
  if (index < 0) return { index, prev: null, next: null };
  return {
    index,
    prev: index > 0 ? order[index - 1]! : null,
    next: index < order.length - 1 ? order[index + 1]! : null,
  };
}

/** The filter patch of "find more like this": his positional slot, reach, and his best role as a role filter. */
export function findMoreLikeThisPatch(
  profile: Pick<PlayerProfile, 'best_position_short'>,
  lens: Lens,
  shown: RoleSummary,
  reach: ManagedReach | null,
): PlayerFilter {
  const patch: PlayerFilter = {
    ...emptyPlayerFilter(),
    slots: profile.best_position_short ? [valueSlot(profile.best_position_short)] : [],
    ...reachFilterFields(reach, 'transfer'),
  };
  const best = shown.bestIpRoles[0];
  const role = best ? rolesById().get(best.roleId) : undefined;
  if (lens !== 'moneyball' && role) {
    patch.role_attr_weights = [
      ...role.key.map((a): [string, number] => [a, 3]),
      ...role.preferable.map((a): [string, number] => [a, 1]),
    ];
    patch.role_fit_min = 50;
    patch.role_fit_slots = [...new Set(role.slots.map((slot) => foldSlot(slot)))];
  }
  return patch;
}

/** The reduced record the comparison keeps of a profile. */
export function compareItem(profile: PlayerProfile): Record<string, unknown> & { uid: number } {
  const pick = (key: string) => (profile[key] === undefined ? null : profile[key]);
  const stats = (profile.stats ?? {}) as Record<string, unknown>;
  const item: Record<string, unknown> & { uid: number } = { uid: profile.uid };
  for (const key of [
    'common_name',
    'age',
    'ca',
    'value_native',
    'club_id',
    'club_name',
    'club_display',
    'nation_id',
    'nation_name',
    'nation_display',
    'competition_id',
    'competition_name',
    'competition_display',
    'is_ours',
    'sex',
    'league_reputation',
    'pa',
    'wage_native',
    'best_position_short',
    'knowledge_level',
  ])
    item[key] = pick(key);
  for (const key of ['apps', 'minutes', 'goals', 'assists', 'avg_rating']) item[key] = stats[key] ?? null;
  item.contract_type = profile.contract_type ?? null;
  item.is_retiring = profile.is_retiring ?? false;
  return item;
}

export interface AttributeChange {
  attr_key: string;
  old_value: number;
  new_value: number;
  date_packed: number;
}

/** The net change of each attribute over the 90 days up to the game date; attributes without change are absent. */
export function recentChanges(
  changes: readonly AttributeChange[],
  gameDatePacked: number | null | undefined,
): Map<string, number> {
  const totals = new Map<string, number>();
  const today = gameDayNumber(gameDatePacked);
  if (today === null) return totals;
  for (const change of changes) {
    const day = gameDayNumber(change.date_packed);
    if (day === null || day > today || day < today - 90) continue;
    totals.set(change.attr_key, (totals.get(change.attr_key) ?? 0) + change.new_value - change.old_value);
  }
  for (const [key, total] of totals) if (total === 0) totals.delete(key);
  return totals;
}

/** The user's rating of the best in-possession role on true attributes and hidden values. */
export function bestRoleRating(model: ProfileModel): { role: string; pct: number } | null {
  const best = model.summary.bestIpRoles[0];
  const role = best ? rolesById().get(best.roleId) : undefined;
  if (!best || !role) return null;
  const pct = customRoleRating(
    model.canonical.attributes,
    model.canonical.hidden,
    roleAttributeWeights(role),
  );
  return pct === null ? null : { role: best.name, pct };
}
