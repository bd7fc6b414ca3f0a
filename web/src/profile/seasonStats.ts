import { i18n } from '../i18n/i18n';
import { finiteNumber } from '../shared/numbers';
import { formatCount, formatDecimal, formatSigned } from '../i18n/format';

export type StatsRow = Readonly<Record<string, unknown>>;
export type ReadingState = 'none' | 'played' | 'didNotPlay';
export type StatsGroup = 'attacking' | 'passing' | 'defending' | 'goalkeeping' | 'general';

const num = (row: StatsRow | null, key: string) => (row ? finiteNumber(row[key]) : null);

/** No row (or neither appearances nor minutes known) is no reading; then minutes above 0, or without minutes appearances above 0, is played. */
export function readingState(row: StatsRow | null): ReadingState {
  const apps = num(row, 'apps');
  const minutes = num(row, 'minutes');
  if (!row || (apps === null && minutes === null)) return 'none';
  // Known minutes decide: appearances of 0 minutes (an unused substitute's) are no playing time.
  if (minutes !== null) return minutes > 0 ? 'played' : 'didNotPlay';
  return (apps ?? 0) > 0 ? 'played' : 'didNotPlay';
}

export function countText(value: number | null): string {
  return value === null ? '—' : formatCount(value);
}

function decimals(places: number) {
  return (value: number | null) => (value === null ? '—' : formatDecimal(value, places));
}

function signedOne(value: number | null): string {
  return value === null ? '—' : formatSigned(value, 1);
}

/** A ratio as a whole per cent; "—" when a part is unknown or the denominator is not above 0. */
export function ratioText(numerator: number | null, denominator: number | null): string {
  if (numerator === null || denominator === null || denominator <= 0) return '—';
  return `${Math.round((numerator / denominator) * 100)}%`;
}

/** The goalkeeper's saves: held, parried and tipped, missing ones as 0; unknown when all three are. */
export function totalSaves(row: StatsRow | null): number | null {
  const parts = ['saves_held', 'saves_parried', 'saves_tipped'].map((key) => num(row, key));
  if (parts.every((part) => part === null)) return null;
  return parts.reduce<number>((sum, part) => sum + (part ?? 0), 0);
}

/** Appearances: "starts (substitute appearances)" when both add up to the count, else the count. */
export function appearancesText(row: StatsRow | null): string {
  const apps = num(row, 'apps');
  const starts = num(row, 'starts');
  const subs = num(row, 'sub_apps');
  if (apps !== null && starts !== null && subs !== null && starts + subs === apps)
    return `${countText(starts)} (${countText(subs)})`;
  return countText(apps);
}

export interface StatsMetric {
  label: string;
  text: (row: StatsRow | null) => string;
  /** Shown even when he did not play. */
  always?: boolean;
}

const count = (label: string, key: string): StatsMetric => ({
  label,
  text: (row) => countText(num(row, key)),
});
const oneDecimal = (label: string, key: string): StatsMetric => ({
  label,
  text: (row) => decimals(1)(num(row, key)),
});
const ratio = (label: string, numerator: string, denominator: string): StatsMetric => ({
  label,
  text: (row) => ratioText(num(row, numerator), num(row, denominator)),
});

/** The key of a statistic's or group's English label: its words in camel case ("Save %" is `season.label.save`). */
export function seasonLabelKey(label: string): string {
  const words = label.match(/[A-Za-z0-9]+/g) ?? [];
  const name = words.map((word, i) =>
    i === 0 ? word.toLowerCase() : word[0]!.toUpperCase() + word.slice(1),
  );
  return `season.label.${name.join('')}`;
}

/** A statistic's or group's label in the user's language. */
export function seasonLabel(label: string): string {
  return i18n.t(seasonLabelKey(label), { defaultValue: label });
}

