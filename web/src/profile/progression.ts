import { decodeGameDate } from '../data/gameDate';

/** One recorded snapshot of a player's ability, potential, value and reputations. */
export interface ProgressionPoint {
  date_packed: number;
  ca: number | null;
  pa: number | null;
  value_native: number | null;
  reputation_world: number | null;
  reputation_current: number | null;
}

/** One attribute that changed between two reads. */
export interface AttrChange {
  date_packed: number;
  attr_key: string;
  old_value: number;
  new_value: number;
}

/** A player's recorded development, as `db_query_player_progression` answers it. */
export interface PlayerProgression {
  tracked: boolean;
  tracked_since: number | null;
  scalars: ProgressionPoint[];
  attrs: AttrChange[];
}

export interface SquadProgressionPlayer {
  uid: number;
  common_name: string | null;
  age: number;
  club_id: number | null;
  club_name: string | null;
}

export type SquadAttrChange = AttrChange & { uid: number };
export type SquadProgressionPoint = ProgressionPoint & { uid: number };

/** The managed squad's recorded development, as `db_query_squad_progression` answers it. */
export interface SquadProgression {
  players: SquadProgressionPlayer[];
  attrs: SquadAttrChange[];
  scalars: SquadProgressionPoint[];
}

export const EMPTY_SQUAD_PROGRESSION: SquadProgression = { players: [], attrs: [], scalars: [] };

export type ScalarKey = 'ca' | 'pa' | 'value_native';
const SCALAR_KEYS: readonly ScalarKey[] = ['ca', 'pa', 'value_native'];

export interface SeriesPoint {
  date: number;
  v: number;
}

/** Midnight UTC of a packed date as a time value; none for a date that cannot be read. */
export function chartTime(packed: number | null | undefined): number | null {
  const date = decodeGameDate(packed);
  return date ? Date.UTC(date.year, date.month - 1, date.day) : null;
}

/** The series of one snapshot field: every snapshot that holds it, oldest first. */
export function snapshotSeries(scalars: readonly ProgressionPoint[], key: ScalarKey): SeriesPoint[] {
  return scalars
    .filter((point) => point[key] !== null && point[key] !== undefined)
    .map((point) => ({ date: point.date_packed, v: point[key] as number }))
    .sort((a, b) => a.date - b.date);
}

/** The series of one attribute: its value before the first change, then its value after each change. */
export function attributeSeries(changes: readonly AttrChange[], key: string): SeriesPoint[] {
  const own = changes
    .filter((change) => change.attr_key === key)
    .sort((a, b) => a.date_packed - b.date_packed);
  if (own.length === 0) return [];
  return [
    { date: own[0]!.date_packed, v: own[0]!.old_value },
    ...own.map((change) => ({ date: change.date_packed, v: change.new_value })),
  ];
}

export interface ScalarChange {
  date_packed: number;
  key: ScalarKey;
  old_value: number;
  new_value: number;
}

/** Every change of ability, potential and value between one held value of the field and the next. */
export function scalarChangeEvents(scalars: readonly ProgressionPoint[]): ScalarChange[] {
  const ordered = [...scalars].sort((a, b) => a.date_packed - b.date_packed);
  const events: ScalarChange[] = [];
  for (const key of SCALAR_KEYS) {
    let previous: number | null = null;
    for (const point of ordered) {
      const value = point[key];
      if (value === null || value === undefined) continue;
      if (previous !== null && value !== previous)
        events.push({ date_packed: point.date_packed, key, old_value: previous, new_value: value });
      previous = value;
    }
  }
  return events;
}

export type RecentChange =
  | { kind: 'attr'; date_packed: number; attr_key: string; old_value: number; new_value: number }
  | { kind: 'scalar'; date_packed: number; key: ScalarKey; old_value: number; new_value: number };

export const RECENT_LIMIT = 10;

/**
 * The latest changes, newest first and at most ten: the ten latest attribute changes with the value changes and,
 * with the ability shown, the ability and potential changes. On one date attribute changes come first (by key),
 * then ability, potential and value.
 */
