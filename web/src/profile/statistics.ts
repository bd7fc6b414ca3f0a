import { i18n } from '../i18n';
import { formatDecimal } from '../i18n/format';

export type DerivedFormat = 'integer' | 'signed' | 'percent' | 'rate';

/** A derived season statistic: its row field, label key and format. */
export interface DerivedStatistic {
  key: string;
  format: DerivedFormat;
}

/** The derived statistics in display order. */
export const DERIVED_STATISTICS: readonly DerivedStatistic[] = [
  { key: 'non_penalty_goals', format: 'integer' },
  { key: 'non_penalty_goals_per90', format: 'rate' },
  { key: 'non_penalty_finishing_delta', format: 'signed' },
  { key: 'penalty_conversion', format: 'percent' },
  { key: 'penalties_missed', format: 'integer' },
  { key: 'saves_parried_share', format: 'percent' },
  { key: 'saves_tipped_share', format: 'percent' },
  { key: 'clean_sheet_rate', format: 'percent' },
  { key: 'op_cross_pct', format: 'percent' },
  { key: 'progressive_pass_share', format: 'percent' },
  { key: 'possession_win_share', format: 'percent' },
  { key: 'assists_minus_xa', format: 'signed' },
  { key: 'fouls_drawn_minus_committed', format: 'signed' },
  { key: 'matches_win_rate', format: 'percent' },
  { key: 'player_of_match_rate', format: 'percent' },
  { key: 'career_goal_rate', format: 'rate' },
  { key: 'intl_goal_rate', format: 'rate' },
  { key: 'youth_goal_rate', format: 'rate' },
];

export function derivedStatisticLabel(key: string): string {
  return i18n.t(`stat.derived.${key}`);
}

/** A derived value in its format: integers rounded, signed with one decimal, per cent rounded, rates with two. */
export function formatDerived(value: unknown, format: DerivedFormat): string {
  if (typeof value !== 'number' || !Number.isFinite(value)) return '—';
  switch (format) {
    case 'integer':
      return String(Math.round(value));
    case 'signed':
      return `${value >= 0 ? '+' : ''}${formatDecimal(value, 1)}`;
    case 'percent':
      return `${Math.round(value)}%`;
    case 'rate':
      return formatDecimal(value, 2);
  }
}

/** The derived statistics with their labels and formats. */
export function derivedStatistics(): Array<DerivedStatistic & { label: string }> {
  return DERIVED_STATISTICS.map((stat) => ({ ...stat, label: derivedStatisticLabel(stat.key) }));
}

export type StatisticGroup = 'attacking' | 'passing' | 'defending' | 'goalkeeping' | 'general' | 'derived';
export type StatisticKind = 'count' | 'ratio' | 'derived';

export interface StatisticMetric {
  key: string;
  group: StatisticGroup;
  kind: StatisticKind;
  /** Counting metrics other than apps and minutes can be shown per 90 minutes. */
  per90: boolean;
  label: string;
  /** The row's value; undefined when the row does not carry the metric. */
  valueOf(row: Readonly<Record<string, unknown>>): number | null | undefined;
}

const RATIOS = new Set([
  'conversion',
  'pass_pct',
  'cross_pct',
  'tackle_pct',
  'aerial_pct',
  'press_pct',
  'save_pct',
  'avg_rating',
]);

const GROUPS: ReadonlyArray<[StatisticGroup, readonly string[]]> = [
  [
    'attacking',
    [
      'goals',
      'assists',
      'xg',
      'npxg',
      'xa',
      'xa_open',
      'shots',
      'shots_on_target',
      'shots_blocked',
      'shots_outside',
      'goals_outside',
      'fk_shots',
      'conversion',
      'finishing_delta',
      'chances_created',
      'key_passes',
      'op_key_passes',
      'dribbles',
      'pen_taken',
      'pen_scored',
      'offsides',
    ],
  ],
  [
    'passing',
    [
      'passes_att',
      'passes_comp',
      'pass_pct',
      'progressive_passes',
      'crosses_att',
      'crosses_comp',
      'cross_pct',
      'op_crosses_att',
      'op_crosses_comp',
    ],
  ],
  [
    'defending',
    [
      'tackles_att',
      'tackles_won',
      'tackle_pct',
      'key_tackles',
      'interceptions',
      'blocks',
      'clearances',
      'headers_att',
      'headers_won',
      'aerial_pct',
      'possession_won',
      'possession_lost',
      'pressures_att',
      'pressures_comp',
      'press_pct',
      'fouls',
      'fouls_drawn',
      'errors_to_goals',
    ],
  ],
  [
    'goalkeeping',
    [
      'saves_held',
      'saves_parried',
      'saves_tipped',
      'saves_total',
      'save_pct',
      'goals_conceded',
      'clean_sheets',
      'gk_xg_prevented',
    ],
  ],
  [
    'general',
    [
      'apps',
      'minutes',
      'avg_rating',
      'matches_won',
      'player_of_match',
      'yellow_cards',
      'red_cards',
      'distance_km',
      'sprints',
    ],
  ],
];

/** A statistic's label: its own text where there is one, else the key with blanks for underscores. */
export function statisticLabel(key: string): string {
  const fallback = key.replace(/_/g, ' ').replace(/^./, (c) => c.toUpperCase());
  return i18n.t(`stat.metric.${key}`, { defaultValue: fallback });
}

function rowValue(key: string) {
  return (row: Readonly<Record<string, unknown>>) => {
    if (!(key in row)) return undefined;
    const value = row[key];
    return typeof value === 'number' ? value : null;
  };
}

/** Every statistic metric by group, then the derived metrics. */
export function statisticsCatalogue(): StatisticMetric[] {
  const metrics: StatisticMetric[] = [];
  for (const [group, keys] of GROUPS) {
    for (const key of keys) {
      const kind: StatisticKind = RATIOS.has(key) ? 'ratio' : 'count';
      metrics.push({
        key,
        group,
        kind,
        per90: kind === 'count' && key !== 'apps' && key !== 'minutes',
        label: statisticLabel(key),
        valueOf: rowValue(key),
      });
    }
  }
  for (const { key } of DERIVED_STATISTICS)
    metrics.push({
      key,
      group: 'derived',
      kind: 'derived',
      per90: false,
      label: derivedStatisticLabel(key),
      valueOf: rowValue(key),
    });
  return metrics;
}
