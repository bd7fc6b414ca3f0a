import { act } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { setTransport } from '../ipc';
import type { PlayerFilter } from './filters';
import { useTestRoot } from '../test/reactRoot';
import {
  ScriptedTransport,
  flushPromises,
  scriptedBackEnd,
  type BackEndScript,
} from '../test/scriptedTransport';
import {
  InterestCheckRun,
  interestErrorCode,
  interestStateKey,
  useInterestCheck,
  type InterestCheckHandle,
  type InterestCheckState,
} from './interestCheck';

const argsOf = (transport: ScriptedTransport, command: string) =>
  transport.calls.filter((c) => c.command === command).map((c) => c.args as Record<string, unknown>);

beforeEach(() => window.localStorage.clear());
afterEach(() => setTransport(undefined));

describe('the interest check’s run', () => {
  async function run(
    script: BackEndScript,
    filter: PlayerFilter = { interest27: 'interested' },
    next = false,
  ) {
    const transport = scriptedBackEnd(script);
    const states: InterestCheckState[] = [];
    const refresh = vi.fn();
    const check = new InterestCheckRun(filter, next, (s) => states.push(s), refresh);
    await check.start();
    return { transport, states, refresh, check };
  }

  it('ends in "error" with "failed" while the back end has no interest commands, and refreshes the rows', async () => {
    const { states, refresh } = await run({});
    expect(states.at(-1)).toEqual({ phase: 'error', code: 'failed' });
    expect(refresh).toHaveBeenCalledTimes(1);
  });

  it.each([
    ['interest27.busy', 'busy'],
    ['interest27.noClub', 'noClub'],
    ['interest27.somethingNew', 'failed'],
    ['busy', 'failed'],
  ])('reads the failure %s as %s', (text, code) => {
    expect(interestErrorCode(text)).toBe(code);
  });

  it('asks with the filter, the experimental switch and the next flag, and offers more when capped', async () => {
    window.localStorage.setItem('fmt_interest27_experimental', '1');
    const { transport, states, refresh } = await run(
      { fm27_interest_check: () => ({ cancelled: false, matching: 900, checked: 300 }) },
      { age_max: 21 },
      true,
    );
    expect(argsOf(transport, 'fm27_interest_check')).toEqual([
      { filter: { age_max: 21 }, experimental: true, next: true },
    ]);
    expect(states.at(-1)).toEqual({
      phase: 'done',
      summary: { cancelled: false, matching: 900, checked: 300 },
      more: true,
    });
    expect(refresh).toHaveBeenCalledTimes(1);
  });

  it('neither refreshes nor offers more after a cancelled run', async () => {
    const { states, refresh } = await run({
      fm27_interest_check: () => ({ cancelled: true, matching: 9, checked: 2 }),
    });
    expect(states.at(-1)).toMatchObject({ phase: 'done', more: false });
    expect(refresh).not.toHaveBeenCalled();
  });

  it('follows the newest run’s progress, ignores older runs, and cancels the newest when stopped', async () => {
    const transport = new ScriptedTransport();
    setTransport(transport);
    const states: InterestCheckState[] = [];
    const refresh = vi.fn();
    const check = new InterestCheckRun({}, false, (s) => states.push(s), refresh);
    const started = check.start();
    transport.emit('fm27-interest-progress', { run: 2, done: 5, total: 50 });
    transport.emit('fm27-interest-progress', { run: 1, done: 40, total: 50 });
    transport.emit('fm27-interest-progress', { run: 2, done: 9, total: 50 });
    expect(states).toEqual([
      { phase: 'running', done: 0, total: 0 },
      { phase: 'running', done: 5, total: 50 },
      { phase: 'running', done: 9, total: 50 },
    ]);
    check.stop();
    transport.emit('fm27-interest-progress', { run: 3, done: 1, total: 50 });
    expect(states).toHaveLength(3);
    expect(transport.calls.find((c) => c.command === 'fm27_interest_cancel')?.args).toEqual({ run: 2 });
    transport.pending('fm27_interest_check').answer.resolve({ matching: 1, checked: 1 });
    await started;
    expect(states).toHaveLength(3);
    expect(refresh).not.toHaveBeenCalled();
  });

  it('keys its state by the read and the filter without paging', () => {
    expect(interestStateKey('1|2|3', { offset: 200, limit: 50, age_max: 21 })).toBe('1|2|3|{"age_max":21}');
  });
});

describe('useInterestCheck', () => {
  const test = useTestRoot();

  it('starts a run while enabled, offers "more", and cancels its run when the filter changes', async () => {
    const transport = new ScriptedTransport();
    setTransport(transport);
    let handle: InterestCheckHandle | undefined;
    const refresh = vi.fn();
    function Probe({ enabled, filter }: { enabled: boolean; filter: PlayerFilter }) {
      handle = useInterestCheck({ enabled, filter, readKey: 'k', refreshRows: refresh });
      return null;
    }
    act(() => test.root.render(<Probe enabled={false} filter={{}} />));
    expect(transport.calls).toEqual([]);
    expect(handle!.state).toEqual({ phase: 'idle' });

    act(() => test.root.render(<Probe enabled filter={{ age_max: 21 }} />));
    transport.pending('fm27_interest_check').answer.resolve({ matching: 10, checked: 4 });
    await act(flushPromises);
    expect(handle!.state).toMatchObject({ phase: 'done', more: true });

    act(() => handle!.more());
    const second = transport.pending('fm27_interest_check');
    expect(second.args).toMatchObject({ next: true });
    act(() => transport.emit('fm27-interest-progress', { run: 7, done: 1, total: 6 }));
    expect(handle!.state).toEqual({ phase: 'running', done: 1, total: 6 });

    act(() => test.root.render(<Probe enabled filter={{ age_max: 22 }} />));
    expect(transport.calls.filter((c) => c.command === 'fm27_interest_cancel').map((c) => c.args)).toEqual([
      { run: 7 },
    ]);
    // A new filter starts afresh, without "more".
    expect(transport.pending('fm27_interest_check').args).toMatchObject({
      next: false,
      filter: { age_max: 22 },
    });
  });
});
