import { PrefStore } from '../prefs';
import type { ImportedTactic } from '../tactics';
import type { MeasuredPosition } from './squadAnalysis';

// What the Analysis view measures the squad against: the club's formation, an imported tactic or generic coverage.

export type AnalysisShapeKind = 'club' | 'generic' | 'imported';

export interface AnalysisShape {
  kind: AnalysisShapeKind;
  name: string | null;
}

export const DEFAULT_ANALYSIS_SHAPE: AnalysisShape = { kind: 'club', name: null };

export const analysisShapeKey = (saveId: string) => `fmt_analysis_shape.${saveId}`;

export function readAnalysisShape(saveId: string | null): AnalysisShape {
  if (saveId === null) return DEFAULT_ANALYSIS_SHAPE;
  const stored = PrefStore.getJSON<unknown>(analysisShapeKey(saveId));
  if (!stored || typeof stored !== 'object') return DEFAULT_ANALYSIS_SHAPE;
  const { kind, name } = stored as { kind?: unknown; name?: unknown };
  if (kind !== 'club' && kind !== 'generic' && kind !== 'imported') return DEFAULT_ANALYSIS_SHAPE;
  if (kind === 'imported' && typeof name !== 'string') return DEFAULT_ANALYSIS_SHAPE;
  return { kind, name: typeof name === 'string' ? name : null };
}

export function writeAnalysisShape(saveId: string | null, shape: AnalysisShape): void {
  if (saveId === null) return;
  try {
    PrefStore.setJSON(analysisShapeKey(saveId), shape);
  } catch {
    // A failed write only loses the choice.
  }
}

/** The coarse position and natural positions of a pitch cell; null for a text that is no pitch cell. */
export type CellLookup = (cell: string) => { coarse: string; natural: readonly string[] } | null;

/** A shape's cells grouped by coarse position (in the given order), with their natural sets and slot counts. */
export function measuredFromCells(
  cells: readonly string[],
  lookup: CellLookup,
  order: readonly string[],
): MeasuredPosition[] {
  const byPos = new Map<string, { natural: Set<string>; slots: number }>();
  for (const cell of cells) {
    const info = lookup(cell);
    if (!info) continue;
    const entry = byPos.get(info.coarse) ?? { natural: new Set<string>(), slots: 0 };
    entry.slots += 1;
    for (const pos of info.natural) entry.natural.add(pos);
    byPos.set(info.coarse, entry);
  }
  return [...byPos.entries()]
    .sort(([a], [b]) => order.indexOf(a) - order.indexOf(b))
    .map(([pos, { natural, slots }]) => ({ pos, natural: [...natural], slots }));
}

/** The in-possession cells of an imported tactic that are pitch cells. */
export function importedCells(tactic: ImportedTactic | undefined, lookup: CellLookup): string[] {
  if (!tactic || !Array.isArray(tactic.slots)) return [];
  return tactic.slots
    .map((slot) => slot?.slot)
    .filter((cell): cell is string => !!cell && lookup(cell) !== null);
}
