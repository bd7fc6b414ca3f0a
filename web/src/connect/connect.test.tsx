import { act } from 'react';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import type { StoreApi } from 'zustand/vanilla';
import { i18n, initI18n } from '../i18n';
import { setTransport } from '../ipc';
import { appStore, createAppStore, resetAppStoreForTests, type AppStoreState } from '../store';
import { useTestRoot } from '../test/reactRoot';
import { deferred, flushPromises, ScriptedTransport, scriptedBackEnd } from '../test/scriptedTransport';
import { ConnectScreen, type ConnectScreenProps } from './ConnectScreen';
import {
  COMPAT_REFRESH_MS,
  POLL_INTERVAL_MS,
  connectMemory,
  createConnectMemory,
  startConnectPoll,
  type ConnectMemory,
} from './connectPoll';
import { connectStatusKind, connectStatusText } from './connectStatus';

beforeAll(async () => {
  await initI18n();
});

type Answer = () => unknown;

const callsOf = (transport: ScriptedTransport, command: string) =>
  transport.calls.filter((c) => c.command === command).length;

describe('connect poll', () => {
  let now = 0;
  let game: Answer;
  let compatAnswer: Answer;
  let transport: ScriptedTransport;
  let app: StoreApi<AppStoreState>;
  let memory: StoreApi<ConnectMemory>;
  let stop: () => void = () => {};

  beforeEach(() => {
    vi.useFakeTimers();
    now = 50_000;
    game = () => ({ running: false, pid: null });
    compatAnswer = () => ({ context_edition: 'fm26', selected_pid: now, running: [], capabilities: [] });
    transport = scriptedBackEnd({ reader_status: () => game(), compat_status: () => compatAnswer() });
    app = createAppStore();
    memory = createConnectMemory();
  });

  afterEach(() => {
    stop();
    vi.useRealTimers();
    setTransport(undefined);
  });

  const begin = async () => {
    stop = startConnectPoll({ app, memory, now: () => now });
    await flushPromises();
  };
  const wait = async (ms: number) => {
    now += ms;
    await vi.advanceTimersByTimeAsync(ms);
    await flushPromises();
  };
  const compatCalls = () => callsOf(transport, 'compat_status');

  it('asks at once and every 2 seconds, and a refused call leaves detected as it was', async () => {
    game = () => ({ running: true, pid: 4 });
    await begin();
    expect(callsOf(transport, 'reader_status')).toBe(1);
    expect(app.getState().detected).toBe(true);

    game = () => Promise.reject('snapshot failed');
    await wait(POLL_INTERVAL_MS);
    expect(callsOf(transport, 'reader_status')).toBe(2);
    expect(app.getState().detected).toBe(true);

    game = () => ({ running: false, pid: null });
    await wait(POLL_INTERVAL_MS);
    expect(app.getState().detected).toBe(false);
  });

  it('wakes no subscriber while the answer stays the same, so the idle screen costs nothing between polls', async () => {
    await begin();
    const heard = { app: 0, memory: 0 };
    const stopApp = app.subscribe(() => (heard.app += 1));
    const stopMemory = memory.subscribe(() => (heard.memory += 1));
    for (let i = 0; i < 5; i += 1) await wait(POLL_INTERVAL_MS);
    expect(callsOf(transport, 'reader_status')).toBe(6);
    expect(heard).toEqual({ app: 0, memory: 0 });

    game = () => ({ running: true, pid: 4 });
    await wait(POLL_INTERVAL_MS);
    expect(heard.app).toBe(1);
    stopApp();
    stopMemory();
  });

  it('identifies the same game again only after more than 10 seconds, and a new pid at once', async () => {
    game = () => ({ running: true, pid: 4 });
    await begin();
    expect(compatCalls()).toBe(1);
    expect(transport.calls.find((c) => c.command === 'compat_status')?.args).toEqual({});

    // 10,000 ms after the first request: not yet.
    for (let i = 0; i < COMPAT_REFRESH_MS / POLL_INTERVAL_MS; i += 1) await wait(POLL_INTERVAL_MS);
    expect(compatCalls()).toBe(1);
    await wait(POLL_INTERVAL_MS);
    expect(compatCalls()).toBe(2);

    game = () => ({ running: true, pid: 9 });
    await wait(POLL_INTERVAL_MS);
    expect(compatCalls()).toBe(3);
    expect(memory.getState().lastCompat).toEqual({ pid: 9, at: now });
  });

  it('drops the compat answer and forgets the game when it stops, so a restart is identified at once', async () => {
    game = () => ({ running: true, pid: 4 });
    await begin();
    expect(memory.getState().compat).not.toBeNull();

    game = () => ({ running: false, pid: null });
    await wait(POLL_INTERVAL_MS);
    expect(memory.getState()).toEqual({ compat: null, lastCompat: { pid: null, at: 0 } });

    game = () => ({ running: true, pid: 4 });
    await wait(POLL_INTERVAL_MS);
    expect(compatCalls()).toBe(2);
  });

  it('keeps the last compat answer when identification fails, and does not ask again before the refresh time', async () => {
    game = () => ({ running: true, pid: 4 });
    await begin();
    const first = memory.getState().compat;
    expect(first?.selected_pid).toBe(50_000);

    compatAnswer = () => Promise.reject('registry unavailable');
    for (let i = 0; i <= COMPAT_REFRESH_MS / POLL_INTERVAL_MS; i += 1) await wait(POLL_INTERVAL_MS);
    expect(compatCalls()).toBe(2);
    expect(memory.getState().compat).toBe(first);
    await wait(POLL_INTERVAL_MS);
    expect(compatCalls()).toBe(2);
  });

  it('drops answers that arrive after the stop and asks nothing more', async () => {
    const reader = deferred<unknown>();
    game = () => reader.promise;
    await begin();
    stop();
    reader.resolve({ running: true, pid: 4 });
    await wait(POLL_INTERVAL_MS * 3);
    expect(app.getState().detected).toBe(false);
    expect(compatCalls()).toBe(0);
    expect(callsOf(transport, 'reader_status')).toBe(1);
  });

  it('drops a compat answer that arrives after the stop', async () => {
    const compat = deferred<unknown>();
    game = () => ({ running: true, pid: 4 });
    compatAnswer = () => compat.promise;
    await begin();
    stop();
    compat.resolve({ context_edition: 'fm27' });
    await flushPromises();
    expect(memory.getState().compat).toBeNull();
  });
});