/** The statistics table: five groups of labelled metrics. */
export const STATS_TABLE: ReadonlyArray<{
  group: StatsGroup;
  title: string;
  metrics: readonly StatsMetric[];
}> = [
  {
    group: 'attacking',
    title: 'Attacking',
    metrics: [
      count('Goals', 'goals'),
      count('Assists', 'assists'),
      oneDecimal('xG', 'xg'),
      oneDecimal('npxG', 'npxg'),
      oneDecimal('xA', 'xa'),
      oneDecimal('xA (open play)', 'xa_open'),
      count('Shots', 'shots'),
      count('Shots on target', 'shots_on_target'),
      count('Shots blocked', 'shots_blocked'),
      count('Shots outside box', 'shots_outside'),
      count('Goals outside box', 'goals_outside'),
      count('Free-kick shots', 'fk_shots'),
      ratio('Conversion', 'goals', 'shots'),
      { label: 'Finishing (G−xG)', text: (row) => signedOne(num(row, 'finishing_delta')) },
      count('Chances created', 'chances_created'),
      count('Key passes', 'key_passes'),
      count('Key passes (open play)', 'op_key_passes'),
      count('Dribbles', 'dribbles'),
      count('Penalties taken', 'pen_taken'),
      count('Penalties scored', 'pen_scored'),
      count('Offsides', 'offsides'),
    ],
  },
  {
    group: 'passing',
    title: 'Passing',
    metrics: [
      count('Passes attempted', 'passes_att'),
      count('Passes completed', 'passes_comp'),
      ratio('Pass completion', 'passes_comp', 'passes_att'),
      count('Progressive passes', 'progressive_passes'),
      count('Crosses attempted', 'crosses_att'),
      count('Crosses completed', 'crosses_comp'),
      ratio('Cross completion', 'crosses_comp', 'crosses_att'),
      count('Crosses attempted (open play)', 'op_crosses_att'),
      count('Crosses completed (open play)', 'op_crosses_comp'),
    ],
  },
  {
    group: 'defending',
    title: 'Defending',
    metrics: [
      count('Tackles attempted', 'tackles_att'),
      count('Tackles won', 'tackles_won'),
      ratio('Tackle success', 'tackles_won', 'tackles_att'),
      count('Key tackles', 'key_tackles'),
      count('Interceptions', 'interceptions'),
      count('Blocks', 'blocks'),
      count('Clearances', 'clearances'),
      count('Headers attempted', 'headers_att'),
      count('Headers won', 'headers_won'),
      ratio('Aerials won', 'headers_won', 'headers_att'),
      count('Possession won', 'possession_won'),
      count('Possession lost', 'possession_lost'),
      count('Pressures attempted', 'pressures_att'),
      count('Pressures completed', 'pressures_comp'),
      ratio('Pressure success', 'pressures_comp', 'pressures_att'),
      count('Fouls', 'fouls'),
      count('Fouls drawn', 'fouls_drawn'),
      count('Errors leading to goal', 'errors_to_goals'),
    ],
  },
  {
    group: 'goalkeeping',
    title: 'Goalkeeping',
    metrics: [
      count('Saves held', 'saves_held'),
      count('Saves parried', 'saves_parried'),
      count('Saves tipped', 'saves_tipped'),
      { label: 'Total saves', text: (row) => countText(totalSaves(row)) },
      {
        label: 'Save %',
        text: (row) => {
          const saves = totalSaves(row);
          const conceded = num(row, 'goals_conceded');
          return ratioText(saves, saves === null || conceded === null ? null : saves + conceded);
        },
      },
      count('Goals conceded', 'goals_conceded'),
      count('Clean sheets', 'clean_sheets'),
      oneDecimal('xG prevented', 'gk_xg_prevented'),
    ],
  },
  {
    group: 'general',
    title: 'General',
    metrics: [
      { label: 'Appearances', text: appearancesText, always: true },
      { ...count('Minutes', 'minutes'), always: true },
      { label: 'Average rating', text: (row) => decimals(2)(num(row, 'avg_rating')) },
      count('Matches won', 'matches_won'),
      count('Player of the match', 'player_of_match'),
      count('Yellow cards', 'yellow_cards'),
      count('Red cards', 'red_cards'),
      oneDecimal('Distance covered (km)', 'distance_km'),
      count('Sprints', 'sprints'),
    ],
  },
];

