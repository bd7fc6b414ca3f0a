import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { PROVIDER_SETTINGS_KEY } from './providerSettings';
import { createAssistantStore, PROBLEM_REPORT_MS } from './store';
import { turnRecord } from '../test/turnRecord';
import type { TurnRecord } from './toolTypes';

beforeEach(() => localStorage.clear());
afterEach(() => {
  localStorage.clear();
  vi.useRealTimers();
});

function turn(n: number): TurnRecord {
  return turnRecord({ id: `t${n}`, at: n, question: `question ${n}` });
}

function at(iso: string): void {
  vi.useFakeTimers({ toFake: ['Date'] });
  vi.setSystemTime(new Date(iso));
}

describe('the assistant store', () => {
  it('starts from what is stored and raises rev with every change', () => {
    localStorage.setItem('fmt_aim_open', '1');
    localStorage.setItem('fmt_assistant_experimental', '1');
    localStorage.setItem(PROVIDER_SETTINGS_KEY, JSON.stringify({ id: 'groq', models: { groq: 'm' } }));
    const store = createAssistantStore();
    expect(store.getState()).toMatchObject({ open: true, experimental: true, rev: 0 });
    expect(store.getState().provider).toMatchObject({ id: 'groq', models: { groq: 'm' } });

    store.getState().setOpen(false);
    store.getState().setExperimental(false);
    store.getState().setProvider({ id: 'anthropic' });
    expect(localStorage.getItem('fmt_aim_open')).toBeNull();
    expect(localStorage.getItem('fmt_assistant_experimental')).toBeNull();
    expect(store.getState()).toMatchObject({ open: false, experimental: false, rev: 3 });
    expect(store.getState().provider).toMatchObject({ id: 'anthropic', models: { groq: 'm' } });
    expect(createAssistantStore().getState().provider.id).toBe('anthropic');
  });

  it('keeps the last 60 turns of a career: the 61st removes the oldest', () => {
    const store = createAssistantStore().getState();
    for (let n = 1; n <= 61; n++) store.append('fm26_a', turn(n));
    const kept = store.turns('fm26_a');
    expect(kept).toHaveLength(60);
    expect(kept[0]).toEqual(turn(2));
    expect(kept.at(-1)).toEqual(turn(61));
  });

  it('keeps each career apart, gives nothing without a save and clears one or all', () => {
    const store = createAssistantStore().getState();
    store.append('fm26_a', turn(1));
    store.append('fm27_b', turn(2));
    localStorage.setItem('fmt_aim_objectives::fm26_a', JSON.stringify(['win']));
    expect(store.turns(null)).toEqual([]);
    expect(store.turns('fm27_b')).toEqual([turn(2)]);
    store.clear('fm27_b');
    expect(store.turns('fm27_b')).toEqual([]);
    expect(store.turns('fm26_a')).toEqual([turn(1)]);
    store.append('fm27_b', turn(3));
    store.clearAll();
    expect(store.turns('fm26_a')).toEqual([]);
    expect(store.turns('fm27_b')).toEqual([]);
    expect(store.objectives('fm26_a')).toEqual(['win']);
  });

  it.each<[string, string]>([
    ['not JSON', '[{"question"'],
    ['not a list', '{"question":"q"}'],
  ])('reads a stored conversation that is %s as empty', (_label, stored) => {
    localStorage.setItem('fmt_aim_conv::s', stored);
    expect(createAssistantStore().getState().turns('s')).toEqual([]);
  });

  it('keeps twelve trimmed objectives at most, each cut to 240 characters', () => {
    const store = createAssistantStore().getState();
    const texts = Array.from({ length: 13 }, (_, i) => (i === 4 ? '   ' : ` goal ${i} `));
    texts[0] = 'x'.repeat(300);
    store.setObjectives('s', texts);
    const kept = store.objectives('s');
    expect(kept).toHaveLength(12);
    expect(kept[0]).toBe('x'.repeat(240));
    expect(kept.slice(1, 4)).toEqual(['goal 1', 'goal 2', 'goal 3']);
    expect(kept.at(-1)).toBe('goal 12');
    expect(store.objectives(null)).toEqual([]);

    store.setObjectives('s', ['  ', '']);
    expect(localStorage.getItem('fmt_aim_objectives::s')).toBeNull();
  });

  it('gives consent per career and provider, the older key counting for anthropic only', () => {
    const store = createAssistantStore().getState();
    expect(store.consented(null, 'anthropic')).toBe(false);
    store.setConsent('s', 'openrouter', true);
    expect(store.consented('s', 'openrouter')).toBe(true);
    expect(store.consented('t', 'openrouter')).toBe(false);

    localStorage.setItem('fmt_aim_consent::s', '1');
    expect(store.consented('s', 'anthropic')).toBe(true);
    expect(store.consented('s', 'openai')).toBe(false);
    expect(store.consented(null, 'anthropic')).toBe(false);
  });

  it('withdrawing consent for anthropic also ends the older consent', () => {
    const store = createAssistantStore().getState();
    localStorage.setItem('fmt_aim_consent::s', '1');
    store.setConsent('s', 'anthropic', true);
    store.setConsent('s', 'anthropic', false);
    expect(localStorage.getItem('fmt_aim_consent::s::anthropic')).toBeNull();
    expect(localStorage.getItem('fmt_aim_consent::s')).toBeNull();
    expect(store.consented('s', 'anthropic')).toBe(false);

    localStorage.setItem('fmt_aim_consent::s', '1');
    store.setConsent('s', 'openrouter', false);
    expect(localStorage.getItem('fmt_aim_consent::s')).toBe('1');
  });

  it('tool-calling checks are stored per provider and model with their time', () => {
    at('2026-12-20T10:00:00Z');
    const store = createAssistantStore().getState();
    expect(store.toolCheck('ollama', 'qwen3')).toBeNull();
    store.setToolCheck('ollama', 'qwen3', false);
    expect(store.toolCheck('ollama', 'qwen3')).toEqual({ ok: false, at: Date.parse('2026-12-20T10:00:00Z') });
    expect(store.toolCheck('lmstudio', 'qwen3')).toBeNull();
    localStorage.setItem('fmt_aim_check::ollama::x', '{"ok":"yes"}');
    expect(store.toolCheck('ollama', 'x')).toBeNull();
  });
});

