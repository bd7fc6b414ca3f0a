import { act } from 'react';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { initI18n } from '../i18n';
import { setTransport } from '../ipc';
import type { PlayerFilter } from '../shared/filters';
import { appStore, resetAppStoreForTests, type Lens } from '../store';
import { useTestRoot } from '../test/reactRoot';
import { readStatus } from '../test/readStatus';
import {
  ScriptedTransport,
  flushPromises,
  scriptedBackEnd,
  type BackEndScript,
} from '../test/scriptedTransport';
import { LoanCheckRun, type LoanCheckState } from './loanRunner';
import { LoanStatusLine } from './statusLines';
import { SweepBar, type SweepBarProps } from './SweepBar';
import { SWEEP_REFRESH_MS, sweepScopeKey, type SweepRecord } from './sweep';
import { useFm27Verdicts, verdictKinds, verdictReadKey } from './verdictBars';

const argsOf = (transport: ScriptedTransport, command: string) =>
  transport.calls.filter((c) => c.command === command).map((c) => c.args as Record<string, unknown>);

const view = useTestRoot();

beforeAll(async () => {
  await initI18n();
});
beforeEach(() => {
  window.localStorage.clear();
  resetAppStoreForTests();
});
afterEach(() => {
  setTransport(undefined);
  vi.useRealTimers();
});

describe('the loan check’s run', () => {
  async function run(script: BackEndScript, options = { next: false, deep: false }) {
    const transport = scriptedBackEnd(script);
    const states: LoanCheckState[] = [];
    const refresh = vi.fn();
    const check = new LoanCheckRun({ loan27: 'interested' }, options, (s) => states.push(s), refresh);
    await check.start();
    return { transport, states, refresh, check };
  }

  it('ends in "error" with "failed" while the back end has no loan commands, and refreshes the rows', async () => {
    const { states, refresh } = await run({});
    expect(states.at(-1)).toEqual({ phase: 'error', code: 'failed' });
    expect(refresh).toHaveBeenCalledTimes(1);
  });

  it.each([
    ['recruit27.busy', 'busy'],
    ['recruit27.processChanged', 'processChanged'],
    ['recruit27.whatever', 'failed'],
    ['interest27.busy', 'failed'],
  ])('reads the failure %s as %s', async (text, code) => {
    const { states } = await run({
      fm27_recruit_check: () => {
        throw text;
      },
    });
    expect(states.at(-1)).toEqual({ phase: 'error', code });
  });

  it('names its run, asks deep and next, and offers more and deepen', async () => {
    const { transport, states, check, refresh } = await run(
      { fm27_recruit_check: () => ({ matching: 900, checked: 300, deepable: 4, cancelled: false }) },
      { next: true, deep: true },
    );
    expect(argsOf(transport, 'fm27_recruit_check')).toEqual([
      { filter: { loan27: 'interested' }, run: check.run, deep: true, next: true },
    ]);
    expect(states.at(-1)).toMatchObject({ phase: 'done', more: true, deepen: true });
    expect(refresh).toHaveBeenCalledTimes(1);
  });

  it('follows only its own run’s progress and cancels it when stopped', async () => {
    const transport = new ScriptedTransport();
    setTransport(transport);
    const states: LoanCheckState[] = [];
    const check = new LoanCheckRun({}, { next: false, deep: false }, (s) => states.push(s), vi.fn());
    const started = check.start();
    transport.emit('fm27-recruit-progress', { kind: 'loan', run: check.run, done: 3, total: 40 });
    transport.emit('fm27-recruit-progress', { kind: 'loan', run: check.run - 1, done: 30, total: 40 });
    expect(states).toEqual([
      { phase: 'running', done: 0, total: 0 },
      { phase: 'running', done: 3, total: 40 },
    ]);
    check.stop();
    expect(argsOf(transport, 'fm27_recruit_cancel')).toEqual([{ run: check.run }]);
    transport.pending('fm27_recruit_check').answer.resolve({ matching: 1, checked: 1 });
    await started;
    expect(states).toHaveLength(2);
  });
});

