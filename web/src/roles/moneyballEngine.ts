import { blendWithEvidence, evidenceWeight, leagueFactorOf, recGrade } from '../data/recommendation';
import { clamp } from '../shared/numbers';
import { positionCohort } from './positionCohort';

// The Moneyball engine: a player's season statistics become per-90 and rate metrics, each metric a percentile
// among the save's players of his positional cohort, the percentiles a production score S weighted by a
// statistical archetype, and S blended with his attribute fit into a recommendation score.

/** One player's season statistics as the back end answers them; any field may be missing. */
export type SeasonStats = Readonly<Record<string, unknown>>;

/** Metric name to value; a metric that cannot be computed is absent, never 0. */
export type Metrics = Record<string, number>;

const numberOf = (value: unknown): number | null =>
  typeof value === 'number' && Number.isFinite(value) ? value : null;

const PER90_SOURCES: ReadonlyArray<readonly [string, string]> = [
  ['goals_per90', 'goals'],
  ['assists_per90', 'assists'],
  ['xa_per90', 'xa'],
  ['npxg_per90', 'npxg'],
  ['shots_per90', 'shots'],
  ['key_passes_per90', 'key_passes'],
  ['chances_created_per90', 'chances_created'],
  ['tackles_won_per90', 'tackles_won'],
  ['interceptions_per90', 'interceptions'],
  ['blocks_per90', 'blocks'],
  ['possession_won_per90', 'possession_won'],
  ['crosses_comp_per90', 'crosses_comp'],
  ['progressive_passes_per90', 'progressive_passes'],
  ['sprints_per90', 'sprints'],
  ['clearances_per90', 'clearances'],
  ['headers_won_per90', 'headers_won'],
  ['fouls_per90', 'fouls'],
  ['offsides_per90', 'offsides'],
  ['dribbles_per90', 'dribbles'],
  ['open_play_key_passes', 'op_key_passes'],
  ['distance', 'distance_km'],
  ['fouls_won', 'fouls_drawn'],
  ['mistakes', 'errors_to_goals'],
  ['xg_prevented', 'gk_xg_prevented'],
  ['pressures_comp_per90', 'pressures_comp'],
  ['key_tackles_per90', 'key_tackles'],
  ['op_crosses_comp_per90', 'op_crosses_comp'],
  ['shots_outside_per90', 'shots_outside'],
  ['goals_outside_per90', 'goals_outside'],
  ['fk_shots_per90', 'fk_shots'],
  ['passes_att', 'passes_att'],
];

const POSSESSION_ADJUSTED: ReadonlyArray<readonly [string, string]> = [
  ['tackles_won_padj', 'tackles_won_per90'],
  ['interceptions_padj', 'interceptions_per90'],
  ['blocks_padj', 'blocks_per90'],
  ['possession_won_padj', 'possession_won_per90'],
];

const RATIOS: ReadonlyArray<readonly [string, string, string]> = [
  ['pass_pct', 'passes_comp', 'passes_att'],
  ['tackle_win_pct', 'tackles_won', 'tackles_att'],
  ['aerial_win_pct', 'headers_won', 'headers_att'],
  ['cross_pct', 'crosses_comp', 'crosses_att'],
  ['sot_pct', 'shots_on_target', 'shots'],
  ['xg_per_shot', 'xg', 'shots'],
  ['conversion', 'goals', 'shots'],
];

/** Short names the archetypes use, each carrying (and later ranked as) its per-90 metric. */
const ALIASES: ReadonlyArray<readonly [string, string]> = [
  ['goals', 'goals_per90'],
  ['assists', 'assists_per90'],
  ['xa', 'xa_per90'],
  ['npxg', 'npxg_per90'],
  ['shots', 'shots_per90'],
  ['key_passes', 'key_passes_per90'],
  ['dribbles', 'dribbles_per90'],
  ['crosses_comp', 'crosses_comp_per90'],
  ['prog_passes', 'progressive_passes_per90'],
];

/**
 * The metrics of a season. A player needs apps or minutes above 0 for any metric (both unknown gives none);
 * per-90 figures need minutes above 0, rates only their two fields.
 */