describe('monthly spending', () => {
  it('counts per provider and calendar month in UTC, adding only finite amounts above 0', () => {
    at('2026-11-30T23:30:00Z');
    const store = createAssistantStore().getState();
    store.addSpend('anthropic', 1.25);
    for (const amount of [0, -2, Number.NaN, Number.POSITIVE_INFINITY]) store.addSpend('anthropic', amount);
    store.addSpend('anthropic', 0.5);
    store.addSpend('openrouter', 3);
    expect(store.spentThisMonth('anthropic')).toBe(1.75);
    expect(localStorage.getItem('fmt_aim_spent::anthropic::2026-11')).toBe('1.75');

    vi.setSystemTime(new Date('2026-12-01T00:30:00Z'));
    expect(store.spentThisMonth('anthropic')).toBe(0);
    expect(store.spentThisMonth('openrouter')).toBe(0);
  });

  it.each<[string, number | null, number | null]>([
    ['a limit rounded to cents', 5.006, 5.01],
    ['a limit of 0 removes it', 0, null],
    ['a negative limit removes it', -1, null],
    ['no limit', null, null],
    ['a limit that rounds to nothing removes it', 0.004, null],
  ])('%s', (_label, amount, stored) => {
    const store = createAssistantStore().getState();
    store.setSpendLimit('anthropic', 9);
    store.setSpendLimit('anthropic', amount);
    expect(store.spendLimit('anthropic')).toBe(stored);
  });

  it.each<[string, string, number, boolean]>([
    ['a priced provider at its limit', 'anthropic', 5, true],
    ['a priced provider below its limit', 'openrouter', 4.99, false],
    ['a provider without pricing', 'openai', 9, false],
    ['a model server on this PC', 'ollama', 9, false],
  ])('overSpendLimit: %s', (_label, provider, spent, over) => {
    at('2026-12-20T10:00:00Z');
    const store = createAssistantStore().getState();
    store.setSpendLimit(provider, 5);
    store.addSpend(provider, spent);
    expect(store.overSpendLimit(provider)).toBe(over);
  });

  it('a priced provider without a limit is never over it', () => {
    const store = createAssistantStore().getState();
    store.addSpend('anthropic', 1000);
    expect(store.overSpendLimit('anthropic')).toBe(false);
  });
});

describe('problem reports', () => {
  it.each<[string, string, number, string | null]>([
    ['just reported', 'openrouter', 0, 'rate_limited'],
    ['at 30 minutes', 'openrouter', PROBLEM_REPORT_MS, 'rate_limited'],
    ['after 30 minutes', 'openrouter', PROBLEM_REPORT_MS + 1, null],
    ['after the provider changed', 'groq', 0, null],
  ])('%s', (_label, current, elapsed, error) => {
    at('2026-12-20T10:00:00Z');
    const store = createAssistantStore();
    store.getState().setProvider({ id: 'openrouter' });
    store.getState().recordProblem('openrouter', 'rate_limited');
    store.getState().setProvider({ id: current });
    vi.setSystemTime(Date.parse('2026-12-20T10:00:00Z') + elapsed);
    expect(store.getState().diagnostics()).toEqual({
      assistant: { provider: current, experimental: current === 'groq' },
      assistantError: error,
    });
  });

  it('names the current provider even with no report', () => {
    expect(createAssistantStore().getState().diagnostics()).toEqual({
      assistant: { provider: 'builtin', experimental: false },
      assistantError: null,
    });
  });
});
