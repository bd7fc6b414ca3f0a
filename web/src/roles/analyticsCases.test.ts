import { describe, expect, it } from 'vitest';
import { familiarityFactor } from './familiarity';
import { projectFit } from './projection';
import { roleAttributeFit } from './roleModel';

// The cases the back end's precompute runs as well: the page must give the same answers.
interface RoleFitCase {
  name: string;
  weights: Array<[string, number]>;
  attributes: Record<string, number>;
  familiarity: number;
  attrPct: number;
  pct: number;
}
interface ProjectionCase {
  current: number;
  age: number;
  ca: number;
  pa: number;
  projected: number;
}
interface AnalyticsCases {
  roleFit: RoleFitCase[];
  familiarityFactor: Array<[number, number]>;
  projection: ProjectionCase[];
}

const files = import.meta.glob<AnalyticsCases>('./analyticsCases.json', { eager: true, import: 'default' });
const cases = Object.values(files)[0];

describe.skipIf(!cases)('the shared analytics cases', () => {
  it.each(cases?.roleFit ?? [])('fits $name as the back end does', (entry) => {
    const { attrPct } = roleAttributeFit(entry.attributes, Object.fromEntries(entry.weights));
    expect(attrPct).toBe(entry.attrPct);
    const factor = familiarityFactor(entry.familiarity);
    expect(Math.min(100, Math.round(attrPct * factor * 100) / 100)).toBe(entry.pct);
  });

  it.each(cases?.familiarityFactor ?? [])('gives familiarity %s the factor %s', (familiarity, factor) => {
    expect(familiarityFactor(familiarity)).toBeCloseTo(factor, 12);
  });

  it.each(cases?.projection ?? [])(
    'projects $current at age $age, CA $ca, PA $pa to $projected',
    ({ current, age, ca, pa, projected }) => {
      expect(projectFit(current, age, ca, pa).projectedPct).toBe(projected);
    },
  );
});
