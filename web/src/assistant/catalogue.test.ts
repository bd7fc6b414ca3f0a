import { describe, expect, it } from 'vitest';
import { PROVIDERS, isExperimental, isListed, isOffered, providerDef } from './catalogue';

describe('provider catalogue', () => {
  it('lists the providers in the order the card shows them', () => {
    expect(PROVIDERS.map((p) => p.id)).toEqual([
      'builtin',
      'ollama',
      'lmstudio',
      'openrouter',
      'chatgpt',
      'anthropic',
      'openai',
      'moonshot',
      'gemini',
      'deepseek',
      'mistral',
      'groq',
      'xai',
      'custom',
    ]);
  });

  it.each([
    ['anthropic', 'anthropic'],
    ['lmstudio', 'lmstudio'],
    ['nonsense', 'builtin'],
    ['', 'builtin'],
    [null, 'builtin'],
    [undefined, 'builtin'],
  ])('takes %s to the entry %s', (id, expected) => {
    expect(providerDef(id).id).toBe(expected);
  });

  it('gives a page to every provider but the built-in one and the custom endpoint', () => {
    const without = PROVIDERS.filter((p) => p.link === null).map((p) => p.id);
    expect(without).toEqual(['builtin', 'custom']);
    for (const p of PROVIDERS) if (p.link !== null) expect(new URL(p.link).protocol).toBe('https:');
  });

  it('reaches the servers on this PC at their usual ports by default', () => {
    expect(providerDef('ollama').defaultBase).toBe('http://localhost:11434');
    expect(providerDef('lmstudio').defaultBase).toBe('http://localhost:1234');
    expect(PROVIDERS.filter((p) => p.defaultBase !== null).map((p) => p.id)).toEqual(['ollama', 'lmstudio']);
  });

  it('keeps only the servers on this PC and the built-in assistant from being external', () => {
    expect(PROVIDERS.filter((p) => !p.external).map((p) => p.id)).toEqual(['builtin', 'ollama', 'lmstudio']);
  });
});

describe('offer rule', () => {
  // id, offered without / with the experimental switch, experimental, listed without / with the switch
  const cases: [string, boolean, boolean, boolean, boolean, boolean][] = [
    ['builtin', true, true, false, true, true],
    ['openrouter', true, true, false, true, true],
    ['ollama', false, true, true, false, true],
    ['anthropic', false, true, true, false, true],
    ['custom', false, true, true, false, true],
    ['chatgpt', false, false, false, true, true],
  ];
  it.each(cases)('%s', (id, offeredOff, offeredOn, experimental, listedOff, listedOn) => {
    const entry = providerDef(id);
    expect(entry.id).toBe(id);
    expect(isOffered(entry, false)).toBe(offeredOff);
    expect(isOffered(entry, true)).toBe(offeredOn);
    expect(isExperimental(entry)).toBe(experimental);
    expect(isListed(entry, false)).toBe(listedOff);
    expect(isListed(entry, true)).toBe(listedOn);
  });
});