export function recentChangeRows(
  attrs: readonly AttrChange[],
  scalars: readonly ProgressionPoint[],
  abilityShown: boolean,
): RecentChange[] {
  const latestAttrs = [...attrs]
    .sort((a, b) => b.date_packed - a.date_packed || a.attr_key.localeCompare(b.attr_key))
    .slice(0, RECENT_LIMIT)
    .map((change): RecentChange => ({ kind: 'attr', ...change }));
  const events = scalarChangeEvents(scalars)
    .filter((event) => event.key === 'value_native' || abilityShown)
    .map((event): RecentChange => ({ kind: 'scalar', ...event }));
  const rank = (row: RecentChange) => (row.kind === 'attr' ? 0 : 1 + SCALAR_KEYS.indexOf(row.key));
  return [...latestAttrs, ...events]
    .sort(
      (a, b) =>
        b.date_packed - a.date_packed ||
        rank(a) - rank(b) ||
        (a.kind === 'attr' && b.kind === 'attr'
          ? a.attr_key < b.attr_key
            ? -1
            : a.attr_key > b.attr_key
              ? 1
              : 0
          : 0),
    )
    .slice(0, RECENT_LIMIT);
}

/** The attributes with changes, in the order of their first change, earliest first. */
export function changedAttributes(attrs: readonly AttrChange[]): string[] {
  const first = new Map<string, number>();
  for (const change of [...attrs].sort((a, b) => a.date_packed - b.date_packed))
    if (!first.has(change.attr_key)) first.set(change.attr_key, change.date_packed);
  return [...first.keys()];
}

// ---- The line chart's geometry ----

export const CHART_WIDTH = 320;
export const CHART_HEIGHT = 170;
const MARGIN = { top: 10, right: 10, bottom: 20, left: 34 };
const FONT = 7.5;

function charWidth(code: number, ch: string): number {
  if (
    (code >= 0x200b && code <= 0x200f) ||
    (code >= 0x202a && code <= 0x202e) ||
    (code >= 0x2066 && code <= 0x2069) ||
    code === 0xfeff
  )
    return 0;
  if (ch === ' ') return 0.26;
  if (
    (code >= 0x2e80 && code <= 0x9fff) ||
    (code >= 0xf900 && code <= 0xfaff) ||
    (code >= 0xff00 && code <= 0xff60) ||
    (code >= 0xffe0 && code <= 0xffe6)
  )
    return 1;
  if (ch >= '0' && ch <= '9') return 0.56;
  if (".,:;'`!|".includes(ch)) return 0.28;
  if ('iljItf'.includes(ch)) return 0.32;
  if (ch === 'M' || ch === 'W') return 0.87;
  if (ch >= 'A' && ch <= 'Z') return 0.67;
  if (ch >= 'a' && ch <= 'z') return 0.54;
  return 0.58;
}

/** The width of a range label in chart units, padding included, up to the next whole unit. */
export function labelWidth(text: string): number {
  let sum = 0;
  for (const ch of text) sum += charWidth(ch.codePointAt(0)!, ch);
  return Math.ceil(sum * FONT + 4 + 2);
}

export interface ChartSeries {
  label: string;
  colour: string;
  points: readonly SeriesPoint[];
}

export interface PlacedPoint {
  x: number;
  y: number;
  date: number;
  v: number;
}

export interface ValueLabel {
  x: number;
  y: number;
  text: string;
  anchor: 'start' | 'end';
}

export interface PlacedSeries {
  label: string;
  colour: string;
  points: PlacedPoint[];
  first: ValueLabel;
  last: ValueLabel;
}

export interface ChartLayout {
  frame: { x0: number; y0: number; x1: number; y1: number };
  range: { lo: number; hi: number; loText: string; hiText: string };
  dates: { from: number; to: number };
  series: PlacedSeries[];
  legend: Array<{ x: number; y: number; label: string; colour: string }>;
}

/**
 * Where everything of the line chart goes: only series of two points or more are drawn; the value range is the
 * fixed one or the drawn values' span (equal ends widened by one each way); the left margin grows to the wider
 * range label, at most to 40 % of the width.
 */
