import { act, createElement } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { StoreApi } from 'zustand/vanilla';
import { setTransport } from '../ipc';
import { createAppStore, type AppState, type AppStoreState } from '../store';
import { useTestRoot } from '../test/reactRoot';
import { deferred, flushPromises, ScriptedTransport } from '../test/scriptedTransport';
import { formatReadDate, liveProbeChanges } from './liveStatus';
import { LIVE_PROBE_INTERVAL_MS, useLiveReadWatch } from './useLiveReadWatch';

type Probed = Pick<AppState, 'connState' | 'liveRead' | 'livePid' | 'liveLost' | 'detected'>;
const connectedLive: Probed = {
  connState: 'connected',
  liveRead: true,
  livePid: 40,
  liveLost: null,
  detected: true,
};

describe('read date', () => {
  const readAt = Date.UTC(2025, 7, 14, 12);

  it('writes the read date in the page language', () => {
    expect(formatReadDate(readAt, 'de')).toBe('14. Aug. 2025');
  });
});

describe('live probe', () => {
  it.each<[string, Probed, unknown, Partial<AppState> | null]>([
    [
      'the game closed',
      connectedLive,
      { running: false, pid: null },
      { liveRead: false, liveLost: 'closed', detected: false },
    ],
    [
      'another process',
      connectedLive,
      { running: true, pid: 41 },
      { liveRead: false, liveLost: 'restarted', detected: true },
    ],
    ['the same process', connectedLive, { running: true, pid: 40 }, null],
    ['a pid that is not a number', connectedLive, { running: true, pid: '41' }, null],
    [
      'any process while the live pid is unknown',
      { ...connectedLive, livePid: null },
      { running: true, pid: 41 },
      null,
    ],
    [
      'the same process after detected went stale',
      { ...connectedLive, detected: false },
      { running: true, pid: 40 },
      { detected: true },
    ],
    [
      'a lost read seeing the game come back',
      { ...connectedLive, liveRead: false, liveLost: 'closed', detected: false },
      { running: true, pid: 77 },
      { detected: true },
    ],
    [
      'a lost read seeing the game go',
      { ...connectedLive, liveRead: false, liveLost: 'restarted', detected: true },
      { running: false, pid: null },
      { detected: false },
    ],
    [
      'a page no longer connected',
      { ...connectedLive, connState: 'connecting' },
      { running: false, pid: null },
      null,
    ],
    [
      'a save opened without a live read',
      { ...connectedLive, liveRead: false },
      { running: false, pid: null },
      null,
    ],
    ['an answer that is not a status', connectedLive, 'oops', null],
  ])('after %s', (_name, state, answer, changes) => {
    expect(liveProbeChanges(state, answer)).toEqual(changes);
  });
});

describe('live-read watch', () => {
  const view = useTestRoot();
  let store: StoreApi<AppStoreState>;
  let transport: ScriptedTransport;
  let hidden = false;

  function Watch() {
    useLiveReadWatch(store);
    return null;
  }

  beforeEach(() => {
    vi.useFakeTimers();
    hidden = false;
    vi.spyOn(document, 'visibilityState', 'get').mockImplementation(() => (hidden ? 'hidden' : 'visible'));
    store = createAppStore();
    store.setState({ ...connectedLive });
    transport = new ScriptedTransport();
    setTransport(transport);
  });

  afterEach(() => {
    setTransport(undefined);
    vi.useRealTimers();
  });

  const probes = () => transport.calls.filter((c) => c.command === 'reader_status');
  const mount = () => act(() => view.root.render(createElement(Watch)));
  const answerLast = async (answer: unknown) => {
    await act(async () => {
      transport.pending('reader_status').answer.resolve(answer);
      await flushPromises();
    });
  };
  const advance = (ms: number) => act(() => vi.advanceTimersByTimeAsync(ms));

  it('probes every 15 seconds and marks the live read closed when the game is gone', async () => {
    mount();
    expect(probes()).toHaveLength(0);
    await advance(LIVE_PROBE_INTERVAL_MS);
    expect(probes()).toHaveLength(1);
    await answerLast({ running: false, pid: null });
    expect(store.getState()).toMatchObject({ liveRead: false, liveLost: 'closed', detected: false });

    // Still watched while the loss is shown, so the tooltip can follow the game coming back.
    await advance(LIVE_PROBE_INTERVAL_MS);
    await answerLast({ running: true, pid: 99 });
    expect(store.getState()).toMatchObject({ liveRead: false, liveLost: 'closed', detected: true });
  });

  it('keeps one probe open at a time and skips probes while the page is hidden', async () => {
    mount();
    await advance(LIVE_PROBE_INTERVAL_MS * 2);
    expect(probes()).toHaveLength(1);
    await answerLast({ running: true, pid: 40 });

    hidden = true;
    await advance(LIVE_PROBE_INTERVAL_MS * 10);
    expect(probes()).toHaveLength(1);

    hidden = false;
    act(() => document.dispatchEvent(new Event('visibilitychange')));
    expect(probes()).toHaveLength(2);
  });

  it('probes when the window gains focus and ignores a failed probe', async () => {
    mount();
    act(() => window.dispatchEvent(new Event('focus')));
    expect(probes()).toHaveLength(1);
    await act(async () => {
      transport.pending('reader_status').answer.reject('snapshot failed');
      await flushPromises();
    });
    expect(store.getState()).toMatchObject({ liveRead: true, liveLost: null, detected: true });
    act(() => window.dispatchEvent(new Event('focus')));
    expect(probes()).toHaveLength(2);
  });

  it('stops with the connection and drops an answer that arrives after it', async () => {
    mount();
    act(() => window.dispatchEvent(new Event('focus')));
    const open = transport.pending('reader_status');
    act(() => store.setState({ connState: 'connecting' }));
    await act(async () => {
      open.answer.resolve({ running: false, pid: null });
      await flushPromises();
    });
    expect(store.getState()).toMatchObject({ liveRead: true, liveLost: null });

    await advance(LIVE_PROBE_INTERVAL_MS * 3);
    act(() => window.dispatchEvent(new Event('focus')));
    expect(probes()).toHaveLength(1);
  });

  it('does not run for a save reopened without a live read', async () => {
    store.setState({ liveRead: false, liveLost: null });
    mount();
    await advance(LIVE_PROBE_INTERVAL_MS * 2);
    act(() => window.dispatchEvent(new Event('focus')));
    expect(probes()).toHaveLength(0);
  });
});
