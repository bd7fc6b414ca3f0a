import { act } from 'react';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { setTransport } from '../ipc';
import { appStore, resetAppStoreForTests } from '../store/appStore';
import { managedScope } from '../test/managedScope';
import { useTestRoot } from '../test/reactRoot';
import { readStatus } from '../test/readStatus';
import { deferred, flushPromises, scriptedBackEnd } from '../test/scriptedTransport';
import type { Adapter, AdapterSettings, KnownName, RunInput, RunOutput } from './adapters';
import { isProviderReady, useAssistantConversation, type AssistantConversation } from './conversation';
import { defaultProviderSettings, type ProviderSettings } from './providerSettings';
import { assistantStore, resetAssistantStoreForTests } from './store';
import { AssistantError } from './transport';

const view = useTestRoot();
let conversation: AssistantConversation;

interface Made {
  settings: AdapterSettings;
  known: readonly KnownName[];
  runs: RunInput[];
}
let made: Made[];
let script: (input: RunInput) => Promise<RunOutput>;

const usage = (cost: number | null): RunOutput['usage'] => ({
  model: 'm',
  input_tokens: 10,
  output_tokens: 5,
  cost_usd: cost,
});

/** An adapter that records what it was made with and answers as the test's script says. */
function scriptedAdapter(settings: AdapterSettings, known: readonly KnownName[] = []): Adapter {
  if (settings.id === 'chatgpt')
    throw new AssistantError('failed', 'provider chatgpt is not available in this build');
  const entry: Made = { settings, known, runs: [] };
  made.push(entry);
  return {
    id: settings.id,
    external: !['builtin', 'ollama', 'lmstudio'].includes(settings.id),
    run: (input) => {
      entry.runs.push(input);
      return script(input);
    },
  };
}

function Probe() {
  conversation = useAssistantConversation({ makeAdapter: scriptedAdapter });
  return null;
}

const squad = [
  { uid: 11, common_name: 'Ade Bello', age: 24 },
  { uid: 12, common_name: '', age: 19 },
];

beforeEach(async () => {
  localStorage.clear();
  resetAssistantStoreForTests();
  resetAppStoreForTests();
  made = [];
  script = async () => ({ answer: 'Fine.', usage: usage(null) });
  scriptedBackEnd({
    db_query_players: (args) => {
      const filter = (args as { filter: { uids?: number[]; club_id?: number } }).filter;
      if (filter.uids) return [{ uid: filter.uids[0], common_name: 'Lee Park', age: 22 }];
      return filter.club_id === 9 ? squad : [];
    },
    db_query_player_attrs: () => [],
    compat_status: () => ({
      context_edition: 'fm26',
      running: [],
      active: null,
      capabilities: [],
      installs: [],
    }),
  });
  appStore.setState({
    readStatus: readStatus({ save_id: 'fm26_one' }),
    scope: managedScope({ managed_club_id: 9, managed_club_name: 'Rovers' }),
    mode: 'full',
  });
  await act(async () => {
    view.root.render(<Probe />);
    await flushPromises();
  });
});

afterEach(() => {
  setTransport(undefined);
  localStorage.clear();
  resetAssistantStoreForTests();
  resetAppStoreForTests();
});

function useProvider(patch: Partial<ProviderSettings>) {
  act(() => assistantStore.getState().setProvider(patch));
}

async function ask(question: string) {
  await act(async () => {
    await conversation.ask(question);
  });
}

