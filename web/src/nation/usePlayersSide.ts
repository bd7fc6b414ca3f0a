import { useEffect, useMemo, useRef, useState } from 'react';
import { invoke } from '../ipc';
import type { PlayerAttrs, PlayerListRow } from '../data/playerTypes';
import { foggedAttributesAnswer } from '../scout/fog';
import type { Lens } from '../store';
import { useAppStore } from '../store';
import { sideDataFrom, type SideData } from '../planning';

// The attributes and position familiarities of a set of players, read once per set: the managed nation's
// working set for its planning tools, or a shown list that an attribute filter has to test.

export interface PlayersSide {
  /** The answer as the back end gave it (true values); empty until it arrives. */
  answer: readonly PlayerAttrs[];
  /** The same answer as the lens shows it: in Scout mode, players not fully known carry their fogged values. */
  shown: readonly PlayerAttrs[];
  /** The shown answer by uid: attribute values and familiarity per natural position. */
  side: SideData;
  /** The answer for the current set has arrived. */
  loaded: boolean;
  /** The read for the current set has ended, with an answer or a failure. */
  settled: boolean;
}

/** A set of players named by its uids, in a stable order, so the same players read as the same set. */
export function playerSetKey(rows: readonly { uid: number }[]): string {
  return [...new Set(rows.map((row) => row.uid))].sort((a, b) => a - b).join(',');
}

/** The answer as the lens shows it: each player fogged by his own row, as the player list does. */
export function shownAnswer(
  answer: readonly PlayerAttrs[],
  rows: readonly PlayerListRow[],
  lens: Lens,
): PlayerAttrs[] {
  if (lens !== 'scout') return [...answer];
  const byUid = new Map(rows.map((row) => [row.uid, row]));
  return answer.map((entry) => {
    const row = byUid.get(entry.uid);
    return row ? foggedAttributesAnswer(row, entry, lens) : entry;
  });
}

/**
 * Reads `db_query_player_attrs` once for each new set of players (and again after a new read of the save);
 * `enabled` false asks nothing. A failed read leaves the last answer as it was.
 */
export function usePlayersSide(rows: readonly PlayerListRow[], lens: Lens, enabled = true): PlayersSide {
  const lastReadAt = useAppStore((s) => s.readStatus?.last_read_at ?? null);
  const key = playerSetKey(rows);
  const [state, setState] = useState<{
    key: string | null;
    answer: readonly PlayerAttrs[];
    failed?: string;
  }>({
    key: null,
    answer: [],
  });
  const wanted = `${lastReadAt ?? ''}|${key}`;
  // The set whose answer is held: coming back to it (after a reload of the same pool) asks nothing.
  const held = useRef<string | null>(null);
  held.current = state.key;
  useEffect(() => {
    if (!enabled || held.current === wanted) return;
    if (key === '') {
      setState({ key: wanted, answer: [] });
      return;
    }
    let live = true;
    const uids = key.split(',').map(Number);
    invoke<PlayerAttrs[]>('db_query_player_attrs', { uids }).then(
      (answer) => {
        if (live) setState({ key: wanted, answer: Array.isArray(answer) ? answer : [] });
      },
      () => {
        // The attributes stay as they were.
        if (live) setState((last) => ({ ...last, failed: wanted }));
      },
    );
    return () => {
      live = false;
    };
    // The set is named by its key; a new array of the same players asks nothing.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [wanted, enabled]);
  const answer = state.answer;
  const shown = useMemo(() => shownAnswer(answer, rows, lens), [answer, rows, lens]);
  const side = useMemo(() => sideDataFrom(shown), [shown]);
  const loaded = state.key === wanted;
  return { answer, shown, side, loaded, settled: loaded || state.failed === wanted };
}