describe('the status line', () => {
  const handle = (state: LoanCheckState) => ({ state, more: vi.fn(), deepen: vi.fn() });
  const line = (state: LoanCheckState) => {
    const check = handle(state);
    act(() => view.root.render(<LoanStatusLine check={check} />));
    return { text: view.container.textContent, check };
  };

  it.each<[string, LoanCheckState, string]>([
    ['idle', { phase: 'idle' }, ''],
    ['starting', { phase: 'running', done: 0, total: 0 }, 'Loan interest: Checking…'],
    ['running', { phase: 'running', done: 5, total: 1200 }, 'Loan interest: Checking 5 of 1,200…'],
    [
      'busy',
      { phase: 'error', code: 'busy' },
      'Loan interest: another check is running — try again when it ends',
    ],
    ['failed', { phase: 'error', code: 'failed' }, 'Loan interest: the check failed'],
    [
      'capped',
      {
        phase: 'done',
        summary: { checked: 500, matching: 900, cap: 500, considered: 500 },
        more: true,
        deepen: false,
      },
      'Loan interest: 500 of 900 checked · stopped at the cap of 500 check the next players',
    ],
    [
      'partial',
      { phase: 'done', summary: { checked: 40, matching: 40, considered: 50 }, more: false, deepen: true },
      'Loan interest: 40 of 40 checked · not every player answered check deeper',
    ],
  ])('reads %s', (_name, state, text) => {
    expect(line(state).text).toBe(text);
  });

  it('offers more and deepen as links', () => {
    const { check } = line({ phase: 'done', summary: { checked: 1, matching: 9 }, more: true, deepen: true });
    const links = [...view.container.querySelectorAll('button')];
    act(() => links[0]!.click());
    act(() => links[1]!.click());
    expect(check.more).toHaveBeenCalledTimes(1);
    expect(check.deepen).toHaveBeenCalledTimes(1);
  });
});

describe('the sweep bar', () => {
  const record = (overrides: Partial<SweepRecord>): SweepRecord => ({
    id: 7,
    kind: 'transfer',
    scope: 'here',
    state: 'running',
    done: 100,
    total: 460,
    ...overrides,
  });
  function bar(props: Partial<SweepBarProps>) {
    const handlers = {
      onStart: vi.fn(),
      onThorough: vi.fn(),
      onCancel: vi.fn(),
      onShowInterested: vi.fn(),
    };
    act(() =>
      view.root.render(
        <SweepBar
          kind="transfer"
          scope="here"
          remaining={null}
          status={null}
          thoroughCount={null}
          error={null}
          {...handlers}
          {...props}
        />,
      ),
    );
    return handlers;
  }
  const text = () => view.container.textContent;
  const link = (label: string) =>
    [...document.querySelectorAll('button')].find((b) => b.textContent?.trim() === label)!;

  it('shows nothing with no sweep and nothing left', () => {
    bar({ remaining: 0 });
    expect(text()).toBe('');
  });

  it('offers to stop a sweep of another search', () => {
    const handlers = bar({ status: record({ scope: 'elsewhere' }), remaining: 20 });
    expect(text()).toBe('A background check of another search is running stop');
    act(() => link('stop').click());
    expect(handlers.onCancel).toHaveBeenCalledTimes(1);
  });

  it('shows its own running sweep with a time estimate', () => {
    bar({ status: record({}) });
    expect(text()).toBe('Background transfer check: 100 of 460 · about 3 minutes left stop');
  });

  it('shows the finished sweep with the interested players a click away', () => {
    const handlers = bar({ status: record({ state: 'done' }), remaining: 0 });
    expect(text()).toContain('Background transfer check finished');
    act(() => link('show the interested players').click());
    expect(handlers.onShowInterested).toHaveBeenCalledTimes(1);
  });

  it('starts a sweep of the rest after its confirmation, and resumes a cancelled one', () => {
    const handlers = bar({ remaining: 600 });
    expect(text()).toBe('600 players not checked yet · check the rest in the background');
    act(() => link('check the rest in the background').click());
    expect(document.body.textContent).toContain(
      'This checks 600 players while you keep working. It takes about 5 minutes.',
    );
    expect(handlers.onStart).not.toHaveBeenCalled();
    act(() => link('Start').click());
    expect(handlers.onStart).toHaveBeenCalledTimes(1);
    bar({ remaining: 600, status: record({ state: 'cancelled' }) });
    expect(text()).toContain('resume the background check');
  });

  it('offers a thorough re-check of the unknown answers', () => {
    const handlers = bar({ remaining: 0, thoroughCount: 12 });
    act(() => link('re-check 12 unknown answers thoroughly').click());
    expect(document.body.textContent).toContain('This checks 12 players');
    act(() => link('Start').click());
    expect(handlers.onThorough).toHaveBeenCalledTimes(1);
  });
});