describe('asking a question', () => {
  it('stores the built-in turn with the known names of the squad and the chips on screen', async () => {
    await act(async () => {
      appStore.setState({ selectedUid: 5, compare: [{ uid: 11, common_name: 'Ade Bello' }, { uid: 13 }] });
      await flushPromises();
    });
    expect(conversation.contextChips.map((chip) => chip.label)).toEqual(['Lee Park', 'Ade Bello, #13']);
    await ask('  how is my squad?  ');

    expect(made).toHaveLength(1);
    expect(made[0]!.known).toEqual([
      { uid: 11, name: 'Ade Bello' },
      { uid: 11, name: 'Ade Bello' },
      { uid: 5, name: 'Lee Park' },
    ]);
    const run = made[0]!.runs[0]!;
    expect(run.question).toBe('how is my squad?');
    expect(run.system).toContain(
      'On screen now: player "Lee Park" (id 5); players in Compare: Ade Bello, #13 (ids 11, 13).',
    );
    expect(run.system).toContain('Club managed: Rovers');
    const [turn] = conversation.turns;
    expect(turn).toMatchObject({
      question: 'how is my squad?',
      answer: 'Fine.',
      provider: 'builtin',
      sent: false,
    });
    expect(turn!.context).toEqual(['Lee Park', 'Ade Bello, #13']);
    expect(conversation.pending).toBeNull();
  });

  it.each<[string, string | null, string]>([
    ['without an open save', null, 'a question'],
    ['with a blank question', 'fm26_one', '   '],
  ])('ignores a question %s', async (_label, saveId, question) => {
    act(() => appStore.setState({ readStatus: readStatus({ save_id: saveId }) }));
    await ask(question);
    expect(made).toEqual([]);
    expect(assistantStore.getState().turns('fm26_one')).toEqual([]);
  });

  it('ignores a second question while one is pending', async () => {
    const answer = deferred<RunOutput>();
    script = () => answer.promise;
    let first!: Promise<void>;
    await act(async () => {
      first = conversation.ask('first');
      await flushPromises();
    });
    expect(conversation.pending).toMatchObject({ question: 'first', text: '' });
    await ask('second');
    await act(async () => {
      answer.resolve({ answer: 'one', usage: usage(null) });
      await first;
    });
    expect(made).toHaveLength(1);
    expect(conversation.turns.map((turn) => turn.question)).toEqual(['first']);
  });

  it('shows the streamed text and the tool steps while the turn runs', async () => {
    const hold = deferred<void>();
    script = async (input) => {
      input.onText?.('Look');
      input.onText?.('ing');
      await input.call('career_overview', {});
      await hold.promise;
      return { answer: 'Looking', usage: usage(null) };
    };
    let asking!: Promise<void>;
    await act(async () => {
      asking = conversation.ask('overview');
      await flushPromises();
      await flushPromises();
    });
    expect(conversation.pending).toMatchObject({ question: 'overview', text: 'Looking' });
    expect(conversation.pending!.calls).toEqual([{ name: 'career_overview', args: {} }]);
    expect(conversation.pending!.results).toHaveLength(1);
    await act(async () => {
      hold.resolve();
      await asking;
    });
    expect(conversation.pending).toBeNull();
  });

  it('Stop ends the turn as cancelled and stores it', async () => {
    script = (input) =>
      new Promise((_resolve, reject) =>
        input.signal!.addEventListener('abort', () =>
          reject(new AssistantError('cancelled', 'assistant: cancelled')),
        ),
      );
    let asking!: Promise<void>;
    await act(async () => {
      asking = conversation.ask('stop me');
      await flushPromises();
    });
    await act(async () => {
      conversation.stop();
      await asking;
    });
    expect(conversation.turns).toHaveLength(1);
    expect(conversation.turns[0]).toMatchObject({ question: 'stop me', error: 'cancelled' });
  });

  it('leaving the view stops a running question, which is still stored as cancelled', async () => {
    let signal!: AbortSignal;
    const finished = deferred<void>();
    script = (input) => {
      signal = input.signal!;
      return new Promise((_resolve, reject) =>
        signal.addEventListener('abort', () => {
          reject(new AssistantError('cancelled', 'assistant: cancelled'));
          setTimeout(() => finished.resolve(), 0);
        }),
      );
    };
    await act(async () => {
      void conversation.ask('leave');
      await flushPromises();
    });
    act(() => view.root.render(<></>));
    await finished.promise;
    await flushPromises();
    expect(signal.aborted).toBe(true);
    expect(assistantStore.getState().turns('fm26_one')[0]).toMatchObject({ error: 'cancelled' });
  });

  it('ends silently when the adapter cannot be made', async () => {
    useProvider({ id: 'chatgpt' });
    act(() => assistantStore.getState().setConsent('fm26_one', 'chatgpt', true));
    await ask('hello');
    expect(conversation.turns).toEqual([]);
    expect(conversation.pending).toBeNull();
  });
});