export function seasonMetrics(stats: SeasonStats | null | undefined): Metrics {
  const metrics: Metrics = {};
  if (!stats) return metrics;
  const field = (name: string) => numberOf(stats[name]);
  const apps = field('apps');
  const minutes = field('minutes');
  if (!((apps ?? 0) > 0 || (minutes ?? 0) > 0)) return metrics;

  if (minutes !== null && minutes > 0) {
    for (const [name, source] of PER90_SOURCES) {
      const value = field(source);
      if (value !== null) metrics[name] = (value / minutes) * 90;
    }
  }
  const touches = (field('possession_won') ?? 0) + (field('possession_lost') ?? 0);
  const factor = touches > 0 ? Math.min(1.6, Math.max(0.6, 100 / Math.max(40, touches))) : 1;
  for (const [name, per90] of POSSESSION_ADJUSTED) {
    if (metrics[per90] !== undefined) metrics[name] = metrics[per90] * factor;
  }

  const held = field('saves_held');
  const parried = field('saves_parried');
  const tipped = field('saves_tipped');
  const saves = (held ?? 0) + (parried ?? 0) + (tipped ?? 0);
  const faced = saves + (field('goals_conceded') ?? 0);
  if ((held !== null || parried !== null || tipped !== null) && faced > 0) {
    metrics.save_pct = saves / faced;
    if (saves > 0) metrics.saves_held_share = (held ?? 0) / saves;
  }

  for (const [name, part, whole] of RATIOS) {
    const top = field(part);
    const bottom = field(whole);
    if (top !== null && bottom !== null && bottom !== 0) metrics[name] = top / bottom;
  }
  for (const [alias, per90] of ALIASES) {
    if (metrics[per90] !== undefined) metrics[alias] = metrics[per90];
  }
  return metrics;
}

/** The 36 metrics that are ranked against the cohort. */
export const PERCENTILE_METRICS: readonly string[] = [
  'save_pct',
  'saves_held_share',
  'pass_pct',
  'aerial_win_pct',
  'tackle_win_pct',
  'tackles_won_padj',
  'interceptions_padj',
  'blocks_padj',
  'fouls_per90',
  'possession_won_padj',
  'possession_won_per90',
  'xa_per90',
  'open_play_key_passes',
  'crosses_comp_per90',
  'cross_pct',
  'progressive_passes_per90',
  'assists_per90',
  'key_passes_per90',
  'npxg_per90',
  'shots_per90',
  'sot_pct',
  'xg_per_shot',
  'goals_per90',
  'conversion',
  'dribbles_per90',
  'offsides_per90',
  'distance',
  'fouls_won',
  'mistakes',
  'xg_prevented',
  'pressures_comp_per90',
  'key_tackles_per90',
  'op_crosses_comp_per90',
  'shots_outside_per90',
  'goals_outside_per90',
  'fk_shots_per90',
];

const FAMILY_FLOORS: ReadonlyArray<readonly [number, readonly string[]]> = [
  [
    900,
    [
      'goals_per90',
      'npxg_per90',
      'shots_per90',
      'sot_pct',
      'xg_per_shot',
      'conversion',
      'shots_outside_per90',
      'goals_outside_per90',
      'fk_shots_per90',
    ],
  ],
  [
    900,
    [
      'assists_per90',
      'xa_per90',
      'key_passes_per90',
      'open_play_key_passes',
      'crosses_comp_per90',
      'progressive_passes_per90',
      'cross_pct',
      'op_crosses_comp_per90',
    ],
  ],
  [
    600,
    [
      'tackles_won_padj',
      'interceptions_padj',
      'tackle_win_pct',
      'possession_won_per90',
      'possession_won_padj',
      'blocks_padj',
      'aerial_win_pct',
      'distance',
      'fouls_won',
      'mistakes',
      'pressures_comp_per90',
      'key_tackles_per90',
    ],
  ],
  [1350, ['save_pct', 'saves_held_share', 'xg_prevented']],
];

/** The minutes a metric's family needs before it is ranked. */
export const MINUTES_FLOOR: Readonly<Record<string, number>> = Object.fromEntries(
  FAMILY_FLOORS.flatMap(([floor, names]) => names.map((name) => [name, floor] as const)),
);

