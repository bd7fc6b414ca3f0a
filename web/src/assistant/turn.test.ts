import { describe, expect, it } from 'vitest';
import type { Lens } from '../store/lens';
import type { Adapter, RunInput, RunOutput } from './adapters';
import { ASSISTANT_TOOLS } from './tools';
import type { ToolContext, ToolFreshness, ToolResult, TurnRecord } from './toolTypes';
import { AssistantError, relayFetch } from './transport';
import { askAssistant, isTurnVisible } from './turn';

const freshness: ToolFreshness = {
  save_id: 'fm26_career',
  game: 'fm26',
  last_full_read_at: 1,
  game_date_packed: null,
  reader_version: 'r7',
  historical: false,
};

function makeContext(mode: Lens = 'full', over: Partial<ToolContext> = {}): ToolContext {
  return {
    mode,
    managedClubId: 77,
    freshness,
    capability: () => ({ state: 'available', reason: null }),
    squad: async () => [{ uid: 1, age: 20 }],
    search: async () => [],
    attrs: async () => [],
    rows: async () => [],
    ...over,
  };
}

const USAGE = {
  model: 'model-x',
  input_tokens: 10,
  output_tokens: 5,
  cost_usd: 0.01,
  cost_source: 'estimate' as const,
};

/** An adapter that runs the given script with the run input and answers its text. */
function scripted(
  script: (input: RunInput) => Promise<string | void>,
  options: { external?: boolean; extra?: Partial<RunOutput> } = {},
): Adapter & { runs: RunInput[] } {
  const runs: RunInput[] = [];
  return {
    id: options.external === false ? 'builtin' : 'anthropic',
    external: options.external ?? true,
    runs,
    async run(input) {
      runs.push(input);
      const answer = (await script(input)) ?? 'done';
      return { answer, usage: USAGE, ...options.extra };
    },
  };
}

const ask = (
  adapter: Adapter,
  options: Partial<Parameters<typeof askAssistant>[3]> = {},
  context = makeContext(),
) => askAssistant(context, adapter, 'How is my squad?', { system: 'system text', ...options });

