/** The 14 short positions in list order, goalkeeper first. */
export const POSITION_ORDER = [
  'GK',
  'DR',
  'DC',
  'DL',
  'WBR',
  'DM',
  'WBL',
  'MR',
  'MC',
  'ML',
  'AMR',
  'AMC',
  'AML',
  'ST',
] as const;

export interface PositionsRow {
  positions_short?: string | null;
  best_position_short?: string | null;
}

export interface PositionFamiliarity {
  slot: string;
  familiarity: number;
}

export function positionsOfRow(row: PositionsRow): string[] {
  const source = row.positions_short || row.best_position_short || '';
  return source
    .split(',')
    .map((part) => part.trim())
    .filter((part) => part !== '');
}

/** The place of the row's first position in `POSITION_ORDER`; rows without a known one sort last. */
export function positionSortKey(row: PositionsRow): number {
  const first = positionsOfRow(row)[0];
  const index = first === undefined ? -1 : (POSITION_ORDER as readonly string[]).indexOf(first);
  return index < 0 ? POSITION_ORDER.length : index;
}

export function positionLabel(position: string | null | undefined): { label: string; isGoalkeeper: boolean } {
  if (!position) return { label: '—', isGoalkeeper: false };
  return { label: position, isGoalkeeper: position === 'GK' };
}

export function familiarityByUid(
  players: readonly { uid: number; positions: readonly PositionFamiliarity[] }[],
): Map<number, Map<string, number>> {
  const byUid = new Map<number, Map<string, number>>();
  for (const player of players) {
    const slots = byUid.get(player.uid) ?? new Map<string, number>();
    for (const { slot, familiarity } of player.positions) slots.set(slot, familiarity);
    byUid.set(player.uid, slots);
  }
  return byUid;
}