/** The attempts a rate needs before it is ranked. */
export const ATTEMPT_FLOOR: Readonly<Record<string, readonly [string, number]>> = {
  cross_pct: ['crosses_att', 30],
  tackle_win_pct: ['tackles_att', 20],
  aerial_win_pct: ['headers_att', 40],
  sot_pct: ['shots', 20],
  xg_per_shot: ['shots', 20],
  conversion: ['shots', 20],
};

/** Metrics where fewer is better: their percentile counts as 100 minus it. */
export const INVERSE_METRICS: ReadonlySet<string> = new Set(['fouls_per90', 'offsides_per90', 'mistakes']);

/** Metrics the archetypes name that the game's statistics never give. */
export const UNAVAILABLE_METRICS: ReadonlySet<string> = new Set([
  'cross_claims',
  'big_chances',
  'dribble_pct',
  'passes_final_third',
  'prog_carries',
  'aerials',
  'dispossessed',
  'dribbled_past',
]);

/** Whether a metric of the player is ranked: a number, and the minutes and attempts its floors ask. */
export function isGraded(metric: string, value: number | undefined, stats: SeasonStats | null): boolean {
  if (typeof value !== 'number' || !Number.isFinite(value)) return false;
  const floor = MINUTES_FLOOR[metric];
  if (floor !== undefined) {
    const minutes = numberOf(stats?.minutes);
    if (minutes === null || minutes < floor) return false;
  }
  const attempts = ATTEMPT_FLOOR[metric];
  if (attempts !== undefined) {
    const count = numberOf(stats?.[attempts[0]]);
    if (count === null || count < attempts[1]) return false;
  }
  return true;
}

/**
 * The percentile of a value in an ascending list: the share of the other entries strictly below it, 0..100.
 * An empty list gives 0; a list of one gives 100 above it and no percentile otherwise.
 */
export function percentileOf(value: number, sorted: readonly number[]): number | null {
  const n = sorted.length;
  if (n === 0) return 0;
  let low = 0;
  let high = n;
  while (low < high) {
    const mid = (low + high) >> 1;
    if ((sorted[mid] as number) < value) low = mid + 1;
    else high = mid;
  }
  if (n === 1) return low > 0 ? 100 : null;
  return Math.min(100, (low / (n - 1)) * 100);
}

export type Distributions = Readonly<Record<string, readonly number[]>>;

/** The percentiles of the graded metrics in the cohort's distributions, the aliases copying their per-90 one. */
export function metricPercentiles(
  metrics: Metrics,
  stats: SeasonStats | null,
  distributions: Distributions | null,
): Record<string, number> {
  const percentiles: Record<string, number> = {};
  if (!distributions) return percentiles;
  for (const metric of PERCENTILE_METRICS) {
    const list = distributions[metric];
    const value = metrics[metric];
    if (!Array.isArray(list) || list.length === 0 || value === undefined || !isGraded(metric, value, stats))
      continue;
    const pct = percentileOf(value, list);
    if (pct !== null) percentiles[metric] = pct;
  }
  for (const [alias, per90] of ALIASES) {
    if (percentiles[per90] !== undefined) percentiles[alias] = percentiles[per90];
  }
  return percentiles;
}

export interface Archetype {
  id: string;
  name: string;
  cohort: number;
  weights: Readonly<Record<string, number>>;
}

