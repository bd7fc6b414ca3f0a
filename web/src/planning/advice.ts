import { CELL_ORDER, PITCH_CELLS, type CoarsePosition, type PitchCell } from '../shared/pitch';
import { autoXi, withScoreTable, type AutoXiContext } from './autoXi';
import type { PlanningPlayer } from './familiarity';
import type { FitTable, Phase } from './fits';
import { FORMATIONS } from './formations';

// The formation advice: every catalogue shape and every generated one, each with its automatic eleven scored
// by the weighted mean of its slot fits, the weakest slot weighing most.

/** From this share of the best score, the lead over the second shape is decisive. */
export const DECISIVE_MARGIN = 0.03;
const STRONG = 1.12;
const THIN = 0.88;

export interface CandidateShape {
  name: string;
  /** Later catalogue names with the same cells. */
  aliases: string[];
  /** The cells in slot order. */
  cells: PitchCell[];
  generated: boolean;
}

export interface ScoredSlot {
  cell: PitchCell;
  uid: number | null;
  /** The player's fit at the cell's first natural position; null for an empty slot or no fit. */
  fit: number | null;
  strong: boolean;
  thin: boolean;
}

export interface ScoredShape {
  shape: CandidateShape;
  /** 0..100. */
  score: number;
  slots: ScoredSlot[];
}

export interface FormationAdvice {
  candidates: CandidateShape[];
  /** The shapes by in-possession score, best first. */
  ip: ScoredShape[];
  /** The shapes by out-of-possession score, each eleven picked from the best in-possession eleven. */
  oop: ScoredShape[];
  /** (best − second) / best of the in-possession ranking. */
  margin: number;
  decisive: boolean;
  /** The current formation: its in-possession score and rank (1 = best) among the candidate shapes. */
  current: { shape: CandidateShape | null; score: number; rank: number } | null;
}

function cellSetKey(cells: readonly PitchCell[]): string {
  return [...cells].sort().join(',');
}

function canonical(cells: readonly PitchCell[]): PitchCell[] {
  return CELL_ORDER.filter((cell) => cells.includes(cell));
}

const DEFENDER_CELLS = new Set<PitchCell>(['DL', 'DCL', 'DC', 'DCR', 'DR', 'WBL', 'WBR']);

function lineName(cells: readonly PitchCell[]): string {
  const count = (pred: (cell: PitchCell) => boolean) => cells.filter(pred).length;
  const lines = [
    count((cell) => DEFENDER_CELLS.has(cell)),
    count((cell) => cell.startsWith('DM')),
    count((cell) => cell === 'ML' || cell === 'MR' || cell.startsWith('MC')),
    count((cell) => cell.startsWith('AM')),
    count((cell) => cell.startsWith('ST')),
  ];
  return lines.filter((n) => n > 0).join('-');
}

function choices(...options: PitchCell[][]): PitchCell[][] {
  return options;
}

/** The generated shapes: 11 cells with 3 to 5 defenders, named by their player counts per line. */
export function generatedShapes(): PitchCell[][] {
  const none: PitchCell[] = [];
  const centreBacks = choices(['DCL', 'DCR'], ['DCL', 'DC', 'DCR']);
  const fullBacks = choices(none, ['DL', 'DR']);
  const wingBacks = choices(none, ['WBL', 'WBR']);
  const dm = choices(none, ['DMC'], ['DMCL', 'DMCR'], ['DMCL', 'DMC', 'DMCR']);
  const mc = choices(none, ['MC'], ['MCL', 'MCR'], ['MCL', 'MC', 'MCR']);
  const wide = choices(none, ['ML', 'MR']);
  const am = choices(none, ['AMC'], ['AMCL', 'AMCR'], ['AMCL', 'AMC', 'AMCR']);
  const amWide = choices(none, ['AML', 'AMR']);
  const st = choices(['STC'], ['STCL', 'STCR'], ['STCL', 'STC', 'STCR']);
  const shapes: PitchCell[][] = [];
  for (const a of centreBacks)
    for (const b of fullBacks)
      for (const c of wingBacks)
        for (const d of dm)
          for (const e of mc)
            for (const f of wide)
              for (const g of am)
                for (const h of amWide)
                  for (const i of st) {
                    const cells: PitchCell[] = ['GK', ...a, ...b, ...c, ...d, ...e, ...f, ...g, ...h, ...i];
                    if (cells.length !== 11) continue;
                    const defenders = a.length + b.length + c.length;
                    if (defenders < 3 || defenders > 5) continue;
                    shapes.push(canonical(cells));
                  }
  return shapes;
}

