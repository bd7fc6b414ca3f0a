import { formatDecimal, formatPercent, formatSigned, formatUpTo, i18n } from '../i18n';
import { bandColour, type Band } from '../money';
import { finiteNumber } from '../shared/numbers';

/** Position group 1 (goalkeeper) to 7 (striker) of a position code. */
export function statPositionGroup(code: string | null | undefined): number {
  const pos = (code ?? '').trim().toUpperCase();
  if (pos === 'GK') return 1;
  if (pos.startsWith('ST')) return 7;
  if (pos === 'ML' || pos === 'MR' || pos === 'AML' || pos === 'AMR') return 6;
  if (pos.startsWith('AM') || pos.startsWith('MC') || pos === 'M') return 5;
  if (pos.startsWith('WB')) return 3;
  if (pos.startsWith('DM')) return 4;
  if (pos === 'DC' || pos === 'DCL' || pos === 'DCR') return 2;
  if (pos === 'DL' || pos === 'DR') return 3;
  if (pos.startsWith('D')) return 2;
  return 5;
}

/** [average, good, excellent]; a value at or above a threshold reaches its band. */
const BAND_THRESHOLDS: Readonly<Record<string, readonly [number, number, number]>> = {
  goals: [3, 8, 14],
  assists: [2, 6, 10],
  shots_p90: [1, 2, 3],
  keyp_p90: [0.8, 1.6, 2.4],
  conv_pct: [9, 15, 22],
  pass_pct: [74, 82, 88],
  prog_p90: [3, 5, 7],
  tack_p90: [1.2, 2, 3],
  int_p90: [1, 1.6, 2.4],
  press_p90: [3, 6, 10],
  clear_p90: [2, 3.5, 5],
  aerial_pct: [46, 58, 70],
  save_pct: [64, 72, 78],
  conceded_p90: [2, 1.3, 0.9],
  rating: [6.6, 7, 7.4],
  xg: [3, 7, 12],
  xa: [2, 5, 9],
  gk_xgp: [0, 2, 5],
  finishing: [-1, 1, 3],
};

/** Lower is better for these keys: a value at or below a threshold reaches its band. */
const REVERSED = new Set(['conceded_p90']);

export function statBand(key: string, value: number): Band {
  const thresholds = BAND_THRESHOLDS[key];
  if (!thresholds) return 'avg';
  const [avg, good, exc] = thresholds;
  const reaches = REVERSED.has(key) ? (limit: number) => value <= limit : (limit: number) => value >= limit;
  if (reaches(exc)) return 'exc';
  if (reaches(good)) return 'good';
  if (reaches(avg)) return 'avg';
  return 'low';
}

export interface BandChip {
  k: string;
  label: string;
  disp: string;
  band: Band;
}

type StatsRow = Readonly<Record<string, unknown>>;

function num(row: StatsRow, key: string): number | null {
  return finiteNumber(row[key]);
}

function per90(value: number | null, minutes: number | null): number | null {
  if (value === null || minutes === null || minutes <= 0) return null;
  return Math.round((value / (minutes / 90)) * 10) / 10;
}

function pct(part: number | null, whole: number | null): number | null {
  if (part === null || whole === null || whole <= 0) return null;
  return Math.round((part / whole) * 100);
}