export const ARCHETYPES: readonly Archetype[] = [
  {
    id: 'gk_shot_stopper',
    name: 'Shot-Stopper',
    cohort: 1,
    weights: {
      save_pct: 10,
      saves_held_share: 5,
      pass_pct: 5,
      xg_prevented: 5,
      cross_claims: 3,
      mistakes: 3,
    },
  },
  {
    id: 'cb_stopper',
    name: 'Stopper',
    cohort: 2,
    weights: {
      aerial_win_pct: 9,
      aerials: 4,
      tackle_win_pct: 7,
      tackles_won_padj: 5,
      interceptions_padj: 7,
      blocks_padj: 3,
      mistakes: 8,
      fouls_per90: 2,
    },
  },
  {
    id: 'fb',
    name: 'Full-Back',
    cohort: 3,
    weights: {
      tackle_win_pct: 9,
      tackles_won_padj: 6,
      interceptions_padj: 7,
      dribbled_past: 7,
      aerial_win_pct: 4,
      pass_pct: 4,
    },
  },
  {
    id: 'wb_attacking',
    name: 'Attacking Wing-Back',
    cohort: 3,
    weights: {
      xa: 9,
      open_play_key_passes: 7,
      crosses_comp: 6,
      cross_pct: 5,
      prog_passes: 6,
      prog_carries: 6,
      assists: 4,
      tackle_win_pct: 4,
    },
  },
  {
    id: 'dm_anchor',
    name: 'Anchor',
    cohort: 4,
    weights: {
      tackles_won_padj: 9,
      interceptions_padj: 9,
      tackle_win_pct: 7,
      possession_won_padj: 6,
      aerial_win_pct: 4,
      pass_pct: 5,
      dispossessed: 5,
      fouls_per90: 3,
    },
  },
  {
    id: 'dm_dlp',
    name: 'Deep-Lying Playmaker',
    cohort: 4,
    weights: {
      prog_passes: 10,
      passes_att: 6,
      pass_pct: 7,
      passes_final_third: 6,
      key_passes: 4,
      dispossessed: 6,
      interceptions_padj: 4,
    },
  },
  {
    id: 'cm_b2b',
    name: 'Box-to-Box',
    cohort: 5,
    weights: {
      prog_passes: 6,
      prog_carries: 6,
      key_passes: 5,
      npxg: 5,
      tackles_won_padj: 5,
      interceptions_padj: 5,
      possession_won: 4,
      pass_pct: 3,
      dispossessed: 3,
    },
  },
  {
    id: 'cm_playmaker',
    name: 'Playmaker',
    cohort: 5,
    weights: { xa: 9, key_passes: 8, prog_passes: 7, dribbles: 5, npxg: 4, dispossessed: 4, pass_pct: 5 },
  },
  {
    id: 'am_creator',
    name: 'Attacking Creator',
    cohort: 5,
    weights: {
      xa: 10,
      open_play_key_passes: 8,
      big_chances: 6,
      dribbles: 6,
      prog_passes: 4,
      npxg: 5,
      shots: 3,
      dispossessed: 4,
    },
  },
  {
    id: 'am_shadow_striker',
    name: 'Shadow Striker',
    cohort: 5,
    weights: { npxg: 9, shots: 6, sot_pct: 5, xg_per_shot: 5, goals: 5, xa: 4, key_passes: 3 },
  },
  {
    id: 'winger',
    name: 'Winger',
    cohort: 6,
    weights: {
      crosses_comp: 8,
      cross_pct: 5,
      xa: 9,
      open_play_key_passes: 7,
      dribbles: 6,
      dribble_pct: 4,
      assists: 5,
    },
  },
  {
    id: 'inside_forward',
    name: 'Inside Forward',
    cohort: 6,
    weights: {
      npxg: 9,
      xg_per_shot: 6,
      shots: 5,
      goals: 5,
      dribbles: 7,
      dribble_pct: 4,
      prog_carries: 5,
      xa: 4,
      dispossessed: 3,
    },
  },
  {
    id: 'st_poacher',
    name: 'Poacher',
    cohort: 7,
    weights: {
      npxg: 10,
      shots: 6,
      sot_pct: 5,
      xg_per_shot: 6,
      goals: 5,
      conversion: 4,
      aerial_win_pct: 2,
      offsides_per90: 1,
    },
  },
  {
    id: 'st_target',
    name: 'Target Man',
    cohort: 7,
    weights: { aerial_win_pct: 9, aerials: 6, fouls_won: 4, key_passes: 3, npxg: 6, goals: 5 },
  },
  {
    id: 'st_deep_lying',
    name: 'Deep-Lying Forward',
    cohort: 7,
    weights: { npxg: 8, xa: 7, key_passes: 5, goals: 4, dribbles: 4, prog_passes: 4, dispossessed: 3 },
  },
  {
    id: 'st_false_nine',
    name: 'False Nine',
    cohort: 7,
    weights: { xa: 9, key_passes: 8, prog_passes: 6, dribbles: 6, npxg: 6, shots: 3, dispossessed: 4 },
  },
  {
    id: 'st_pressing',
    name: 'Pressing Forward',
    cohort: 7,
    weights: { npxg: 7, shots: 4, dribbles: 5, possession_won: 7, distance: 5, goals: 4 },
  },
];

