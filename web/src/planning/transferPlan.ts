import { formatMoney } from '../money/money';
import { bestXiByFit, type XiCandidate } from './bestXi';
import type { PitchCell } from '../shared/pitch';
import type { DepthRow } from './depth';
import type { SaleCandidate } from './sales';
import { planningKeys, readStored, writeStored } from './storage';

// The transfer plan: every squad player in one of four lanes, the shortlist and the gap targets as incoming,
// the user's placements over the automatic ones, and the eleven the plan would leave.

export const LANES = ['KEEP', 'FRINGE', 'SELL', 'INCOMING'] as const;
export type Lane = (typeof LANES)[number];

export function isLane(value: unknown): value is Lane {
  return typeof value === 'string' && (LANES as readonly string[]).includes(value);
}

/** The stored placements by uid; other entries are left out. */
export function readTransferPlan(saveId: string): Map<number, Lane> {
  const stored = readStored(planningKeys.transferPlan(saveId));
  const plan = new Map<number, Lane>();
  if (typeof stored !== 'object' || stored === null || Array.isArray(stored)) return plan;
  for (const [uid, lane] of Object.entries(stored)) {
    const id = Number(uid);
    if (Number.isInteger(id) && isLane(lane)) plan.set(id, lane);
  }
  return plan;
}

export function writeTransferPlan(saveId: string, plan: ReadonlyMap<number, Lane>): void {
  writeStored(planningKeys.transferPlan(saveId), plan.size > 0 ? Object.fromEntries(plan) : null);
}

export interface PlanEntry {
  uid: number;
  lane: Lane;
  /** The automatic lane; null for a player only the user placed. */
  auto: Lane | null;
  reason: string;
  /** The user's stored placement decides the lane. */
  manual: boolean;
  /** A squad player (the others are shortlisted players and targets). */
  inSquad: boolean;
  /** On the shortlist. */
  shortlisted: boolean;
}

export interface PlanInput {
  squadUids: readonly number[];
  candidates: readonly SaleCandidate[];
  /** The depth rows of the in-possession shape, after the saved order. */
  depthRows: readonly DepthRow[];
  /** Shortlisted players outside the squad. */
  shortlisted: readonly number[];
  /** Targets outside the squad, each with the labels of the gaps he fills. */
  targets: ReadonlyArray<{ uid: number; gaps: readonly string[] }>;
  stored: ReadonlyMap<number, Lane>;
  /** The shortlist or the targets are still loading. */
  loading: boolean;
  money?: (pounds: number) => string;
}

export const PLACED_BY_YOU = 'Placed by you';

/** The automatic lane of every player, the stored ones over it. */
export function transferPlan(input: PlanInput): PlanEntry[] {
  const money = input.money ?? ((pounds: number) => formatMoney(pounds));
  const entries = new Map<number, PlanEntry>();
  const candidates = new Map(input.candidates.map((candidate) => [candidate.uid, candidate]));
  const depthPlace = new Map<number, { row: DepthRow; place: number }>();
  for (const row of input.depthRows)
    row.players.forEach((uid, index) => {
      if (!depthPlace.has(uid)) depthPlace.set(uid, { row, place: index + 1 });
    });
  const squad = new Set(input.squadUids);
  for (const uid of input.squadUids) {
    const candidate = candidates.get(uid);
    let lane: Lane = 'KEEP';
    let reason = '';
    if (candidate) {
      lane = 'SELL';
      const labels = candidate.reasons.map((r) => r.label).join(' · ');
      reason = candidate.ask
        ? `${labels} — ask ${money(candidate.ask.low)}–${money(candidate.ask.high)}`
        : labels;
    } else {
      const place = depthPlace.get(uid);
      if (place && place.place > place.row.want) {
        lane = 'FRINGE';
        reason = `Beyond depth want at ${place.row.label} (#${place.place} of want ${place.row.want})`;
      }
    }
    entries.set(uid, { uid, lane, auto: lane, reason, manual: false, inSquad: true, shortlisted: false });
  }
  const incoming = new Map<number, string[]>();
  for (const uid of input.shortlisted) if (!squad.has(uid)) incoming.set(uid, ['Shortlisted']);
  for (const target of input.targets) {
    if (squad.has(target.uid)) continue;
    const reasons = incoming.get(target.uid) ?? [];
    for (const gap of target.gaps) reasons.push(`Fills ${gap}`);
    incoming.set(target.uid, reasons);
  }
  const shortlisted = new Set(input.shortlisted);
  for (const [uid, reasons] of incoming)
    entries.set(uid, {
      uid,
      lane: 'INCOMING',
      auto: 'INCOMING',
      reason: reasons.join(' · '),
      manual: false,
      inSquad: false,
      shortlisted: shortlisted.has(uid),
    });
  for (const [uid, lane] of input.stored) {
    const entry = entries.get(uid);
    if (entry) entries.set(uid, { ...entry, lane, manual: true });
    else if (input.loading)
      entries.set(uid, {
        uid,
        lane,
        auto: null,
        reason: PLACED_BY_YOU,
        manual: true,
        inSquad: false,
        shortlisted: shortlisted.has(uid),
      });
  }
  return [...entries.values()];
}

/** The entries of one lane. */
export function laneEntries(plan: readonly PlanEntry[], lane: Lane): PlanEntry[] {
  return plan.filter((entry) => entry.lane === lane);
}

export interface ProjectedXi {
  before: number | null;
  after: number | null;
  unfilled_after: number;
}

/** The best eleven's mean fit before the plan, and after selling SELL players and signing INCOMING ones. */
export function projectedXi(
  plan: readonly PlanEntry[],
  candidates: ReadonlyMap<number, XiCandidate>,
  squadUids: readonly number[],
  cells: readonly PitchCell[],
): ProjectedXi {
  const pick = (uids: Iterable<number>) =>
    [...uids].flatMap((uid) => {
      const candidate = candidates.get(uid);
      return candidate ? [candidate] : [];
    });
  const before = bestXiByFit(pick(squadUids), cells);
  const selling = new Set(plan.filter((entry) => entry.lane === 'SELL').map((entry) => entry.uid));
  const after = new Set(squadUids.filter((uid) => !selling.has(uid)));
  for (const entry of plan) if (entry.lane === 'INCOMING') after.add(entry.uid);
  const afterXi = bestXiByFit(pick(after), cells);
  return { before: before.meanIp, after: afterXi.meanIp, unfilled_after: afterXi.unfilled };
}