export function chartLayout(
  input: readonly ChartSeries[],
  fixedRange: { lo: number; hi: number } | null = null,
  format: (v: number) => string = String,
): ChartLayout | null {
  const drawn = input.filter((series) => series.points.length >= 2);
  if (drawn.length === 0) return null;
  const values = drawn.flatMap((series) => series.points.map((point) => point.v));
  let lo = fixedRange ? fixedRange.lo : Math.min(...values);
  let hi = fixedRange ? fixedRange.hi : Math.max(...values);
  if (!fixedRange && lo === hi) {
    lo -= 1;
    hi += 1;
  }
  const loText = format(lo);
  const hiText = format(hi);
  const left = Math.min(Math.max(MARGIN.left, labelWidth(loText), labelWidth(hiText)), CHART_WIDTH * 0.4);
  const frame = {
    x0: left,
    y0: MARGIN.top,
    x1: CHART_WIDTH - MARGIN.right,
    y1: CHART_HEIGHT - MARGIN.bottom,
  };
  const times = drawn.flatMap((series) => series.points.map((point) => chartTime(point.date) ?? 0));
  const tMin = Math.min(...times);
  const tMax = Math.max(...times);
  const xOf = (date: number) =>
    tMax === tMin
      ? (frame.x0 + frame.x1) / 2
      : frame.x0 + (((chartTime(date) ?? 0) - tMin) / (tMax - tMin)) * (frame.x1 - frame.x0);
  const yOf = (v: number) => frame.y1 - ((v - lo) / (hi - lo)) * (frame.y1 - frame.y0);
  const datesOf = drawn.flatMap((series) => series.points.map((point) => point.date));
  const byTime = [...datesOf].sort((a, b) => (chartTime(a) ?? 0) - (chartTime(b) ?? 0));
  const labelAt = (point: PlacedPoint, anchor: 'start' | 'end'): ValueLabel => ({
    x: point.x,
    y: point.y - frame.y0 < 13 ? point.y + 10 : point.y - 5,
    text: format(point.v),
    anchor,
  });
  const series = drawn.map((one) => {
    const points = one.points.map((point) => ({
      x: xOf(point.date),
      y: yOf(point.v),
      date: point.date,
      v: point.v,
    }));
    return {
      label: one.label,
      colour: one.colour,
      points,
      first: labelAt(points[0]!, 'start'),
      last: labelAt(points[points.length - 1]!, 'end'),
    };
  });
  const legend: ChartLayout['legend'] = [];
  if (drawn.length > 1) {
    let x = frame.x0 + 4;
    for (const one of drawn) {
      legend.push({ x, y: frame.y0 + 9, label: one.label, colour: one.colour });
      x += 5.5 * one.label.length + 16;
    }
  }
  return {
    frame,
    range: { lo, hi, loText, hiText },
    dates: { from: byTime[0]!, to: byTime[byTime.length - 1]! },
    series,
    legend,
  };
}

// ---- "Who is moving" ----

export interface SquadRow {
  uid: number;
  common_name: string | null;
  age: number | null;
  best_position_short: string | null;
}

export interface MoverRow {
  uid: number;
  name: string;
  age: number | null;
  pos: string | null;
  delta: number;
  from: number;
  to: number;
}

export const MOVERS_SHOWN = 5;

/** The senior squad's ability changes over the recorded history, biggest rise first; no change gives no row. */
export function moverRows(answer: SquadProgression, squad: readonly SquadRow[]): MoverRow[] {
  const bySquad = new Map(squad.map((row) => [row.uid, row]));
  const byAnswer = new Map(answer.players.map((player) => [player.uid, player]));
  const points = new Map<number, SquadProgressionPoint[]>();
  for (const point of answer.scalars) {
    if (point.ca === null || point.ca === undefined || !bySquad.has(point.uid)) continue;
    points.set(point.uid, [...(points.get(point.uid) ?? []), point]);
  }
  const rows: MoverRow[] = [];
  for (const [uid, own] of points) {
    if (own.length < 2) continue;
    own.sort((a, b) => a.date_packed - b.date_packed);
    const first = own[0]!;
    const last = own[own.length - 1]!;
    const delta = (last.ca as number) - (first.ca as number);
    if (delta === 0) continue;
    const squadRow = bySquad.get(uid);
    const player = byAnswer.get(uid);
    rows.push({
      uid,
      name: squadRow?.common_name ?? player?.common_name ?? String(uid),
      age: squadRow?.age ?? player?.age ?? null,
      pos: squadRow?.best_position_short ?? null,
      delta,
      from: first.date_packed,
      to: last.date_packed,
    });
  }
  return rows.sort((a, b) => b.delta - a.delta);
}

/** The five biggest risers, and the five biggest fallers most negative first. */
export function moverLists(rows: readonly MoverRow[]): { up: MoverRow[]; down: MoverRow[] } {
  return {
    up: rows.filter((row) => row.delta > 0).slice(0, MOVERS_SHOWN),
    down: rows
      .filter((row) => row.delta < 0)
      .slice(-MOVERS_SHOWN)
      .reverse(),
  };
}