describe('consent and spending', () => {
  it('asks nothing of an external provider without consent for this career', async () => {
    useProvider({ id: 'anthropic' });
    expect(conversation.needsConsent).toBe(true);
    await ask('hello');
    expect(made).toEqual([]);

    act(() => assistantStore.getState().setConsent('fm26_one', 'anthropic', true));
    expect(conversation.needsConsent).toBe(false);
    act(() => appStore.setState({ readStatus: readStatus({ save_id: 'fm26_two' }) }));
    expect(conversation.needsConsent).toBe(true);
  });

  it('gives the adapter the provider model, price and fallback switch', async () => {
    useProvider({
      id: 'openrouter',
      models: { openrouter: 'vendor/model' },
      prices: { openrouter: [1, 3] },
      allowFallback: true,
    });
    act(() => assistantStore.getState().setConsent('fm26_one', 'openrouter', true));
    await ask('hello');
    expect(made[0]!.settings).toEqual({
      id: 'openrouter',
      model: 'vendor/model',
      base: null,
      price: [1, 3],
      allowFallback: true,
      showExperimental: false,
    });
    expect(made[0]!.known).toEqual([]);
  });

  it('a consent withdrawn by switching saves during the turn stops it', async () => {
    useProvider({ id: 'anthropic' });
    act(() => assistantStore.getState().setConsent('fm26_one', 'anthropic', true));
    const switched = deferred<void>();
    let refusal: unknown;
    script = async (input) => {
      await switched.promise;
      refusal = await input.call('career_overview', {});
      return { answer: 'late', usage: usage(0.01) };
    };
    let asking!: Promise<void>;
    await act(async () => {
      asking = conversation.ask('hello');
      await flushPromises();
    });
    await act(async () => {
      appStore.setState({ readStatus: readStatus({ save_id: 'fm26_two' }) });
      switched.resolve();
      await asking;
    });
    expect(refusal).toMatchObject({ ok: false, reason: 'invalid_input' });
    expect(assistantStore.getState().turns('fm26_one')[0]).toMatchObject({ error: 'cancelled', calls: [] });
  });

  it('adds the cost of a turn to the month of its provider', async () => {
    useProvider({ id: 'anthropic' });
    act(() => assistantStore.getState().setConsent('fm26_one', 'anthropic', true));
    script = async () => ({ answer: 'ok', usage: usage(0.25) });
    await ask('one');
    await ask('two');
    expect(assistantStore.getState().spentThisMonth('anthropic')).toBe(0.5);
  });

  it('with a limit of 5 and 5.00 spent, stores the question as spend_limit and sends nothing', async () => {
    useProvider({ id: 'anthropic' });
    act(() => {
      assistantStore.getState().setConsent('fm26_one', 'anthropic', true);
      assistantStore.getState().setSpendLimit('anthropic', 5);
      assistantStore.getState().addSpend('anthropic', 5);
    });
    await ask('over budget');
    expect(made).toHaveLength(1);
    expect(made[0]!.runs).toEqual([]);
    expect(conversation.turns[0]).toMatchObject({
      question: 'over budget',
      error: 'spend_limit',
      sent: false,
    });
  });

  it('never limits a model server on this PC', async () => {
    useProvider({ id: 'ollama', models: { ollama: 'qwen3' } });
    act(() => {
      assistantStore.getState().setSpendLimit('ollama', 5);
      assistantStore.getState().addSpend('ollama', 5);
    });
    await ask('local question');
    expect(made[0]!.runs).toHaveLength(1);
    expect(conversation.turns[0]!.error).toBeUndefined();
  });
});

describe('a provider ready to answer', () => {
  const settings = (patch: Partial<ProviderSettings>): ProviderSettings => ({
    ...defaultProviderSettings(),
    ...patch,
  });
  it.each<[string, Partial<ProviderSettings>, boolean, boolean]>([
    ['the built-in assistant', {}, false, true],
    [
      'a compatible model of an offered provider',
      { id: 'openrouter', models: { openrouter: 'm' }, compat: { openrouter: 'compatible' } },
      false,
      true,
    ],
    [
      'a model that needs a check',
      { id: 'openrouter', models: { openrouter: 'm' }, compat: { openrouter: 'needs_check' } },
      false,
      false,
    ],
    ['no model chosen', { id: 'openrouter', compat: { openrouter: 'compatible' } }, false, false],
    [
      'an experimental provider with the switch off',
      { id: 'anthropic', compat: { anthropic: 'compatible' } },
      false,
      false,
    ],
    [
      'an experimental provider with the switch on',
      { id: 'anthropic', compat: { anthropic: 'compatible' } },
      true,
      true,
    ],
  ])('%s', (_label, patch, experimental, ready) => {
    expect(isProviderReady(settings(patch), experimental)).toBe(ready);
  });

  it('follows the store', () => {
    expect(conversation.providerReady).toBe(true);
    useProvider({ id: 'openrouter' });
    expect(conversation.providerReady).toBe(false);
    expect(conversation.provider.id).toBe('openrouter');
  });
});

describe('context chips', () => {
  it('hides a removed chip for the life of the view', async () => {
    await act(async () => {
      appStore.setState({ selectedUid: 5 });
      await flushPromises();
    });
    expect(conversation.contextChips.map((chip) => chip.id)).toEqual(['p5']);
    act(() => conversation.dropContext('p5'));
    expect(conversation.contextChips).toEqual([]);
    view.remount();
    await act(async () => {
      view.root.render(<Probe />);
      await flushPromises();
    });
    expect(conversation.contextChips.map((chip) => chip.id)).toEqual(['p5']);
  });

  it('shows no chip for a player the snapshot does not name', async () => {
    scriptedBackEnd({ db_query_players: () => [] });
    await act(async () => {
      appStore.setState({ selectedUid: 6 });
      await flushPromises();
    });
    expect(conversation.contextChips).toEqual([]);
  });
});
