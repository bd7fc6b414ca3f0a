import { describe, expect, it } from 'vitest';
import type { PlayerListRow } from '../data/playerTypes';
import { basePlayerFilter, type PlayerFilter } from '../shared/filters';
import type { EditionState } from '../roles/catalogue';
import type { Lens } from '../store';
import { listTestFilter, narrowRows, needsAttributes } from './nationFilter';

function row(uid: number, extra: Partial<PlayerListRow> = {}): PlayerListRow {
  return {
    uid,
    common_name: `P${uid}`,
    age: 30,
    ca: 120,
    pa: 120,
    knowledge_level: 5,
    ...extra,
  } as PlayerListRow;
}

/** Which uids pass the view's test in a lens, with the attributes by uid (null: not arrived). */
function kept(
  rows: PlayerListRow[],
  patch: PlayerFilter,
  lens: Lens,
  attrs: Record<number, Record<string, number>> | null,
  hideAbility = false,
): number[] {
  const filter = { ...basePlayerFilter(), ...patch };
  const map = attrs === null ? null : new Map(Object.entries(attrs).map(([uid, a]) => [Number(uid), a]));
  return narrowRows(rows, listTestFilter(filter, lens, hideAbility, attrs !== null), map).map((r) => r.uid);
}

describe('the Nation view’s page-side filter', () => {
  it.each([
    { name: 'no criteria', patch: {}, needs: false },
    { name: 'an attribute floor', patch: { attr_minimums: [['Pace', 12]] }, needs: true },
    {
      name: 'an any-of set with a count',
      patch: { attr_any_of: [['Pace', 12]], attr_any_min: 1 },
      needs: true,
    },
    { name: 'an any-of set without a count', patch: { attr_any_of: [['Pace', 12]] }, needs: false },
    { name: 'role weights', patch: { role_attr_weights: [['Finishing', 1]] }, needs: true },
    { name: 'an ability bound only', patch: { ca_min: 100 }, needs: false },
  ] as const)('asks for attributes with $name: $needs', ({ patch, needs }) => {
    expect(needsAttributes({ ...basePlayerFilter(), ...(patch as PlayerFilter) })).toBe(needs);
  });

  const floorRows = [row(1), row(2), row(3)];
  const floor: PlayerFilter = { attr_minimums: [['Pace', 12]] };
  it.each([
    { name: 'waits for the attributes before testing a floor', attrs: null, want: [1, 2, 3] },
    {
      name: 'keeps the players at or above the floor once they arrive, dropping one without attributes',
      attrs: { 1: { Pace: 12 }, 2: { Pace: 11 } },
      want: [1],
    },
  ])('$name', ({ attrs, want }) => {
    expect(kept(floorRows, floor, 'full', attrs)).toEqual(want);
  });

  // Role fit on one attribute: Finishing 10 is a 50% fit; a 17-year-old 100 below his potential projects +28.
  const youngster = row(1, { age: 17, ca: 80, pa: 180 });
  const veteran = row(2, { age: 30, ca: 120, pa: 120 });
  const strong = row(3, { age: 30, ca: 120, pa: 120 });
  const unknown = row(4, { age: 30, knowledge_level: 0, scout_percentile: 0, ca: null, pa: null });
  const roleRows = [youngster, veteran, strong, unknown];
  const roleAttrs = {
    1: { Finishing: 10 },
    2: { Finishing: 10 },
    3: { Finishing: 16 },
    4: { Finishing: 16 },
  };
  const role: PlayerFilter = { role_attr_weights: [['Finishing', 1]], role_fit_min: 70 };
  it.each([
    {
      name: 'Full: current fit, or the projected one with ability shown',
      lens: 'full',
      hide: false,
      want: [1, 3, 4],
    },
    { name: 'Full with ability hidden: the current fit only', lens: 'full', hide: true, want: [3, 4] },
    { name: 'Scout: players the scouts do not fully know dropped', lens: 'scout', hide: false, want: [1, 3] },
    { name: 'Moneyball: no role-fit test', lens: 'moneyball', hide: false, want: [1, 2, 3, 4] },
  ] as const)('role-fit minimum — $name', ({ lens, hide, want }) => {
    expect(kept(roleRows, role, lens, roleAttrs, hide)).toEqual(want);
  });

  it('keeps every player while the role fits are not computed yet, and tests the maximum too', () => {
    expect(kept(roleRows, role, 'scout', null)).toEqual([1, 2, 3, 4]);
    expect(kept(roleRows, { ...role, role_fit_min: 40, role_fit_max: 60 }, 'full', roleAttrs, true)).toEqual([
      1, 2,
    ]);
  });

  it.each([
    { name: 'kept on FM26', edition: { edition: 'fm26', fm27: false, catalogueUsable: true }, want: [3, 4] },
    {
      name: 'dropped on FM27 when no catalogue role has these weights',
      edition: { edition: 'fm27', fm27: true, catalogueUsable: true },
      want: [1, 2, 3, 4],
    },
  ] as const)('role weights the edition cannot use — $name', ({ edition, want }) => {
    const filter = { ...basePlayerFilter(), ...role };
    const attrs = new Map(Object.entries(roleAttrs).map(([uid, a]) => [Number(uid), a]));
    const test = listTestFilter(filter, 'full', true, true, edition as EditionState);
    expect(narrowRows(roleRows, test, attrs).map((r) => r.uid)).toEqual(want);
  });

  it.each([
    { lens: 'full', hide: false, want: [2] },
    { lens: 'full', hide: true, want: [1, 2] },
    { lens: 'moneyball', hide: false, want: [1, 2] },
  ] as const)('ability bounds in $lens (ability hidden: $hide)', ({ lens, hide, want }) => {
    const rows = [row(1, { ca: 100 }), row(2, { ca: 150 })];
    expect(kept(rows, { ca_min: 140 }, lens, null, hide)).toEqual(want);
  });
});
