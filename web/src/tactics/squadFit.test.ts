import { beforeEach, describe, expect, it } from 'vitest';
import { installRoleCatalogue, type CatalogueRole } from '../roles/catalogue';
import {
  fitInputOf,
  fitRowOrder,
  slotFit,
  squadFit,
  type AttrPct,
  type FitInput,
  type FitPlayer,
} from './squadFit';
import type { DecodedSlot } from './tacticData';

const role = (id: string, name: string, phase: 'IP' | 'OOP', slots: string[]): CatalogueRole => ({
  id,
  name,
  phase,
  key: ['Finishing'],
  preferable: [],
  slots,
});
const ROLES = [
  role('gk', 'Goalkeeper', 'IP', ['GK']),
  role('gko', 'Keeper', 'OOP', ['GK']),
  role('cb', 'Centre-Back', 'IP', ['DC', 'DCL', 'DCR']),
  role('cbo', 'Stopper', 'OOP', ['DC', 'DCL', 'DCR']),
  role('st', 'Poacher', 'IP', ['STC']),
  role('sto', 'Presser', 'OOP', ['STC']),
];
beforeEach(() => installRoleCatalogue(ROLES));

const player = (
  uid: number,
  type: FitPlayer['type'],
  positionFamiliarity: Record<string, number>,
): FitPlayer => ({ uid, name: `P${uid}`, type, attributes: {}, positionFamiliarity });
/** Attribute fits per player and role: `{ uid: { roleId: pct } }`, 0 when not listed. */
const fits =
  (table: Record<number, Record<string, number>>): AttrPct =>
  (p, roleId) =>
    table[p.uid]?.[roleId] ?? 0;
const input = (slot: string, ipRoleId: string, oopRoleId: string, oopSlot = slot): FitInput => ({
  slot,
  oopSlot,
  ipRoleId,
  oopRoleId,
});

describe('a player’s fit at a slot', () => {
  const scorer = fits({ 1: { cb: 90 } });
  it.each([
    ['familiarity 1 gives nothing', { DC: 1 }, 'DC', 0],
    ['familiarity 2 counts 2/18', { DC: 2 }, 'DC', 10],
    ['familiarity 17 counts 17/18', { DC: 17 }, 'DC', 85],
    ['familiarity 18 counts whole', { DC: 18 }, 'DC', 90],
    ['a side slot reads its base position', { DC: 18, DCL: 5 }, 'DCL', 90],
    ['a side slot keeps its own when higher', { DC: 2, DCL: 18 }, 'DCL', 90],
    ['no familiarity counts 0', {}, 'DC', 0],
    ['the other side is no base', { DCR: 18 }, 'DCL', 0],
  ])('%s', (_, familiarity, slot, expected) => {
    expect(slotFit(player(1, 'OUTFIELD', familiarity), slot, 'cb', scorer)).toBe(expected);
  });

  it('is held to 100 and rounded to two decimals', () => {
    expect(slotFit(player(1, 'OUTFIELD', { DC: 10 }), 'DC', 'cb', fits({ 1: { cb: 77 } }))).toBe(42.78);
    expect(slotFit(player(1, 'OUTFIELD', { DC: 20 }), 'DC', 'cb', fits({ 1: { cb: 130 } }))).toBe(100);
  });
});

describe('the slots the squad fit scores', () => {
  const slot = (s: string, oop: string, ipRole: string | null, oopRole: string | null): DecodedSlot => ({
    slot: s,
    oopSlot: oop,
    ipRole,
    oopRole,
    ipTail: 0,
    oopTail: 0,
  });
  it.each([
    ['both roles known', slot('DCL', 'DC', 'Centre-Back', 'Stopper'), input('DCL', 'cb', 'cbo', 'DC')],
    [
      'a raw out-of-possession code',
      slot('DC', '00000001', 'Centre-Back', 'Stopper'),
      input('DC', 'cb', 'cbo'),
    ],
    ['no out-of-possession role', slot('DC', 'DC', 'Centre-Back', null), null],
    ['an unknown role name', slot('DC', 'DC', 'Libero', 'Stopper'), null],
    [
      'an in-possession name asked as out of possession',
      slot('DC', 'DC', 'Centre-Back', 'Centre-Back'),
      null,
    ],
    ['a raw position', slot('02000000', 'DC', 'Centre-Back', 'Stopper'), null],
  ])('%s', (_, decoded, expected) => {
    expect(fitInputOf(decoded)).toEqual(expected);
  });

  it('lists the rows in pitch order, raw positions last, equal positions in slot order', () => {
    const slots = ['STC', '0A', 'GK', 'DC', 'DCR', 'DC', 'AML'].map((s) => slot(s, s, null, null));
    expect(fitRowOrder(slots)).toEqual([2, 4, 3, 5, 6, 0, 1]);
  });
});

