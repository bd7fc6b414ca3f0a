import { afterEach, describe, expect, it } from 'vitest';
import { enterSave, resetSaveContextForTests } from '../store/saveContext';
import {
  catalogueRole,
  editionCatalogue,
  editionState,
  installRoleCatalogue,
  roleCatalogue,
  slotRoles,
} from './catalogue';
import {
  ATTRIBUTE_NAMES,
  EDITION_RECORD,
  PERSONALITY_KEYS,
  SCORED_KEYS,
  SLOT_MAPS,
  WEIGHT_GROUPS,
} from './catalogueData';
import { competenceBand, familiarityFactor } from './familiarity';
import { projectFit } from './projection';
import {
  allRoleFits,
  countsAsGoalkeeper,
  createRoleFitEngine,
  editionStyles,
  playablePositions,
  playerTypeOf,
  positionGroupRoles,
  roleCatalog,
  roleFit,
  roleFitsByPhase,
  roleSummary,
  styleFits,
  type RolePlayer,
} from './roleModel';
import { roleAttributeWeights } from './weightStore';

afterEach(() => {
  localStorage.clear();
  installRoleCatalogue(null);
});

function player(
  attributes: Record<string, number>,
  positionFamiliarity: Record<string, number>,
  uid = 1,
): RolePlayer {
  return { uid, attributes, positionFamiliarity, type: playerTypeOf(positionFamiliarity) };
}

const CENTRE_BACK = {
  Heading: 15,
  Marking: 14,
  Tackling: 16,
  Anticipation: 13,
  Positioning: 15,
  JumpingReach: 14,
  Strength: 17,
  Aggression: 12,
  Bravery: 14,
  Composure: 11,
  Concentration: 13,
  Decisions: 12,
  Pace: 10,
};

describe('the compiled catalogue', () => {
  it('holds 40 in-possession and 39 out-of-possession roles with unique ids', () => {
    expect(roleCatalogue('IP')).toHaveLength(40);
    expect(roleCatalogue('OOP')).toHaveLength(39);
    expect(new Set(roleCatalogue().map((role) => role.id)).size).toBe(79);
  });

  it('lists the stated slot rows in their order and every role under some slot', () => {
    expect(SLOT_MAPS.IP.STC).toEqual([
      'DeepLyingForward',
      'CentreForward',
      'TargetMan',
      'Poacher',
      'ChannelForward',
      'FalseNumberNine',
    ]);
    expect(SLOT_MAPS.OOP.DCR).toHaveLength(6);
    expect(slotRoles('AMR', 'IP').map((role) => role.id)).toContain('InvertedWinger');
    for (const role of roleCatalogue()) expect(role.slots.length, role.id).toBeGreaterThan(0);
  });

  it('gives the default weights 60 / 20 / 0, replaced whole by the user override', () => {
    const keeper = catalogueRole('Goalkeeper');
    expect(roleAttributeWeights(keeper)).toMatchObject({ Handling: 60, Kicking: 20 });
    expect(roleAttributeWeights(keeper).Eccentricity).toBeUndefined();
    localStorage.setItem('fmt_role_weights', JSON.stringify({ Goalkeeper: { Handling: 250, Pace: -7.6 } }));
    expect(roleAttributeWeights(keeper)).toEqual({ Handling: 100, Pace: -8 });
  });

  it('refuses a role id outside the catalogue', () => {
    expect(() => roleFit(player({}, {}), 'Sweeper')).toThrow('Unknown roleId: Sweeper');
  });
});

describe('the exact role fit', () => {
  it('scores a centre-back on the key and preferable weights, with contributions best first', () => {
    const fit = roleFit(player(CENTRE_BACK, { DC: 20 }), 'CentralDefender');
    // (60 × 104 + 20 × 72) / (20 × (7 × 60 + 6 × 20)) × 100
    expect(fit.attrPct).toBe(71.11);
    expect(fit.pct).toBe(fit.attrPct);
    expect(fit.stars).toBe(3.5);
    expect(fit.slot).toBe('DC');
    expect(fit.contributions[0]).toEqual({ attr: 'Strength', value: 17, weight: 60, points: 1020 });
    expect(fit.contributions).toHaveLength(47);
  });

  it('gives 0 for a role whose weights are all 0 and for a player without attributes', () => {
    localStorage.setItem('fmt_role_weights', JSON.stringify({ FullBack: { Marking: 0, Tackling: 0 } }));
    expect(roleFit(player(CENTRE_BACK, { DL: 20 }), 'FullBack')).toMatchObject({ pct: 0, stars: 0 });
    expect(roleFit(player({}, { DC: 20 }), 'CentralDefender')).toMatchObject({ pct: 0, stars: 0 });
  });

  it('keeps a fit per player and role for the engine life', () => {
    const engine = createRoleFitEngine();
    const cb = player(CENTRE_BACK, { DC: 20 });
    const first = engine.roleFit(cb, 'CentralDefender');
    expect(engine.roleFit({ ...cb, attributes: {} }, 'CentralDefender')).toBe(first);
    expect(createRoleFitEngine().roleFit({ ...cb, attributes: {} }, 'CentralDefender').pct).toBe(0);
  });
});