describe('the FM27 verdict bars', () => {
  it.each<[string, PlayerFilter, boolean, { transfer: boolean; loan: boolean }]>([
    ['the interest column', {}, true, { transfer: true, loan: false }],
    ['an interest filter', { interest27: 'interested' }, false, { transfer: true, loan: false }],
    ['the interest order', { sort_by: 'interest27' }, false, { transfer: true, loan: false }],
    ['a loan filter', { loan27: 'interested' }, false, { transfer: false, loan: true }],
    ['within reach', { within_reach27: true }, false, { transfer: true, loan: true }],
    ['nothing', { age_min: 20 }, false, { transfer: false, loan: false }],
  ])('asks for checks by %s', (_name, filter, column, kinds) => {
    expect(verdictKinds(filter, column)).toEqual(kinds);
  });

  it('keys the read by save, both read times and the game date', () => {
    expect(
      verdictReadKey({ save_id: 'fm27_a', last_read_at: 5, last_fast_read_at: null, game_date_packed: 9 }),
    ).toBe('fm27_a|5||9');
  });

  let refresh: ReturnType<typeof vi.fn>;
  function mount(filter: PlayerFilter, lens: Lens = 'full', saveId = 'fm27_career') {
    refresh = vi.fn(async () => {});
    act(() => view.root.render(null));
    act(() =>
      appStore.setState({
        readStatus: readStatus({ save_id: saveId }),
        filter,
        ctxSex: 0,
        refreshRows: refresh as unknown as () => Promise<void>,
      }),
    );
    function Probe() {
      return <>{useFm27Verdicts(lens, false).bars}</>;
    }
    act(() => view.root.render(<Probe />));
  }

  it('asks nothing on an FM26 save or outside the Full lens', async () => {
    const transport = scriptedBackEnd();
    mount({ loan27: 'interested' }, 'full', 'career');
    mount({ loan27: 'interested' }, 'scout');
    await act(async () => flushPromises());
    expect(transport.calls).toEqual([]);
    expect(view.container.textContent).toBe('');
  });

  it('ends in the failed states while the back end has none of the verdict commands', async () => {
    const transport = scriptedBackEnd();
    mount({ within_reach27: true });
    await act(async () => flushPromises());
    expect(transport.calls.map((c) => c.command).sort()).toEqual([
      'fm27_interest_check',
      'fm27_recruit_check',
      'fm27_sweep_status',
    ]);
    expect(view.container.querySelector('[data-testid="transfer-status"]')!.textContent).toBe(
      'Transfer interest: the check failed',
    );
    expect(view.container.querySelector('[data-testid="loan-status"]')!.textContent).toBe(
      'Loan interest: the check failed',
    );
    expect(view.container.querySelector('[data-testid="transfer-sweep"]')).toBeNull();
    expect(refresh).toHaveBeenCalledTimes(2);
  });

  it('starts a sweep of the rest, follows it every 15 seconds, and checks afresh when it ends', async () => {
    vi.useFakeTimers();
    let sweeps = 0;
    const transport = scriptedBackEnd({
      fm27_recruit_check: () => ({ matching: 900, checked: 300, cancelled: false }),
      fm27_sweep_status: () => null,
      fm27_sweep_start: (args) => ({
        id: ++sweeps,
        kind: 'loan',
        scope: String((args as Record<string, unknown>)['scope']),
        state: 'running',
        done: 0,
        total: 600,
      }),
    });
    mount({ loan27: 'interested', age_max: 23, sort_by: 'age' });
    await act(async () => flushPromises());
    const barEl = () => view.container.querySelector('[data-testid="loan-sweep"]')!;
    expect(barEl().textContent).toBe('600 players not checked yet · check the rest in the background');
    act(() => [...barEl().querySelectorAll('button')][0]!.click());
    await act(async () => {
      [...document.querySelectorAll('button')].find((b) => b.textContent === 'Start')!.click();
      await flushPromises();
    });
    const [started] = argsOf(transport, 'fm27_sweep_start');
    const checked = argsOf(transport, 'fm27_recruit_check')[0]!['filter'] as PlayerFilter;
    expect(checked).toMatchObject({ loan27: 'interested', age_max: 23, offset: 0, sex: 0 });
    const scope = sweepScopeKey(checked, verdictReadKey(readStatus()), 'loan');
    expect(started).toEqual({
      kind: 'loan',
      filter: checked,
      staffFilter: null,
      scope,
      experimental: false,
      thorough: false,
    });
    expect(barEl().textContent).toContain('Background loan check: 0 of 600');

    const before = refresh.mock.calls.length;
    await act(async () => {
      vi.advanceTimersByTime(SWEEP_REFRESH_MS);
      await flushPromises();
    });
    expect(refresh.mock.calls.length).toBe(before + 1);

    await act(async () => {
      transport.emit('fm27-sweep-progress', {
        id: 1,
        kind: 'loan',
        scope,
        state: 'done',
        done: 600,
        total: 600,
      });
      await flushPromises();
    });
    // The sweep's end counts as a new run: the check runs again, and the rows are refreshed.
    expect(argsOf(transport, 'fm27_recruit_check')).toHaveLength(2);
    expect(refresh.mock.calls.length).toBeGreaterThanOrEqual(before + 2);
  });

  it('keeps a sweep that ended before its start was answered as ended, and ignores an older sweep', async () => {
    let answerStart: () => void = () => {};
    const transport = scriptedBackEnd({
      fm27_interest_check: () => ({ matching: 301, checked: 300, cancelled: false }),
      fm27_sweep_status: () => null,
      fm27_sweep_thorough_count: () => 0,
      fm27_sweep_start: (args) =>
        new Promise((resolve) => {
          const scope = String((args as Record<string, unknown>)['scope']);
          answerStart = () =>
            resolve({ id: 4, kind: 'transfer', scope, state: 'running', done: 0, total: 1 });
        }),
    });
    mount({ interest27: 'interested' });
    await act(async () => flushPromises());
    const barEl = () => view.container.querySelector('[data-testid="transfer-sweep"]')!;
    act(() => barEl().querySelector('button')!.click());
    await act(async () => {
      [...document.querySelectorAll('button')].find((b) => b.textContent === 'Start')!.click();
      await flushPromises();
    });
    const { scope } = argsOf(transport, 'fm27_sweep_start')[0] as { scope: string };
    const event = (record: Partial<SweepRecord>) =>
      act(async () => {
        transport.emit('fm27-sweep-progress', { kind: 'transfer', scope, done: 1, total: 1, ...record });
        await flushPromises();
      });
    await event({ id: 4, state: 'done' });
    await act(async () => {
      answerStart();
      await flushPromises();
    });
    expect(barEl().textContent).toContain('Background transfer check finished');
    await event({ id: 3, state: 'running', done: 0 });
    expect(barEl().textContent).toContain('Background transfer check finished');
    await event({ id: 5, state: 'running', done: 0 });
    expect(barEl().textContent).toContain('Background transfer check: 0 of 1');
  });

  it('offers a thorough re-check once the check reached everyone, and asks nothing while a sweep runs', async () => {
    window.localStorage.setItem('fmt_interest27_experimental', '1');
    let status: unknown = null;
    const transport = scriptedBackEnd({
      fm27_interest_check: () => ({ matching: 300, checked: 300, cancelled: false }),
      fm27_sweep_status: () => status,
      fm27_sweep_thorough_count: () => 12,
      fm27_sweep_start: (args) => ({
        id: 3,
        kind: 'transfer',
        scope: String((args as Record<string, unknown>)['scope']),
        state: 'running',
      }),
    });
    mount({ interest27: 'interested' });
    await act(async () => flushPromises());
    const checked = argsOf(transport, 'fm27_interest_check')[0]!['filter'];
    expect(argsOf(transport, 'fm27_sweep_thorough_count')).toEqual([
      { kind: 'transfer', filter: checked, staffFilter: null },
    ]);
    const barEl = () => view.container.querySelector('[data-testid="transfer-sweep"]')!;
    expect(barEl().textContent).toBe('re-check 12 unknown answers thoroughly');
    act(() => barEl().querySelector('button')!.click());
    await act(async () => {
      [...document.querySelectorAll('button')].find((b) => b.textContent === 'Start')!.click();
      await flushPromises();
    });
    expect(argsOf(transport, 'fm27_sweep_start')[0]).toMatchObject({
      kind: 'transfer',
      experimental: true,
      thorough: true,
    });

    // Another search's sweep runs: no thorough count is asked, and the bar offers to stop that sweep.
    status = { id: 9, kind: 'transfer', scope: 'elsewhere', state: 'running' };
    mount({ interest27: 'interested', age_min: 30 });
    await act(async () => flushPromises());
    expect(argsOf(transport, 'fm27_sweep_thorough_count')).toHaveLength(1);
    expect(barEl().textContent).toBe('A background check of another search is running stop');
    await act(async () => {
      barEl().querySelector('button')!.click();
      await flushPromises();
    });
    expect(argsOf(transport, 'fm27_sweep_cancel')).toEqual([{ id: 9 }]);
  });
});
