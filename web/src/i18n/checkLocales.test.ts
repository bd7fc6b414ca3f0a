import { describe, expect, it } from 'vitest';
import {
  checkChrome,
  checkTerms,
  compareMessages,
  hasFaults,
  termsOf,
} from '../../scripts/check-locales.mjs';

const ENGLISH = {
  common: { cancel: 'Cancel', count: '{n, plural, one {# player} other {# players}}' },
  connect: { title: 'Connect to your <g>live save</g>', version: 'v{version}', dash: '—' },
  state: { flag: '{hasPath, select, true { · {path}} other {}}', brand: 'FM Tessary' },
};

const GERMAN = {
  common: { cancel: 'Abbrechen', count: '{n, plural, one {# Spieler} other {# Spieler}}' },
  connect: { title: 'Mit deinem <g>laufenden Spielstand</g> verbinden', version: 'v{version}', dash: '—' },
  state: { flag: '{hasPath, select, true { · {path}} other {}}', brand: 'FM Tessary' },
};

function withText(table: typeof GERMAN, path: string, text: string) {
  const copy = structuredClone(table) as Record<string, Record<string, string>>;
  const [family, name] = path.split('.') as [string, string];
  copy[family]![name] = text;
  return copy;
}

describe('chrome table check', () => {
  it('passes a complete translation and reports texts left as in English', () => {
    const report = checkChrome(ENGLISH, GERMAN, 'de');
    expect(report).toMatchObject({ missing: [], extra: [], syntax: [], placeholders: [], notText: [] });
    // Placeholders and signs alone need no translation; the brand is reported, not failed.
    expect(report.untranslated).toEqual(['state.brand']);
    expect(hasFaults(report, checkTerms([], {}))).toBe(false);
  });

  it('fails on missing, extra and empty keys', () => {
    const table = structuredClone(GERMAN) as Record<string, Record<string, string>>;
    delete table.common!.cancel;
    table.common!.spare = 'Übrig';
    table.connect!.dash = '';
    const report = checkChrome(ENGLISH, table, 'de');
    expect(report.missing).toEqual(['common.cancel']);
    expect(report.extra).toEqual(['common.spare']);
    expect(report.notText).toEqual(['connect.dash']);
    expect(hasFaults(report, checkTerms([], {}))).toBe(true);
  });

  it('fails on a text that does not parse', () => {
    const report = checkChrome(ENGLISH, withText(GERMAN, 'connect.version', 'v{version'), 'de');
    expect(report.syntax.map((s) => s.key)).toEqual(['connect.version']);
  });

  it.each([
    [
      'a renamed placeholder',
      'connect.version',
      'v{versoin}',
      ['{version} is missing', '{versoin} is not in English'],
    ],
    [
      'a placeholder of another kind',
      'connect.version',
      'v{version, number}',
      ['{version} is number, English has text'],
    ],
    [
      'a lost markup tag',
      'connect.title',
      'Mit deinem laufenden Spielstand verbinden',
      ['markup none, English has </g> <g>'],
    ],
    [
      'a choice with other options',
      'state.flag',
      '{hasPath, select, ja { · {path}} other {}}',
      ['{hasPath} chooses among ja, other, English among other, true'],
    ],
    [
      'a plural form German never uses',
      'common.count',
      '{n, plural, one {# Spieler} few {# Spieler} other {# Spieler}}',
      ['{n} has "few", which de never uses'],
    ],
    [
      'a plural without the singular',
      'common.count',
      '{n, plural, other {# Spieler}}',
      ['{n} lacks the "one" form de needs'],
    ],
  ])('fails on %s', (_what, key, text, faults) => {
    const report = checkChrome(ENGLISH, withText(GERMAN, key, text), 'de');
    expect(report.placeholders).toEqual(faults.map((fault) => ({ key, fault })));
  });

  it.each([
    [
      'ar',
      '{n, plural, zero {لا لاعبين} one {لاعب واحد} two {لاعبان} few {# لاعبين} many {# لاعبًا} other {# لاعب}}',
      [],
    ],
    [
      'ar',
      '{n, plural, =0 {لا لاعبين} one {لاعب واحد} two {لاعبان} few {# لاعبين} many {# لاعبًا} other {# لاعب}}',
      [],
    ],
    ['ar', '{n, plural, one {لاعب واحد} other {# لاعب}}', ['zero', 'two', 'few', 'many']],
    ['pl', '{n, plural, one {# zawodnik} few {# zawodników} other {# zawodnika}}', ['many']],
    ['ru', '{n, plural, one {# игрок} few {# игрока} many {# игроков} other {# игрока}}', []],
    ['ja', '{n, plural, other {#人}}', []],
    // French "many" covers only millions: a count never reaches it in the page.
    ['fr', '{n, plural, one {# joueur} other {# joueurs}}', []],
  ])("holds %s plurals to the language's forms: %s", (locale, text, lacking) => {
    const { placeholders } = compareMessages(ENGLISH.common.count, text, locale);
    expect([...placeholders].sort()).toEqual(
      lacking.map((form) => `{n} lacks the "${form}" form ${locale} needs`).sort(),
    );
  });

  it('lets a plural that English does not count use the other form alone', () => {
    const english = 'Added {n}{unmatched, plural, =0 {} other { · # not found}}';
    expect(
      compareMessages(english, '{n} hinzugefügt{unmatched, plural, =0 {} other { · # nicht gefunden}}', 'de'),
    ).toEqual({
      syntax: null,
      placeholders: [],
    });
  });

  it('reports an English text that does not parse', () => {
    expect(
      compareMessages('Expected { roleId: weight }.', 'Erwartet { roleId: weight }.', 'de').syntax,
    ).toMatch(/^English does not parse/);
  });
});

describe('game term table check', () => {
  const TERMS = termsOf({
    attributes: ['Acceleration', 'Pace'],
    positionCodes: ['GK', 'DC'],
    positionLabels: ['GK', 'D (C)'],
  });

  it('flattens the term groups without repeats', () => {
    expect(TERMS).toEqual(['Acceleration', 'Pace', 'GK', 'DC', 'D (C)']);
  });

  it('reports terms left out and kept as in English, and fails only on unknown or empty ones', () => {
    const good = checkTerms(TERMS, {
      Acceleration: 'Antritt',
      Pace: 'Schnelligkeit',
      GK: 'TW',
      'D (C)': 'IV',
    });
    expect(good).toEqual({ missing: ['DC'], extra: [], notText: [], untranslated: [] });
    expect(hasFaults(checkChrome({}, {}, 'de'), good)).toBe(false);

    const bad = checkTerms(TERMS, { Acceleration: '', Speed: 'Tempo', GK: 'GK' });
    expect(bad).toEqual({
      missing: ['Pace', 'DC', 'D (C)'],
      extra: ['Speed'],
      notText: ['Acceleration'],
      untranslated: ['GK'],
    });
    expect(hasFaults(checkChrome({}, {}, 'de'), bad)).toBe(true);
  });
});
