import { afterEach, beforeEach, describe, expect, it, vi, type MockInstance } from 'vitest';
import { ScriptedTransport } from '../test/scriptedTransport';
import { invokeTimed, resetSlowCallStatsForTests } from './invokeTimed';
import { setTransport } from './select';

let now = 0;
let transport: ScriptedTransport;
let warn: MockInstance<typeof console.warn>;

beforeEach(() => {
  now = 0;
  vi.spyOn(performance, 'now').mockImplementation(() => now);
  warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
  transport = new ScriptedTransport();
  setTransport(transport);
  resetSlowCallStatsForTests();
});

afterEach(() => {
  setTransport(undefined);
});

function warnings(): string[] {
  return warn.mock.calls.map((call) => String(call[0]));
}

/** Starts a timed call; `finish` lets `ms` pass on the clock and then answers it. */
function startCall(command: string) {
  const result = invokeTimed(command);
  const call = transport.pending(command);
  return {
    result,
    async finish(ms: number, outcome: { fail?: unknown } = {}) {
      now += ms;
      if ('fail' in outcome) call.answer.reject(outcome.fail);
      else call.answer.resolve(null);
      await result.catch(() => {});
    },
  };
}

async function timedCall(command: string, ms: number): Promise<void> {
  await startCall(command).finish(ms);
}

describe('invokeTimed', () => {
  it('passes the arguments through and an empty object when there are none', async () => {
    void invokeTimed('db_query_player_tessary', { uid: 7 });
    void invokeTimed('db_list_saves');
    expect(transport.calls.map((c) => [c.command, c.args])).toEqual([
      ['db_query_player_tessary', { uid: 7 }],
      ['db_list_saves', {}],
    ]);
  });

  it.each([
    { ms: 799.4, reported: false },
    { ms: 799.5, reported: true },
    { ms: 800, reported: true },
  ])('judges a call of $ms ms by its time rounded to whole milliseconds', async ({ ms, reported }) => {
    await timedCall('db_query_players', ms);
    expect(warnings()).toEqual(reported ? ['[perf-slow] db_query_players 800ms'] : []);
  });

  it('writes three warnings in full, then one notice, then a summary every 25 collapsed calls', async () => {
    const written: Array<[number, string]> = [];
    // The first call is the slowest of all: the summaries' worst time must only cover the collapsed calls.
    for (let n = 1; n <= 60; n += 1) {
      await timedCall('db_query_players', n === 1 ? 5000 : 800 + n);
      for (const line of warnings()) written.push([n, line]);
      warn.mockClear();
    }
    expect(written).toEqual([
      [1, '[perf-slow] db_query_players 5000ms'],
      [2, '[perf-slow] db_query_players 802ms'],
      [3, '[perf-slow] db_query_players 803ms'],
      [
        4,
        '[perf-slow] db_query_players is slow repeatedly — collapsing further breadcrumbs; a running ×count summary follows every 25',
      ],
      [28, '[perf-slow] db_query_players ×25 slow calls collapsed so far (worst 828ms)'],
      [53, '[perf-slow] db_query_players ×50 slow calls collapsed so far (worst 853ms)'],
    ]);
  });

  it('keeps separate counts per command', async () => {
    for (let n = 0; n < 3; n += 1) await timedCall('db_query_staff', 900);
    await timedCall('db_list_saves', 900);
    expect(warnings().at(-1)).toBe('[perf-slow] db_list_saves 900ms');
  });

  it('reports a slow call that fails and hands the rejection back unchanged', async () => {
    const call = startCall('db_open_saved');
    const failure = new Error('compat:db_update:x');
    await call.finish(1200, { fail: failure });
    await expect(call.result).rejects.toBe(failure);
    expect(warnings()).toEqual(['[perf-slow] db_open_saved 1200ms']);
  });

  it('hands the answer back unchanged', async () => {
    const result = invokeTimed('db_list_saves');
    const answer = [{ stem: 'a' }];
    transport.pending('db_list_saves').answer.resolve(answer);
    await expect(result).resolves.toBe(answer);
  });

  it.each([
    'tactic_import_fmf',
    'shortlist_import_fmf',
    'shortlist_export_fmf',
    'save_text_file',
    'db_export_matching_uids',
  ])('never reports %s, however long it takes', async (command) => {
    for (let n = 0; n < 30; n += 1) await timedCall(command, 60_000);
    expect(warnings()).toEqual([]);
  });

  it('names the commands in flight in the order of their first call, never the command itself', async () => {
    // First calls: db_count_players, then db_query_staff, then db_list_saves (which is not in flight later).
    await timedCall('db_count_players', 10);
    await timedCall('db_query_staff', 10);
    await timedCall('db_list_saves', 10);
    const staff = startCall('db_query_staff');
    const count = startCall('db_count_players');
    const first = startCall('db_query_players');
    const second = startCall('db_query_players');
    await second.finish(900);
    await first.finish(0);
    await staff.finish(0);
    await count.finish(0);
    expect(warnings()).toEqual([
      '[perf-slow] db_query_players 900ms (queued behind: db_count_players, db_query_staff)',
      '[perf-slow] db_query_players 900ms (queued behind: db_count_players, db_query_staff)',
      '[perf-slow] db_query_staff 900ms',
      '[perf-slow] db_count_players 900ms (queued behind: db_query_staff)',
    ]);
  });

  it('lists nothing once the other calls have settled', async () => {
    const other = startCall('db_query_staff');
    await other.finish(10);
    await timedCall('db_query_players', 900);
    expect(warnings()).toEqual(['[perf-slow] db_query_players 900ms']);
  });
});