/** The candidate shapes: the catalogue's distinct cell sets (later names as aliases), then new generated ones. */
export function candidateShapes(): CandidateShape[] {
  const byKey = new Map<string, CandidateShape>();
  for (const formation of FORMATIONS) {
    const key = cellSetKey(formation.cells);
    const seen = byKey.get(key);
    if (seen) seen.aliases.push(formation.name);
    else byKey.set(key, { name: formation.name, aliases: [], cells: [...formation.cells], generated: false });
  }
  for (const cells of generatedShapes()) {
    const key = cellSetKey(cells);
    if (!byKey.has(key)) byKey.set(key, { name: lineName(cells), aliases: [], cells, generated: true });
  }
  return [...byKey.values()];
}

let candidatesMemo: CandidateShape[] | null = null;
function memoCandidates(): CandidateShape[] {
  candidatesMemo ??= candidateShapes();
  return candidatesMemo;
}

/** The weighted mean of slot fits sorted ascending, weights n, n − 1, …, 1; a missing fit counts 0. */
export function weightedShapeScore(fits: ReadonlyArray<number | null>): number {
  const sorted = fits.map((fit) => fit ?? 0).sort((a, b) => a - b);
  const n = sorted.length;
  if (n === 0) return 0;
  let sum = 0;
  let weights = 0;
  sorted.forEach((fit, index) => {
    const weight = n - index;
    sum += weight * fit;
    weights += weight;
  });
  return sum / weights;
}

function firstNatural(cell: PitchCell): CoarsePosition {
  return PITCH_CELLS[cell].natural[0]!;
}

function scoreShape(
  shape: CandidateShape,
  players: readonly PlanningPlayer[],
  context: AutoXiContext,
  fits: FitTable,
  phase: Phase,
): ScoredShape {
  const { xi } = autoXi(shape.cells, players, context);
  const raw = shape.cells.map((cell, index) => {
    const uid = xi[index] ?? null;
    return { cell, uid, fit: uid === null ? null : fits.fit(uid, firstNatural(cell), phase) };
  });
  const score = weightedShapeScore(raw.map((slot) => slot.fit));
  const slots = raw.map((slot) => ({
    ...slot,
    strong: slot.fit !== null && slot.fit >= STRONG * score,
    thin: (slot.fit ?? 0) <= THIN * score,
  }));
  return { shape, score, slots };
}

function byScore(a: ScoredShape, b: ScoredShape): number {
  return b.score - a.score;
}

export interface AdviceInput {
  /** The shown players. */
  players: readonly PlanningPlayer[];
  context: AutoXiContext;
  fits: FitTable;
  /** The current formation's in-possession cells, when known. */
  currentCells?: readonly PitchCell[] | null;
  /** Whether role fits can be worked out for the save's edition. */
  roleFitsAvailable: boolean;
  candidates?: readonly CandidateShape[];
}

/** The advice, or null with fewer than 11 players, without side data or without role fits. */
export function formationAdvice(input: AdviceInput): FormationAdvice | null {
  const { players, fits } = input;
  if (!input.roleFitsAvailable || players.length < 11 || input.context.side.size === 0) return null;
  const context = withScoreTable(players, input.context);
  const candidates = input.candidates ? [...input.candidates] : memoCandidates();
  const ip = candidates.map((shape) => scoreShape(shape, players, context, fits, 'IP')).sort(byScore);
  const best = ip[0]!;
  const second = ip[1];
  const margin = best.score > 0 && second ? (best.score - second.score) / best.score : 0;
  const bestEleven = new Set(best.slots.flatMap((slot) => (slot.uid === null ? [] : [slot.uid])));
  const elevenPlayers = players.filter((player) => bestEleven.has(player.uid));
  const oop = candidates.map((shape) => scoreShape(shape, elevenPlayers, context, fits, 'OOP')).sort(byScore);
  let current: FormationAdvice['current'] = null;
  if (input.currentCells && input.currentCells.length === 11) {
    const key = cellSetKey(input.currentCells);
    const found = ip.find((entry) => cellSetKey(entry.shape.cells) === key);
    const scored =
      found ??
      scoreShape(
        { name: 'current', aliases: [], cells: [...input.currentCells], generated: false },
        players,
        context,
        fits,
        'IP',
      );
    const rank = found ? ip.indexOf(found) + 1 : ip.filter((entry) => entry.score > scored.score).length + 1;
    current = { shape: found?.shape ?? null, score: scored.score, rank };
  }
  return { candidates, ip, oop, margin, decisive: margin >= DECISIVE_MARGIN, current };
}
