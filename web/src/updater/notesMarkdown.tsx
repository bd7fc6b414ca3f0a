import { createElement, type ReactElement, type ReactNode } from 'react';
import { openExternal } from '../shared/links';

// Release notes come as a small subset of Markdown. They are turned into React elements, never into HTML, so
// nothing in them can run or restyle the page; a link opens in the system's browser, never in the page.

type Block =
  | { kind: 'hr' }
  | { kind: 'heading'; level: number; text: string }
  | { kind: 'ul' | 'ol'; items: string[] }
  | { kind: 'p'; text: string };

const RULE = /^(?:-{3,}|\*{3,})$/;
const HEADING = /^(#{1,4})\s+(.*)$/;
const BULLET = /^[-*]\s+(.*)$/;
const NUMBERED = /^\d+\.\s+(.*)$/;
const SPAN = /\*\*([^*]+)\*\*|\*([^*]+)\*|`([^`]+)`|\[([^\]]+)\]\(([^)\s]+)\)/g;
const LINK_SCHEMES = ['http:', 'https:', 'mailto:'];

function listKind(line: string): 'ul' | 'ol' | null {
  if (BULLET.test(line)) return 'ul';
  if (NUMBERED.test(line)) return 'ol';
  return null;
}

function endsParagraph(line: string): boolean {
  return line === '' || RULE.test(line) || HEADING.test(line) || listKind(line) !== null;
}

function blocksOf(notes: string): Block[] {
  const lines = notes
    .replace(/\r\n/g, '\n')
    .replace(/<!--[\s\S]*?-->/g, '')
    .split('\n')
    .map((line) => line.trim());
  const blocks: Block[] = [];
  let i = 0;
  while (i < lines.length) {
    const line = lines[i]!;
    if (line === '') {
      i += 1;
      continue;
    }
    if (RULE.test(line)) {
      blocks.push({ kind: 'hr' });
      i += 1;
      continue;
    }
    const heading = HEADING.exec(line);
    if (heading) {
      blocks.push({ kind: 'heading', level: heading[1]!.length, text: heading[2]! });
      i += 1;
      continue;
    }
    const list = listKind(line);
    if (list !== null) {
      const marker = list === 'ul' ? BULLET : NUMBERED;
      const items: string[] = [];
      while (i < lines.length && !RULE.test(lines[i]!) && listKind(lines[i]!) === list) {
        items.push(marker.exec(lines[i]!)![1]!);
        i += 1;
      }
      blocks.push({ kind: list, items });
      continue;
    }
    const paragraph = [line];
    i += 1;
    while (i < lines.length && !endsParagraph(lines[i]!)) {
      paragraph.push(lines[i]!);
      i += 1;
    }
    blocks.push({ kind: 'p', text: paragraph.join(' ') });
  }
  return blocks;
}

function safeLink(address: string): boolean {
  try {
    return LINK_SCHEMES.includes(new URL(address).protocol);
  } catch {
    return false;
  }
}

/** Bold, emphasis, code and links inside one block, found from left to right; everything else is plain text. */
function spans(text: string): ReactNode[] {
  const nodes: ReactNode[] = [];
  let last = 0;
  let key = 0;
  for (const match of text.matchAll(SPAN)) {
    const at = match.index;
    if (at > last) nodes.push(text.slice(last, at));
    const [whole, bold, em, code, label, address] = match;
    if (bold !== undefined) nodes.push(<strong key={key++}>{bold}</strong>);
    else if (em !== undefined) nodes.push(<em key={key++}>{em}</em>);
    else if (code !== undefined)
      nodes.push(
        <code key={key++} className="md-code">
          {code}
        </code>,
      );
    else if (label !== undefined && address !== undefined && safeLink(address))
      nodes.push(
        <a
          key={key++}
          className="md-link"
          href={address}
          onClick={(event) => {
            event.preventDefault();
            void openExternal(address);
          }}
          onAuxClick={(event) => event.preventDefault()}
        >
          {label}
        </a>,
      );
    else nodes.push(whole);
    last = at + whole.length;
  }
  if (last < text.length) nodes.push(text.slice(last));
  return nodes;
}

/** Release notes as React elements: headings one level down, lists, rules, paragraphs and inline spans. */
export function renderNotesMarkdown(notes: string, className?: string): ReactElement {
  const children = blocksOf(notes).map((block, index) => {
    switch (block.kind) {
      case 'hr':
        return <hr key={index} className="md-hr" />;
      case 'heading':
        return createElement(
          `h${block.level + 1}`,
          { key: index, className: `md-h md-h${block.level}` },
          ...spans(block.text),
        );
      case 'ul':
      case 'ol':
        return createElement(
          block.kind,
          { key: index, className: block.kind === 'ul' ? 'md-ul' : 'md-ol' },
          block.items.map((item, n) => <li key={n}>{spans(item)}</li>),
        );
      case 'p':
        return (
          <p key={index} className="md-p">
            {spans(block.text)}
          </p>
        );
    }
  });
  return <div className={className ? `md ${className}` : 'md'}>{children}</div>;
}
