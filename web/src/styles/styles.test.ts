import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';

// Every class a component puts on an element is named by some rule of the page's stylesheet: a class that no
// rule names draws as the browser's default (grey buttons, text runs glued together). The icon and flag
// libraries style their own classes, and the page never names them.

const LIBRARY_CLASS = /^(lucide|fi)(-|$)/;

// The test run starts in the page's folder; the test run's module loader hands style sheets over empty, so
// they are read from the disk.
const STYLE_FOLDER = join(process.cwd(), 'src');

function styleSheetsUnder(folder: string): string[] {
  return readdirSync(folder, { withFileTypes: true }).flatMap((entry) => {
    const path = join(folder, entry.name);
    if (entry.isDirectory()) return styleSheetsUnder(path);
    return entry.name.endsWith('.css') ? [readFileSync(path, 'utf8')] : [];
  });
}
const COMPONENTS = import.meta.glob<string>(['../**/*.{ts,tsx}', '!../**/*.test.{ts,tsx}', '!../test/**'], {
  query: '?raw',
  import: 'default',
  eager: true,
});

/** The class names that the rules of the given style sheets name in their selectors. */
export function classesOfStyleSheet(css: string): Set<string> {
  const rules = css
    .replace(/\/\*[\s\S]*?\*\//g, '')
    .replace(/url\([^)]*\)/g, '')
    .replace(/'[^']*'|"[^"]*"/g, "''");
  // Only selectors: the text before each block; numbers such as "0.5s" inside the blocks are no classes.
  const selectors = rules.replace(/\{[^{}]*\}/g, '{}');
  return new Set([...selectors.matchAll(/\.(-?[_a-zA-Z][\w-]*)/g)].map((match) => match[1]!));
}

/** The text of an expression in braces from `start` (the opening brace) to its matching brace. */
function bracedExpression(text: string, start: number): string {
  let depth = 0;
  for (let index = start; index < text.length; index += 1) {
    const char = text[index];
    if (char === '{') depth += 1;
    else if (char === '}') {
      depth -= 1;
      if (depth === 0) return text.slice(start + 1, index);
    }
  }
  return '';
}

export interface UsedClass {
  /** The whole name, or the fixed start of a name completed at run time (`band-${band}`). */
  name: string;
  prefix: boolean;
}

/** The class names a component's source puts on its elements: literal, chosen, or begun in a template. */
export function classesOfSource(source: string): UsedClass[] {
  const expressions: string[] = [];
  for (const match of source.matchAll(/className(=|:\s*)(["'`{])/g)) {
    const at = match.index + match[0].length - 1;
    const opener = match[2];
    if (opener === '{') expressions.push(bracedExpression(source, at));
    else {
      const end = source.indexOf(opener!, at + 1);
      expressions.push(source.slice(at, end + 1));
    }
  }
  const used: UsedClass[] = [];
  for (const raw of expressions) {
    // Texts compared with are conditions, not classes.
    const expression = raw.replace(/[!=]==\s*(['"])[^'"]*\1/g, '').replace(/(['"])[^'"]*\1\s*[!=]==/g, '');
    const pieces: string[] = [];
    for (const literal of expression.matchAll(/'([^'\n]*)'|"([^"\n]*)"|`([^`]*)`/g)) {
      const text = literal[1] ?? literal[2] ?? literal[3] ?? '';
      pieces.push(text.replace(/\$\{[^}]*\}/g, '\u0000'));
    }
    for (const piece of pieces)
      for (const word of piece.split(/\s+/)) {
        if (word === '' || word === '\u0000') continue;
        const hole = word.indexOf('\u0000');
        if (hole === 0) continue;
        const name = hole > 0 ? word.slice(0, hole) : word;
        if (!/^-?[_a-zA-Z][\w-]*$/.test(name)) continue;
        used.push({ name, prefix: hole > 0 });
      }
  }
  return used;
}

describe('the class scanner', () => {
  it.each([
    ['<b className="a b-c" />', ['a', 'b-c']],
    ["<b className={on ? 'x on' : 'x'} />", ['x', 'on', 'x']],
    ["<b className={phase === 'IP' ? 'line ip' : 'line'} />", ['line', 'ip', 'line']],
    ['<b className={`cell band-${band} ${extra}`} />', ['cell', 'band-*']],
    ["{ className: 'col-player sticky' }", ['col-player', 'sticky']],
  ])('reads %s', (source, expected) => {
    expect(classesOfSource(source).map((c) => (c.prefix ? `${c.name}*` : c.name))).toEqual(expected);
  });

  it('takes selectors, not figures or texts inside the blocks', () => {
    const css = `.a:hover, .b > .c-d { transition: opacity 0.5s; content: '.e'; }
      @media (max-width: 10px) { .f { margin: 1.5px; } } /* .g */`;
    expect([...classesOfStyleSheet(css)].sort()).toEqual(['a', 'b', 'c-d', 'f']);
  });
});

describe('the stylesheet', () => {
  const sheets = styleSheetsUnder(STYLE_FOLDER);
  const styled = classesOfStyleSheet(sheets.join('\n'));
  const styledList = [...styled];

  it('names every class that a component puts on an element', () => {
    const unstyled = new Map<string, Set<string>>();
    expect(sheets.length).toBeGreaterThan(10);
    expect(Object.keys(COMPONENTS).length).toBeGreaterThan(100);
    for (const [path, source] of Object.entries(COMPONENTS)) {
      for (const used of classesOfSource(source)) {
        if (LIBRARY_CLASS.test(used.name)) continue;
        const known = used.prefix
          ? styledList.some((name) => name.startsWith(used.name))
          : styled.has(used.name);
        if (known) continue;
        const label = used.prefix ? `${used.name}*` : used.name;
        if (!unstyled.has(label)) unstyled.set(label, new Set());
        unstyled.get(label)!.add(path.replace(/^\.\.\//, ''));
      }
    }
    const report = [...unstyled].map(([name, where]) => `${name} (${[...where].join(', ')})`).sort();
    expect(report).toEqual([]);
  });
});
