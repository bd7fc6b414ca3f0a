import { COARSE_LABELS, isCoarsePosition } from '../shared/pitch';
import { representativeSlot } from '../planning/targets';

/** The label of a position row: the coarse label, else the code itself. */
export function positionLabel(pos: string): string {
  return isCoarsePosition(pos) ? COARSE_LABELS[pos] : pos;
}

/** The player-search slot of a position: a coarse position's representative cell, else the position itself. */
export function searchSlotOf(pos: string): string {
  return isCoarsePosition(pos) ? representativeSlot(pos) : pos;
}