describe('familiarity, type and position groups', () => {
  it.each([
    [0, 0, 'unable'],
    [1, 0, 'unable'],
    [9, 0.5, 'unconvincing'],
    [12, 12 / 18, 'competent'],
    [17.6, 1, 'natural'],
    [20, 1, 'natural'],
    [Number.NaN, 0, 'unable'],
  ])('familiarity %s gives factor %s and band %s', (familiarity, factor, band) => {
    expect(familiarityFactor(familiarity)).toBe(factor);
    expect(competenceBand(familiarity)).toBe(band);
  });

  it.each([
    [{ GK: 20 }, 'GK'],
    [{ GK: 20, DC: 10 }, 'BOTH'],
    [{ GK: 9, DC: 20 }, 'OUTFIELD'],
    [{}, 'OUTFIELD'],
  ])('types %j as %s', (familiarity, type) => {
    expect(playerTypeOf(familiarity)).toBe(type);
  });

  it.each([
    [{ GK: 20 }, true],
    [{ GK: 15, DC: 15 }, true],
    [{ GK: 18, DC: 12, ST: 11 }, true],
    [{ GK: 12, DC: 18 }, false],
    [{ GK: 9, DC: 5 }, false],
    [{ DC: 20 }, false],
  ])('with familiarities %j counts as a goalkeeper in one answer: %s', (familiarity, goalkeeper) => {
    expect(countsAsGoalkeeper(familiarity)).toBe(goalkeeper);
  });

  it('offers at a position its group’s roles, in possession first, each once with its visible tiers', () => {
    const striker = roleCatalog('ST');
    const phases = striker.map((role) => role.phase);
    expect(phases.indexOf('OOP')).toBeGreaterThan(0);
    expect(phases.slice(phases.indexOf('OOP')).every((phase) => phase === 'OOP')).toBe(true);
    expect(new Set(striker.map((role) => role.roleId)).size).toBe(striker.length);
    expect(striker.find((role) => role.roleId === 'Poacher')).toEqual({
      roleId: 'Poacher',
      name: 'Poacher',
      slot: 'STC',
      phase: 'IP',
      key: [
        'Finishing',
        'Heading',
        'Anticipation',
        'Composure',
        'Concentration',
        'OffTheBall',
        'Acceleration',
      ],
      preferable: ['FirstTouch', 'Technique', 'Decisions', 'Balance'],
    });
    expect(striker.map((role) => role.roleId)).toContain('OPSplittingOutletCentreForward');
    // A wide centre-back slot also offers the central defenders' roles; a goalkeeper only the keepers'.
    expect(roleCatalog('DCL').map((role) => role.roleId)).toEqual(
      expect.arrayContaining(['CentralDefender', 'Libero', 'OPCentreBack', 'OPWideCentreBack']),
    );
    expect(roleCatalog('GK').map((role) => role.roleId)).toEqual([
      'Goalkeeper',
      'BallPlayingGoalkeeper',
      'NoNonsenseGoalkeeper',
      'OPGoalkeeper',
      'OPLineKeeper',
      'OPSweeperKeeper',
    ]);
  });

  it('reaches DC, DCL and DCR roles from DC, and only DCL and DC roles from DCL', () => {
    const fromDc = positionGroupRoles('DC').map((role) => role.id);
    expect(fromDc).toEqual(expect.arrayContaining(['CentralDefender', 'Libero', 'OPWideCentreBack']));
    const fromDcl = new Set(positionGroupRoles('DCL').map((role) => role.id));
    expect(fromDcl.has('Libero')).toBe(true);
    expect(fromDcl.has('CentralDefender')).toBe(true);
    expect(positionGroupRoles('DCL')).toHaveLength(new Set(positionGroupRoles('DCL')).size);
    expect(positionGroupRoles('ST')).toEqual(positionGroupRoles('STC'));
  });
});

