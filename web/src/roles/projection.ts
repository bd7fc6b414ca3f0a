import { clamp, round2 } from '../shared/numbers';

// The projection of a role fit with the player's age and potential, and the wonderkid and gem tags. The same
// projection runs in the back end's best-role precompute.

export interface ProjectedFit {
  /** 0..100, two decimals. */
  pct: number;
  /** The projected fit less the current one. */
  change: number;
}

/** Headroom to potential counts 0.28 a point, less the younger share past 17; ageing eats into it from 30. */
export function projectedRoleFit(
  current: number,
  age: number,
  ca: number | null | undefined,
  pa: number | null | undefined,
): ProjectedFit {
  const c = ca ?? 0;
  const p = pa ?? 0;
  const gap = p > 0 && c > 0 ? Math.max(0, p - c) : 0;
  const youth = age <= 17 ? 1 : age >= 30 ? 0 : (30 - age) / 13;
  const decline = age <= 30 ? 0 : Math.min(0.1, 0.018 * (age - 30)) * c * 0.28;
  const projected = clamp(current + youth * gap * 0.28 - decline, 0, 100);
  return { pct: round2(projected), change: round2(projected - current) };
}

export type ProjectionTier = 'high' | 'rising' | 'declining' | 'flat';

export function projectionTier(change: number): ProjectionTier {
  if (change >= 8) return 'high';
  if (change >= 3) return 'rising';
  if (change <= -2) return 'declining';
  return 'flat';
}

export type ProspectLens = 'full' | 'scout' | 'moneyball';

export interface ProspectInput {
  age: number;
  ca?: number | null;
  pa?: number | null;
  reputation_world?: number | null;
  value_native?: number | null;
}

/** A wonderkid: 21 or younger, and by reputation in Scout, else by potential and the room to reach it. */
export function wonderkidRule(player: ProspectInput, lens: ProspectLens): boolean {
  if (lens === 'moneyball' || player.age > 21) return false;
  if (lens === 'scout') return (player.reputation_world ?? 0) >= 6_000;
  const ca = player.ca ?? 0;
  const pa = player.pa ?? 0;
  return pa >= 145 && pa - ca >= 10;
}

/** A gem: high potential, young, and cheap or of unknown value. */
export function isGem(player: ProspectInput): boolean {
  const value = player.value_native;
  return (player.pa ?? 0) >= 150 && player.age <= 23 && (value == null || value <= 8_000_000);
}

/** The gem tag as a lens may show it: never in Moneyball, in Scout only for a player known to tier 5. */
export function gemRule(
  player: ProspectInput,
  lens: ProspectLens,
  knowledgeTier: number | null | undefined,
): boolean {
  if (lens === 'moneyball' || !isGem(player)) return false;
  if (lens === 'full') return true;
  return (knowledgeTier ?? 0) >= 5;
}

/** A fit's projection under the model's names: the projected fit and its change. */
export function projectFit(
  pct: number,
  age: number,
  ca: number | null | undefined,
  pa: number | null | undefined,
): { projectedPct: number; projectedDelta: number } {
  const projected = projectedRoleFit(pct, age, ca, pa);
  return { projectedPct: projected.pct, projectedDelta: projected.change };
}
