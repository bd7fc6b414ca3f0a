import type { PlayerAttrs, PlayerListRow } from '../data/playerTypes';
import { fogForRow, roleFitRange } from '../scout/fog';
import { isFullyKnown } from '../shared/players';
import type { Lens } from '../store/lens';
import { exactRoleFitOf, type RoleFitOf } from './fits';

/**
 * Role fits as a lens may use them: exact, or in the Scout lens for a player the user does not know exactly
 * the lower bound his scouted attribute ranges allow.
 */
export function lensRoleFitOf(
  lens: Lens,
  rows: ReadonlyMap<number, PlayerListRow>,
  answers: readonly PlayerAttrs[],
): RoleFitOf {
  const exact = exactRoleFitOf();
  if (lens !== 'scout') return exact;
  const byUid = new Map(answers.map((answer) => [answer.uid, answer]));
  const fogs = new Map<number, ReturnType<typeof fogForRow> | null>();
  const fogOf = (uid: number) => {
    if (fogs.has(uid)) return fogs.get(uid)!;
    const row = rows.get(uid);
    const answer = byUid.get(uid);
    const fog =
      row && answer && !isFullyKnown(row)
        ? fogForRow({ ...row, positions: answer.positions, attributes: answer.attributes })
        : null;
    fogs.set(uid, fog);
    return fog;
  };
  const cache = new Map<string, number>();
  return (uid, side, roleId) => {
    const fog = fogOf(uid);
    if (fog === null) return exact(uid, side, roleId);
    const key = `${uid}:${roleId}`;
    let low = cache.get(key);
    if (low === undefined) {
      low = roleFitRange(side.attributes, fog, roleId).lo;
      cache.set(key, low);
    }
    return low;
  };
}
