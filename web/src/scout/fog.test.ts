import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { uninstallRatingEngineForTests } from '../data/engineGlue';
import { playerTypeOf } from '../roles';
import { enrichPlayer, shownSummary } from './enrichment';
import { installScoutRatingEngine } from './ratingEngine';
import {
  FALLBACK_FOG_SALT,
  attributeDisplay,
  bestPositionRoleWeights,
  computedFog,
  fogAttribute,
  fogDraw,
  fogHash,
  fogSalt,
  foggedAttributesAnswer,
  foggedPointValues,
  foggedSummary,
  knowledgeTier,
  placeFogWindow,
  resetFogSaltForTests,
  roleFitRange,
  type RoleWeightMap,
} from './fog';
import { VISIBLE_ATTRIBUTES } from '../data/visibleAttributes';

beforeEach(() => {
  localStorage.clear();
  resetFogSaltForTests();
});

afterEach(() => {
  vi.restoreAllMocks();
  localStorage.clear();
  resetFogSaltForTests();
});

function allAttributes(value = 10) {
  return VISIBLE_ATTRIBUTES.map((attr_key) => ({ attr_key, true_value: value }));
}

function halfWidth(entry: ReturnType<typeof fogAttribute>): number | string {
  return typeof entry === 'string' ? entry : (entry.hi - entry.lo) / 2;
}

describe('the fog hash and salt', () => {
  it.each([
    ['', 2872998923],
    ['a', 444641715],
    ['kvx-mist-plain-grain|1234|Pace', 680426468],
    ['0123456789abcdef0123456789abcdef|42|Finishing', 2327573222],
  ])('hashes %j to %d', (text, hash) => {
    expect(fogHash(text)).toBe(hash);
  });

  it('makes a salt of 32 lower-case hex digits once and keeps it', () => {
    const salt = fogSalt();
    expect(salt).toMatch(/^[0-9a-f]{32}$/);
    expect(localStorage.getItem('fmt_fog_salt')).toBe(salt);
    resetFogSaltForTests();
    expect(fogSalt()).toBe(salt);
  });

  it('falls back to the fixed salt and writes nothing when storage throws', () => {
    const setItem = vi.spyOn(Storage.prototype, 'setItem');
    vi.spyOn(Storage.prototype, 'getItem').mockImplementation(() => {
      throw new Error('storage is off');
    });
    expect(fogSalt()).toBe(FALLBACK_FOG_SALT);
    expect(fogSalt()).toBe(FALLBACK_FOG_SALT);
    expect(setItem).not.toHaveBeenCalled();
  });

  it('falls back when the random source fails', () => {
    vi.spyOn(crypto, 'getRandomValues').mockImplementation(() => {
      throw new Error('no entropy');
    });
    expect(fogSalt()).toBe(FALLBACK_FOG_SALT);
    expect(localStorage.getItem('fmt_fog_salt')).toBeNull();
  });

  it('draws from the salt, the player and the attribute', () => {
    localStorage.setItem('fmt_fog_salt', FALLBACK_FOG_SALT);
    expect(fogDraw('1234', 'Pace')).toBe(680426468);
  });
});

describe('the window', () => {
  const draws = [0, 1, 2 ** 31, 4294967295];

  it.each(draws)('keeps 1 and 20 inside the scale with spread 3 (draw %d)', (draw) => {
    expect(placeFogWindow(1, 3, draw)).toEqual({ lo: 1, hi: 7 });
    expect(placeFogWindow(20, 3, draw)).toEqual({ lo: 14, hi: 20 });
  });

  it('places 19 with spread 1 at 18–20 or 17–19 and never past 20', () => {
    expect(placeFogWindow(19, 1, 0)).toEqual({ lo: 18, hi: 20 });
    expect(placeFogWindow(19, 1, 4294967295)).toEqual({ lo: 17, hi: 19 });
    for (let draw = 0; draw < 2 ** 32; draw += 2 ** 26) {
      const { lo, hi } = placeFogWindow(19, 1, draw);
      expect(hi - lo).toBe(2);
      expect(hi).toBeLessThanOrEqual(20);
      expect(lo).toBeLessThanOrEqual(19);
    }
  });

  it('gives the same ranges for the same salt, uid and key, and moves them with another salt', () => {
    const input = { uid: 77, nativeKnowledgeTier: 1, attributes: allAttributes() };
    localStorage.setItem('fmt_fog_salt', 'a'.repeat(32));
    const first = computedFog(input);
    expect(computedFog(input)).toEqual(first);
    resetFogSaltForTests();
    localStorage.setItem('fmt_fog_salt', 'b'.repeat(32));
    const other = computedFog(input);
    expect(Object.keys(other)).toEqual(Object.keys(first));
    expect(other).not.toEqual(first);
    for (const key of Object.keys(first)) expect(halfWidth(other[key]!)).toBe(halfWidth(first[key]!));
  });
});