const ARCHETYPE_BY_ID: ReadonlyMap<string, Archetype> = new Map(ARCHETYPES.map((a) => [a.id, a]));

export function archetypeById(id: string): Archetype | null {
  return ARCHETYPE_BY_ID.get(id) ?? null;
}

/** The archetype a cohort is graded as when the player's best role names none. */
export const COHORT_DEFAULT_ARCHETYPE: Readonly<Record<number, string>> = {
  1: 'gk_shot_stopper',
  2: 'cb_stopper',
  3: 'fb',
  4: 'dm_anchor',
  5: 'cm_b2b',
  6: 'winger',
  7: 'st_poacher',
};

const ROLES_OF_ARCHETYPE: ReadonlyArray<readonly [string, readonly string[]]> = [
  ['gk_shot_stopper', ['Goalkeeper', 'BallPlayingGoalkeeper', 'NoNonsenseGoalkeeper']],
  [
    'cb_stopper',
    [
      'CentralDefender',
      'BallPlayingDefender',
      'NoNonsenseCentreBack',
      'Libero',
      'WideCentreBack',
      'OverlappingCentreBack',
    ],
  ],
  ['fb', ['FullBack', 'InvertedFullBack', 'InvertedWingBack']],
  ['wb_attacking', ['WingBack', 'AdvancedWingBack', 'PlaymakingWingBack']],
  ['dm_anchor', ['DefensiveMidfielder', 'HalfBack']],
  ['dm_dlp', ['DeepLyingPlaymaker']],
  [
    'cm_b2b',
    [
      'BoxToBoxMidfielder',
      'BoxToBoxPlaymaker',
      'CentralMidfielder',
      'ChannelMidfielder',
      'WideCentralMidfielder',
    ],
  ],
  ['cm_playmaker', ['MidfieldPlaymaker', 'AdvancedPlaymaker']],
  ['am_creator', ['AttackingMidfielder', 'Trequartista']],
  ['am_shadow_striker', ['ShadowStriker']],
  ['winger', ['Winger', 'WideMidfielder', 'WidePlaymaker']],
  ['inside_forward', ['WideForward', 'InsideForward', 'InvertedWinger']],
  ['st_poacher', ['CentreForward', 'Poacher']],
  ['st_target', ['TargetMan']],
  ['st_deep_lying', ['DeepLyingForward']],
  ['st_false_nine', ['FalseNumberNine']],
  ['st_pressing', ['ChannelForward']],
];

/** The archetype of each in-possession role. */
export const ROLE_ARCHETYPE: Readonly<Record<string, string>> = Object.fromEntries(
  ROLES_OF_ARCHETYPE.flatMap(([archetype, roles]) => roles.map((role) => [role, archetype] as const)),
);

export const COHORT_LABELS: Readonly<Record<number, string>> = {
  1: 'GK',
  2: 'CB',
  3: 'FB/WB',
  4: 'DM',
  5: 'Central / attacking-central MF',
  6: 'Wide attackers',
  7: 'Strikers',
};

export interface Contribution {
  metric: string;
  weight: number;
  percentile: number;
  points: number;
}

export interface ProductionScore {
  S: number | null;
  lowConfidence: boolean;
  contributions: Contribution[];
  dropped: Array<{ metric: string; why: 'missing' | 'no-percentile' }>;
}

const round1 = (value: number) => Math.round(value * 10) / 10;

/** The production score S of an archetype: its weighted mean of the player's percentiles, 0..100. */
export function productionScore(
  archetype: Archetype,
  percentiles: Readonly<Record<string, number>>,
): ProductionScore {
  const contributions: Contribution[] = [];
  const dropped: ProductionScore['dropped'] = [];
  let points = 0;
  let weights = 0;
  for (const [metric, weight] of Object.entries(archetype.weights)) {
    if (!(weight > 0)) continue;
    if (UNAVAILABLE_METRICS.has(metric)) {
      dropped.push({ metric, why: 'missing' });
      continue;
    }
    const percentile = percentiles[metric];
    if (typeof percentile !== 'number' || !Number.isFinite(percentile)) {
      dropped.push({ metric, why: 'no-percentile' });
      continue;
    }
    const counted = INVERSE_METRICS.has(metric) ? 100 - percentile : percentile;
    contributions.push({ metric, weight, percentile: counted, points: weight * counted });
    points += weight * counted;
    weights += weight;
  }
  contributions.sort((a, b) => b.points - a.points);
  if (contributions.length === 0) return { S: null, lowConfidence: true, contributions, dropped };
  return { S: round1(points / weights), lowConfidence: contributions.length < 3, contributions, dropped };
}