/** A metric's text as the reading allows: all "—" without a row, only appearances and minutes when he did not play. */
export function metricText(metric: StatsMetric, row: StatsRow | null): string {
  const state = readingState(row);
  if (!row) return '—';
  if (state === 'didNotPlay' && !metric.always) return '—';
  return metric.text(row);
}

/** The groups open at first, by cohort. */
export function openGroups(cohort: number): StatsGroup[] {
  switch (cohort) {
    case 1:
      return ['goalkeeping', 'general'];
    case 2:
    case 3:
      return ['defending', 'passing', 'general'];
    case 4:
      return ['passing', 'defending', 'general'];
    case 5:
      return ['attacking', 'passing', 'general'];
    case 6:
    case 7:
      return ['attacking', 'general'];
    default:
      return ['general'];
  }
}

/** The label of a rank tile's statistic, by the statistic it comes from. */
export const RANK_LABELS: Readonly<Record<string, string>> = {
  key_tackles: 'Key tackles',
  pressures_comp: 'Pressures completed',
  errors_to_goals: 'Errors leading to goal',
  distance_km: 'Distance covered (km)',
  op_crosses_comp: 'Crosses completed (open play)',
  fouls_drawn: 'Fouls drawn',
  shots_outside: 'Shots outside box',
  goals_outside: 'Goals outside box',
  fk_shots: 'Free-kick shots',
};

/** The per-90 values of the rank tiles' statistics: count / minutes × 90. */
export function rankValues(row: StatsRow | null, statKeys: Readonly<Record<string, string>>) {
  const minutes = num(row, 'minutes');
  const values: Record<string, number | null> = {};
  for (const [metric, key] of Object.entries(statKeys)) {
    const value = num(row, key);
    values[metric] = value === null || minutes === null || minutes <= 0 ? null : (value / minutes) * 90;
  }
  return values;
}

/** The rating ring's arc in degrees: (rating − 5.5) / 3 of a turn, kept within an empty and a full ring. */
export function ratingArc(rating: number): number {
  return Math.min(360, Math.max(0, ((rating - 5.5) / 3) * 360));
}

/** The rating band: 7.4 excellent, 7.0 good, 6.6 average, below low. */
export function ratingBand(rating: number): 'exc' | 'good' | 'avg' | 'low' {
  return rating >= 7.4 ? 'exc' : rating >= 7 ? 'good' : rating >= 6.6 ? 'avg' : 'low';
}

export interface FormPoint {
  x: number;
  y: number;
  rating: number;
  /** A rating of 0 or less keeps its place but is neither joined nor dotted. */
  played: boolean;
}

/** The recent ratings, oldest first, placed in the 150 × 34 drawing; none with fewer than two played. */
export function formPoints(formJson: unknown): FormPoint[] | null {
  if (typeof formJson !== 'string') return null;
  let list: unknown;
  try {
    list = JSON.parse(formJson);
  } catch {
    return null;
  }
  if (!Array.isArray(list)) return null;
  const ratings = list.filter((v): v is number => typeof v === 'number' && Number.isFinite(v));
  if (ratings.filter((r) => r > 0).length < 2) return null;
  const n = ratings.length;
  return ratings.map((rating, i) => ({
    x: 3 + (i / (n - 1)) * 144,
    y: 31 - ((rating - 4) / 6) * 28,
    rating,
    played: rating > 0,
  }));
}

export interface CareerRow {
  key: 'club' | 'intl' | 'youth';
  count: number;
  goals: number | null;
  rate: string | null;
}

/** The career rows with a count above 0, each with its goals per game when it can be worked out. */
export function careerRows(row: StatsRow | null): CareerRow[] {
  const rows: CareerRow[] = [];
  for (const [key, countKey, goalsKey] of [
    ['club', 'career_apps', 'career_goals'],
    ['intl', 'intl_caps', 'intl_goals'],
    ['youth', 'youth_apps', 'youth_goals'],
  ] as const) {
    const games = num(row, countKey);
    if (games === null || games <= 0) continue;
    const goals = num(row, goalsKey);
    rows.push({ key, count: games, goals, rate: goals === null ? null : (goals / games).toFixed(2) });
  }
  return rows;
}
