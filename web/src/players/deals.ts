import type { Lens } from '../store';
import { moneyballFiguresOf } from './columns';
import type { PlayerListRow } from '../data/playerTypes';

export const BEST_VALUE_FLOOR = 100_000;
export const OVERPRICED_FLOOR = 10_000_000;
export const IN_FORM_MINUTES = 900;

export type DealKind = 'bestValue' | 'overpriced' | 'prospect' | 'inForm';

export interface DealPick {
  kind: DealKind;
  row: PlayerListRow;
  efficiency: number | null;
}

/** Up to four highlights of the loaded rows: best value, overpriced, top prospect and in form. */
export function dealPicks(rows: readonly PlayerListRow[], lens: Lens): DealPick[] {
  const anyVerdict = rows.some((row) => row.transfer_realism !== null && row.transfer_realism !== undefined);
  const pool = anyVerdict ? rows.filter((row) => row.transfer_realism === 'realistic') : [...rows];
  const withEff = pool
    .map((row) => ({ row, eff: moneyballFiguresOf(row).efficiency }))
    .filter((entry): entry is { row: PlayerListRow; eff: number } => entry.eff !== null);
  const picks: DealPick[] = [];

  let best: { row: PlayerListRow; eff: number } | null = null;
  for (const entry of withEff)
    if ((entry.row.value_native ?? 0) >= BEST_VALUE_FLOOR && (best === null || entry.eff > best.eff))
      best = entry;
  if (best) picks.push({ kind: 'bestValue', row: best.row, efficiency: best.eff });

  let over: { row: PlayerListRow; eff: number } | null = null;
  for (const entry of withEff) {
    if ((entry.row.value_native ?? 0) < OVERPRICED_FLOOR || entry.row.uid === best?.row.uid) continue;
    if (over === null || entry.eff < over.eff) over = entry;
  }
  if (over && best && over.eff < best.eff)
    picks.push({ kind: 'overpriced', row: over.row, efficiency: over.eff });

  let prospect: PlayerListRow | null = null;
  if (lens === 'full') {
    for (const row of pool) {
      const pa = row.pa ?? null;
      if (pa === null || row.age > 21 || pa < 145 || pa - (row.ca ?? 0) < 10) continue;
      if (prospect === null || pa > (prospect.pa ?? 0)) prospect = row;
    }
  } else if (lens === 'scout') {
    for (const row of pool) {
      const rep = row.reputation_world ?? 0;
      if (row.age > 21 || rep < 6_000) continue;
      const bestRep = prospect?.reputation_world ?? 0;
      if (prospect === null || rep > bestRep || (rep === bestRep && row.uid < prospect.uid)) prospect = row;
    }
  }
  if (prospect) picks.push({ kind: 'prospect', row: prospect, efficiency: null });

  let form: PlayerListRow | null = null;
  for (const row of pool) {
    if ((row.minutes ?? 0) < IN_FORM_MINUTES || typeof row.avg_rating !== 'number') continue;
    if (form === null || row.avg_rating > (form.avg_rating ?? 0)) form = row;
  }
  if (form) picks.push({ kind: 'inForm', row: form, efficiency: null });
  return picks;
}
