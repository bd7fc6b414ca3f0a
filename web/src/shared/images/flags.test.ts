import { describe, expect, it } from 'vitest';
import { FLAG_IMAGES } from './flagImages';
import {
  NATION_ID_FLAGS,
  NATION_NAME_FLAGS,
  chooseFlagCode,
  flagCodeForName,
  flagCodeForNationId,
  foldNationName,
  stripLeadingThe,
} from './flags';

describe('nation name folding', () => {
  it.each([
    ["Côte d'Ivoire", 'cote d ivoire'],
    ['Guinea-Bissau', 'guinea bissau'],
    ['Curaçao', 'curacao'],
    ['Türkiye', 'turkiye'],
    ['St. Lucia', 'st  lucia'],
    ['  Korea  DPR ', '  korea  dpr '],
    ['São Tomé & Príncipe', 'sao tome   principe'],
    ['Hong Kong, China PR', 'hong kong  china pr'],
  ])('folds %j to %j', (name, folded) => {
    expect(foldNationName(name)).toBe(folded);
  });
});

describe('flag lookup', () => {
  it.each([
    ['Curaçao', 'cw'],
    ['Korea DPR', 'kp'],
    ['Türkiye', 'tr'],
    ['Guinea-Bissau', 'gw'],
    ["Côte d'Ivoire", 'ci'],
    ['China PR', 'cn'],
    ['Hong Kong China PR', 'hk'],
    ['Timor-Leste', 'tl'],
    ['Northern Ireland', 'gb-nir'],
    ['N Ireland', 'gb-nir'],
    ['ENGLAND', 'gb-eng'],
  ])('finds the flag of %j by name', (name, code) => {
    expect(flagCodeForName(name)).toBe(code);
  });

  it.each(['St. Lucia', 'N. Ireland', 'Atlantis', ''])('finds no flag for the name %j', (name) => {
    expect(flagCodeForName(name)).toBeUndefined();
  });

  it.each([
    [58439, 'tz'],
    [48, 'tz'],
    [765, 'gb-eng'],
    [21337, 'xk'],
    [2, 'sx'],
    [1, undefined],
    [29, undefined],
  ])('maps game nation id %i to %j', (id, code) => {
    expect(flagCodeForNationId(id)).toBe(code);
  });

  it('reads every table entry whole: a code of two letters or a home nation, and a name without blanks at its ends', () => {
    expect(NATION_ID_FLAGS.size).toBe(192);
    expect(NATION_NAME_FLAGS.size).toBe(255);
    const codes = [...NATION_ID_FLAGS.values(), ...NATION_NAME_FLAGS.values()];
    expect(codes.filter((code) => !/^([a-z]{2}|gb-(eng|nir|sct|wls))$/.test(code))).toEqual([]);
    expect([...NATION_NAME_FLAGS.keys()].filter((name) => name !== name.trim() || name === '')).toEqual([]);
    expect([...NATION_ID_FLAGS.keys()].filter((id) => !Number.isInteger(id) || id <= 0)).toEqual([]);
  });

  it('has a picture for every code the tables can give', () => {
    const codes = new Set([...NATION_ID_FLAGS.values(), ...NATION_NAME_FLAGS.values()]);
    expect([...codes].filter((code) => !FLAG_IMAGES.has(code))).toEqual([]);
  });

  it('ships exactly the listed flag pictures, each as its own file', () => {
    expect(FLAG_IMAGES.size).toBe(254);
    for (const code of ['gb-eng', 'gb-nir', 'gb-sct', 'gb-wls', 'xk', 'aq', 'um', 'zw']) {
      expect(FLAG_IMAGES.get(code)).toMatch(new RegExp(`/${code}\\.svg`));
    }
    for (const absent of ['eu', 'un', 'es-ct', 'arab']) expect(FLAG_IMAGES.has(absent)).toBe(false);
  });
});

describe('choosing the flag', () => {
  it.each([
    ['an explicit code wins over id and name', { code: 'fr', nationId: 765, nation: 'Brazil' }, 'fr'],
    ['a known id wins over a name that maps elsewhere', { nationId: 765, nation: 'Brazil' }, 'gb-eng'],
    ['a name is used without an id', { nation: 'Brazil' }, 'br'],
    ['a name is used when the id is unknown', { nationId: 1, nation: 'Madagascar' }, 'mg'],
    ['an empty code does not count as a choice', { code: '', nation: 'Wales' }, 'gb-wls'],
    ['nothing given gives nothing', {}, undefined],
    ['an unknown id without a name gives nothing', { nationId: 1 }, undefined],
  ])('%s', (_case, choice, code) => {
    expect(chooseFlagCode(choice)).toBe(code);
  });
});

describe('leading "the"', () => {
  it.each([
    ['The Gambia', 'Gambia'],
    ['the  Bahamas', 'Bahamas'],
    ['THE Netherlands', 'Netherlands'],
    ['Thailand', 'Thailand'],
    ['Netherlands, The', 'Netherlands, The'],
    ['', ''],
    [null, ''],
    [undefined, ''],
  ])('%j shows as %j', (name, shown) => {
    expect(stripLeadingThe(name)).toBe(shown);
  });
});