/** Up to six graded readouts of a season for the player's position. */
export function seasonStatBands(row: StatsRow, bestPosition: string | null | undefined): BandChip[] {
  const group = statPositionGroup(bestPosition);
  const minutes = num(row, 'minutes');
  const chips: BandChip[] = [];
  const add = (k: string, labelKey: string, value: number | null, disp: (v: number) => string) => {
    if (value === null || !Number.isFinite(value)) return;
    chips.push({
      k,
      label: i18n.t(`players.bands.${labelKey}`),
      disp: disp(value),
      band: statBand(k, value),
    });
  };
  const plain = (v: number) => formatUpTo(v, 1);
  const oneDecimal = (v: number) => formatDecimal(v, 1);
  const percent = (v: number) => formatPercent(v, 0);
  const passPct = (() => {
    const att = num(row, 'passes_att');
    return att !== null && att > 0 ? pct(num(row, 'passes_comp') ?? 0, att) : null;
  })();

  if (group >= 5) {
    const goals = num(row, 'goals');
    const shots = num(row, 'shots');
    add('goals', 'goals', goals, plain);
    add('assists', 'assists', num(row, 'assists'), plain);
    add('finishing', 'finishing', num(row, 'finishing_delta'), (v) => formatSigned(v, 1));
    add('xg', 'xg', num(row, 'xg'), oneDecimal);
    add('shots_p90', 'shotsP90', per90(shots, minutes), oneDecimal);
    add('keyp_p90', 'keyPassesP90', per90(num(row, 'key_passes'), minutes), oneDecimal);
    if (shots !== null && shots > 0 && goals !== null)
      add('conv_pct', 'conversion', pct(goals, shots), percent);
  }
  if (group === 5 || group === 4) {
    add('prog_p90', 'progPassesP90', per90(num(row, 'progressive_passes'), minutes), oneDecimal);
    add('pass_pct', 'passCompletion', passPct, percent);
    add('tack_p90', 'tacklesP90', per90(num(row, 'tackles_won'), minutes), oneDecimal);
    add('int_p90', 'interceptionsP90', per90(num(row, 'interceptions'), minutes), oneDecimal);
    add('press_p90', 'pressuresP90', per90(num(row, 'pressures_comp'), minutes), oneDecimal);
  }
  if (group === 2 || group === 3) {
    add('tack_p90', 'tacklesP90', per90(num(row, 'tackles_won'), minutes), oneDecimal);
    add('int_p90', 'interceptionsP90', per90(num(row, 'interceptions'), minutes), oneDecimal);
    add('clear_p90', 'clearancesP90', per90(num(row, 'clearances'), minutes), oneDecimal);
    const headers = num(row, 'headers_att');
    if (headers !== null && headers > 0)
      add('aerial_pct', 'aerials', pct(num(row, 'headers_won') ?? 0, headers), percent);
    add('pass_pct', 'passCompletion', passPct, percent);
  }
  if (group === 1) {
    const saveParts = ['saves_held', 'saves_parried', 'saves_tipped'].map((key) => num(row, key));
    const conceded = num(row, 'goals_conceded') ?? 0;
    if (saveParts.some((part) => part !== null)) {
      const saves = saveParts.reduce<number>((sum, part) => sum + (part ?? 0), 0);
      if (saves + conceded > 0) add('save_pct', 'savePct', pct(saves, saves + conceded), percent);
    }
    add('conceded_p90', 'concededP90', per90(num(row, 'goals_conceded'), minutes), (v) =>
      formatDecimal(v, 2),
    );
    add('clean_sheets', 'cleanSheets', num(row, 'clean_sheets'), plain);
    add('gk_xgp', 'xgPrevented', num(row, 'gk_xg_prevented'), oneDecimal);
    add('pass_pct', 'distribution', passPct, percent);
  }
  return chips.slice(0, 6);
}

/** The per-90 metrics shown for each position group, in order. */
const COHORT_METRICS: Readonly<Record<number, readonly string[]>> = {
  1: ['mistakes'],
  2: ['key_tackles_per90', 'pressures_comp_per90', 'mistakes', 'distance'],
  3: ['op_crosses_comp_per90', 'key_tackles_per90', 'pressures_comp_per90', 'distance', 'mistakes'],
  4: ['key_tackles_per90', 'pressures_comp_per90', 'distance', 'fouls_won', 'mistakes'],
  5: [
    'pressures_comp_per90',
    'distance',
    'shots_outside_per90',
    'goals_outside_per90',
    'fouls_won',
    'fk_shots_per90',
  ],
  6: [
    'op_crosses_comp_per90',
    'shots_outside_per90',
    'goals_outside_per90',
    'fouls_won',
    'pressures_comp_per90',
    'distance',
  ],
  7: [
    'shots_outside_per90',
    'goals_outside_per90',
    'fouls_won',
    'pressures_comp_per90',
    'fk_shots_per90',
    'distance',
  ],
};

/** The statistic each tile comes from. */
export const TILE_STAT_KEYS: Readonly<Record<string, string>> = {
  pressures_comp_per90: 'pressures_comp',
  key_tackles_per90: 'key_tackles',
  op_crosses_comp_per90: 'op_crosses_comp',
  fouls_won: 'fouls_drawn',
  distance: 'distance_km',
  mistakes: 'errors_to_goals',
  shots_outside_per90: 'shots_outside',
  goals_outside_per90: 'goals_outside',
  fk_shots_per90: 'fk_shots',
};

export const LOWER_IS_BETTER = new Set(['fouls_per90', 'offsides_per90', 'mistakes']);

/** The minutes below which no tile is shown. */
export const TILE_MINUTES_FLOOR = 600;

export interface MetricTile {
  metric: string;
  statKey: string;
  disp: string;
  pct: number | null;
}

