import { KEEP_NATURAL_WIDTH, baseMinimumWidth, hidePriority, type SizedColumn } from './columnSizing';

/** The player column gets at most this width, and at most this share of the space, when widths are scaled. */
const PLAYER_CAP = 210;
const PLAYER_SHARE = 0.42;

/**
 * Scales widths into the available width less the reserved space. The player column (at `playerIndex`) keeps up
 * to its cap when plain scaling would squeeze it below that; the others share what is left.
 */
export function scaleWidths(
  widths: readonly number[],
  available: number,
  reserved: number,
  playerIndex: number | null = null,
): number[] {
  const total = widths.reduce((sum, w) => sum + w, 0);
  if (available <= 0 || total + reserved <= available) return [...widths];
  const space = Math.max(0, available - reserved);
  const scale = total > 0 ? space / total : 0;
  const player = playerIndex !== null ? widths[playerIndex] : undefined;
  if (player === undefined) return widths.map((w) => w * scale);
  const cap = Math.min(player, PLAYER_CAP, space * PLAYER_SHARE);
  if (player * scale >= cap) return widths.map((w) => w * scale);
  const rest = total - player;
  const restScale = rest === 0 ? 1 : (space - cap) / rest;
  return widths.map((w, i) => (i === playerIndex ? cap : w * restScale));
}

export interface FitColumn extends SizedColumn {
  natural: number;
}

export interface FitResult {
  /** The ids kept, in column order. */
  kept: string[];
  /** The ids hidden, in the order they were hidden. */
  hidden: string[];
  widths: Record<string, number>;
}

/**
 * Fits columns into the available width: columns marked to hide go first (priority 1 before 2, right to left)
 * until the kept columns' shrink limits fit; then the kept columns get their natural widths when those fit,
 * else their limits plus a share of the spare width by how far each may shrink. The columns in `keep` (the
 * ones a reader needs, and those the user filtered on) are never hidden, whatever their classes.
 */
export function fitColumns(
  columns: readonly FitColumn[],
  available: number,
  reserved: number,
  userWidths: Readonly<Record<string, number | undefined>> = {},
  keep: ReadonlySet<string> = new Set(),
): FitResult {
  const floors = new Map<string, number>();
  const naturals = new Map<string, number>();
  for (const column of columns) {
    const user = userWidths[column.id];
    const floor = Math.max(baseMinimumWidth(column), user ?? 0);
    floors.set(column.id, floor);
    const raise = KEEP_NATURAL_WIDTH.has(column.id) || user !== undefined;
    naturals.set(column.id, raise ? Math.max(column.natural, floor) : column.natural);
  }
  const natural = (id: string) => naturals.get(id)!;
  const limit = (id: string) => Math.min(natural(id), floors.get(id)!);
  const all = columns.map((c) => c.id);
  const naturalWidths = () => Object.fromEntries(all.map((id) => [id, natural(id)]));
  const sum = (ids: readonly string[], of: (id: string) => number) =>
    ids.reduce((total, id) => total + of(id), 0);

  if (available <= 0 || sum(all, natural) + reserved <= available) {
    return { kept: all, hidden: [], widths: naturalWidths() };
  }
  const space = Math.max(0, available - reserved);
  const hidden: string[] = [];
  const candidates = columns
    .map((column, index) => ({ id: column.id, index, priority: hidePriority(column) }))
    .filter((c) => c.priority > 0 && !keep.has(c.id))
    .sort((a, b) => a.priority - b.priority || b.index - a.index);
  let kept = [...all];
  for (const candidate of candidates) {
    if (sum(kept, limit) <= space) break;
    hidden.push(candidate.id);
    kept = kept.filter((id) => id !== candidate.id);
  }
  const widths: Record<string, number> = {};
  if (sum(kept, natural) <= space) {
    for (const id of kept) widths[id] = natural(id);
  } else if (sum(kept, limit) > space) {
    const playerIndex = kept.indexOf('player');
    const scaled = scaleWidths(kept.map(natural), space, 0, playerIndex < 0 ? null : playerIndex);
    kept.forEach((id, i) => (widths[id] = scaled[i]!));
  } else {
    const spare = space - sum(kept, limit);
    const room = sum(kept, (id) => natural(id) - limit(id));
    for (const id of kept)
      widths[id] = limit(id) + (room > 0 ? (spare * (natural(id) - limit(id))) / room : 0);
  }
  return { kept, hidden, widths };
}
