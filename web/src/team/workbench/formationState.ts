import type { PitchCell } from '../../shared/pitch';
import {
  CUSTOM_FORMATION,
  DEFAULT_FORMATION,
  isCatalogueName,
  successorName,
} from '../../planning/formations';
import {
  readCustomShape,
  readFormationNames,
  readFormationPhase,
  readPresets,
  resolveFormation,
  type FormationPhase,
  type FormationPreset,
  type PhaseShapes,
  type ResolvedFormation,
} from '../../planning/storage';

// The formation the workbench holds: the names per phase, the custom shape, the presets and the cells they
// resolve to. An editable workbench starts from what the scope stored; another starts from "4-2-3-1".

export interface FormationState {
  names: { ip: string; oop: string; configured: boolean };
  phase: FormationPhase;
  custom: PhaseShapes;
  presets: FormationPreset[];
}

export function initialFormationState(scope: string, editable: boolean): FormationState {
  const presets = readPresets();
  if (!editable) {
    return {
      names: { ip: DEFAULT_FORMATION, oop: DEFAULT_FORMATION, configured: false },
      phase: 'ip',
      custom: readCustomShape(scope),
      presets,
    };
  }
  return {
    names: readFormationNames(scope),
    phase: readFormationPhase(scope),
    custom: readCustomShape(scope),
    presets,
  };
}

export function resolvedOf(state: FormationState): ResolvedFormation {
  return resolveFormation(state.names, state.custom, state.presets);
}

/** A chosen name: an older catalogue name is read as its successor unless a preset bears it. */
export function chosenName(name: string, presets: readonly FormationPreset[]): string {
  if (presets.some((p) => p.name === name)) return name;
  return successorName(name);
}

/** The cells of the shown phase after moving one slot to another cell; null when the move is refused. */
export function movedShape(cells: readonly PitchCell[], slot: number, to: PitchCell): PitchCell[] | null {
  if (cells[slot] === 'GK' || to === 'GK' || cells.includes(to)) return null;
  const next = [...cells];
  next[slot] = to;
  return next;
}

/** The names after a cell of one phase moved: that phase becomes "Custom". */
export function namesAfterMove(
  names: FormationState['names'],
  phase: FormationPhase,
): FormationState['names'] {
  return { ...names, [phase]: CUSTOM_FORMATION, configured: true };
}

/** A label for a preset in the selector: one named like a catalogue entry reads "{name} (saved)". */
export function presetLabelNeedsSaved(name: string): boolean {
  return isCatalogueName(name);
}
