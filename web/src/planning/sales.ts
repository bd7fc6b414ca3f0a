import { NOT_FOR_SALE } from '../money/money';
import { performanceScore, valueScore } from '../money/scores';
import { monthsOfContractLeft } from '../data/gameDate';
import { growthProjection } from '../roles/planningServices';
import { COARSE_POSITIONS, type CoarsePosition } from '../shared/pitch';
import { applySavedOrder, type DepthOrder } from './depth';
import type { ConsideredPositions, PlanningPlayer, SideData } from './familiarity';

// Candidates to sell: each reason carries a weight, and a player whose weights reach 2.5 is a candidate with
// an asking range worked out from his value and potential.

export const SALE_THRESHOLD = 2.5;

/** The sale bands of surplus players, each with the coarse positions it holds. */
export const SALE_BANDS: ReadonlyArray<{
  band: string;
  label: string;
  positions: readonly CoarsePosition[];
}> = [
  { band: 'GK', label: 'GK', positions: ['GK'] },
  { band: 'DC', label: 'D (C)', positions: ['DC'] },
  { band: 'DR', label: 'D/WB (R)', positions: ['DR', 'WBR'] },
  { band: 'DL', label: 'D/WB (L)', positions: ['DL', 'WBL'] },
  { band: 'DM', label: 'DM', positions: ['DM'] },
  { band: 'MC', label: 'M (C)', positions: ['MC'] },
  { band: 'AMC', label: 'AM (C)', positions: ['AMC'] },
  { band: 'MR', label: 'M/AM (R)', positions: ['MR', 'AMR'] },
  { band: 'ML', label: 'M/AM (L)', positions: ['ML', 'AML'] },
  { band: 'ST', label: 'ST', positions: ['ST'] },
];

/** The fields of a squad row the sale rules read. */
export interface SaleRow extends PlanningPlayer {
  age?: number | null;
  value_native?: number | null;
  wage_native?: number | null;
  avg_rating?: number | null;
  minutes?: number | null;
  contract_type?: string | null;
  is_retiring?: boolean | null;
  is_player_coach?: boolean | null;
  transfer_listed?: boolean | null;
  listed_by_request?: boolean | null;
  not_for_sale?: boolean | null;
  finishing_delta?: number | null;
  contract_expiry_packed?: number | null;
}

function bandOfPosition(position: string | null | undefined): string | null {
  const code = (position ?? '').trim().toUpperCase();
  const coarse = code === 'STC' ? 'ST' : code === 'DMC' ? 'DM' : code;
  return SALE_BANDS.find((band) => (band.positions as readonly string[]).includes(coarse))?.band ?? null;
}

/** His band: by his considered position, else his most familiar natural position, else his best position. */
export function saleBandOf(
  player: PlanningPlayer,
  side: SideData,
  considered?: ConsideredPositions,
): string | null {
  const own = considered?.get(player.uid);
  if (own !== undefined) return bandOfPosition(own);
  const familiarity = side.get(player.uid)?.familiarity;
  if (familiarity) {
    let best: CoarsePosition | null = null;
    let bestValue = 0;
    for (const position of COARSE_POSITIONS) {
      const value = familiarity[position] ?? 0;
      if (value > bestValue) {
        best = position;
        bestValue = value;
      }
    }
    if (best !== null) return bandOfPosition(best);
  }
  return bandOfPosition(player.best_position_short);
}

/** Output for cost: the output score against value, wage and age; none without a rating or for "not for sale". */
export function outputForCost(
  row: Pick<SaleRow, 'avg_rating' | 'minutes' | 'value_native' | 'wage_native' | 'age'>,
) {
  if (row.value_native === NOT_FOR_SALE) return null;
  const output = performanceScore(row.avg_rating ?? null, row.minutes ?? null);
  return valueScore(output, row.value_native ?? null, row.wage_native ?? null, row.age ?? 0);
}

/** The asking range: value lifted by potential above 150, 80 % to 115 %, each to the nearest 10,000. */
export function askingRange(value: number | null | undefined, pa: number | null | undefined) {
  if (typeof value !== 'number' || value <= 0 || value === NOT_FOR_SALE) return null;
  const lift = typeof pa === 'number' ? Math.max(0, (pa - 150) / 200) * 0.4 : 0;
  const r = value * (1 + lift);
  const to10k = (n: number) => Math.round(n / 10_000) * 10_000;
  return { low: to10k(r * 0.8), high: to10k(r * 1.15) };
}

export type SaleReasonKind = 'pastPeak' | 'surplus' | 'belowCost' | 'sellHigh' | 'expiring';

export interface SaleReason {
  kind: SaleReasonKind;
  weight: number;
  /** The tag's English text. */
  label: string;
}

