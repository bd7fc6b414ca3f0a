/** The position groups of the club and nation views and of the similar-player search. */
export type PositionGroup = 'GK' | 'CB' | 'FB' | 'DM' | 'CM' | 'AM' | 'W' | 'ST';

/** The slot that stands for each group in a search. */
export const POSITION_GROUP_SLOT: Readonly<Record<PositionGroup, string>> = {
  GK: 'GK',
  CB: 'DC',
  FB: 'DR',
  DM: 'DMC',
  CM: 'MC',
  AM: 'AMC',
  W: 'AMR',
  ST: 'STC',
};

const WIDE = new Set(['AML', 'AMR', 'ML', 'MR']);

/** The group of a best-position code; anything unknown counts as a central midfielder. */
export function positionGroupOf(code: string | null | undefined): PositionGroup {
  const pos = (code ?? '').trim().toUpperCase();
  if (pos === 'GK') return 'GK';
  if (pos.startsWith('ST')) return 'ST';
  if (WIDE.has(pos)) return 'W';
  if (pos.startsWith('AM')) return 'AM';
  if (pos.startsWith('DM')) return 'DM';
  if (pos.startsWith('M')) return 'CM';
  if (pos.startsWith('WB') || pos === 'DL' || pos === 'DR') return 'FB';
  if (pos.startsWith('D')) return 'CB';
  return 'CM';
}

/** The row fields that say how well the user knows a player. */
export interface KnownRow {
  is_ours?: boolean | null;
  knowledge_level?: number | null;
  scout_percentile?: number | null;
}

/** The user knows every value of the player: his own player, full knowledge, or a complete scouting. */
export function isFullyKnown(row: KnownRow): boolean {
  return row.is_ours === true || (row.knowledge_level ?? 0) >= 5 || (row.scout_percentile ?? 0) >= 100;
}
