import type { PlayerListRow } from '../data/playerTypes';
import type { CompareEntry } from '../store/types';
import type { KnownName } from './adapters';

/** What is on screen and goes with a question: the open player, or the players in Compare. */
export interface ContextChip {
  id: string;
  kind: 'player' | 'compare';
  label: string;
  uids: number[];
}

function nameOf(entry: { uid: number; common_name?: string | null }): string {
  return entry.common_name ? entry.common_name : `#${entry.uid}`;
}

function compareEntries(compare: readonly unknown[]): CompareEntry[] {
  return compare.filter(
    (entry): entry is CompareEntry =>
      typeof entry === 'object' && entry !== null && typeof (entry as CompareEntry).uid === 'number',
  );
}

export function playerChip(uid: number, name: string): ContextChip {
  return { id: `p${uid}`, kind: 'player', label: name, uids: [uid] };
}

/** The Compare chip, once two or more players are compared. */
export function compareChip(compare: readonly unknown[]): ContextChip | null {
  const entries = compareEntries(compare);
  if (entries.length < 2) return null;
  const uids = entries.map((entry) => entry.uid);
  return { id: `cmp:${uids.join(',')}`, kind: 'compare', label: entries.map(nameOf).join(', '), uids };
}

/** The chips of the open player (when his name is known) and of Compare, without those the user removed. */
export function contextChips(
  selected: { uid: number; name: string } | null,
  compare: readonly unknown[],
  dropped: ReadonlySet<string>,
): ContextChip[] {
  const chips: ContextChip[] = [];
  if (selected && selected.name !== '') chips.push(playerChip(selected.uid, selected.name));
  const compared = compareChip(compare);
  if (compared) chips.push(compared);
  return chips.filter((chip) => !dropped.has(chip.id));
}

/** How the system prompt names each chip. */
export function promptContext(chips: readonly ContextChip[]): string[] {
  return chips.map((chip) =>
    chip.kind === 'player'
      ? `player "${chip.label}" (id ${chip.uids[0]})`
      : `players in Compare: ${chip.label} (ids ${chip.uids.join(', ')})`,
  );
}

/** The names the built-in assistant recognises: the managed club's players, then Compare, then the open player. */
export function knownNames(
  squad: readonly PlayerListRow[],
  compare: readonly unknown[],
  selected: { uid: number; name: string } | null,
): KnownName[] {
  const names: KnownName[] = [];
  for (const row of squad) if (row.common_name) names.push({ uid: row.uid, name: row.common_name });
  for (const entry of compareEntries(compare))
    if (entry.common_name) names.push({ uid: entry.uid, name: entry.common_name });
  if (selected && selected.name !== '') names.push({ uid: selected.uid, name: selected.name });
  return names;
}
