import { PITCH_CELLS, isPitchCell, type PitchCell } from '../shared/pitch';
import type { DecodedSlot } from './tacticData';

// Where a tactic's slots stand on the formation pitch, and how wide each token's label may run.

export type TacticPhase = 'ip' | 'oop';

export interface SlotPlace {
  x: number;
  y: number;
  /** The pitch cell the slot is placed at; null when neither of its positions is one. */
  cell: PitchCell | null;
}

/** The widest a label may be, in per cent of the pitch's width. */
export const LABEL_WIDTH_MAX = 30;

/** Each slot's place in a phase: its own phase's cell, else the other phase's; else along the halfway line. */
export function slotPlaces(slots: readonly DecodedSlot[], phase: TacticPhase): SlotPlace[] {
  const spread = Math.max(1, slots.length - 1);
  return slots.map((slot, index) => {
    const order = phase === 'ip' ? [slot.slot, slot.oopSlot] : [slot.oopSlot, slot.slot];
    const cell = order.find(isPitchCell) ?? null;
    if (cell) return { x: PITCH_CELLS[cell].x, y: PITCH_CELLS[cell].y, cell };
    return { x: 8 + (index * 84) / spread, y: 50, cell: null };
  });
}

/** Per token, the room its label has: the distance to the nearest token level with it, less a margin. */
export function labelWidths(places: readonly { x: number; y: number }[]): number[] {
  return places.map((place, index) =>
    places.reduce(
      (width, other, at) =>
        at !== index && Math.abs(other.y - place.y) <= 7
          ? Math.min(width, Math.abs(other.x - place.x) - 1.5)
          : width,
      LABEL_WIDTH_MAX,
    ),
  );
}
