import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { setTransport } from '../ipc';
import type { ManagedScope, ReadStatus } from '../saves/types';
import { ScriptedTransport, flushPromises } from '../test/scriptedTransport';
import { COMPAT_REFRESH_MS, POLL_INTERVAL_MS, startConnectPoll, type ReaderStatus } from './connectPoll';
import { saveLine } from './saveLine';

describe('save line', () => {
  const scope = (club: string | null, nation: string | null) =>
    ({ managed_club_name: club, managed_nation_name: nation }) as ManagedScope;
  const status = (saveId: string | null, packed: number | null) =>
    ({ save_id: saveId, game_date_packed: packed }) as ReadStatus;
  const aug5 = 2026 * 131_072 + 217 * 256;
  const saveIdText = (id: string) => `Save ${id}`;

  it.each([
    { club: 'Town', nation: 'Wales', packed: aug5, line: 'Town / Wales  ~  5 Aug 2026  ~  Save s1' },
    { club: null, nation: 'Wales', packed: aug5, line: 'Wales  ~  5 Aug 2026  ~  Save s1' },
    { club: 'Town', nation: null, packed: 0, line: 'Town  ~  Save s1' },
    { club: null, nation: null, packed: null, line: 'Save s1' },
  ])('reads "$line"', ({ club, nation, packed, line }) => {
    expect(saveLine(scope(club, nation), status('s1', packed), saveIdText)).toBe(line);
  });

  it('is empty without a save', () => {
    expect(saveLine(null, null, saveIdText)).toBe('');
  });
});

describe('connect polling', () => {
  let now = 0;
  let reader: () => Promise<unknown>;
  let transport: ScriptedTransport;
  const seen: ReaderStatus[] = [];
  const compat: unknown[] = [];
  let stop: () => void = () => {};

  beforeEach(() => {
    vi.useFakeTimers();
    now = 1_000;
    seen.length = 0;
    compat.length = 0;
    transport = new ScriptedTransport(async (command) => {
      if (command === 'reader_status') return reader();
      if (command === 'compat_status') return { selected_pid: now };
      throw `Command ${command} not found`;
    });
    setTransport(transport);
  });

  afterEach(() => {
    stop();
    vi.useRealTimers();
    setTransport(undefined);
  });

  const begin = () => {
    stop = startConnectPoll(
      { onReaderStatus: (s) => seen.push(s), onCompatStatus: (c) => compat.push(c) },
      { now: () => now },
    );
  };
  const tick = async () => {
    now += POLL_INTERVAL_MS;
    await vi.advanceTimersByTimeAsync(POLL_INTERVAL_MS);
    await flushPromises();
  };
  const compatCalls = () => transport.calls.filter((c) => c.command === 'compat_status').length;

  it('asks at once and every 2 seconds; a rejected call reports nothing', async () => {
    reader = () => Promise.reject('Command reader_status not found');
    begin();
    await flushPromises();
    await tick();
    await tick();
    expect(transport.calls.map((c) => c.command)).toEqual([
      'reader_status',
      'reader_status',
      'reader_status',
    ]);
    expect(seen).toEqual([]);
  });

  it('asks compatibility again for the same game only after more than 10 seconds, and at once for a new pid', async () => {
    let pid = 40;
    reader = async () => ({ running: true, pid });
    begin();
    await flushPromises();
    expect(compatCalls()).toBe(1);
    for (let elapsed = POLL_INTERVAL_MS; elapsed <= COMPAT_REFRESH_MS; elapsed += POLL_INTERVAL_MS)
      await tick();
    expect(compatCalls()).toBe(1);
    await tick();
    expect(compatCalls()).toBe(2);
    pid = 41;
    await tick();
    expect(compatCalls()).toBe(3);
  });

  it('clears the compatibility status and forgets the game when it stops', async () => {
    let running = true;
    reader = async () => ({ running, pid: running ? 40 : null });
    begin();
    await flushPromises();
    running = false;
    await tick();
    running = true;
    await tick();
    expect(seen.map((s) => s.running)).toEqual([true, false, true]);
    expect(compat).toEqual([{ selected_pid: 1_000 }, null, { selected_pid: 5_000 }]);
  });

  it('drops answers that arrive after the stop', async () => {
    reader = async () => ({ running: false, pid: null });
    begin();
    stop();
    await flushPromises();
    await tick();
    expect(seen).toEqual([]);
    expect(transport.calls).toHaveLength(1);
  });
});