describe('the squad fit', () => {
  const placed = (result: ReturnType<typeof squadFit>) => result.perSlot.map((r) => r.player?.uid ?? null);

  it.each([
    {
      name: 'a player of both types is in both pools but placed once',
      squad: [player(1, 'BOTH', { GK: 20, DC: 20 }), player(2, 'OUTFIELD', { DC: 20 })],
      scores: { 1: { gk: 90, cb: 95 }, 2: { cb: 60 } },
      inputs: [input('GK', 'gk', 'gko'), input('DC', 'cb', 'cbo')],
      players: [1, 2],
    },
    {
      name: 'goalkeepers stay out of outfield slots',
      squad: [player(1, 'GK', { GK: 20, DC: 20 }), player(2, 'OUTFIELD', { DC: 20 })],
      scores: { 1: { cb: 99 }, 2: { cb: 50 } },
      inputs: [input('DC', 'cb', 'cbo')],
      players: [2],
    },
    {
      name: 'equal fits place the smaller uid',
      squad: [player(5, 'OUTFIELD', { DC: 20 }), player(3, 'OUTFIELD', { DC: 20 })],
      scores: { 3: { cb: 80 }, 5: { cb: 80 } },
      inputs: [input('DC', 'cb', 'cbo'), input('DC', 'cb', 'cbo')],
      players: [3, 5],
    },
    {
      name: 'a slot with nobody left gets no player',
      squad: [player(1, 'OUTFIELD', { STC: 20 })],
      scores: { 1: { st: 80 } },
      inputs: [input('STC', 'st', 'sto'), input('STC', 'st', 'sto'), input('GK', 'gk', 'gko')],
      players: [1, null, null],
    },
  ])('$name', ({ squad, scores, inputs, players }) => {
    expect(placed(squadFit(squad, inputs, fits(scores)))).toEqual(players);
  });

  it('counts players placed elsewhere towards a later slot’s depth', () => {
    const squad = [
      player(1, 'OUTFIELD', { DC: 20 }),
      player(2, 'OUTFIELD', { DC: 20 }),
      player(3, 'OUTFIELD', { DC: 20 }),
    ];
    const result = squadFit(
      squad,
      [input('DCL', 'cb', 'cbo'), input('DCR', 'cb', 'cbo')],
      fits({ 1: { cb: 80, cbo: 80 }, 2: { cb: 70, cbo: 54 }, 3: { cb: 40, cbo: 90 } }),
    );
    const [left, right] = result.perSlot;
    expect(left).toMatchObject({
      player: { uid: 1 },
      ipPct: 80,
      oopPct: 80,
      ipDepth: 2,
      oopDepth: 2,
      flags: [],
    });
    expect(right).toMatchObject({ player: { uid: 2 }, ipPct: 70, oopPct: 54, ipDepth: 2, oopDepth: 2 });
    expect(right!.flags).toEqual(['weak-OOP']);
    expect([result.ipScore, result.oopScore]).toEqual([75, 67]);
  });

  it('rates out of possession at the out-of-possession position', () => {
    const squad = [player(1, 'OUTFIELD', { STC: 20, DC: 9 })];
    const [row] = squadFit(
      squad,
      [input('STC', 'st', 'cbo', 'DC')],
      fits({ 1: { st: 80, cbo: 90 } }),
    ).perSlot;
    expect(row).toMatchObject({
      ipPct: 80,
      oopPct: 45,
      oopDepth: 0,
      flags: ['thin-IP', 'weak-OOP', 'thin-OOP'],
    });
  });

  it('gives an empty squad no players, 0 scores and every flag', () => {
    const result = squadFit([], [input('GK', 'gk', 'gko'), input('DC', 'cb', 'cbo')], fits({}));
    expect(result.ipScore).toBe(0);
    expect(result.oopScore).toBe(0);
    for (const row of result.perSlot) {
      expect(row).toMatchObject({ player: null, ipPct: 0, oopPct: 0, ipDepth: 0, oopDepth: 0 });
      expect(row.flags).toEqual(['weak-IP', 'thin-IP', 'weak-OOP', 'thin-OOP']);
    }
  });

  it('takes the means over the placed slots only, to one decimal', () => {
    const squad = [player(1, 'OUTFIELD', { STC: 20 }), player(2, 'OUTFIELD', { STC: 20 })];
    const result = squadFit(
      squad,
      [input('STC', 'st', 'sto'), input('STC', 'st', 'sto'), input('STC', 'st', 'sto')],
      fits({ 1: { st: 70.11, sto: 10 }, 2: { st: 70.04, sto: 20 } }),
    );
    expect([result.ipScore, result.oopScore]).toEqual([70.1, 15]);
  });
});