describe('the turn', () => {
  it('rejects without consent before anything is sent', async () => {
    const adapter = scripted(async () => 'never');
    const failure = await ask(adapter, { consent: () => false }).catch((error: unknown) => error);
    expect(failure).toBeInstanceOf(AssistantError);
    expect(failure).toMatchObject({
      code: 'consent',
      beforeNetwork: true,
      message: 'no consent to send this career to this provider',
    });
    expect(adapter.runs).toHaveLength(0);
  });

  it('needs no consent for the built-in assistant', async () => {
    const adapter = scripted(async () => '', { external: false });
    const turn = await ask(adapter, { consent: () => false });
    expect(turn.error).toBeUndefined();
    expect(turn.sent).toBe(false);
  });

  it('gives the adapter the tools, the prompt, the preset and its own signal', async () => {
    const caller = new AbortController();
    const preset = [{ name: 'career_overview', args: {} }];
    const adapter = scripted(async () => 'ok');
    await ask(adapter, { signal: caller.signal, preset });
    const input = adapter.runs[0]!;
    expect(input.tools).toBe(ASSISTANT_TOOLS);
    expect(input.system).toBe('system text');
    expect(input.preset).toBe(preset);
    expect(input.question).toBe('How is my squad?');
    expect(input.signal).not.toBe(caller.signal);
  });

  it('aborts on withdrawn consent with cancelled, and refuses every later call without recording it', async () => {
    let allowed = true;
    let later: unknown;
    let signal: AbortSignal | undefined;
    const adapter = scripted(async (input) => {
      signal = input.signal;
      await input.call('career_overview', {});
      allowed = false;
      later = await input.call('career_overview', {});
      if (input.signal?.aborted) throw new AssistantError('cancelled', 'assistant: cancelled');
    });
    const turn = await ask(adapter, { consent: () => allowed });
    expect(later).toEqual({
      ok: false,
      tool: 'career_overview',
      reason: 'invalid_input',
      message: 'Stopped: consent to send this career to this provider was withdrawn.',
    });
    expect(signal?.aborted).toBe(true);
    expect(turn.error).toBe('cancelled');
    expect(turn.calls).toHaveLength(1);
    expect(turn.results).toHaveLength(1);
  });

  it('holds back the relay once consent is withdrawn', async () => {
    let allowed = true;
    let relayed: unknown;
    const adapter = scripted(async () => {
      allowed = false;
      relayed = await relayFetch({ provider: 'anthropic', method: 'POST', path: '/v1/messages' }).catch(
        (error: unknown) => error,
      );
      throw new AssistantError('cancelled', 'assistant: cancelled');
    });
    const turn = await ask(adapter, { consent: () => allowed });
    expect(relayed).toMatchObject({
      code: 'cancelled',
      message: 'assistant: cancelled (no consent for this career)',
    });
    expect(turn.error).toBe('cancelled');
  });

  it('cancels a turn whose consent went while the model answered', async () => {
    let allowed = true;
    const texts: string[] = [];
    const adapter = scripted(async (input) => {
      input.onText?.('first ');
      allowed = false;
      input.onText?.('second');
      return 'first second';
    });
    const turn = await ask(adapter, { consent: () => allowed, onText: (text) => texts.push(text) });
    expect(turn.error).toBe('cancelled');
    expect(texts).toEqual(['first ']);
  });

  it('refuses the fifth tool call without recording it', async () => {
    let fifth: ToolResult | undefined;
    const adapter = scripted(async (input) => {
      for (let i = 0; i < 4; i++) await input.call('career_overview', {});
      fifth = (await input.call('squad_assessment', {})) as ToolResult;
    });
    const turn = await ask(adapter);
    expect(fifth).toEqual({
      ok: false,
      tool: 'squad_assessment',
      reason: 'invalid_input',
      message: 'Tool limit reached (4 per question). Answer from the results already returned.',
      freshness,
    });
    expect(turn.calls).toHaveLength(4);
    expect(turn.results.every((result) => result.ok)).toBe(true);
    expect(turn.error).toBeUndefined();
    expect(turn.answer).toBe('done');
  });

  it('records arguments that were not an object and refuses them', async () => {
    let answer: unknown;
    const adapter = scripted(async (input) => {
      answer = await input.call('find_player', null);
    });
    const turn = await ask(adapter);
    const refusal = {
      ok: false,
      tool: 'find_player',
      reason: 'invalid_input',
      message:
        'The arguments of this tool call were not a valid JSON object, so nothing was looked up. Call the tool again with a JSON object.',
      freshness,
    };
    expect(answer).toEqual(refusal);
    expect(turn.calls).toEqual([{ name: 'find_player', args: {} }]);
    expect(turn.results).toEqual([refusal]);
  });

  it('reports every step to the view', async () => {
    const steps: Array<[number, number]> = [];
    const adapter = scripted(async (input) => {
      await input.call('career_overview', {});
    });
    await ask(adapter, { onStep: (calls, results) => steps.push([calls.length, results.length]) });
    expect(steps).toEqual([
      [1, 0],
      [1, 1],
    ]);
  });

  it.each<[string, unknown, string, boolean]>([
    ['an adapter failure', new AssistantError('rate_limited', 'HTTP 429'), 'rate_limited', true],
    [
      'a failure before anything was sent',
      new AssistantError('model', 'no model chosen', true),
      'model',
      false,
    ],
    ['a missing key', new AssistantError('no_key', 'assistant: no_key'), 'no_key', false],
    ['any other failure', new Error('boom'), 'failed', true],
  ])('ends with the code of %s', async (_, failure, code, sent) => {
    const adapter = scripted(async () => {
      throw failure;
    });
    const turn = await ask(adapter);
    expect(turn.error).toBe(code);
    expect(turn.sent).toBe(sent);
    expect(turn.usage).toBeNull();
  });

  it('ends with failed when a port fails', async () => {
    const adapter = scripted(async (input) => {
      await input.call('career_overview', {});
    });
    const context = makeContext('full', {
      squad: () => Promise.reject(new Error('database closed')),
    });
    const turn = await ask(adapter, {}, context);
    expect(turn.error).toBe('failed');
    expect(turn.calls).toHaveLength(1);
    expect(turn.results).toHaveLength(0);
  });

  it('ends as cancelled when the caller stops it', async () => {
    const stop = new AbortController();
    const adapter = scripted(async (input) => {
      stop.abort();
      expect(input.signal?.aborted).toBe(true);
      throw new AssistantError('failed', 'stream closed');
    });
    expect((await ask(adapter, { signal: stop.signal })).error).toBe('cancelled');
  });

  it('sends nothing when the preflight forbids it', async () => {
    const adapter = scripted(async () => 'never');
    const turn = await ask(adapter, { preflight: () => 'spend_limit' });
    expect(adapter.runs).toHaveLength(0);
    expect(turn).toMatchObject({ error: 'spend_limit', sent: false, answer: '', calls: [] });
  });

  it('builds the record from the results', async () => {
    const adapter = scripted(
      async (input) => {
        await input.call('career_overview', {});
        await input.call('career_overview', {});
        await input.call('find_player', { name: 'x' });
        return 'The answer';
      },
      { extra: { cut: 'rounds', fallback: { from: 'a', to: 'b', category: null } } },
    );
    const turn: TurnRecord = await ask(adapter, { context: ['Player 1'] });
    expect(turn).toMatchObject({
      provider: 'anthropic',
      model: 'model-x',
      mode: 'full',
      question: 'How is my squad?',
      answer: 'The answer',
      historical: false,
      abilityShown: true,
      usage: USAGE,
      cut: 'rounds',
      fallback: { from: 'a', to: 'b', category: null },
      sent: true,
      context: ['Player 1'],
    });
    expect(turn.id).toMatch(/^t[0-9a-z]+$/);
    expect(turn).not.toHaveProperty('error');
    expect(turn.results.map((result) => result.ok)).toEqual([true, true, false]);
    // The evidence of both overviews, the actions without the repeat; nothing of the refusal.
    expect(turn.evidence).toHaveLength(2);
    expect(turn.actions).toEqual([{ kind: 'open_analysis', label: 'Open Analysis' }]);
  });

  it('is historical when a result was read from an older snapshot', async () => {
    const adapter = scripted(async (input) => {
      await input.call('career_overview', {});
    });
    const turn = await ask(
      adapter,
      {},
      makeContext('full', { freshness: { ...freshness, historical: true } }),
    );
    expect(turn.historical).toBe(true);
  });

  it.each<[Lens, boolean, boolean]>([
    ['full', false, true],
    ['full', true, false],
    ['scout', false, false],
    ['moneyball', false, false],
  ])('in %s with ability hidden %s, abilityShown is %s', async (mode, abilityHidden, shown) => {
    const turn = await ask(
      scripted(async () => 'ok'),
      { abilityHidden },
      makeContext(mode),
    );
    expect(turn.abilityShown).toBe(shown);
  });

  it('passes ability hiding on to the tools', async () => {
    let record: unknown;
    const adapter = scripted(async (input) => {
      record = await input.call('find_player', { name: 'Ada' });
    });
    const context = makeContext('full', { search: async () => [{ uid: 5, age: 30, ca: 150, pa: 160 }] });
    await ask(adapter, { abilityHidden: true }, context);
    expect((record as { data: { players: object[] } }).data.players[0]).not.toHaveProperty('ability');
  });
});

