import { describe, expect, it } from 'vitest';
import { labelWidths, slotPlaces, type TacticPhase } from './formationPlaces';
import type { DecodedSlot } from './tacticData';

const slot = (ip: string, oop: string): DecodedSlot => ({
  slot: ip,
  oopSlot: oop,
  ipRole: null,
  oopRole: null,
  ipTail: 0,
  oopTail: 0,
});

describe('where a slot stands', () => {
  it.each<[string, DecodedSlot, TacticPhase, { x: number; y: number; cell: string | null }]>([
    ['its own phase cell in possession', slot('DL', 'WBL'), 'ip', { x: 16, y: 75, cell: 'DL' }],
    ['its own phase cell out of possession', slot('DL', 'WBL'), 'oop', { x: 12, y: 64, cell: 'WBL' }],
    [
      'the other phase cell when its own is a raw code',
      slot('02000000', 'STC'),
      'ip',
      { x: 50, y: 16, cell: 'STC' },
    ],
    [
      'the other phase cell out of possession too',
      slot('AMR', '02000000'),
      'oop',
      { x: 82, y: 33, cell: 'AMR' },
    ],
  ])('at %s', (_name, tested, phase, place) => {
    expect(slotPlaces([slot('GK', 'GK'), tested], phase)[1]).toEqual(place);
  });

  it('on the halfway line, spread by slot index, when neither position is known', () => {
    const slots = [slot('GK', 'GK'), slot('02000000', '02000000'), slot('DC', 'DC'), slot('', '00000001')];
    const places = slotPlaces(slots, 'ip');
    expect(places[1]).toEqual({ x: 8 + 84 / 3, y: 50, cell: null });
    expect(places[3]).toEqual({ x: 92, y: 50, cell: null });
  });

  it('a lone unknown slot stands at x = 8', () => {
    expect(slotPlaces([slot('02000000', '02000000')], 'oop')).toEqual([{ x: 8, y: 50, cell: null }]);
  });
});

describe('how wide a label may run', () => {
  it.each([
    ['alone', [{ x: 50, y: 92 }], [30]],
    [
      'beside a token level with it',
      [
        { x: 38, y: 78 },
        { x: 50, y: 78 },
      ],
      [10.5, 10.5],
    ],
    [
      'beside tokens 7 apart in height, the nearest counting',
      [
        { x: 38, y: 47 },
        { x: 50, y: 40 },
        { x: 45, y: 54 },
      ],
      [5.5, 10.5, 5.5],
    ],
    [
      'ignoring a token more than 7 away in height',
      [
        { x: 50, y: 57 },
        { x: 50, y: 47 },
      ],
      [30, 30],
    ],
    [
      'at most 30 however far the neighbour',
      [
        { x: 12, y: 64 },
        { x: 88, y: 64 },
      ],
      [30, 30],
    ],
  ])('%s', (_name, places, widths) => {
    expect(labelWidths(places)).toEqual(widths);
  });
});
