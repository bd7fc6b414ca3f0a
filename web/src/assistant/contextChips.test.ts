import { describe, expect, it } from 'vitest';
import { compareChip, contextChips, knownNames, playerChip, promptContext } from './contextChips';

const lee = { uid: 7, common_name: 'Lee' };
const ray = { uid: 8, common_name: 'Ray' };
const nameless = { uid: 9, common_name: null };

describe('context chips', () => {
  it.each<[string, unknown[], ReturnType<typeof compareChip>]>([
    ['nobody in Compare', [], null],
    ['one player in Compare', [lee], null],
    ['two players', [lee, ray], { id: 'cmp:7,8', kind: 'compare', label: 'Lee, Ray', uids: [7, 8] }],
    [
      'a player without a name',
      [lee, nameless, ray],
      { id: 'cmp:7,9,8', kind: 'compare', label: 'Lee, #9, Ray', uids: [7, 9, 8] },
    ],
    ['entries that are not players', [lee, null, { name: 'x' }], null],
  ])('the Compare chip with %s', (_label, compare, chip) => {
    expect(compareChip(compare)).toEqual(chip);
  });

  it('shows the open player when his name is known, then Compare, leaving out removed chips', () => {
    const selected = { uid: 7, name: 'Lee' };
    expect(contextChips(selected, [lee, ray], new Set()).map((chip) => chip.id)).toEqual(['p7', 'cmp:7,8']);
    expect(contextChips({ uid: 7, name: '' }, [], new Set())).toEqual([]);
    expect(contextChips(selected, [lee, ray], new Set(['p7'])).map((chip) => chip.id)).toEqual(['cmp:7,8']);
    expect(contextChips(null, [lee, ray], new Set(['cmp:7,8']))).toEqual([]);
  });

  it('names each chip in the prompt context', () => {
    expect(promptContext([playerChip(7, 'Lee'), compareChip([lee, nameless])!])).toEqual([
      'player "Lee" (id 7)',
      'players in Compare: Lee, #9 (ids 7, 9)',
    ]);
  });

  it('knows the squad, then Compare, then the open player, leaving out empty names', () => {
    const squad = [
      { uid: 1, common_name: 'Ade', age: 20 },
      { uid: 2, common_name: '', age: 21 },
      { uid: 3, age: 22 },
    ];
    expect(knownNames(squad, [lee, nameless], { uid: 8, name: 'Ray' })).toEqual([
      { uid: 1, name: 'Ade' },
      { uid: 7, name: 'Lee' },
      { uid: 8, name: 'Ray' },
    ]);
  });
});