describe('all role fits and the summary', () => {
  it('rates a centre-back at his best familiarity and orders best first, in possession first on ties', () => {
    const fits = allRoleFits(player(CENTRE_BACK, { DC: 20, DL: 9 }));
    expect(fits.find((fit) => fit.roleId === 'CentralDefender')).toMatchObject({
      pct: 71.11,
      familiarity: 20,
      competenceBand: 'natural',
    });
    const fullBack = fits.find((fit) => fit.roleId === 'FullBack')!;
    expect(fullBack).toMatchObject({ familiarity: 9, familiarityFactor: 0.5 });
    expect(fullBack.pct).toBe(Math.round(fullBack.attrPct * 50) / 100);
    for (let i = 1; i < fits.length; i++) {
      const [a, b] = [fits[i - 1]!, fits[i]!];
      expect(a.pct >= b.pct, `${a.roleId} before ${b.roleId}`).toBe(true);
      if (a.pct === b.pct && a.phase === b.phase) expect(a.roleId < b.roleId).toBe(true);
      if (a.pct === b.pct && a.phase !== b.phase) expect(a.phase).toBe('IP');
    }
    expect(fits.some((fit) => fit.roleId === 'Goalkeeper')).toBe(false);
  });

  it('gives a player whose positions are all below 2 no fits, no playable position and no best position', () => {
    const summary = roleSummary(player(CENTRE_BACK, { DC: 1, ST: 0 }));
    expect(summary.allRoleFits).toEqual([]);
    expect(summary.playablePositions).toEqual([]);
    expect(summary.bestIpPosition).toBeNull();
    expect(summary.bestPositions).toEqual([]);
  });

  it('splits by phase, finds the playable positions and the best position of each phase', () => {
    const cb = player(CENTRE_BACK, { DL: 12, DC: 20 });
    const phases = roleFitsByPhase(cb);
    expect(phases.IP.map((fit) => fit.roleId)).toContain('CentralDefender');
    expect(phases.IP.every((fit) => fit.phase === 'IP')).toBe(true);
    expect(phases.OOP.every((fit) => fit.phase === 'OOP')).toBe(true);
    const playable = playablePositions(cb);
    expect(playable.map((p) => [p.slot, p.label])).toEqual([
      ['DC', 'Natural'],
      ['DL', 'Competent'],
    ]);
    const summary = roleSummary(cb);
    expect(summary.bestIpPosition).toBe('DC');
    expect(summary.bestPositions![0]).toEqual({
      slot: summary.allRoleFits[0]!.slot,
      pct: summary.allRoleFits[0]!.pct,
    });
    expect(summary.bestRoles).toHaveLength(3);
  });

  it('keeps goalkeepers to goalkeeper roles and lets a player of both kinds take either', () => {
    const keeper = allRoleFits(player({ Handling: 15 }, { GK: 20 }));
    expect(keeper.every((fit) => fit.slot === 'GK')).toBe(true);
    const both = allRoleFits(player({ Handling: 15 }, { GK: 20, DC: 15 }));
    expect(both.some((fit) => fit.slot === 'GK') && both.some((fit) => fit.slot === 'DC')).toBe(true);
  });

  it('projects a fit with age and potential', () => {
    expect(projectFit(60, 23, 120, 160)).toEqual({ projectedPct: 66.03, projectedDelta: 6.03 });
    expect(projectFit(70, 33, 150, 150).projectedPct).toBe(67.73);
  });
});

