import { describe, expect, it } from 'vitest';
import englishChrome from '../../locales/en/chrome.json';

const SOURCES = import.meta.glob<string>(['../**/*.{ts,tsx}', '!../**/*.test.{ts,tsx}'], {
  query: '?raw',
  import: 'default',
  eager: true,
});

function lookup(table: unknown, key: string): unknown {
  return key
    .split('.')
    .reduce<unknown>((node, part) => (node as Record<string, unknown> | undefined)?.[part], table);
}

// Keys written out literally in screens and formatters: t('a.b'), i18n.t('a.b'), k="a.b", i18nKey="a.b".
const LITERAL_KEY = /(?:\bt\(|i18nKey=|\bk=)\s*['"]([a-zA-Z]+(?:\.[a-zA-Z0-9]+)+)['"]/g;

describe('English chrome table', () => {
  it('sees the page sources', () => {
    expect(Object.keys(SOURCES)).toContain('../money/money.ts');
  });

  it('holds every key the page asks for by name, with a non-empty text', () => {
    const missing: string[] = [];
    for (const [file, source] of Object.entries(SOURCES)) {
      for (const match of source.matchAll(LITERAL_KEY)) {
        const text = lookup(englishChrome, match[1]!);
        if (typeof text !== 'string' || text === '') missing.push(`${match[1]} (${file})`);
      }
    }
    expect(missing).toEqual([]);
  });

  it('holds every key written out anywhere in a source, such as in a table of keys or a choice of two', () => {
    // Dotted literals that start like a family of the table but name no text: breadcrumbs and reason codes.
    const codeLine = /sendBreadcrumb\(|reasonCode|'fastReload\.unknownBuild':/;
    const codeFiles = /\/table\/(lensContract|columnLens|cellRecords)\.ts$/;
    const families = new Set(Object.keys(englishChrome));
    const missing: string[] = [];
    for (const [file, source] of Object.entries(SOURCES)) {
      if (codeFiles.test(file)) continue;
      for (const line of source.split('\n')) {
        if (codeLine.test(line)) continue;
        for (const match of line.matchAll(/['"]([a-z][a-zA-Z0-9]*(?:\.[a-zA-Z0-9]+)+)['"]/g)) {
          const key = match[1]!;
          if (!families.has(key.split('.')[0]!)) continue;
          const text = lookup(englishChrome, key);
          if (typeof text !== 'string' || text === '') missing.push(`${key} (${file})`);
        }
      }
    }
    expect(missing).toEqual([]);
  });

  it('holds the families built from tables: wage periods, feet, body types, facilities and currencies', () => {
    const keys = [
      ...['pw', 'pm', 'pa'].map((p) => `common.wagePeriod.${p}`),
      ...['both', 'right', 'left'].map((f) => `common.foot.${f}`),
      ...['lean', 'leanAthletic', 'athletic', 'powerful', 'heavy'].map((b) => `bodyType.${b}`),
      ...['minimal', 'poor', 'basic', 'average', 'good', 'great', 'excellent', 'stateOfTheArt'].map(
        (f) => `team.profile.fac.${f}`,
      ),
      ...['basic', 'fairlyBasic', 'adequate', 'average', 'good', 'excellent'].map((f) => `club.corp.${f}`),
    ];
    expect(keys.filter((key) => typeof lookup(englishChrome, key) !== 'string')).toEqual([]);
    expect(Object.keys(englishChrome.currency)).toHaveLength(52);
  });
});
