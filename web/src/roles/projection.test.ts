import { describe, expect, it } from 'vitest';
import { gemRule, projectedRoleFit, projectionTier, wonderkidRule } from './projection';

describe('role-fit projection', () => {
  it.each([
    { name: 'a 17-year-old with room to grow', cur: 60, age: 17, ca: 100, pa: 160, pct: 76.8 },
    { name: 'a 33-year-old past his peak', cur: 70, age: 33, ca: 150, pa: 150, pct: 67.73 },
    { name: 'a 23-year-old, part of the headroom', cur: 50, age: 23, ca: 100, pa: 126, pct: 53.92 },
    { name: 'unknown abilities', cur: 50, age: 20, ca: null, pa: null, pct: 50 },
    { name: 'a fit clamped at 100', cur: 99, age: 16, ca: 80, pa: 180, pct: 100 },
  ])('projects $name', ({ cur, age, ca, pa, pct }) => {
    expect(projectedRoleFit(cur, age, ca, pa).pct).toBe(pct);
  });

  it.each([
    [8, 'high'],
    [7.99, 'rising'],
    [3, 'rising'],
    [0, 'flat'],
    [-1.99, 'flat'],
    [-2, 'declining'],
  ])('calls a change of %s %s', (change, tier) => {
    expect(projectionTier(change as number)).toBe(tier);
  });
});

describe('prospect tags', () => {
  const kid = { age: 19, ca: 120, pa: 160, reputation_world: 6_500, value_native: 5_000_000 };

  it('finds wonderkids by lens', () => {
    expect(wonderkidRule(kid, 'full')).toBe(true);
    expect(wonderkidRule({ ...kid, pa: 129 + 10 }, 'full')).toBe(false);
    expect(wonderkidRule({ ...kid, ca: 151 }, 'full')).toBe(false);
    expect(wonderkidRule({ ...kid, pa: 100 }, 'scout')).toBe(true);
    expect(wonderkidRule({ ...kid, reputation_world: 5_999 }, 'scout')).toBe(false);
    expect(wonderkidRule({ ...kid, age: 22 }, 'full')).toBe(false);
    expect(wonderkidRule(kid, 'moneyball')).toBe(false);
  });

  it('shows gems in Full, in Scout only at knowledge tier 5, never in Moneyball', () => {
    expect(gemRule(kid, 'full', 0)).toBe(true);
    expect(gemRule(kid, 'scout', 4)).toBe(false);
    expect(gemRule(kid, 'scout', 5)).toBe(true);
    expect(gemRule(kid, 'moneyball', 5)).toBe(false);
    expect(gemRule({ ...kid, value_native: 8_000_001 }, 'full', 5)).toBe(false);
    expect(gemRule({ ...kid, value_native: null, age: 23, pa: 150 }, 'full', 5)).toBe(true);
    expect(gemRule({ ...kid, age: 24 }, 'full', 5)).toBe(false);
  });
});
