import { act } from 'react';
import { afterEach, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { initI18n } from '../i18n';
import { setTransport } from '../ipc';
import { ConfirmDialog } from '../shared';
import { appStore, resetAppStoreForTests, type Lens } from '../store';
import { useTestRoot } from '../test/reactRoot';
import { readStatus } from '../test/readStatus';
import { flushPromises, ScriptedTransport } from '../test/scriptedTransport';
import { AssistantPanel } from './AssistantPanel';
import { AssistantWorkspace } from './AssistantWorkspace';
import { Conversation } from './Conversation';
import type { AssistantConversation } from './conversation';
import type { AssistantNav } from './navigation';
import { defaultProviderSettings } from './providerSettings';
import { assistantStore, resetAssistantStoreForTests } from './store';
import { turnRecord } from '../test/turnRecord';
import type { ToolAction, ToolResult, ToolSuccess, TurnRecord } from './toolTypes';
import { TurnView } from './TurnView';
import { formatCost, suggestionChips } from './viewModel';

const view = useTestRoot();

beforeAll(async () => {
  await initI18n();
});

beforeEach(() => {
  window.localStorage.clear();
  resetAppStoreForTests();
  resetAssistantStoreForTests();
  setTransport(new ScriptedTransport(async () => null));
});

afterEach(() => {
  setTransport(undefined);
});

const $ = <T extends Element = HTMLElement>(selector: string) => document.querySelector<T>(selector);
const buttons = (root: ParentNode = view.container) => [
  ...root.querySelectorAll<HTMLButtonElement>('button'),
];
const buttonTexts = (root: ParentNode = view.container) => buttons(root).map((b) => b.textContent);
const button = (text: string) => buttons(document).find((b) => b.textContent === text);

/** The app's navigation, recording every call. */
function recordingNav(): AssistantNav & { log: string[] } {
  const log: string[] = [];
  return {
    log,
    requestMode: (lens) => log.push(`mode:${lens}`),
    reportProblem: () => log.push('report'),
    openPlayer: (uid) => log.push(`player:${uid}`),
    openCompare: (uids) => log.push(`compare:${uids.join(',')}`),
    openAnalysis: () => log.push('analysis'),
    openSearch: () => log.push('search'),
    createShortlist: (name) => {
      log.push(`create:${name}`);
      return 'list-7';
    },
    addManyToShortlist: (uids, listId) => log.push(`add:${uids.join(',')}>${listId}`),
  };
}

const freshness = {
  save_id: 's1',
  game: 'fm26' as const,
  last_full_read_at: Date.UTC(2026, 7, 5, 12),
  game_date_packed: 2026 * 131072 + 217 * 256,
  reader_version: '1.16.0',
  historical: false,
};

const turn = turnRecord;

function success(tool: string, data: Record<string, unknown>): ToolSuccess {
  return { ok: true, tool, freshness, data, evidence: [], actions: [] };
}

function renderTurn(
  record: TurnRecord,
  lens: Lens = 'full',
  extra: Partial<Parameters<typeof TurnView>[0]> = {},
) {
  const nav = recordingNav();
  const drafts: number[][] = [];
  act(() =>
    view.root.render(
      <TurnView
        turn={record}
        lens={lens}
        abilityHidden={false}
        nav={nav}
        onDraft={(uids) => drafts.push([...uids])}
        {...extra}
      />,
    ),
  );
  return { nav, drafts };
}

const source = () => view.container.querySelector('.assistant-source')?.textContent ?? '';

describe('a stored turn', () => {
  it('shows the draft button and the first three of four open-player buttons', () => {
    const players = [21, 22, 23, 24];
    const actions: ToolAction[] = [
      ...players.map((uid) => ({ kind: 'open_player' as const, uids: [uid], label: `Open #${uid}` })),
      { kind: 'draft_shortlist', uids: players, label: 'Draft a shortlist from these' },
    ];
    const evidence = players.map((uid) => ({ kind: 'player' as const, id: uid, label: `Player ${uid}` }));
    const { nav, drafts } = renderTurn(turn({ answer: 'Four fits.', actions, evidence }));
    const row = view.container.querySelector('[data-actions]')!;
    expect(buttonTexts(row)).toEqual([
      'Draft a shortlist from these',
      'Open Player 21',
      'Open Player 22',
      'Open Player 23',
    ]);
    act(() => buttons(row)[0]!.click());
    act(() => buttons(row)[3]!.click());
    expect(drafts).toEqual([players]);
    expect(nav.log).toEqual(['player:23']);
  });

  it.each<[string, Partial<TurnRecord>, string]>([
    [
      'an estimate below one cent as "<0.01"',
      {
        provider: 'anthropic',
        sent: true,
        usage: {
          model: 'claude-haiku-5-5',
          input_tokens: 1200,
          output_tokens: 300,
          cost_usd: 0.004,
          cost_source: 'estimate',
        },
      },
      'sent from this PC to Claude (Anthropic) · claude-haiku-5-5 · 1200 tokens in · 300 out · about $<0.01 at list price',
    ],
    [
      'a reported cost with two decimals',
      {
        provider: 'openrouter',
        model: 'qwen/qwen3',
        sent: true,
        usage: {
          model: 'qwen/qwen3',
          input_tokens: 10,
          output_tokens: 5,
          cost_usd: 1.236,
          cost_source: 'reported',
        },
      },
      'sent from this PC to OpenRouter · qwen/qwen3 · 10 tokens in · 5 out · $1.24 charged by the provider',
    ],
    [
      'a model server on this PC, named Ollama in older records, without a cost',
      { provider: 'local', usage: { model: 'qwen3', input_tokens: 7, output_tokens: 3, cost_usd: null } },
      'answered on this PC — nothing was sent · qwen3 · 7 tokens in · 3 out',
    ],
    [
      'the built-in assistant without model or usage',
      { usage: { model: 'builtin', input_tokens: 0, output_tokens: 0, cost_usd: null } },
      'answered on this PC — nothing was sent',
    ],
    [
      'the read of the first successful result and an earlier snapshot',
      {
        historical: true,
        results: [
          { ok: false, tool: 'find_player', reason: 'not_found', message: 'none', freshness: null },
          success('career_overview', { squad_size: 1 }),
        ],
      },
      'Based on the full read of 5 Aug 2026 · in-game 5 Aug 2026 (FM26) · from an earlier snapshot of this career · answered on this PC — nothing was sent',
    ],
  ])('names its source: %s', (_name, change, expected) => {
    renderTurn(turn({ answer: 'Done.', ...change }));
    expect(source()).toBe(expected);
  });

  it('answered in Full mode shows only its question and the way back once the lens is Scout', () => {
    const record = turn({
      answer: 'Exact attributes: 17 Passing.',
      results: [success('career_overview', { squad_size: 3 })],
    });
    const { nav } = renderTurn(record, 'scout');
    expect(view.container.textContent).toBe(
      'How is my squad?Answered in Full mode, which shows more than the current mode. Switch to Full to see this answer.Switch to Full',
    );
    act(() => button('Switch to Full')!.click());
    expect(nav.log).toEqual(['mode:full']);
  });

  it.each<[string, string, boolean]>([
    ['cancelled', 'Stopped.', false],
    [
      'spend_limit',
      'Your monthly spending limit for this provider is reached, so nothing was sent. You can change it in the assistant workspace.',
      false,
    ],
    [
      'no_key',
      'No key or account is connected for this provider. Add one in the assistant workspace, or use the built-in assistant.',
      true,
    ],
    ['auth', 'The provider rejected the key. Check it in the assistant workspace.', true],
    [
      'unreachable',
      'The model could not be reached. Check your connection, or that your local model server is running.',
      true,
    ],
    ['rate_limited', 'The provider is limiting requests. Wait a moment and try again.', true],
    ['quota', 'Your OpenRouter account has no credit left or has reached its limit.', true],
    ['refused', 'The model declined to answer this question.', true],
    [
      'model',
      'The chosen model is unavailable or cannot call tools. Choose another model in the assistant workspace.',
      true,
    ],
    ['timeout', 'The provider took too long to answer. Try again, or choose a faster model.', true],
    ['failed', 'Something went wrong while answering. Try again.', true],
    ['consent', 'Something went wrong while answering. Try again.', true],
  ])('failed with %s reads "%s"', (code, text, reportable) => {
    const reported: string[] = [];
    renderTurn(turn({ provider: 'openrouter', error: code as NonNullable<TurnRecord['error']> }), 'full', {
      onRetry: () => {},
      onReport: (record) => reported.push(record.error ?? ''),
    });
    expect(view.container.querySelector('.assistant-error p')!.textContent).toBe(text);
    expect(buttonTexts()).toEqual(reportable ? ['Try again', 'Report this problem'] : ['Try again']);
    if (reportable) {
      act(() => button('Report this problem')!.click());
      expect(reported).toEqual([code]);
    }
  });

  it('offers neither a retry while consent is missing nor a report where the app cannot report', () => {
    const { reportProblem: _none, ...nav } = recordingNav();
    act(() =>
      view.root.render(
        <TurnView
          turn={turn({ error: 'auth' })}
          lens="full"
          abilityHidden={false}
          nav={nav}
          onReport={() => {}}
          onDraft={() => {}}
        />,
      ),
    );
    expect(buttonTexts()).toEqual([]);
  });

  it('shows each step with its state and the evidence behind the answer on request', () => {
    const calls = [
      { name: 'find_player', args: { name: 'Bello' } },
      { name: 'recruit_search', args: { role: 'Centre-Back', max_age: 23 } },
      { name: 'squad_assessment', args: {} },
    ];
    const results: ToolResult[] = [
      success('find_player', { query: 'Bello', players: [] }),
      { ok: false, tool: 'recruit_search', reason: 'not_in_mode', message: 'no', freshness },
    ];
    renderTurn(
      turn({
        calls,
        results,
        evidence: [
          { kind: 'query', label: 'Name search', detail: '"Bello"; 0 found' },
          { kind: 'player', id: 5, label: 'Ade Bello' },
          { kind: 'calculation', label: 'Ranking' },
        ],
      }),
    );
    const steps = [...view.container.querySelectorAll('.assistant-step')].map((step) => step.textContent);
    expect(steps).toEqual([
      'Finding “Bello”done',
      'Searching for a Centre-Backnot answered',
      'Assessing the squadworking',
    ]);
    expect(view.container.querySelector('.assistant-evidence')).toBeNull();
    act(() => button('How this was worked out')!.click());
    const lines = [...view.container.querySelectorAll('[aria-label="Evidence"] li')].map(
      (li) => li.textContent,
    );
    expect(lines).toEqual([
      'find_player({"name":"Bello"})',
      'recruit_search({"role":"Centre-Back","max_age":23})',
      'squad_assessment({})',
      '· Name search — "Bello"; 0 found',
      '· Ranking',
    ]);
  });

  it('refused "not in this mode" offers the lenses other than the current one', () => {
    const { nav } = renderTurn(
      turn({
        mode: 'moneyball',
        results: [{ ok: false, tool: 'recruit_search', reason: 'not_in_mode', message: 'x', freshness }],
      }),
      'moneyball',
    );
    expect(view.container.querySelector('.assistant-card')!.textContent).toContain(
      'Not available in this mode. Switch to Full or Scout.',
    );
    expect(buttonTexts(view.container.querySelector('.assistant-card')!)).toEqual([
      'Switch to Scout',
      'Switch to Full',
    ]);
    act(() => button('Switch to Scout')!.click());
    expect(nav.log).toEqual(['mode:scout']);
  });
});

describe('result cards', () => {
  const player = (id: number, change: Record<string, unknown> = {}) => ({
    id,
    name: `Player ${id}`,
    age: 22,
    position: 'DC',
    club: 'Town',
    nation: 'Wales',
    own: false,
    value: 12_500_000,
    wage_per_week: 20_000,
    knowledge: 'exact',
    ...change,
  });
  const card = (result: ToolResult, lens: Lens = 'full') => {
    const { nav } = renderTurn(turn({ answer: '', results: [result] }), lens);
    return { nav, text: view.container.querySelector('.assistant-card')!.textContent };
  };

  it('lists a recruit search with fits, the free agent and the scouted tag, each name opening the player', () => {
    const { nav, text } = card(
      success('recruit_search', {
        role: 'Centre-Back',
        searched: 140,
        candidates: [
          player(1, {
            role_fit: { role: 'Centre-Back', role_id: 'cb', position: 'DC', fit: '81.50%', basis: 'exact' },
          }),
          player(2, {
            club: null,
            value: null,
            knowledge: 'scouted',
            role_fit: { role: 'Centre-Back', role_id: 'cb', position: 'DC', fit: '61–70%', basis: 'scouted' },
          }),
        ],
      }),
    );
    expect(text).toBe(
      'Best options for Centre-Back · 140 players searchedPlayer 122 · D (C) · Town · £12.5M81.50%' +
        'Player 222 · D (C) · Free agent61–70%scouted',
    );
    act(() => button('Player 2')!.click());
    expect(nav.log).toEqual(['player:2']);
  });

  it('assesses a squad: the values, the priority and only the positions below their target', () => {
    const { text } = card(
      success('squad_assessment', {
        senior_players: 24,
        age: { average: 25.46, under_21: 4, over_30: 3 },
        weekly_wage_bill: 410_000,
        depth: [
          { position: 'DC', cover: 4, natural: 4, target: 4 },
          { position: 'ST', cover: 1, natural: 1, target: 2 },
          { position: 'DL', cover: 2, natural: 0, target: 2 },
        ],
        priority_need: 'ST',
        contracts_expiring_6m: [player(9)],
      }),
    );
    const rows = [...view.container.querySelectorAll('.assistant-depth tbody tr')].map(
      (tr) => tr.textContent,
    );
    expect(rows).toEqual(['ST112', 'D (L)202']);
    expect(text).toContain(
      'Senior players24Average age25.5Aged 21 or under4Aged 30 or over3Weekly wages£410k',
    );
    expect(text).toContain('Priority need: ST');
    expect(text).toContain('Contracts expiring within six monthsPlayer 9');
  });

  it.each<[string, ToolResult, string]>([
    [
      'a squad with no need and no wages',
      success('squad_assessment', {
        senior_players: 0,
        age: { average: null, under_21: 0, over_30: 0 },
        weekly_wage_bill: null,
        depth: [],
        priority_need: null,
        contracts_expiring_6m: [],
      }),
      'Senior players0Average age—Aged 21 or under0Aged 30 or over0No position is below its target.',
    ],
    [
      'an empty recruit search',
      success('recruit_search', { role: 'Centre-Back', searched: 0, candidates: [] }),
      'Best options for Centre-Back · 0 players searchedNo one fits within those limits.',
    ],
    [
      'a role fit with its key attributes',
      success('role_suitability', {
        player: player(3),
        role: 'Centre-Back',
        fit: { role: 'Centre-Back', role_id: 'cb', position: 'DC', fit: '74.00%', basis: 'exact' },
        key_attributes: { Heading: 15, Marking: '12–14' },
      }),
      'Player 3 as Centre-Back: 74.00%Heading15Marking12–14',
    ],
    [
      'a player who cannot play the role',
      success('role_suitability', { player: player(3), role: 'Centre-Back', fit: null, key_attributes: {} }),
      'Player 3 cannot play the Centre-Back position, so Tessary gives no fit there.',
    ],
    [
      'the career overview with unavailable features',
      success('career_overview', {
        squad_size: 1,
        capabilities: { analysis: 'unavailable', roles_positions: 'available', tactic_import: 'unavailable' },
      }),
      '1 player at your clubFeatures not available for this game build: 2',
    ],
    [
      'a compare with each top role',
      success('compare_players', {
        players: [
          player(4, {
            top_role: { role: 'Centre-Back', role_id: 'cb', position: 'DC', fit: '70.00%', basis: 'exact' },
          }),
        ],
      }),
      'Player 422 · D (C) · Town · £12.5MCentre-Back 70.00%',
    ],
    [
      'a refusal for a build without the feature',
      {
        ok: false,
        tool: 'squad_assessment',
        reason: 'capability_unavailable',
        message: 'x',
        capability: 'analysis',
        freshness,
      },
      'Not available for the current game build. Tessary does not guess unverified data.',
    ],
    [
      'a refusal for invalid input',
      { ok: false, tool: 'compare_players', reason: 'invalid_input', message: 'x', freshness },
      'The question needs more detail, for example a known Football Manager role, or two or three players.',
    ],
  ])('shows %s', (_name, result, expected) => {
    expect(card(result).text).toBe(expected);
  });
});

describe('the cost on the source line', () => {
  it.each([
    [0.004, '<0.01'],
    [0.0099, '<0.01'],
    [0.01, '0.01'],
    [2.345, '2.35'],
  ])('shows %s dollars as %s', (usd, shown) => {
    expect(formatCost(usd)).toBe(shown);
  });
});

describe('the suggestion chips', () => {
  const assessment = (priority: string | null) =>
    turn({ results: [success('squad_assessment', { priority_need: priority })] });
  const roles = (position: string) => (position === 'GK' ? [] : [`${position} role`, 'other']);
  const ids = (turns: TurnRecord[], lens: Lens, compareUids: number[] | null = null) =>
    suggestionChips({ turns, lens, compareUids, ipRoleNames: roles }).map((chip) => chip.id);

  it.each<[string, TurnRecord[], Lens, string[]]>([
    ['no assessment yet', [turn()], 'full', ['squad', 'overview']],
    ['an assessment that named a priority', [assessment('DC')], 'scout', ['squad', 'recruit', 'overview']],
    ['the same in Moneyball mode', [assessment('DC')], 'moneyball', ['squad', 'overview']],
    [
      'a newer assessment without a priority',
      [assessment('DC'), assessment(null)],
      'full',
      ['squad', 'overview'],
    ],
    ['a priority with no in-possession role', [assessment('GK')], 'full', ['squad', 'overview']],
    [
      'a failed assessment after a good one',
      [
        assessment('ST'),
        turn({ results: [{ ok: false, tool: 'squad_assessment', reason: 'not_found', message: 'x' }] }),
      ],
      'full',
      ['squad', 'recruit', 'overview'],
    ],
  ])('with %s', (_name, turns, lens, expected) => {
    expect(ids(turns, lens)).toEqual(expected);
  });

  it('recruits for the first in-possession role, five at most, and compares the Compare chip', () => {
    const chips = suggestionChips({
      turns: [assessment('DC')],
      lens: 'full',
      compareUids: [4, 5],
      ipRoleNames: roles,
    });
    expect(chips.map((chip) => [chip.id, chip.preset])).toEqual([
      ['squad', [{ name: 'squad_assessment', args: {} }]],
      ['recruit', [{ name: 'recruit_search', args: { role: 'DC role', limit: 5 } }]],
      ['compare', [{ name: 'compare_players', args: { uids: [4, 5] } }]],
      ['overview', [{ name: 'career_overview', args: {} }]],
    ]);
  });
});

describe('the conversation', () => {
  function conversation(change: Partial<AssistantConversation> = {}) {
    const asked: Array<[string, unknown]> = [];
    const conv: AssistantConversation = {
      saveId: 's1',
      turns: [],
      objectives: [],
      pending: null,
      ask: async (question, preset) => {
        asked.push([question, preset ?? null]);
      },
      stop: () => asked.push(['stop', null]),
      providerReady: true,
      needsConsent: false,
      contextChips: [],
      dropContext: (id) => asked.push([`drop:${id}`, null]),
      provider: defaultProviderSettings(),
      ...change,
    };
    return { conv, asked };
  }
  const render = (conv: AssistantConversation, nav: AssistantNav = recordingNav(), compact = false) =>
    act(() => view.root.render(<Conversation conv={conv} nav={nav} compact={compact} />));
  const textarea = () => view.container.querySelector<HTMLTextAreaElement>('textarea')!;
  const type = (text: string) =>
    act(() => {
      const setter = Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, 'value')!.set!;
      setter.call(textarea(), text);
      textarea().dispatchEvent(new Event('input', { bubbles: true }));
    });
  const press = (key: string, shiftKey = false) =>
    act(() => {
      textarea().dispatchEvent(
        new KeyboardEvent('keydown', { key, shiftKey, bubbles: true, cancelable: true }),
      );
    });

  it('asks for a save when none is open', () => {
    render(conversation({ saveId: null }).conv);
    expect(view.container.textContent).toBe('Read a save in Tessary to use the assistant.');
  });

  it('introduces itself, then sends the trimmed question on Enter but not on Shift+Enter', () => {
    const { conv, asked } = conversation();
    render(conv);
    expect(view.container.textContent).toContain('Ask your Assistant Manager');
    expect(textarea().placeholder).toBe(
      'Use a suggestion, or ask in English, e.g. “Find a Ball-Playing Defender under £20M”',
    );
    expect(textarea().rows).toBe(3);
    expect(textarea().maxLength).toBe(1000);
    expect(button('Ask')!.disabled).toBe(true);
    type('  Who is my best winger?  ');
    press('Enter', true);
    expect(asked).toEqual([]);
    press('Enter');
    expect(asked).toEqual([['Who is my best winger?', null]]);
    expect(textarea().value).toBe('');
  });

  it('runs a chip as its question with its plan, and holds every chip and the button while a turn runs', () => {
    const { conv, asked } = conversation({
      contextChips: [{ id: 'cmp:4,5', kind: 'compare', label: 'Ade, Ben', uids: [4, 5] }],
    });
    render(conv);
    act(() => button('Career overview')!.click());
    expect(asked).toEqual([['Career overview', [{ name: 'career_overview', args: {} }]]]);
    expect(view.container.textContent).toContain('In Compare: Ade, Ben');
    act(() => view.container.querySelector<HTMLButtonElement>('[aria-label="Do not include this"]')!.click());
    expect(asked.at(-1)).toEqual(['drop:cmp:4,5', null]);

    const running = conversation({
      pending: {
        question: 'Where is my squad thin?',
        calls: [],
        results: [],
        text: 'First part.\n\nSecond part.',
      },
      provider: { ...defaultProviderSettings(), id: 'ollama' },
    });
    render(running.conv, recordingNav(), true);
    const chips = [...view.container.querySelectorAll<HTMLButtonElement>('[data-chip]')];
    expect(chips.map((chip) => [chip.dataset.chip, chip.disabled])).toEqual([
      ['squad', true],
      ['overview', true],
    ]);
    expect([...view.container.querySelectorAll('.assistant-paragraph')].map((p) => p.textContent)).toEqual([
      'First part.',
      'Second part.',
    ]);
    expect(view.container.textContent).toContain('Working it out…');
    expect(textarea().rows).toBe(2);
    expect(textarea().placeholder).toBe('Ask about your squad, a player or a signing…');
    type('More?');
    expect(button('Ask')!.disabled).toBe(true);
    act(() => button('Stop')!.click());
    expect(running.asked).toEqual([['stop', null]]);
  });

  it('asks for consent in place of the chips and the composer, and stores it for this career', () => {
    appStore.setState({ mode: 'full', hideAbility: true });
    const { conv } = conversation({
      needsConsent: true,
      provider: { ...defaultProviderSettings(), id: 'openrouter' },
    });
    render(conv);
    const card = view.container.querySelector('.assistant-consent')!;
    expect(card.querySelector('h3')!.textContent).toBe("Send this career's questions to OpenRouter?");
    expect(card.textContent).toContain(
      'You are in Full mode, so this can include exact values that Football Manager does not show you in the game, such as exact attributes. Current and potential ability are not included (Hide CA and PA is on).',
    );
    expect(textarea()).toBeNull();
    expect(view.container.querySelector('[data-chip]')).toBeNull();
    act(() => button('Allow for this career')!.click());
    expect(assistantStore.getState().consented('s1', 'openrouter')).toBe(true);
    act(() => button('Use the built-in assistant instead')!.click());
    expect(assistantStore.getState().provider.id).toBe('builtin');
  });

  it('drafts a shortlist of the answer’s players only once the name is confirmed', async () => {
    const uids = [21, 22, 23, 24];
    const nav = recordingNav();
    const answered = turn({
      answer: 'Four options.',
      actions: [{ kind: 'draft_shortlist', uids, label: 'Draft a shortlist from these' }],
    });
    render(conversation({ turns: [answered] }).conv, nav);
    act(() => button('Draft a shortlist from these')!.click());
    await act(async () => {
      await flushPromises();
    });
    const dialog = $('[role="dialog"]')!;
    expect(dialog.textContent).toContain('Draft shortlist');
    expect(dialog.textContent).toContain(
      '4 players. Nothing is saved until you confirm; the list is created in Tessary only, never in Football Manager. List name',
    );
    expect(dialog.querySelector('input')!.value).toBe('Assistant picks');
    expect(nav.log).toEqual([]);
    act(() => button('Create shortlist')!.click());
    expect(nav.log).toEqual(['create:Assistant picks', 'add:21,22,23,24>list-7']);
    expect(view.container.querySelector('.assistant-drafted')!.textContent).toBe(
      'Shortlist “Assistant picks” created with 4 players.',
    );
  });
});