export interface SaleCandidate {
  uid: number;
  name: string;
  reasons: SaleReason[];
  weight: number;
  ask: { low: number; high: number } | null;
}

const WEIGHTS: Record<SaleReasonKind, number> = {
  pastPeak: 2.5,
  surplus: 2,
  belowCost: 2,
  sellHigh: 1.5,
  expiring: 1.5,
};

export function ordinal(n: number): string {
  const rem100 = n % 100;
  if (rem100 >= 11 && rem100 <= 13) return `${n}th`;
  const suffix: Record<number, string> = { 1: 'st', 2: 'nd', 3: 'rd' };
  return `${n}${suffix[n % 10] ?? 'th'}`;
}

export interface SalesInput {
  players: readonly SaleRow[];
  side: SideData;
  considered?: ConsideredPositions;
  /** The user's saved depth order of the formation. */
  savedOrder?: DepthOrder;
  /** The save's game date, packed. */
  gameDate: number | null | undefined;
}

function skipped(row: SaleRow): boolean {
  return (
    row.contract_type === 'Loan' ||
    row.is_retiring === true ||
    row.is_player_coach === true ||
    row.transfer_listed === true ||
    row.listed_by_request === true ||
    row.not_for_sale === true
  );
}

/** Each player's place in his sale band (1 = first choice) and the band's size, after the saved order. */
export function saleBandPlaces(
  input: SalesInput,
): Map<number, { band: string; place: number; size: number }> {
  const bands = new Map<string, SaleRow[]>();
  for (const row of input.players) {
    const band = saleBandOf(row, input.side, input.considered);
    if (band !== null) bands.set(band, [...(bands.get(band) ?? []), row]);
  }
  const places = new Map<number, { band: string; place: number; size: number }>();
  for (const [band, rows] of bands) {
    const byAbility = [...rows].sort((a, b) => (b.ca ?? 0) - (a.ca ?? 0)).map((row) => row.uid);
    const positions = SALE_BANDS.find((entry) => entry.band === band)!.positions;
    const saved = positions.flatMap((position) => input.savedOrder?.[position] ?? []);
    applySavedOrder(byAbility, saved).forEach((uid, index) =>
      places.set(uid, { band, place: index + 1, size: rows.length }),
    );
  }
  return places;
}

/** Every player's sale reasons (a skipped player has none). */
export function saleReasons(input: SalesInput): Map<number, SaleReason[]> {
  const places = saleBandPlaces(input);
  const out = new Map<number, SaleReason[]>();
  for (const row of input.players) {
    if (skipped(row)) continue;
    const reasons: SaleReason[] = [];
    const age = row.age ?? 0;
    const add = (kind: SaleReasonKind, label: string) => reasons.push({ kind, weight: WEIGHTS[kind], label });
    if (age >= 30 && growthProjection(50, age, row.ca, row.pa).change < 3)
      add('pastPeak', `Past peak (${age})`);
    const place = places.get(row.uid);
    if (place && place.size > 3 && place.place >= 4) {
      const label = SALE_BANDS.find((band) => band.band === place.band)!.label;
      add('surplus', `${ordinal(place.place)}-choice ${label}`);
    }
    const value = row.value_native ?? 0;
    const ofc = outputForCost(row);
    if (age >= 24 && value >= 2_000_000 && value !== NOT_FOR_SALE && ofc !== null && ofc < 26)
      add('belowCost', 'Output below cost');
    if (typeof row.finishing_delta === 'number' && row.finishing_delta > 2)
      add('sellHigh', 'Sell-high window');
    const months = monthsOfContractLeft(row.contract_expiry_packed, input.gameDate);
    if (months !== null && months >= 0 && months <= 12)
      add('expiring', months === 0 ? 'Contract expires this month' : `Contract ≤ ${months}mo`);
    out.set(row.uid, reasons);
  }
  return out;
}

/** The candidates to sell, most reasons first, then by the top of the asking range. */
export function saleCandidates(input: SalesInput): SaleCandidate[] {
  const reasons = saleReasons(input);
  const candidates: SaleCandidate[] = [];
  for (const row of input.players) {
    const own = reasons.get(row.uid) ?? [];
    const weight = own.reduce((sum, reason) => sum + reason.weight, 0);
    if (weight < SALE_THRESHOLD) continue;
    candidates.push({
      uid: row.uid,
      name: row.common_name || `#${row.uid}`,
      reasons: own,
      weight,
      ask: askingRange(row.value_native, row.pa),
    });
  }
  return candidates.sort((a, b) => b.weight - a.weight || (b.ask?.high ?? -1) - (a.ask?.high ?? -1));
}

/** The candidates the panel shows. */
export const SHOWN_SALE_CANDIDATES = 5;