describe('connect status line', () => {
  const t = (key: string, values: Record<string, string>) => i18n.t(key, values);

  it.each([
    [
      'FM26 running',
      null,
      true,
      'fm26',
      'running',
      'FM 2026 running · load your career in the game, then read it',
    ],
    [
      'FM27 running',
      null,
      true,
      'fm27',
      'running',
      'FM27 running · load your career in the game, then read it',
    ],
    [
      'a game not yet identified',
      null,
      true,
      null,
      'running',
      'Football Manager running · load your career in the game, then read it',
    ],
    ['no game', null, false, 'fm26', 'waiting', 'Waiting for Football Manager…'],
    [
      'an error while the game runs',
      'compat:read_refused:unsupported:25.4.0',
      true,
      'fm26',
      'error',
      'This Football Manager version (25.4.0) is not supported by FM Tessary, so nothing will be read from it.',
    ],
    ['a plain error without a game', 'cannot open process', false, null, 'error', 'cannot open process'],
  ])('for %s', (_name, detail, running, edition, kind, text) => {
    expect(connectStatusKind(detail, running)).toBe(kind);
    expect(connectStatusText(t, { detail, running, edition })).toBe(text);
  });
});

describe('connect screen', () => {
  const view = useTestRoot();
  let onRead: ReturnType<typeof vi.fn<() => void>>;
  let onOpenFeedback: ReturnType<typeof vi.fn<NonNullable<ConnectScreenProps['onOpenFeedback']>>>;

  beforeEach(() => {
    resetAppStoreForTests();
    connectMemory.setState(connectMemory.getInitialState(), true);
    appStore.setState({ phase: 'connect' });
    onRead = vi.fn<() => void>();
    onOpenFeedback = vi.fn();
  });

  afterEach(() => {
    setTransport(undefined);
    vi.useRealTimers();
  });

  const byTestId = (id: string) => view.container.querySelector<HTMLElement>(`[data-testid="${id}"]`);
  const buttonWithText = (text: string) => {
    const button = [...view.container.querySelectorAll('button')].find((b) => b.textContent === text);
    if (!button) throw new Error(`no button ${text}`);
    return button;
  };

  const render = async (props: Partial<ConnectScreenProps> = {}) => {
    await act(async () => {
      view.root.render(<ConnectScreen onRead={onRead} onOpenFeedback={onOpenFeedback} {...props} />);
      await flushPromises();
    });
  };

  it('waits for the game and offers to retry while none runs', async () => {
    scriptedBackEnd({ reader_status: () => ({ running: false, pid: null }) });
    await render();
    expect(view.container.querySelector('h1')?.textContent).toBe('Connect to your live save');
    expect(view.container.querySelector('h1 .connect-title-live')?.textContent).toBe('live save');
    expect(byTestId('connect-status')?.textContent).toBe('Waiting for Football Manager…');
    expect(byTestId('connect-status')?.dataset.live).toBe('false');
    expect(byTestId('compat-notice')).toBeNull();
    act(() => buttonWithText('Retry connection').click());
    expect(onRead).toHaveBeenCalledTimes(1);
  });

  it('offers the read of a running game and shows the notice of an uncertified build', async () => {
    scriptedBackEnd({
      reader_status: () => ({ running: true, pid: 12 }),
      compat_status: () => ({
        context_edition: 'fm26',
        running: [],
        selected_pid: 12,
        active: {
          edition: 'fm27',
          major: 27,
          build: '27.0.1',
          source: 'version_resource',
          status: 'detected_not_certified',
          recognised_build: false,
        },
        capabilities: [
          { capability: 'memory_read', availability: { state: 'available' } },
          { capability: 'tactic_import', availability: { state: 'unavailable', reason: 'not_certified' } },
        ],
        installs: [],
      }),
    });
    await render();
    expect(byTestId('connect-status')?.textContent).toBe(
      'FM27 running · load your career in the game, then read it',
    );
    expect(byTestId('connect-status')?.dataset.live).toBe('true');
    expect(byTestId('compat-notice')?.textContent).toBe(
      'This Football Manager 27 build (27.0.1) has not been verified for this version of FM Tessary yet, so nothing will be read from it. Please check for an FM Tessary update.' +
        '1 of 2 features available for this game.',
    );
    act(() => buttonWithText('Read this save').click());
    expect(onRead).toHaveBeenCalledTimes(1);
  });

  it('does not poll when shown inside the app, and stops polling when the connect phase ends', async () => {
    vi.useFakeTimers();
    appStore.setState({ phase: 'app' });
    const transport = scriptedBackEnd({ reader_status: () => ({ running: false, pid: null }) });
    await render();
    await act(() => vi.advanceTimersByTimeAsync(POLL_INTERVAL_MS * 2));
    expect(callsOf(transport, 'reader_status')).toBe(0);

    await act(async () => appStore.setState({ phase: 'connect' }));
    await act(() => vi.advanceTimersByTimeAsync(POLL_INTERVAL_MS));
    expect(callsOf(transport, 'reader_status')).toBe(2);

    await act(async () => appStore.setState({ phase: 'loading' }));
    await act(() => vi.advanceTimersByTimeAsync(POLL_INTERVAL_MS * 3));
    expect(callsOf(transport, 'reader_status')).toBe(2);
  });

  describe('after a refused read', () => {
    const refusal = 'compat:read_refused:read_check:26.2.1';

    beforeEach(() => {
      appStore.setState({ connState: 'error', connError: refusal });
    });

    it('shows the wording in the status line and sends the build report to the bug form', async () => {
      const report = deferred<unknown>();
      scriptedBackEnd({
        reader_status: () => ({ running: true, pid: 3 }),
        compat_status: () => ({}),
        compat_build_report: () => report.promise,
      });
      await render();
      expect(byTestId('connect-status')?.textContent).toMatch(
        /^FM Tessary read Football Manager \(26\.2\.1\)/,
      );
      const link = buttonWithText('Send build details');
      expect(byTestId('build-report-note')?.textContent).toMatch(/^Opens the bug report/);

      act(() => link.click());
      expect(link.disabled).toBe(true);
      await act(async () => {
        report.resolve('FM Tessary build report.\nResult: x');
        await flushPromises();
      });
      expect(link.disabled).toBe(false);
      expect(onOpenFeedback).toHaveBeenCalledWith({
        kind: 'bug',
        text: 'FM Tessary build report.\nResult: x',
      });
    });

    it.each([
      ['no report', () => null],
      ['an empty report', () => ''],
      ['a failed call', () => Promise.reject('Command compat_build_report not found')],
    ])('asks for the game after %s and opens no form', async (_name, answer) => {
      scriptedBackEnd({ reader_status: () => ({ running: false, pid: null }), compat_build_report: answer });
      await render();
      await act(async () => {
        buttonWithText('Send build details').click();
        await flushPromises();
      });
      expect(byTestId('build-report-note')?.textContent).toBe('Start Football Manager and try again.');
      expect(onOpenFeedback).not.toHaveBeenCalled();
    });

    it('offers no build report where the feedback form cannot open', async () => {
      scriptedBackEnd({ reader_status: () => ({ running: false, pid: null }) });
      await render({ onOpenFeedback: undefined });
      expect(byTestId('build-report')).toBeNull();
      expect(view.container.textContent).not.toContain('Report a bug');
    });
  });

  it('offers no build report for an error that is not a refusal', async () => {
    appStore.setState({ connState: 'error', connError: 'cannot open process' });
    scriptedBackEnd({ reader_status: () => ({ running: false, pid: null }) });
    await render();
    expect(byTestId('connect-status')?.textContent).toBe('cannot open process');
    expect(byTestId('build-report')).toBeNull();
  });

  it.each([
    ['Report a bug', 'bug'],
    ['Suggest an improvement', 'idea'],
  ])('opens the feedback form from %s as kind %s', async (label, kind) => {
    scriptedBackEnd({ reader_status: () => ({ running: false, pid: null }) });
    await render();
    act(() => buttonWithText(label).click());
    expect(onOpenFeedback).toHaveBeenCalledWith({ kind });
  });

  it.each([
    ['connect.howItWorks', 'https://rizedarer.quorvel.es/how-it-works'],
    ['discord.cta', 'https://rizedarer.quorvel.es/discord?from=connect'],
  ])('opens the link %s in the browser', async (key, url) => {
    const label = i18n.t(key);
    const transport = scriptedBackEnd({
      reader_status: () => ({ running: false, pid: null }),
      'plugin:opener|open_url': () => null,
    });
    await render();
    await act(async () => {
      buttonWithText(label).click();
      await flushPromises();
    });
    expect(transport.calls.filter((c) => c.command === 'plugin:opener|open_url').map((c) => c.args)).toEqual([
      { url },
    ]);
  });
});