describe('the side panel', () => {
  const setWidth = (width: number) =>
    act(() => {
      Object.defineProperty(window, 'innerWidth', { configurable: true, value: width });
      window.dispatchEvent(new Event('resize'));
    });
  const panel = () => $('[data-testid="assistant-panel"]');
  const renderPanel = (children: React.ReactNode = null) => {
    const opened: string[] = [];
    act(() =>
      view.root.render(
        <>
          <AssistantPanel nav={recordingNav()} onOpenWorkspace={() => opened.push('workspace')} />
          {children}
        </>,
      ),
    );
    return opened;
  };
  const escape = (init: KeyboardEventInit = {}) =>
    act(() => {
      document.body.dispatchEvent(
        new KeyboardEvent('keydown', { key: 'Escape', bubbles: true, cancelable: true, ...init }),
      );
    });

  afterEach(() => {
    Object.defineProperty(window, 'innerWidth', { configurable: true, value: 1024 });
  });

  it('shows nothing while closed, and its lens and the workspace button while open', () => {
    renderPanel();
    expect(panel()).toBeNull();
    act(() => assistantStore.getState().setOpen(true));
    appStore.setState({ readStatus: readStatus({ save_id: 's1' }) });
    act(() => appStore.setState({ mode: 'scout' }));
    expect(panel()!.textContent).toContain('Assistant ManagerReads the same lens as the screen: Scout');
    const opened = renderPanel();
    act(() => $<HTMLButtonElement>('[aria-label="Open the full workspace"]')!.click());
    expect(opened).toEqual(['workspace']);
    act(() => $<HTMLButtonElement>('[aria-label="Close the assistant"]')!.click());
    expect(panel()).toBeNull();
  });

  it.each([
    [1179, 'true'],
    [1180, 'false'],
  ])('at a window %s pixels wide is an overlay: %s', (width, overlay) => {
    setWidth(width);
    act(() => assistantStore.getState().setOpen(true));
    renderPanel();
    expect(panel()!.dataset.overlay).toBe(overlay);
    setWidth(width === 1179 ? 1180 : 1179);
    expect(panel()!.dataset.overlay).toBe(overlay === 'true' ? 'false' : 'true');
  });

  /** A dialog of the page's own that closes on Escape without marking the key as handled. */
  function plainDialog(): () => void {
    const element = document.createElement('div');
    element.setAttribute('role', 'dialog');
    document.body.append(element);
    const close = (event: KeyboardEvent) => {
      if (event.key === 'Escape') element.remove();
    };
    document.addEventListener('keydown', close, true);
    return () => {
      document.removeEventListener('keydown', close, true);
      element.remove();
    };
  }

  it.each<[string, () => () => void, boolean]>([
    ['nothing else', () => () => {}, false],
    ['a dialog that closes on the same key', plainDialog, true],
    [
      'a dialog that stays',
      () => {
        const element = document.createElement('div');
        element.setAttribute('role', 'alertdialog');
        document.body.append(element);
        return () => element.remove();
      },
      true,
    ],
    [
      'a key handled already',
      () => {
        const handled = (event: KeyboardEvent) => event.preventDefault();
        document.body.addEventListener('keydown', handled);
        return () => document.body.removeEventListener('keydown', handled);
      },
      true,
    ],
  ])('on Escape with %s stays open: %s', (_name, arrange, staysOpen) => {
    act(() => assistantStore.getState().setOpen(true));
    renderPanel();
    const undo = arrange();
    escape();
    undo();
    expect(panel() !== null).toBe(staysOpen);
    expect(assistantStore.getState().open).toBe(staysOpen);
  });

  it('stays open while Escape closes the page’s confirmation over it', async () => {
    act(() => assistantStore.getState().setOpen(true));
    let dialogOpen = true;
    renderPanel(
      <ConfirmDialog
        open={dialogOpen}
        title="Sure?"
        message="Really?"
        onConfirm={() => {}}
        onCancel={() => (dialogOpen = false)}
      />,
    );
    await act(async () => {
      await flushPromises();
    });
    expect($('[role="dialog"]')).not.toBeNull();
    escape();
    expect(dialogOpen).toBe(false);
    expect(panel()).not.toBeNull();
  });
});