describe('the spread by tier', () => {
  const weights: RoleWeightMap = { Heading: 3, Marking: 1, Pace: 0, Corners: 0 };

  it.each([
    ['a key attribute', 'Heading', [1, 1, 1, 1, 1]],
    ['a weight-1 attribute', 'Marking', [2, 1, 1, 1, 1]],
    ['a weight-0 attribute', 'Pace', [3, 3, 2, 1, 1]],
    ['a set piece', 'Corners', ['unknown', 3, 3, 2, 1]],
  ])('with role weights, %s', (_name, key, expected) => {
    const widths = [0, 1, 2, 3, 4].map((tier) => halfWidth(fogAttribute(10, key, tier, weights, 0)));
    expect(widths).toEqual(expected);
  });

  it.each([
    ['Pace', [3, 3, 2, 1, 1]],
    ['Crossing', ['unknown', 3, 3, 2, 1]],
    ['Bravery', ['unknown', 'unknown', 3, 3, 2]],
    ['Vision', ['unknown', 'unknown', 'unknown', 3, 3]],
    ['Decisions', ['unknown', 'unknown', 'unknown', 'unknown', 3]],
    ['Handling', ['unknown', 'unknown', 'unknown', 'unknown', 'unknown']],
  ])('without role weights, %s', (key, expected) => {
    const widths = [0, 1, 2, 3, 4].map((tier) => halfWidth(fogAttribute(10, key, tier, undefined, 0)));
    expect(widths).toEqual(expected);
    expect(fogAttribute(10, key, 5, undefined, 0)).toBe('exact');
  });

  it('shows only the six physical basics of an unscouted player without positions', () => {
    const fog = computedFog({ uid: 5, nativeKnowledgeTier: 0, attributes: allAttributes() });
    const shown = Object.keys(fog).filter((key) => fog[key] !== 'unknown');
    expect(shown.sort()).toEqual(
      ['Acceleration', 'JumpingReach', 'NaturalFitness', 'Pace', 'Stamina', 'Strength'].sort(),
    );
  });

  it('knows his own players, tier 5 and 100 % scouted exactly, and leaves hidden attributes out', () => {
    const attributes = [...allAttributes(), { attr_key: 'Professionalism', true_value: 15 }];
    for (const input of [
      { uid: 1, is_ours: true, nativeKnowledgeTier: 0 },
      { uid: 1, nativeKnowledgeTier: 5 },
      { uid: 1, nativeKnowledgeTier: 0, scoutPercentile: 100 },
    ]) {
      const fog = computedFog({ ...input, attributes });
      expect(Object.values(fog).every((entry) => entry === 'exact')).toBe(true);
      expect(fog.Professionalism).toBeUndefined();
    }
  });

  it('falls back to the reputation tier without a stored tier', () => {
    expect(knowledgeTier({ reputation_world: 150, attributes: [] })).toBe(4);
    expect(knowledgeTier({ reputation_world: 99, attributes: [] })).toBe(2);
    expect(knowledgeTier({ reputation_world: null, attributes: [] })).toBe(1);
    expect(knowledgeTier({ nativeKnowledgeTier: 7.2, attributes: [] })).toBe(5);
  });

  it('gives a player without uid the same ranges whenever his values are the same', () => {
    const input = { nativeKnowledgeTier: 2, attributes: allAttributes(12) };
    expect(computedFog(input)).toEqual(
      computedFog({ ...input, attributes: [...input.attributes].reverse() }),
    );
  });

  it('derives role weights from the best positions only, cached by role set', () => {
    expect(bestPositionRoleWeights([{ slot: 'DC', familiarity: 1 }])).toBeUndefined();
    const centreBack = bestPositionRoleWeights([
      { slot: 'DC', familiarity: 20 },
      { slot: 'ST', familiarity: 12 },
    ]);
    expect(centreBack?.Marking).toBe(3);
    expect(centreBack?.Finishing).toBe(0);
    expect(bestPositionRoleWeights([{ slot: 'DC', familiarity: 18 }])).toBe(centreBack);
    const keeper = bestPositionRoleWeights([{ slot: 'GK', familiarity: 20 }]);
    // Handling is a key attribute of every keeper role; Pace is named by none.
    expect(keeper?.Handling).toBe(3);
    expect(keeper?.Pace).toBe(0);
  });
});

