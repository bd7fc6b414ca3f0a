import { familiarityFactor } from '../roles/familiarity';
import { cellRoles } from '../roles/planningServices';
import { roleFit } from '../roles/roleModel';
import { PITCH_CELLS, type CoarsePosition, type PitchCell } from '../shared/pitch';

// The best eleven by role fit: each cell in order takes the player of the right kind whose best
// in-possession role there fits best.

export interface XiCandidate {
  uid: number;
  attributes: Readonly<Record<string, number>>;
  /** Familiarity per natural position; without any, every cell counts in full. */
  familiarity: Readonly<Partial<Record<CoarsePosition, number>>>;
  /** A goalkeeper goes only in goal, an outfield player never. */
  goalkeeper: boolean;
}

export interface XiCell {
  cell: PitchCell;
  uid: number | null;
  ipRoleId: string | null;
  oopRoleId: string | null;
  ipFit: number | null;
  oopFit: number | null;
}

export interface BestXi {
  cells: XiCell[];
  /** The mean fits of the filled cells, one decimal; null with no cell filled. */
  meanIp: number | null;
  meanOop: number | null;
  unfilled: number;
}

function best(
  candidate: XiCandidate,
  cell: PitchCell,
  phase: 'IP' | 'OOP',
): { roleId: string; pct: number } | null {
  const natural = PITCH_CELLS[cell].natural;
  const known = Object.keys(candidate.familiarity).length > 0;
  const familiarity = Math.max(0, ...natural.map((position) => candidate.familiarity[position] ?? 0));
  const factor = known ? familiarityFactor(familiarity) : 1;
  let top: { roleId: string; pct: number } | null = null;
  for (const role of cellRoles(cell)[phase]) {
    const pct =
      roleFit(
        { uid: candidate.uid, attributes: candidate.attributes, positionFamiliarity: {}, type: 'BOTH' },
        role.id,
      ).attrPct * factor;
    if (top === null || pct > top.pct) top = { roleId: role.id, pct };
  }
  return top;
}

const oneDecimal = (n: number) => Math.round(n * 10) / 10;

/**
 * Fills the cells in order, each with the not yet chosen player of the right kind whose best in-possession
 * fit there is highest (ties: the out-of-possession fit, then the lower uid).
 */
export function bestXiByFit(players: readonly XiCandidate[], cells: readonly PitchCell[]): BestXi {
  const chosen = new Set<number>();
  const out: XiCell[] = [];
  const rawIp: number[] = [];
  const rawOop: number[] = [];
  for (const cell of cells) {
    const goal = cell === 'GK';
    let pick: {
      candidate: XiCandidate;
      ip: { roleId: string; pct: number } | null;
      oop: { roleId: string; pct: number } | null;
    } | null = null;
    for (const candidate of players) {
      if (chosen.has(candidate.uid) || candidate.goalkeeper !== goal) continue;
      const ip = best(candidate, cell, 'IP');
      const oop = best(candidate, cell, 'OOP');
      if (pick === null) {
        pick = { candidate, ip, oop };
        continue;
      }
      const ipDiff = (ip?.pct ?? -1) - (pick.ip?.pct ?? -1);
      const oopDiff = (oop?.pct ?? -1) - (pick.oop?.pct ?? -1);
      if (
        ipDiff > 0 ||
        (ipDiff === 0 && (oopDiff > 0 || (oopDiff === 0 && candidate.uid < pick.candidate.uid)))
      )
        pick = { candidate, ip, oop };
    }
    if (pick) {
      chosen.add(pick.candidate.uid);
      rawIp.push(pick.ip?.pct ?? 0);
      rawOop.push(pick.oop?.pct ?? 0);
    }
    out.push({
      cell,
      uid: pick?.candidate.uid ?? null,
      ipRoleId: pick?.ip?.roleId ?? null,
      oopRoleId: pick?.oop?.roleId ?? null,
      ipFit: pick?.ip ? oneDecimal(pick.ip.pct) : null,
      oopFit: pick?.oop ? oneDecimal(pick.oop.pct) : null,
    });
  }
  const mean = (values: number[]) =>
    values.length === 0 ? null : oneDecimal(values.reduce((sum, v) => sum + v, 0) / values.length);
  return {
    cells: out,
    meanIp: mean(rawIp),
    meanOop: mean(rawOop),
    unfilled: out.length - rawIp.length,
  };
}