describe('which stored turns may be shown and sent', () => {
  it.each<[Lens | undefined, boolean, Lens, boolean, boolean]>([
    ['moneyball', false, 'moneyball', false, true],
    ['moneyball', false, 'scout', true, true],
    ['moneyball', false, 'full', true, true],
    ['scout', false, 'moneyball', false, false],
    ['scout', false, 'scout', false, true],
    ['scout', false, 'full', true, true],
    ['full', false, 'scout', false, false],
    ['full', false, 'moneyball', false, false],
    ['full', true, 'full', false, true],
    ['full', true, 'full', true, false],
    ['full', false, 'full', true, true],
    [undefined, true, 'full', true, false],
    [undefined, false, 'scout', false, false],
  ])(
    'a turn of %s (ability shown %s) in %s with ability hidden %s: %s',
    (mode, abilityShown, now, hidden, visible) => {
      expect(isTurnVisible({ mode, abilityShown }, now, hidden)).toBe(visible);
    },
  );

  it('sends only the visible turns as history', async () => {
    const stored = (question: string, mode: Lens): TurnRecord => ({
      id: question,
      at: 0,
      provider: 'anthropic',
      mode,
      question,
      answer: `answer to ${question}`,
      calls: [],
      results: [],
      evidence: [],
      actions: [],
      historical: false,
      abilityShown: mode === 'full',
      usage: null,
      sent: true,
      context: [],
    });
    const adapter = scripted(async () => 'ok');
    await ask(
      adapter,
      { history: [stored('a', 'full'), stored('b', 'scout'), stored('c', 'moneyball')] },
      makeContext('scout'),
    );
    expect(adapter.runs[0]!.history.map((turn) => turn.question)).toEqual(['b', 'c']);
  });
});