describe('role fit ranges', () => {
  const values = { Finishing: 15, Pace: 12, Heading: 10 };

  it('gives (0, 0) for a role whose weights are all 0', () => {
    localStorage.setItem('fmt_role_weights', JSON.stringify({ FullBack: { Finishing: 0 } }));
    expect(roleFitRange(values, { Finishing: 'unknown' }, 'FullBack')).toEqual({ lo: 0, hi: 0 });
  });

  it('gives equal bounds when every attribute is exact', () => {
    const { lo, hi } = roleFitRange(values, {}, 'Poacher');
    expect(lo).toBe(hi);
  });

  it('swaps the bounds of a negative weight', () => {
    localStorage.setItem('fmt_role_weights', JSON.stringify({ Poacher: { Finishing: 60, Pace: -20 } }));
    expect(roleFitRange(values, { Pace: { lo: 10, hi: 14 } }, 'Poacher')).toEqual({ lo: 38.75, hi: 43.75 });
  });

  it('ranks the fogged summary by midpoints, without contributions', () => {
    const attributes = { Finishing: 15, Heading: 10, Anticipation: 12 };
    const player = { uid: 9, attributes, positionFamiliarity: { STC: 20 }, type: playerTypeOf({ STC: 20 }) };
    const summary = foggedSummary(player, { Finishing: 'unknown' });
    const poacher = summary.allRoleFits.find((fit) => fit.roleId === 'Poacher')!;
    const range = roleFitRange(attributes, { Finishing: 'unknown' }, 'Poacher');
    expect(poacher.pct).toBe(Math.round(((range.lo + range.hi) / 2) * 100) / 100);
    expect(poacher.contributions).toEqual([]);
    expect(poacher.source).toBe('approx');
  });
});

describe('attribute display and point values', () => {
  it.each([
    [{ lo: 12, hi: 16 }, 'scout', '12–16', null],
    ['unknown', 'scout', '-', null],
    ['exact', 'scout', '14', 14],
    [undefined, 'scout', '14', 14],
    [{ lo: 12, hi: 16 }, 'full', '14', 14],
  ] as const)('shows %j in %s as %s', (entry, lens, display, value) => {
    expect(attributeDisplay(14, entry, lens)).toMatchObject({ display, value, approx: false });
  });

  it('flags an approximate range only when asked', () => {
    expect(attributeDisplay(14, { lo: 12, hi: 16 }, 'scout', true).approx).toBe(true);
  });

  it('gives true values outside Scout and for fully known rows, fogged points otherwise', () => {
    const answer = {
      uid: 3,
      attributes: [
        { attr_key: 'Pace', true_value: 14 },
        { attr_key: 'Handling', true_value: 9 },
        { attr_key: 'Professionalism', true_value: 18 },
      ],
      positions: [],
    };
    expect(foggedPointValues({ uid: 3 }, answer, 'full')).toEqual({ Pace: 14, Handling: 9 });
    expect(foggedPointValues({ uid: 3, is_ours: true }, answer, 'scout')).toEqual({ Pace: 14, Handling: 9 });
    const fogged = foggedPointValues({ uid: 3, knowledge_level: 0 }, answer, 'scout');
    expect(fogged.Handling).toBe(1);
    expect(Math.abs(fogged.Pace! - 14)).toBeLessThanOrEqual(3);
    const shown = foggedAttributesAnswer({ uid: 3, knowledge_level: 0 }, answer, 'scout');
    expect(shown.attributes[2]).toEqual({ attr_key: 'Professionalism', true_value: 18 });
    expect(shown.attributes[1]!.true_value).toBe(1);
  });
});

describe('the installed rating engine', () => {
  afterEach(() => uninstallRatingEngineForTests());

  it('enriches a row with its exact summary, its fog and the fogged summary on demand', () => {
    installScoutRatingEngine();
    const detail = {
      uid: 12,
      attributes: [
        { attr_key: 'Finishing', true_value: 15 },
        { attr_key: 'Heading', true_value: 11 },
        { attr_key: 'Professionalism', true_value: 18 },
      ].map((entry) => ({ ...entry, knowledge: null, masked_min: null, masked_max: null })),
      positions: [{ slot: 'ST', familiarity: 20 }],
    };
    const row = { uid: 12, age: 24, knowledge_level: 1, scout_percentile: 20 };
    const record = enrichPlayer(row, detail);
    expect(record.canonical?.positionFamiliarity).toEqual({ STC: 20 });
    expect(record.attrs).toEqual({ Finishing: 15, Heading: 11 });
    expect(record.knowledge).toEqual(
      computedFog({
        uid: 12,
        nativeKnowledgeTier: 1,
        scoutPercentile: 20,
        roleWeights: bestPositionRoleWeights(detail.positions),
        attributes: detail.attributes
          .slice(0, 2)
          .map(({ attr_key, true_value }) => ({ attr_key, true_value })),
      }),
    );
    expect(record.summary.bestIpRoles[0]?.roleId).toBe('Poacher');
    const fogged = shownSummary(record, true);
    expect(fogged.allRoleFits.every((fit) => (fit as { source?: string }).source === 'approx')).toBe(true);
    expect(shownSummary(record, true).allRoleFits).toBe(fogged.allRoleFits);
  });
});