export type Quadrant = 'clean' | 'projection-candidate' | 'regression-risk' | 'avoid';

export function quadrantOf(attrA: number, S: number | null): Quadrant {
  const s = S ?? 0;
  if (attrA >= 50) return s >= 50 ? 'clean' : 'projection-candidate';
  return s >= 50 ? 'regression-risk' : 'avoid';
}

export interface MoneyballFlags {
  striker?: 'buy' | 'sell-high';
  creator?: true;
}

const TOLERANCE = 1e-9;
const atLeast = (value: number, threshold: number) => value >= threshold - TOLERANCE;

/** Buy-low and sell-high signs of a striker's finishing, and a creator whose assists lag his chances. */
export function moneyballFlags(metrics: Metrics, stats: SeasonStats | null): MoneyballFlags {
  const flags: MoneyballFlags = {};
  const minutes = numberOf(stats?.minutes);
  if (minutes === null || !atLeast(minutes, 900)) return flags;
  const shots = numberOf(stats?.shots);
  const npxg = metrics.npxg_per90;
  const goals = metrics.goals_per90;
  if (shots !== null && atLeast(shots, 60) && npxg !== undefined && goals !== undefined) {
    if (atLeast(npxg - goals, 0.1)) flags.striker = 'buy';
    else if (atLeast(goals - npxg, 0.15)) flags.striker = 'sell-high';
  }
  const xa = metrics.xa_per90;
  const assists = metrics.assists_per90;
  if (xa !== undefined && assists !== undefined && atLeast(xa - assists, 0.15)) flags.creator = true;
  return flags;
}

export type PerformanceReason = 'ok' | 'no-derivable-metrics' | 'no-stats' | 'insufficient-sample';

export interface Performance {
  grade: string | null;
  score: number | null;
  lowConfidence: boolean;
  reason: PerformanceReason;
}

function performanceOf(production: ProductionScore, stats: SeasonStats | null): Performance {
  if (production.S !== null) {
    return {
      grade: recGrade(production.S),
      score: production.S,
      lowConfidence: production.lowConfidence,
      reason: 'ok',
    };
  }
  const minutes = numberOf(stats?.minutes);
  const reason: PerformanceReason =
    production.dropped.length > 0 && production.dropped.every((d) => d.why === 'missing')
      ? 'no-derivable-metrics'
      : minutes === null || !(minutes > 0)
        ? 'no-stats'
        : 'insufficient-sample';
  return { grade: null, score: null, lowConfidence: true, reason };
}

export type RecommendationBasis = 'blend' | 'attributes-only' | 'none';

export interface Recommendation {
  grade: string | null;
  score: number | null;
  adjustedS: number | null;
  attrA: number;
  alpha: number | null;
  leagueFactor: number;
  leagueKnown: boolean;
  referenceKnown: boolean;
  basis: RecommendationBasis;
  lowConfidence: boolean;
  reason: 'ok' | 'no-reference-league';
}

/** The metrics that grow with the strength of the league they were made in. */
export const VOLUME_METRICS: readonly string[] = [
  'goals_per90',
  'npxg_per90',
  'shots_per90',
  'goals',
  'npxg',
  'shots',
  'assists_per90',
  'xa_per90',
  'key_passes_per90',
  'chances_created_per90',
  'crosses_comp_per90',
  'progressive_passes_per90',
  'dribbles_per90',
  'open_play_key_passes',
  'assists',
  'xa',
  'key_passes',
  'crosses_comp',
  'prog_passes',
  'dribbles',
];

/** One cohort's breakpoints as the back end answers them. */
export interface BreakpointGroup {
  cohort: number;
  base: Distributions;
  adjusted: Distributions;
}

/** The breakpoints of one sex and reference league, with the reference they were asked with. */
export interface Breakpoints {
  groups: readonly BreakpointGroup[];
  refRep: number | null;
  refKnown: boolean;
}

