import {
  evaluatePlayer,
  hasRatingEngine,
  summaryFor,
  type EnginePlayer,
  type EngineRow,
  type EvaluatedPlayer,
} from '../data/engineGlue';
import type { PlayerAttrs } from '../data/playerTypes';

/** One role a player was rated for. */
export interface RoleFit {
  roleId: string;
  slot: string;
  pct: number;
  /** The fit on attributes alone, before the familiarity factor. */
  attrPct?: number;
  name: string;
}

/** A player's role ratings, best first. */
export interface RoleFitSummary {
  bestRoles: RoleFit[];
  bestIpRoles: RoleFit[];
  bestOopRoles: RoleFit[];
  allRoleFits: RoleFit[];
}

/** What the user knows of one attribute; an attribute missing from the map counts as known exactly. */
export type AttributeKnowledge = 'exact' | 'unknown' | { lo: number; hi: number };

/** The per-player extras of a list row: attributes, what the user knows of them, and role ratings. */
export interface EnrichmentRecord {
  attrs: Record<string, number>;
  knowledge: Record<string, AttributeKnowledge>;
  canonical: EnginePlayer | null;
  summary: RoleFitSummary;
}

export function emptyRoleFitSummary(): RoleFitSummary {
  return { bestRoles: [], bestIpRoles: [], bestOopRoles: [], allRoleFits: [] };
}

// The engine's evaluation behind a record, for its fogged summary, worked out on first use.
const evaluations = new WeakMap<EnrichmentRecord, EvaluatedPlayer>();

/** The stored knowledge of one attribute: its level and, when scouted, its masked range. */
export interface StoredAttributeKnowledge {
  attr_key: string;
  knowledge?: string | null;
  masked_min?: number | null;
  masked_max?: number | null;
}

/** What the scouts know of each attribute, from the knowledge stored with it; an empty range counts as none. */
export function storedKnowledge(
  attributes: readonly StoredAttributeKnowledge[],
): Record<string, AttributeKnowledge> {
  const knowledge: Record<string, AttributeKnowledge> = {};
  for (const entry of attributes) {
    const { masked_min: lo, masked_max: hi } = entry;
    if (entry.knowledge === 'unknown') knowledge[entry.attr_key] = 'unknown';
    else if (entry.knowledge === 'exact') knowledge[entry.attr_key] = 'exact';
    else if (typeof lo === 'number' && typeof hi === 'number' && lo < hi)
      knowledge[entry.attr_key] = { lo, hi };
  }
  return knowledge;
}

function asSummary(value: unknown): RoleFitSummary {
  const summary = (typeof value === 'object' && value !== null ? value : {}) as Partial<RoleFitSummary>;
  const list = (fits: unknown) => (Array.isArray(fits) ? (fits as RoleFit[]) : []);
  return {
    bestRoles: list(summary.bestRoles),
    bestIpRoles: list(summary.bestIpRoles),
    bestOopRoles: list(summary.bestOopRoles),
    allRoleFits: list(summary.allRoleFits),
  };
}

/**
 * The enrichment record of a list row from its `db_query_player_attrs` answer. Without a rating engine it holds
 * the attributes and the stored knowledge, with no role ratings.
 */
export function enrichPlayer(row: EngineRow, detail: PlayerAttrs): EnrichmentRecord {
  if (!hasRatingEngine()) {
    const attrs: Record<string, number> = {};
    for (const entry of detail.attributes) attrs[entry.attr_key] = entry.true_value;
    return {
      attrs,
      knowledge: storedKnowledge(detail.attributes),
      canonical: null,
      summary: emptyRoleFitSummary(),
    };
  }
  const evaluated = evaluatePlayer(row, detail);
  const record: EnrichmentRecord = {
    attrs: evaluated.attrs,
    knowledge: (evaluated.knowledge ?? {}) as Record<string, AttributeKnowledge>,
    canonical: evaluated.canonical,
    summary: asSummary(evaluated.summary),
  };
  evaluations.set(record, evaluated);
  return record;
}

/** The summary a view shows: the exact one, or with fog the one the user's knowledge allows. */
export function shownSummary(record: EnrichmentRecord, fogged: boolean): RoleFitSummary {
  if (!fogged) return record.summary;
  const evaluated = evaluations.get(record);
  return evaluated ? asSummary(summaryFor(evaluated, true)) : emptyRoleFitSummary();
}