describe('the workspace', () => {
  const card = (name: string) => view.container.querySelector<HTMLElement>(`[data-card="${name}"]`)!;
  const field = () => card('objectives').querySelector<HTMLInputElement>('input')!;
  const typeObjective = (text: string) =>
    act(() => {
      const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!;
      setter.call(field(), text);
      field().dispatchEvent(new Event('input', { bubbles: true }));
    });
  async function renderWorkspace() {
    await act(async () => {
      view.root.render(<AssistantWorkspace nav={recordingNav()} />);
      await flushPromises();
    });
  }

  beforeEach(() => {
    appStore.setState({ readStatus: readStatus({ save_id: 's1' }) });
  });

  it('keeps the career objectives: Enter adds one, each has its remove button', async () => {
    await renderWorkspace();
    expect(field().maxLength).toBe(240);
    expect(button('Add objective')!.disabled).toBe(true);
    typeObjective('  Win the league  ');
    act(() => {
      field().dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true, cancelable: true }));
    });
    typeObjective('Sell the veterans');
    act(() => button('Add objective')!.click());
    expect(assistantStore.getState().objectives('s1')).toEqual(['Win the league', 'Sell the veterans']);
    act(() =>
      card('objectives').querySelector<HTMLButtonElement>('[aria-label="Remove objective"]')!.click(),
    );
    expect(assistantStore.getState().objectives('s1')).toEqual(['Sell the veterans']);
    expect(card('objectives').querySelector('li span')!.textContent).toBe('Sell the veterans');
  });

  it('clears the conversation only once confirmed, and withdraws a consent it shows', async () => {
    act(() => {
      assistantStore.getState().append('s1', turn({ id: 'a' }));
      assistantStore.getState().append('s2', turn({ id: 'b' }));
    });
    await renderWorkspace();
    const history = card('history');
    expect(history.textContent).toContain('1 of the last 60 questions kept. Stored on this PC only.');
    expect(buttonTexts(history)).toEqual(['Clear this conversation', "Clear every career's conversation"]);
    act(() => button('Clear this conversation')!.click());
    const dialog = $('[role="dialog"]')!;
    expect(dialog.textContent).toContain(
      'The questions and answers are deleted from this PC. Your shortlists, objectives and the game are not touched.',
    );
    expect(dialog.querySelector('[data-tone="danger"]')!.textContent).toBe('Clear this conversation');
    act(() => button('Cancel')!.click());
    expect(assistantStore.getState().turns('s1')).toHaveLength(1);
    act(() => button('Clear this conversation')!.click());
    act(() => $<HTMLButtonElement>('[role="dialog"] [data-tone="danger"]')!.click());
    expect(assistantStore.getState().turns('s1')).toEqual([]);
    expect(assistantStore.getState().turns('s2')).toHaveLength(1);
    expect(button('Clear this conversation')!.disabled).toBe(true);

    act(() => {
      assistantStore.getState().setProvider({ id: 'openrouter' });
      assistantStore.getState().setConsent('s1', 'openrouter', true);
    });
    act(() => button('Withdraw consent for this career')!.click());
    expect(assistantStore.getState().consented('s1', 'openrouter')).toBe(false);
    expect(button('Withdraw consent for this career')).toBeUndefined();
  });
});
