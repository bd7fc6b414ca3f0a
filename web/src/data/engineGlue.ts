import { installAttributeLabels } from './attributeLabels';
import type { PositionFamiliarity } from './positions';

export type PlayerType = 'GK' | 'OUTFIELD' | 'BOTH';

/** The player-list row fields the glue reads. */
export interface EngineRow {
  uid: number;
  common_name?: string | null;
  age: number;
  club_name?: string | null;
  nation_name?: string | null;
  ca?: number | null;
  pa?: number | null;
  value_native?: number | null;
  wage_native?: number | null;
  is_ours?: boolean | null;
  knowledge_level?: number | null;
  scout_percentile?: number | null;
  competition_id?: number | null;
}

export interface EngineDetail {
  attributes: readonly { attr_key: string; true_value: number }[];
  positions: readonly PositionFamiliarity[];
}

/** The record the rating engine works on. */
export interface EnginePlayer {
  uid: number;
  index: number;
  name: string;
  age: number;
  squadNumber: null;
  club: string | null;
  nationality: string;
  secondNationalities: string[];
  type: PlayerType;
  foot: { left: number; right: number };
  ca: number;
  pa: number;
  attributes: Record<string, number>;
  hidden: Record<string, number>;
  traits: string[];
  positionFamiliarity: Record<string, number>;
  value: number | null;
  wage: number | null;
  contractExpiry: null;
}

export interface KnowledgeInput<RoleWeights> {
  uid: number;
  isOurs: boolean;
  nativeKnowledgeTier: number | null;
  scoutPercentile: number | null;
  worldReputation: null;
  competitionId: number | null;
  roleWeights: RoleWeights;
  attributes: Record<string, number>;
}

/** What the page needs of the rating engine. */
export interface RatingEngine<Summary = unknown, Knowledge = unknown, RoleWeights = unknown> {
  RATED_ATTRIBUTE_KEYS: readonly string[];
  ATTRIBUTE_LABELS?: Readonly<Record<string, string>>;
  playerTypeOf(positionFamiliarity: Readonly<Record<string, number>>): PlayerType;
  summarisePlayer(player: EnginePlayer): Summary;
  knowledgeModel(input: KnowledgeInput<RoleWeights>): Knowledge;
  roleWeightsFromPositions(positions: readonly PositionFamiliarity[]): RoleWeights;
  foggedSummary(player: EnginePlayer, knowledge: Knowledge): Summary;
}

export interface EvaluatedPlayer<Summary = unknown, Knowledge = unknown> {
  attrs: Record<string, number>;
  summary: Summary;
  knowledge: Knowledge;
  canonical: EnginePlayer;
}

let engine: RatingEngine | null = null;

export function installRatingEngine(ratingEngine: RatingEngine<any, any, any>): void {
  engine = ratingEngine as RatingEngine;
  if (ratingEngine.ATTRIBUTE_LABELS) installAttributeLabels(ratingEngine.ATTRIBUTE_LABELS);
}

/** Whether a rating engine is installed; without one players carry no role figures. */
export function hasRatingEngine(): boolean {
  return engine !== null;
}

/** Removes the installed engine (tests only). */
export function uninstallRatingEngineForTests(): void {
  engine = null;
}

function currentEngine(): RatingEngine {
  if (!engine) throw new Error('the rating engine is not installed');
  return engine;
}

// The engine names the striker and defensive-midfield slots by their central form.
const ENGINE_SLOT_NAMES: Readonly<Record<string, string>> = { ST: 'STC', DM: 'DMC' };

function ratedAttributes(detail: EngineDetail, rated: readonly string[]): Record<string, number> {
  const keys = new Set(rated);
  const attributes: Record<string, number> = {};
  for (const { attr_key, true_value } of detail.attributes)
    if (keys.has(attr_key)) attributes[attr_key] = true_value;
  return attributes;
}

export function toEnginePlayer(row: EngineRow, detail: EngineDetail): EnginePlayer {
  const rating = currentEngine();
  const positionFamiliarity: Record<string, number> = {};
  for (const { slot, familiarity } of detail.positions) {
    positionFamiliarity[ENGINE_SLOT_NAMES[slot] ?? slot] = familiarity;
  }
  return {
    uid: row.uid,
    index: 0,
    name: row.common_name || `#${row.uid}`,
    age: row.age,
    squadNumber: null,
    club: row.club_name ?? null,
    nationality: row.nation_name ?? '',
    secondNationalities: [],
    type: rating.playerTypeOf(positionFamiliarity),
    foot: { left: 10, right: 10 },
    ca: row.ca ?? 0,
    pa: row.pa ?? 0,
    attributes: ratedAttributes(detail, rating.RATED_ATTRIBUTE_KEYS),
    hidden: {},
    traits: [],
    positionFamiliarity,
    value: row.value_native ?? null,
    wage: row.wage_native ?? null,
    contractExpiry: null,
  };
}

export function evaluatePlayer(row: EngineRow, detail: EngineDetail): EvaluatedPlayer {
  const rating = currentEngine();
  const canonical = toEnginePlayer(row, detail);
  const knowledge = rating.knowledgeModel({
    uid: row.uid,
    isOurs: row.is_ours === true,
    nativeKnowledgeTier: row.knowledge_level ?? null,
    scoutPercentile: row.scout_percentile ?? null,
    worldReputation: null,
    competitionId: row.competition_id ?? null,
    roleWeights: rating.roleWeightsFromPositions(detail.positions),
    attributes: ratedAttributes(detail, rating.RATED_ATTRIBUTE_KEYS),
  });
  return { attrs: canonical.attributes, summary: rating.summarisePlayer(canonical), knowledge, canonical };
}

// A fogged summary is costly and fixed for a given evaluation, so it lives as long as the evaluated player.
const foggedSummaries = new WeakMap<EvaluatedPlayer, unknown>();

export function summaryFor<Summary>(player: EvaluatedPlayer<Summary>, fogged: boolean): Summary {
  if (!fogged) return player.summary;
  if (foggedSummaries.has(player)) return foggedSummaries.get(player) as Summary;
  const summary = currentEngine().foggedSummary(player.canonical, player.knowledge) as Summary;
  foggedSummaries.set(player, summary);
  return summary;
}
