import { roleCatalogue } from '../../roles';
import { AssistantError } from '../transport';
import type { Adapter, PlannedCall, RunInput, RunOutput } from './types';

export interface KnownName {
  uid: number;
  name: string;
}

/** Lower-cased, dashes and sentence marks as spaces, single spaces, one space at each end. */
function normaliseForRoles(text: string): string {
  const spaced = text
    .toLowerCase()
    .replace(/[-\u2010-\u2015\u2212]/g, ' ')
    .replace(/[?!.,;:]/g, ' ')
    .replace(/\s+/g, ' ')
    .trim();
  return ` ${spaced} `;
}

const ROLE_AFTER = /(?:\bas an?|\bfor an?|\bat)\s+([a-z\- ]+?)\s*(?=\?|$| under| below| with| within|,)/i;

/** The longest catalogue role named in the question, else the words after "as a", "for a" or "at". */
export function roleOfQuestion(question: string): string | null {
  const text = normaliseForRoles(question);
  let best: string | null = null;
  for (const role of roleCatalogue()) {
    if (best !== null && role.name.length <= best.length) continue;
    if (text.includes(normaliseForRoles(role.name))) best = role.name;
  }
  if (best !== null) return best;
  const after = ROLE_AFTER.exec(question)?.[1]?.trim();
  return after ? after : null;
}

const AGE = /under (\d{2})(?!\d)(?!\s*[mk£])/gi;

function ageMatch(text: string): RegExpExecArray | null {
  AGE.lastIndex = 0;
  return AGE.exec(text);
}

/** The two-digit age after "under " that no money sign or multiplier follows; null without one. */
export function maxAgeOfQuestion(question: string): number | null {
  const match = ageMatch(question);
  return match ? Number(match[1]) : null;
}

const VALUE_WORDS = ['under', 'below', 'budget of', 'within'];
const AMOUNT = /[£$€]?(\d+(?:,\d{3})*(?:\.\d+)?)([mk])?/gi;

/**
 * The first amount after under, below, budget of or within, in pounds. The age of "under 23" is not an amount:
 * that number is passed over so that a question for young players keeps its budget open.
 */
export function maxValueOfQuestion(question: string): number | null {
  const text = question.toLowerCase();
  const age = ageMatch(text);
  const agePosition = age ? age.index + 'under '.length : -1;
  for (const word of VALUE_WORDS) {
    for (let at = text.indexOf(word); at >= 0; at = text.indexOf(word, at + 1)) {
      AMOUNT.lastIndex = at + word.length;
      const amount = AMOUNT.exec(text);
      if (!amount || amount.index === agePosition) continue;
      const units = Number((amount[1] ?? '').replace(/,/g, ''));
      const scale = amount[2] === 'm' ? 1_000_000 : amount[2] === 'k' ? 1_000 : 1;
      return Math.round(units * scale);
    }
  }
  return null;
}

const hasAny = (text: string, words: readonly string[]): boolean => words.some((word) => text.includes(word));

/** The tool calls the built-in assistant makes for a question; the first rule that applies wins. */
export function rulePlan(question: string, known: readonly KnownName[]): PlannedCall[] {
  const text = question.toLowerCase();
  const mentioned: number[] = [];
  for (const { uid, name } of known) {
    const lower = name.trim().toLowerCase();
    if (lower !== '' && text.includes(lower) && !mentioned.includes(uid)) mentioned.push(uid);
  }
  const role = roleOfQuestion(question);
  if (/\bcompare\b/.test(text) && mentioned.length >= 2)
    return [{ name: 'compare_players', args: { uids: mentioned } }];
  if (hasAny(text, ['suit', 'good', 'play']) && mentioned.length === 1 && role !== null)
    return [{ name: 'role_suitability', args: { uid: mentioned[0], role } }];
  if (hasAny(text, ['sign', 'recruit', 'find', 'buy', 'target']) && role !== null)
    return [
      {
        name: 'recruit_search',
        args: { role, max_value: maxValueOfQuestion(question), max_age: maxAgeOfQuestion(question) },
      },
    ];
  if (hasAny(text, ['squad', 'strength', 'weak', 'depth'])) return [{ name: 'squad_assessment', args: {} }];
  return [{ name: 'career_overview', args: {} }];
}

/** The assistant without a model: it plans its tool calls by rule and leaves the answer to the tool results. */
export function builtinAdapter(known: readonly KnownName[]): Adapter {
  return {
    id: 'builtin',
    external: false,
    async run(input: RunInput): Promise<RunOutput> {
      const plan = input.preset && input.preset.length > 0 ? input.preset : rulePlan(input.question, known);
      for (const step of plan) {
        if (input.signal?.aborted) throw new AssistantError('cancelled', 'assistant: cancelled', true);
        await input.call(step.name, step.args);
      }
      return { answer: '', usage: { model: '', input_tokens: 0, output_tokens: 0, cost_usd: null } };
    },
  };
}