/** The years of the earliest and the latest snapshot behind all rows. */
export function moverWindow(rows: readonly MoverRow[]): { from: number; to: number; n: number } | null {
  if (rows.length === 0) return null;
  const from = Math.min(...rows.map((row) => row.from)) >> 17;
  const to = Math.max(...rows.map((row) => row.to)) >> 17;
  return { from, to, n: rows.length };
}

// ---- The Development tab ----

export interface AttrMovement {
  attrKey: string;
  from: number;
  to: number;
  delta: number;
}

export interface DevelopmentRow {
  uid: number;
  name: string | null;
  age: number;
  clubId: number | null;
  clubName: string | null;
  movements: AttrMovement[];
  attrsUp: number;
  attrsDown: number;
  netAttr: number;
  caDelta: number | null;
  paDelta: number | null;
  valueDelta: number | null;
  repWorldDelta: number | null;
  repCurrentDelta: number | null;
  significance: number;
}

function fieldDelta(points: readonly ProgressionPoint[], key: keyof Omit<ProgressionPoint, 'date_packed'>) {
  if (points.length < 2) return null;
  const first = points[0]![key];
  const last = points[points.length - 1]![key];
  return first === null || last === null || first === undefined || last === undefined ? null : last - first;
}

/** One row per answered player who moved, the most significant first (equal ones by uid). */
export function developmentRows(answer: SquadProgression): DevelopmentRow[] {
  const rows: DevelopmentRow[] = [];
  for (const player of answer.players) {
    const changes = answer.attrs
      .filter((change) => change.uid === player.uid)
      .sort((a, b) => a.date_packed - b.date_packed);
    const byKey = new Map<string, { from: number; to: number }>();
    for (const change of changes) {
      const seen = byKey.get(change.attr_key);
      if (seen) seen.to = change.new_value;
      else byKey.set(change.attr_key, { from: change.old_value, to: change.new_value });
    }
    const movements = [...byKey]
      .map(([attrKey, { from, to }]) => ({ attrKey, from, to, delta: to - from }))
      .filter((movement) => movement.delta !== 0)
      .sort(
        (a, b) =>
          Math.abs(b.delta) - Math.abs(a.delta) ||
          (a.attrKey < b.attrKey ? -1 : a.attrKey > b.attrKey ? 1 : 0),
      );
    const points = answer.scalars
      .filter((point) => point.uid === player.uid)
      .sort((a, b) => a.date_packed - b.date_packed);
    const caDelta = fieldDelta(points, 'ca');
    const deltas = {
      caDelta,
      paDelta: fieldDelta(points, 'pa'),
      valueDelta: fieldDelta(points, 'value_native'),
      repWorldDelta: fieldDelta(points, 'reputation_world'),
      repCurrentDelta: fieldDelta(points, 'reputation_current'),
    };
    if (movements.length === 0 && Object.values(deltas).every((delta) => !delta)) continue;
    rows.push({
      uid: player.uid,
      name: player.common_name,
      age: player.age,
      clubId: player.club_id,
      clubName: player.club_name,
      movements,
      attrsUp: movements.filter((m) => m.delta > 0).length,
      attrsDown: movements.filter((m) => m.delta < 0).length,
      netAttr: movements.reduce((sum, m) => sum + m.delta, 0),
      ...deltas,
      significance: movements.reduce((sum, m) => sum + Math.abs(m.delta), 0) + Math.abs(caDelta ?? 0),
    });
  }
  return rows.sort((a, b) => b.significance - a.significance || a.uid - b.uid);
}

/** The chosen squad group: by uid for the players out on loan (club id −1), else by club. */
export interface SquadGroup {
  clubId: number;
  uids?: ReadonlySet<number>;
}

export const LOANED_OUT_CLUB_ID = -1;

/** The rows of the chosen group that show: a movement, a value change, or with the ability shown CA or PA. */
export function visibleDevelopmentRows(
  rows: readonly DevelopmentRow[],
  group: SquadGroup,
  abilityShown: boolean,
): DevelopmentRow[] {
  return rows
    .filter((row) =>
      group.clubId === LOANED_OUT_CLUB_ID ? (group.uids?.has(row.uid) ?? false) : row.clubId === group.clubId,
    )
    .filter(
      (row) =>
        row.movements.length > 0 ||
        (row.valueDelta ?? 0) !== 0 ||
        (abilityShown && ((row.caDelta ?? 0) !== 0 || (row.paDelta ?? 0) !== 0)),
    );
}