/** A percentile as shown: rounded, and turned round for metrics where lower is better. */
export function shownPercentile(metric: string, percentile: number | null | undefined): number | null {
  if (typeof percentile !== 'number' || !Number.isFinite(percentile)) return null;
  const rounded = Math.round(percentile);
  return LOWER_IS_BETTER.has(metric) ? 100 - rounded : rounded;
}

/** Up to six per-90 tiles for the cohort with the player's percentile in it; none under 600 minutes. */
export function metricTiles(
  cohort: number,
  minutes: number | null | undefined,
  values: Readonly<Record<string, number | null | undefined>>,
  percentiles: Readonly<Record<string, number | null | undefined>>,
): MetricTile[] {
  if (typeof minutes !== 'number' || minutes < TILE_MINUTES_FLOOR) return [];
  const tiles: MetricTile[] = [];
  for (const metric of COHORT_METRICS[cohort] ?? []) {
    const value = values[metric];
    if (typeof value !== 'number' || !Number.isFinite(value)) continue;
    tiles.push({
      metric,
      statKey: TILE_STAT_KEYS[metric] ?? metric,
      disp: formatDecimal(value, 2),
      pct: shownPercentile(metric, percentiles[metric]),
    });
  }
  return tiles.slice(0, 6);
}

const PERCENTILE_LABELS: Readonly<Record<string, string>> = {
  goals_per90: 'Goals',
  assists_per90: 'Assists',
  xa_per90: 'xA',
  npxg_per90: 'npxG',
  shots_per90: 'Shots',
  key_passes_per90: 'Key passes',
  chances_created_per90: 'Chances created',
  tackles_won_per90: 'Tackles won',
  interceptions_per90: 'Interceptions',
  blocks_per90: 'Blocks',
  possession_won_per90: 'Possession won',
  crosses_comp_per90: 'Crosses',
  progressive_passes_per90: 'Prog. passes',
  sprints_per90: 'Sprints',
  clearances_per90: 'Clearances',
  headers_won_per90: 'Headers won',
  fouls_per90: 'Fouls',
  offsides_per90: 'Offsides',
  dribbles_per90: 'Dribbles',
  pass_pct: 'Pass completion',
  tackle_win_pct: 'Tackle win',
  aerial_win_pct: 'Aerials won',
  cross_pct: 'Cross completion',
  sot_pct: 'Shots on target',
  save_pct: 'Save',
  saves_held_share: 'Saves held',
  tackles_won_padj: 'Tackles won (poss. adj.)',
  interceptions_padj: 'Interceptions (poss. adj.)',
  blocks_padj: 'Blocks (poss. adj.)',
  possession_won_padj: 'Possession won (poss. adj.)',
  open_play_key_passes: 'Open-play key passes',
  xg_per_shot: 'xG per shot',
  conversion: 'Conversion',
  distance: 'Distance covered',
  fouls_won: 'Fouls won',
  mistakes: 'Mistakes',
  xg_prevented: 'xG prevented',
  pressures_comp_per90: 'Pressures',
  key_tackles_per90: 'Key tackles',
  op_crosses_comp_per90: 'Open-play crosses',
  shots_outside_per90: 'Shots from outside the box',
  goals_outside_per90: 'Goals from outside the box',
  fk_shots_per90: 'Free-kick shots',
};

/** The label of a percentile metric; per-90 metrics get " /90". */
export function percentileLabel(metric: string): string {
  const known = PERCENTILE_LABELS[metric];
  let label: string;
  if (known !== undefined) label = i18n.t(`players.percentile.${metric}`, { defaultValue: known });
  else {
    const bare = metric.replace(/_(per90|pct|padj)$/, '').replace(/_/g, ' ');
    label = bare.charAt(0).toUpperCase() + bare.slice(1);
  }
  return metric.endsWith('_per90') ? `${label} /90` : label;
}

/** A percentile metric's value: "_pct" metrics as a whole number with "%", others with two decimals. */
export function percentileDisplay(metric: string, value: number): string {
  return metric.endsWith('_pct') ? formatPercent(value, 0) : formatDecimal(value, 2);
}

/** A recommendation grade's colour: A excellent, B good, C average, other letters low, none faint. */
export function gradeColour(grade: string | null | undefined): string {
  if (!grade) return 'var(--text-faint)';
  if (grade.startsWith('A')) return bandColour('exc');
  if (grade.startsWith('B')) return bandColour('good');
  if (grade.startsWith('C')) return bandColour('avg');
  return bandColour('low');
}