export interface MoneyballInput {
  uid: number;
  stats: SeasonStats | null;
  /** The best in-possession attribute fit, 0..100; 0 where attributes are not shown. */
  attrA: number;
  /** The best in-possession role id; empty where attributes are not shown. */
  bestRole: string;
  bestPositionShort: string;
  leagueRep: number | null;
}

export interface MoneyballEvaluation {
  cohort: number;
  cohortLabel: string;
  archetypeId: string;
  S: number | null;
  roleFit: number;
  quadrant: Quadrant;
  lowConfidence: boolean;
  flags: MoneyballFlags;
  perMetricPercentiles: Record<string, number>;
  perMetricValues: Record<string, number>;
  performance: Performance;
  recommendation: Recommendation;
}

function recommendationOf(
  input: MoneyballInput,
  metrics: Metrics,
  group: BreakpointGroup | null,
  archetype: Archetype,
  breakpoints: Breakpoints,
): Recommendation {
  const attrA = input.attrA;
  if (!breakpoints.refKnown) {
    return {
      grade: null,
      score: null,
      adjustedS: null,
      attrA,
      alpha: null,
      leagueFactor: 1,
      leagueKnown: false,
      referenceKnown: false,
      basis: 'none',
      lowConfidence: true,
      reason: 'no-reference-league',
    };
  }
  const league = leagueFactorOf(input.leagueRep, breakpoints.refRep);
  const scaled: Metrics = { ...metrics };
  for (const name of VOLUME_METRICS) {
    const value = scaled[name];
    if (value !== undefined) scaled[name] = value * league.factor;
  }
  const adjusted = productionScore(
    archetype,
    metricPercentiles(scaled, input.stats, group ? group.adjusted : null),
  );
  const common = {
    adjustedS: adjusted.S,
    attrA,
    leagueFactor: league.factor,
    leagueKnown: league.known,
    referenceKnown: true,
    reason: 'ok' as const,
  };
  if (adjusted.S === null) {
    const score = round1(clamp(attrA, 0, 100));
    return {
      ...common,
      grade: recGrade(score),
      score,
      alpha: 1,
      basis: 'attributes-only',
      lowConfidence: true,
    };
  }
  const minutes = numberOf(input.stats?.minutes);
  const alpha = evidenceWeight(minutes);
  const score = round1(blendWithEvidence(attrA, adjusted.S, minutes));
  return {
    ...common,
    grade: recGrade(score),
    score,
    alpha,
    basis: 'blend',
    lowConfidence: adjusted.lowConfidence,
  };
}

/** The Moneyball evaluation of one player against the breakpoints of his sex and the reference league. */
export function evaluateMoneyball(input: MoneyballInput, breakpoints: Breakpoints): MoneyballEvaluation {
  const cohort = positionCohort(input.bestPositionShort);
  const group = breakpoints.groups.find((g) => g.cohort === cohort) ?? null;
  const stats = input.stats;
  const metrics = seasonMetrics(stats);
  const percentiles = metricPercentiles(metrics, stats, group ? group.base : null);
  const archetype =
    archetypeById(ROLE_ARCHETYPE[input.bestRole] ?? '') ??
    (archetypeById(COHORT_DEFAULT_ARCHETYPE[cohort] ?? 'cm_b2b') as Archetype);
  const production = productionScore(archetype, percentiles);
  const S = production.S;
  const minutes = numberOf(stats?.minutes);
  const roleFit = S === null ? input.attrA : round1(blendWithEvidence(input.attrA, S, minutes));
  const perMetricValues: Record<string, number> = {};
  for (const metric of Object.keys(percentiles)) {
    const value = metrics[metric];
    if (typeof value === 'number' && Number.isFinite(value)) perMetricValues[metric] = value;
  }
  return {
    cohort,
    cohortLabel: COHORT_LABELS[cohort] ?? '',
    archetypeId: archetype.id,
    S,
    roleFit,
    quadrant: quadrantOf(input.attrA, S),
    lowConfidence: production.lowConfidence,
    flags: moneyballFlags(metrics, stats),
    perMetricPercentiles: percentiles,
    perMetricValues,
    performance: performanceOf(production, stats),
    recommendation: recommendationOf(input, metrics, group, archetype, breakpoints),
  };
}
