import { describe, expect, it } from 'vitest';
import type { Lens } from '../store/lens';
import { buildSystemPrompt } from './systemPrompt';
import type { PromptCareer, SystemPromptInput } from './toolTypes';

const career: PromptCareer = {
  game: 'fm27',
  clubName: 'Harbour Town',
  nationName: null,
  gameDatePacked: 2027 * 131_072 + 170 * 256, // 19 Jun 2027
};

const base: SystemPromptInput = { language: 'en', objectives: [], contextLabels: [], mode: 'full', career };

const lines = (over: Partial<SystemPromptInput> = {}) => buildSystemPrompt({ ...base, ...over }).split('\n');

describe('the system prompt', () => {
  it('starts with the six standing rules', () => {
    expect(lines().slice(0, 6)).toEqual([
      'You are the Assistant Manager inside FM Tessary, a read-only companion app for a Football Manager career.',
      'Answer ONLY from the results of the tools you call. Never invent a player, a number or a fact. If the tools cannot answer, say so plainly and suggest which Tessary screen would help.',
      'Never claim to change anything in Football Manager: you cannot make offers, sign players, pick teams or change tactics. Every recommendation is advice the manager acts on in the game.',
      'Respect the viewing mode: never ask for or speculate about values the mode hides. Ranges such as "12–16" are scouting ranges, not exact values.',
      'Use Football Manager terms (roles, positions, attributes) exactly as the tools return them. Money is in pounds sterling (GBP).',
      'Be concise: a short answer, then at most five bullet points. Name players exactly as the tools return them.',
    ]);
  });

  it.each([
    ['en', 'UK English'],
    ['en-US', 'US English'],
    ['ar', 'Arabic'],
    ['da', 'Danish'],
    ['de', 'German'],
    ['el', 'Greek'],
    ['es', 'Spanish'],
    ['es-419', 'Latin American Spanish'],
    ['fr', 'French'],
    ['it', 'Italian'],
    ['ja', 'Japanese'],
    ['ko', 'Korean'],
    ['nb', 'Norwegian Bokmål'],
    ['nl', 'Dutch'],
    ['pl', 'Polish'],
    ['pt', 'Portuguese'],
    ['ru', 'Russian'],
    ['sv', 'Swedish'],
    ['tr', 'Turkish'],
    ['zh-CN', 'Simplified Chinese'],
    ['fi', 'UK English'],
    ['en-GB', 'UK English'],
    ['constructor', 'UK English'],
  ])('in %s asks for %s', (language, name) => {
    expect(lines({ language })[6]).toBe(`Write your answer in ${name}.`);
  });

  it.each<[Lens, string]>([
    ['full', 'Viewing mode: Full (exact values).'],
    ['scout', 'Viewing mode: Scout (only what the club has scouted; ranges for unknown values).'],
    [
      'moneyball',
      'Viewing mode: Moneyball (season output and price only; no attributes, ability or role fit).',
    ],
  ])('names the %s mode', (mode, line) => {
    expect(lines({ mode })[7]).toBe(line);
  });

  it.each<[string, PromptCareer | null, string]>([
    [
      'a career',
      career,
      'Game: FM27. Club managed: Harbour Town. In-game date at the last full read: 19 Jun 2027.',
    ],
    [
      'a national side too',
      { ...career, game: 'fm26', nationName: 'Wales' },
      'Game: FM26. Club managed: Harbour Town; nation: Wales. In-game date at the last full read: 19 Jun 2027.',
    ],
    [
      'no club and no date',
      { ...career, clubName: null, gameDatePacked: null },
      'Game: FM27. Club managed: not detected. In-game date at the last full read: unknown.',
    ],
    ['no save', null, 'No career has been read yet.'],
  ])('describes %s', (_, value, line) => {
    const all = lines({ career: value });
    expect(all[8]).toBe(line);
    expect(all).toHaveLength(9);
  });

  it('lists the objectives and what is on screen, and leaves blank objectives out', () => {
    expect(
      lines({
        objectives: ['Win the league', '  ', 'Sell before buying'],
        contextLabels: ['Ada Stone', 'Compare: A, B'],
      }).slice(9),
    ).toEqual([
      "The manager's objectives for this career:",
      '- Win the league',
      '- Sell before buying',
      'On screen now: Ada Stone; Compare: A, B.',
    ]);
  });
});