describe('the catalogue data', () => {
  it('lists each role under at least its home slot, and every out-of-possession role has key and preferable tiers', () => {
    for (const role of roleCatalogue()) {
      expect(role.slots, role.id).toContain(role.slot);
      expect(role.key.length, role.id).toBeGreaterThan(0);
      if (role.phase === 'OOP') expect(role.preferable.length, role.id).toBeGreaterThan(0);
      for (const key of [...role.key, ...role.preferable]) expect(SCORED_KEYS, role.id).toContain(key);
    }
  });

  it('keeps the stated tiers of the telling roles', () => {
    expect(catalogueRole('Poacher')).toMatchObject({
      key: [
        'Finishing',
        'Heading',
        'Anticipation',
        'Composure',
        'Concentration',
        'OffTheBall',
        'Acceleration',
      ],
      preferable: ['FirstTouch', 'Technique', 'Decisions', 'Balance'],
    });
    expect(catalogueRole('OPSweeperKeeper').preferable).toEqual([
      'Eccentricity',
      'Concentration',
      'Positioning',
      'Acceleration',
    ]);
  });

  it('names every weighted key once in the editor groups, with the game words', () => {
    const keys = WEIGHT_GROUPS.flatMap(({ keys }) => keys.map(([key]) => key));
    expect(new Set(keys)).toEqual(new Set([...SCORED_KEYS, ...PERSONALITY_KEYS]));
    expect(keys).toHaveLength(55);
    expect(ATTRIBUTE_NAMES.OffTheBall).toBe('Off the Ball');
    expect(ATTRIBUTE_NAMES.FreeKicks).toBe('Free Kick Taking');
    expect(ATTRIBUTE_NAMES.TendencyToPunch).toBe('Punching (Tendency)');
  });

  it('makes the catalogue usable on FM27 as compiled, with every role and its own tiers', () => {
    expect(EDITION_RECORD.role_model_equivalent_to_fm26).toBe(true);
    enterSave('fm27_career');
    try {
      expect(editionState()).toMatchObject({ fm27: true, catalogueUsable: true });
      expect(roleCatalogue()).toHaveLength(79);
      expect(slotRoles('STC', 'IP').map((role) => role.id)).toContain('Poacher');
    } finally {
      resetSaveContextForTests();
    }
  });

  it('keeps on FM27 with a role model of its own only the verified roles and those with FM27 tiers', () => {
    const record = {
      ...EDITION_RECORD,
      role_model_equivalent_to_fm26: false,
      verified_roles: ['Poacher'],
      native_tiers: { WideMidfielder: { key: ['Crossing'], preferable: ['Stamina'] } },
    };
    const fm27 = editionCatalogue('fm27', record);
    expect(fm27.map((role) => role.id)).toEqual(['WideMidfielder', 'Poacher']);
    expect(fm27[0]).toMatchObject({ key: ['Crossing'], preferable: ['Stamina'], slot: 'ML' });
    expect(editionCatalogue('fm26', record)).toHaveLength(79);
  });
});

describe('the edition switches', () => {
  // FM27 with a role model and styles of its own: one role checked, one with FM27 tiers, one style checked.
  const record = (roles: boolean, styles: boolean) => ({
    ...EDITION_RECORD,
    role_model_equivalent_to_fm26: roles,
    styles_equivalent_to_fm26: styles,
    verified_roles: ['Poacher'],
    native_tiers: { WideMidfielder: { key: ['Crossing'], preferable: ['Stamina'] } },
    verified_styles: ['Gegenpress'],
  });

  it.each([
    ['fm26', false, false, 79, 10],
    ['fm27', true, true, 79, 10],
    ['fm27', false, true, 2, 10],
    ['fm27', true, false, 79, 1],
    ['fm27', false, false, 2, 1],
  ] as const)(
    'on %s with roles as FM26 %s and styles as FM26 %s: %i roles, %i styles',
    (edition, roles, styles, nRoles, nStyles) => {
      expect(editionCatalogue(edition, record(roles, styles))).toHaveLength(nRoles);
      expect(editionStyles(edition, record(roles, styles))).toHaveLength(nStyles);
    },
  );

  it('rates only the styles that apply', () => {
    const only = editionStyles('fm27', record(true, false));
    expect(only.map((style) => style.id)).toEqual(['Gegenpress']);
    expect(styleFits({ Stamina: 20 }, only).map((fit) => fit.styleId)).toEqual(['Gegenpress']);
  });
});

describe('style fits', () => {
  it('weighs the favoured attributes five times, rounds to one decimal and orders best first', () => {
    const attributes: Record<string, number> = Object.fromEntries(SCORED_KEYS.map((key) => [key, 10]));
    attributes.Strength = 20;
    attributes.Aggression = 20;
    const fits = styleFits(attributes);
    expect(fits).toHaveLength(10);
    // (10 × 45 + 20 × 5 × 2) / (20 × (45 + 10)) × 100
    expect(fits[0]).toMatchObject({ styleId: 'RouteOne', pct: 59.1, stars: 3 });
    expect(fits[0]!.scoringNote).toBeTruthy();
    expect(fits[0]!.contributions[0]).toMatchObject({ value: 20, weight: 5, points: 100 });
    expect(fits.find((fit) => fit.styleId === 'TikiTaka')).toMatchObject({ name: 'Tiki-Taka', pct: 51.7 });
    expect(fits.find((fit) => fit.styleId === 'TikiTaka')!.scoringNote).toBeUndefined();
  });

  it('come with an exact summary and never with one from another provider', () => {
    const cb = player(CENTRE_BACK, { DC: 20 });
    expect(roleSummary(cb).styleFits).toHaveLength(10);
    const provider = { roleFit: (p: RolePlayer, id: string) => roleFit(p, id) };
    expect(roleSummary(cb, provider).styleFits).toEqual([]);
  });
});
