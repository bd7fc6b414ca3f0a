// The standing instructions every model gets with a question: what it may say, in which language, and what
// the open career and the screen look like right now.

import { formatGameDate } from '../data/gameDate';
import type { Lens } from '../store/lens';
import type { SystemPromptInput } from './toolTypes';

const LANGUAGES: Readonly<Record<string, string>> = {
  en: 'UK English',
  'en-US': 'US English',
  ar: 'Arabic',
  da: 'Danish',
  de: 'German',
  el: 'Greek',
  es: 'Spanish',
  'es-419': 'Latin American Spanish',
  fr: 'French',
  it: 'Italian',
  ja: 'Japanese',
  ko: 'Korean',
  nb: 'Norwegian Bokmål',
  nl: 'Dutch',
  pl: 'Polish',
  pt: 'Portuguese',
  ru: 'Russian',
  sv: 'Swedish',
  tr: 'Turkish',
  'zh-CN': 'Simplified Chinese',
};

const MODES: Readonly<Record<Lens, string>> = {
  full: 'Full (exact values)',
  scout: 'Scout (only what the club has scouted; ranges for unknown values)',
  moneyball: 'Moneyball (season output and price only; no attributes, ability or role fit)',
};

const RULES = [
  'You are the Assistant Manager inside FM Tessary, a read-only companion app for a Football Manager career.',
  'Answer ONLY from the results of the tools you call. Never invent a player, a number or a fact. If the tools cannot answer, say so plainly and suggest which Tessary screen would help.',
  'Never claim to change anything in Football Manager: you cannot make offers, sign players, pick teams or change tactics. Every recommendation is advice the manager acts on in the game.',
  'Respect the viewing mode: never ask for or speculate about values the mode hides. Ranges such as "12–16" are scouting ranges, not exact values.',
  'Use Football Manager terms (roles, positions, attributes) exactly as the tools return them. Money is in pounds sterling (GBP).',
  'Be concise: a short answer, then at most five bullet points. Name players exactly as the tools return them.',
];

function careerLine(career: SystemPromptInput['career']): string {
  if (career === null) return 'No career has been read yet.';
  const club = career.clubName ? career.clubName : 'not detected';
  const nation = career.nationName ? `; nation: ${career.nationName}` : '';
  const date = formatGameDate(career.gameDatePacked, 'en') ?? 'unknown';
  return `Game: ${career.game.toUpperCase()}. Club managed: ${club}${nation}. In-game date at the last full read: ${date}.`;
}

/** The system prompt for one question, one instruction or fact per line. */
export function buildSystemPrompt({
  language,
  objectives,
  contextLabels,
  mode,
  career,
}: SystemPromptInput): string {
  const goals = objectives.filter((objective) => objective.trim() !== '');
  const lines = [
    ...RULES,
    `Write your answer in ${Object.hasOwn(LANGUAGES, language) ? LANGUAGES[language] : 'UK English'}.`,
    `Viewing mode: ${MODES[mode]}.`,
    careerLine(career),
    goals.length > 0
      ? ["The manager's objectives for this career:", ...goals.map((goal) => `- ${goal}`)].join('\n')
      : '',
    contextLabels.length > 0 ? `On screen now: ${contextLabels.join('; ')}.` : '',
  ];
  return lines.filter((line) => line !== '').join('\n');
}
