#!/usr/bin/env node
// Checks every language's text tables against English.
//
// `chrome`: each language must hold exactly the keys of `locales/en/chrome.json`; every text must parse as
// an ICU message and carry the same placeholders (names and kinds), choice options and markup tags as
// English, with plural forms that fit the language's plural rules. Texts identical to English are
// reported as untranslated but do not fail the check.
// `fmterms`: every key must be one of the game terms of `locales/fmterms-source.json`; terms a language
// leaves out show in English and are only reported.
//
// Usage: node scripts/check-locales.mjs [tag...]          check the given languages (default: all 19)
//        node scripts/check-locales.mjs --list-missing <tag>      the chrome keys and terms <tag> lacks
//        node scripts/check-locales.mjs --list-untranslated <tag> the texts <tag> leaves as in English
//        add --present to skip languages that have no tables yet, --verbose to list untranslated texts.
// Exits 1 when any language has a missing or extra key, an ICU syntax error or a placeholder mismatch.

import { existsSync, readFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { IntlMessageFormat } from 'intl-messageformat';

const WEB = resolve(dirname(fileURLToPath(import.meta.url)), '..');
const LOCALES = join(WEB, 'locales');

// Element types of the message AST (intl-messageformat's parser).
const LITERAL = 0;
const ARGUMENT = 1;
const NUMBER = 2;
const DATE = 3;
const TIME = 4;
const SELECT = 5;
const PLURAL = 6;
const POUND = 7;
const TAG = 8;

const KIND = { [ARGUMENT]: 'text', [NUMBER]: 'number', [DATE]: 'date', [TIME]: 'time', [SELECT]: 'select' };

/** Flattens a nested table into "a.b.c" keys, in the table's own order. */
export function flatten(table, prefix = '', out = new Map()) {
  for (const [name, value] of Object.entries(table)) {
    const key = prefix ? `${prefix}.${name}` : name;
    if (value !== null && typeof value === 'object' && !Array.isArray(value)) flatten(value, key, out);
    else out.set(key, value);
  }
  return out;
}

/** Parses a message as the page does (markup tags left as text); throws on a syntax error. */
export function parseMessage(text, locale = 'en') {
  return new IntlMessageFormat(text, locale, undefined, { ignoreTag: true }).getAst();
}

function pluralKind(element) {
  return element.pluralType === 'ordinal' ? 'selectordinal' : 'plural';
}

/**
 * What a message carries that a translation must keep: its arguments with their kinds, the options of
 * each choice, the plural arguments with their option keys, and its markup tags.
 */
export function shapeOf(text, locale = 'en') {
  const args = new Map();
  const selects = new Map();
  const plurals = [];
  const walk = (elements) => {
    for (const element of elements) {
      if (element.type === LITERAL || element.type === POUND) continue;
      if (element.type === TAG) {
        walk(element.children);
        continue;
      }
      const kind = element.type === PLURAL ? pluralKind(element) : KIND[element.type];
      const kinds = args.get(element.value) ?? new Set();
      kinds.add(kind);
      args.set(element.value, kinds);
      if (element.type === SELECT) {
        const options = selects.get(element.value) ?? new Set();
        for (const option of Object.keys(element.options)) options.add(option);
        selects.set(element.value, options);
      }
      if (element.type === PLURAL) {
        plurals.push({
          name: element.value,
          ordinal: element.pluralType === 'ordinal',
          keys: Object.keys(element.options),
        });
      }
      if (element.type === SELECT || element.type === PLURAL) {
        for (const option of Object.values(element.options)) walk(option.value);
      }
    }
  };
  walk(parseMessage(text, locale));
  const tags = [...text.matchAll(/<(\/?)([A-Za-z][\w-]*)\s*\/?>/g)].map((m) => `<${m[1]}${m[2]}>`).sort();
  return { args, selects, plurals, tags };
}

const describeKinds = (kinds) => [...kinds].sort().join('/');

/** The plural categories a language uses, and for each the numbers 0..199 that fall in it. */
function pluralCategories(locale, ordinal) {
  const rules = new Intl.PluralRules(locale, { type: ordinal ? 'ordinal' : 'cardinal' });
  const members = new Map(rules.resolvedOptions().pluralCategories.map((c) => [c, []]));
  for (let n = 0; n < 200; n++) members.get(rules.select(n))?.push(n);
  return members;
}

/** Faults of a plural's option keys for the language: unknown categories, and categories left out. */
function pluralFaults(plural, locale, englishCounts) {
  const members = pluralCategories(locale, plural.ordinal);
  const faults = [];
  const exact = new Set(plural.keys.filter((k) => k.startsWith('=')).map((k) => Number(k.slice(1))));
  for (const key of plural.keys) {
    if (!key.startsWith('=') && !members.has(key))
      faults.push(`{${plural.name}} has "${key}", which ${locale} never uses`);
  }
  // Where English says the same for every count ("other" with exact cases only), so may the language.
  if (!englishCounts) return faults;
  for (const [category, numbers] of members) {
    if (plural.keys.includes(category)) continue;
    // A category whose every whole number is written out exactly (Arabic "zero" as =0) needs no branch,
    // nor one that no count below 200 falls in (the "many" of French and Spanish, for millions).
    if (numbers.every((n) => exact.has(n))) continue;
    faults.push(`{${plural.name}} lacks the "${category}" form ${locale} needs`);
  }
  return faults;
}

/** Differences between an English message and its translation that break the text when shown. */
export function compareMessages(english, translated, locale) {
  let source;
  let target;
  try {
    source = shapeOf(english, 'en');
  } catch (error) {
    return {
      syntax: `English does not parse: ${error instanceof Error ? error.message : String(error)}`,
      placeholders: [],
    };
  }
  try {
    target = shapeOf(translated, locale);
  } catch (error) {
    return { syntax: error instanceof Error ? error.message : String(error), placeholders: [] };
  }
  const faults = [];
  for (const [name, kinds] of source.args) {
    const other = target.args.get(name);
    if (!other) faults.push(`{${name}} is missing`);
    else if (describeKinds(other) !== describeKinds(kinds))
      faults.push(`{${name}} is ${describeKinds(other)}, English has ${describeKinds(kinds)}`);
  }
  for (const name of target.args.keys()) {
    if (!source.args.has(name)) faults.push(`{${name}} is not in English`);
  }
  for (const [name, options] of source.selects) {
    const other = target.selects.get(name);
    if (!other) continue;
    const want = [...options].sort().join(', ');
    const have = [...other].sort().join(', ');
    if (want !== have) faults.push(`{${name}} chooses among ${have}, English among ${want}`);
  }
  // Every translated plural must use the language's own categories: all it needs, none it lacks.
  const counted = new Set(
    source.plurals.filter((p) => p.keys.some((k) => !k.startsWith('=') && k !== 'other')).map((p) => p.name),
  );
  for (const plural of target.plurals) faults.push(...pluralFaults(plural, locale, counted.has(plural.name)));
  if (source.tags.join(' ') !== target.tags.join(' '))
    faults.push(`markup ${target.tags.join(' ') || 'none'}, English has ${source.tags.join(' ') || 'none'}`);
  return { syntax: null, placeholders: faults };
}

/** A text that reads the same in every language: no letters outside its placeholders. */
function needsNoTranslation(text) {
  let stripped = text.replace(/<\/?[A-Za-z][\w-]*\s*\/?>/g, '');
  let previous;
  do {
    previous = stripped;
    stripped = stripped.replace(/\{[^{}]*\}/g, '');
  } while (stripped !== previous);
  return !/\p{L}{2,}/u.test(stripped);
}

/** Checks one language's `chrome` table (nested as English is) against the English one. */
export function checkChrome(englishTable, table, locale) {
  const english = flatten(englishTable);
  const translated = flatten(table);
  const report = { missing: [], extra: [], syntax: [], placeholders: [], untranslated: [], notText: [] };
  for (const [key, text] of english) {
    if (!translated.has(key)) {
      report.missing.push(key);
      continue;
    }
    const value = translated.get(key);
    if (typeof value !== 'string' || value === '') {
      report.notText.push(key);
      continue;
    }
    const { syntax, placeholders } = compareMessages(String(text), value, locale);
    if (syntax) report.syntax.push({ key, error: syntax });
    for (const fault of placeholders) report.placeholders.push({ key, fault });
    if (value === text && !needsNoTranslation(value)) report.untranslated.push(key);
  }
  for (const key of translated.keys()) if (!english.has(key)) report.extra.push(key);
  return report;
}

/** The terms of the term list, flattened from its groups, in order and without repeats. */
export function termsOf(source) {
  return [...new Set(Object.values(source).flat())];
}

/** Checks one language's `fmterms` table (flat: English term to translation) against the term list. */
export function checkTerms(terms, table) {
  const known = new Set(terms);
  const report = { missing: [], extra: [], notText: [], untranslated: [] };
  for (const term of terms) {
    if (!Object.hasOwn(table, term)) report.missing.push(term);
    else if (typeof table[term] !== 'string' || table[term] === '') report.notText.push(term);
    else if (table[term] === term) report.untranslated.push(term);
  }
  for (const term of Object.keys(table)) if (!known.has(term)) report.extra.push(term);
  return report;
}

/** True when a language's reports hold a fault that fails the check. */
export function hasFaults(chrome, terms) {
  return (
    chrome.missing.length +
      chrome.extra.length +
      chrome.syntax.length +
      chrome.placeholders.length +
      chrome.notText.length >
      0 || terms.extra.length + terms.notText.length > 0
  );
}

/** The 20 language tags as the page lists them. */
export function languageTags(web = WEB) {
  const source = readFileSync(join(web, 'src/i18n/languages.ts'), 'utf8');
  return [...source.matchAll(/\btag: '([^']+)'/g)].map((m) => m[1]);
}

function readJson(path) {
  return JSON.parse(readFileSync(path, 'utf8'));
}

function loadLanguage(tag) {
  const chromePath = join(LOCALES, tag, 'chrome.json');
  const termsPath = join(LOCALES, tag, 'fmterms.json');
  return {
    chrome: existsSync(chromePath) ? readJson(chromePath) : null,
    terms: existsSync(termsPath) ? readJson(termsPath) : null,
  };
}

function main(argv) {
  const english = readJson(join(LOCALES, 'en', 'chrome.json'));
  const terms = termsOf(readJson(join(LOCALES, 'fmterms-source.json')));
  const all = languageTags().filter((tag) => tag !== 'en');
  const option = (name) => {
    const at = argv.indexOf(name);
    if (at < 0) return undefined;
    const value = argv[at + 1];
    argv.splice(at, 2);
    return value;
  };
  const flag = (name) => {
    const at = argv.indexOf(name);
    if (at >= 0) argv.splice(at, 1);
    return at >= 0;
  };
  const listMissing = option('--list-missing');
  const listUntranslated = option('--list-untranslated');
  const present = flag('--present');
  const verbose = flag('--verbose');

  const listed = listMissing ?? listUntranslated;
  if (listed !== undefined) {
    if (!all.includes(listed)) {
      console.error(`unknown language tag: ${listed}`);
      return 2;
    }
    const { chrome, terms: table } = loadLanguage(listed);
    const chromeReport = checkChrome(english, chrome ?? {}, listed);
    const termReport = checkTerms(terms, table ?? {});
    const lines = listMissing
      ? [
          ...chromeReport.missing.map((k) => `chrome\t${k}`),
          ...termReport.missing.map((t) => `fmterms\t${t}`),
        ]
      : [
          ...chromeReport.untranslated.map((k) => `chrome\t${k}`),
          ...termReport.untranslated.map((t) => `fmterms\t${t}`),
        ];
    if (lines.length) console.log(lines.join('\n'));
    return 0;
  }

  const unknown = argv.filter((tag) => !all.includes(tag));
  if (unknown.length) {
    console.error(`unknown language tag: ${unknown.join(', ')}`);
    return 2;
  }
  const tags = argv.length ? argv : all;
  let failed = false;
  const englishCount = flatten(english).size;
  console.log(`English: ${englishCount} chrome keys, ${terms.length} game terms`);
  for (const tag of tags) {
    const { chrome, terms: table } = loadLanguage(tag);
    if (!chrome || !table) {
      if (present) continue;
      failed = true;
      console.log(`${tag}: FAIL no ${!chrome ? 'chrome.json' : 'fmterms.json'}`);
      continue;
    }
    const c = checkChrome(english, chrome, tag);
    const f = checkTerms(terms, table);
    const bad = hasFaults(c, f);
    failed ||= bad;
    console.log(
      `${tag}: ${bad ? 'FAIL' : 'ok'} · chrome ${flatten(chrome).size} keys, ${c.untranslated.length} as in English` +
        ` · fmterms ${Object.keys(table).length} terms, ${f.missing.length} left in English`,
    );
    const show = (label, items, format = (x) => x) => {
      if (items.length === 0) return;
      console.log(`  ${label} (${items.length}):`);
      for (const item of items) console.log(`    ${format(item)}`);
    };
    show('missing chrome keys', c.missing);
    show('extra chrome keys', c.extra);
    show('empty or not text', c.notText);
    show('ICU syntax errors', c.syntax, ({ key, error }) => `${key}: ${error}`);
    show('placeholder mismatches', c.placeholders, ({ key, fault }) => `${key}: ${fault}`);
    show('terms not in the term list', f.extra);
    show('terms empty or not text', f.notText);
    if (verbose) {
      show('untranslated chrome texts', c.untranslated);
      show('terms left in English', f.missing);
    }
  }
  return failed ? 1 : 0;
}

if (process.argv[1] && import.meta.url === pathToFileURL(resolve(process.argv[1])).href) {
  process.exitCode = main(process.argv.slice(2));
}
