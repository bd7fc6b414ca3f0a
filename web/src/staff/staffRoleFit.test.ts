import { describe, expect, it } from 'vitest';

import cases from './staff_role_fit_cases.json';
import {
  STAFF_ATTR_KEYS,
  STAFF_ROLE_WEIGHTS,
  type StaffAttrs,
  staffFitForRole,
  staffRoleFit,
} from './staffRoleFit';

interface WorkedCase {
  name: string;
  role: string;
  attrs?: Record<string, number>;
  every?: number;
  fit: number | null;
}

const everyEntry = [
  ...Object.keys(STAFF_ROLE_WEIGHTS.coaching_assignments),
  ...Object.keys(STAFF_ROLE_WEIGHTS.roles),
];

function rowOf(c: WorkedCase): StaffAttrs {
  if (c.every !== undefined) return Object.fromEntries(STAFF_ATTR_KEYS.map((key) => [key, c.every]));
  return c.attrs ?? {};
}

describe('staff role fit', () => {
  it('scores the worked cases the back end is tested on', () => {
    for (const c of cases as WorkedCase[]) {
      const roles = c.role === '*' ? everyEntry : [c.role];
      for (const role of roles) {
        expect(staffFitForRole(role, rowOf(c)) ?? null, `${c.name}: ${role}`).toBe(c.fit);
      }
    }
  });

  it('holds the nine coaching assignments and ten roles', () => {
    expect(Object.keys(STAFF_ROLE_WEIGHTS.coaching_assignments)).toHaveLength(9);
    expect(Object.keys(STAFF_ROLE_WEIGHTS.roles)).toHaveLength(10);
  });

  it('scores 0 for weights that are all 0, and counts an unknown key below the line only', () => {
    expect(staffRoleFit({ med_physiotherapy: 0 }, { med_physiotherapy: 20 })).toBe(0);
    expect(staffRoleFit({ med_physiotherapy: 1, not_an_attribute: 1 }, { med_physiotherapy: 20 })).toBe(50);
    expect(staffRoleFit({ med_physiotherapy: 'x' }, { med_physiotherapy: 20 })).toBe(0);
    expect(staffRoleFit({ med_physiotherapy: 1 }, { med_physiotherapy: null })).toBe(0);
  });

  it('finds no weights for an inherited name or a non-object entry', () => {
    expect(staffFitForRole('toString', {})).toBeUndefined();
    expect(staffFitForRole('meta', {})).toBeUndefined();
  });
});
