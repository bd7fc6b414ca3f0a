import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { resetAppInfoForTests } from '../shared/appInfo';
import { setTransport } from '../ipc';
import { resetPrefs } from '../prefs';
import { startFakeService, type FakeService } from '../test/fakeService';
import { flushPromises, scriptedBackEnd } from '../test/scriptedTransport';
import {
  captureLogLine,
  consoleArgText,
  forwardConsoleToLog,
  installErrorCapture,
  resetCrashReportsForTests,
  sendCrashReport,
} from './crashReports';
import {
  countFeature,
  getInstallId,
  newInstallId,
  resetUsageStatsForTests,
  sendUsageStats,
  setCrashReports,
  setUsageStats,
  topFeatures,
} from './usageStats';

let service: FakeService;
const UUID_V4 = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;

beforeAll(async () => {
  service = await startFakeService();
});

afterAll(async () => {
  await service.close();
});

beforeEach(() => {
  window.localStorage.clear();
  resetUsageStatsForTests();
  resetCrashReportsForTests();
  resetAppInfoForTests();
  // A plain browser unless a test gives the page a back end.
  setTransport(null);
});

afterEach(() => {
  service.requests.length = 0;
  service.answer(() => ({ status: 200 }));
  setTransport(undefined);
  resetCrashReportsForTests();
  vi.useRealTimers();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

function shellWithVersions(): ReturnType<typeof scriptedBackEnd> {
  return scriptedBackEnd({
    'plugin:app|version': () => '1.16.0',
    sys_windows_version: () => 'Windows 11 Pro 23H2 (build 22631)',
    'plugin:log|log': () => null,
  });
}

const stored = (key: string) => window.localStorage.getItem(key);
const counts = () => JSON.parse(stored('fmt_feature_counts') ?? 'null') as Record<string, number> | null;

describe('the two switches', () => {
  it('send nothing while both are off and forget the install id once both are off again', async () => {
    countFeature('view_player');
    expect(await sendUsageStats()).toBe(false);
    expect(await sendCrashReport('TypeError', 'x is undefined', 'at f')).toBe(false);
    expect(stored('fmt_feature_counts')).toBeNull();

    setCrashReports(true);
    await sendCrashReport('TypeError', 'x is undefined', null);
    const id = stored('fmt_install_id');
    expect(id).toMatch(UUID_V4);
    setUsageStats(true);
    await service.received(2);
    // The report on its way ends inside this test (a call meanwhile shares its outcome), not in the next one.
    await sendUsageStats();
    setCrashReports(false);
    expect(stored('fmt_install_id')).toBe(id);
    setUsageStats(false);
    expect(stored('fmt_install_id')).toBeNull();
    expect(stored('fmt_telemetry_on')).toBeNull();
    expect(stored('fmt_crash_on')).toBeNull();
    expect(service.requests.map((r) => r.path)).toEqual(['/api/crash', '/api/telemetry']);
  });

  it('count nothing while usage statistics are off, and drop the counts when they go off', () => {
    countFeature('view_player');
    expect(counts()).toBeNull();
    window.localStorage.setItem('fmt_telemetry_on', '1');
    countFeature('view_player');
    countFeature('view_player');
    countFeature('');
    expect(counts()).toEqual({ view_player: 2 });
    setUsageStats(false);
    expect(counts()).toBeNull();
  });

  it('survive nothing of a preferences reset but the install id, which a later switch-on reuses', async () => {
    setUsageStats(true);
    await service.received(1);
    await sendUsageStats();
    const id = service.requests[0]!.json!.installId;
    countFeature('compare');
    resetPrefs();
    expect(stored('fmt_telemetry_on')).toBeNull();
    expect(stored('fmt_feature_counts')).toBeNull();
    expect(stored('fmt_install_id')).toBe(id);
    setCrashReports(true);
    await sendCrashReport('Error', 'boom', null);
    expect(service.requests[1]!.json!.installId).toBe(id);
  });
});

describe('the usage report', () => {
  it('goes out at once when switched on, and not again in this run once accepted', async () => {
    setUsageStats(true);
    // A call while the report is on its way shares its outcome.
    expect(await sendUsageStats()).toBe(true);
    expect(await sendUsageStats()).toBe(false);
    setUsageStats(false);
    setUsageStats(true);
    await flushPromises();
    expect(service.requests).toHaveLength(1);
    const [report] = service.requests;
    expect(report!.path).toBe('/api/telemetry');
    expect(report!.headers['content-type']).toBe('application/json');
    // Outside the desktop shell the report names neither version; no feature was counted.
    expect(report!.json).toEqual({ installId: expect.stringMatching(UUID_V4) });
  });

  it('carries the versions and the counted features inside the shell, and clears the counts once accepted', async () => {
    shellWithVersions();
    window.localStorage.setItem('fmt_telemetry_on', '1');
    for (const name of ['view_player', 'mode_full', 'view_player', 'tessary', 'mode_full', 'view_player'])
      countFeature(name);
    expect(await sendUsageStats()).toBe(true);
    expect(service.requests[0]!.json).toEqual({
      installId: stored('fmt_install_id'),
      appVersion: '1.16.0',
      os: 'Windows 11 Pro 23H2 (build 22631)',
      features: [
        { name: 'view_player', count: 3 },
        { name: 'mode_full', count: 2 },
        { name: 'tessary', count: 1 },
      ],
    });
    expect(counts()).toBeNull();
  });

  it.each([
    ['refused', () => ({ status: 503 })],
    ['rate limited', () => ({ status: 429, headers: { 'Retry-After': '60' } })],
  ] as const)('keeps the counts when %s and tries again on the next attempt', async (_name, refusal) => {
    window.localStorage.setItem('fmt_telemetry_on', '1');
    countFeature('compare');
    service.answer(refusal);
    expect(await sendUsageStats()).toBe(false);
    expect(counts()).toEqual({ compare: 1 });
    service.answer(() => ({ status: 202 }));
    expect(await sendUsageStats()).toBe(true);
    expect(service.requests.map((r) => r.json!.features)).toEqual([
      [{ name: 'compare', count: 1 }],
      [{ name: 'compare', count: 1 }],
    ]);
  });

  it('gives up after 8 s without an answer and keeps the counts', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    window.localStorage.setItem('fmt_telemetry_on', '1');
    countFeature('ai_export');
    service.answer(() => 'hold');
    const sending = sendUsageStats();
    await service.received(1);
    await vi.advanceTimersByTimeAsync(8_000);
    expect(await sending).toBe(false);
    expect(counts()).toEqual({ ai_export: 1 });
  });

  it('sends only the 50 most used of 60 features, ties in the order first counted', () => {
    window.localStorage.setItem('fmt_telemetry_on', '1');
    for (let i = 0; i < 60; i++) for (let n = 0; n <= i % 3; n++) countFeature(`f${i}`);
    const top = topFeatures();
    expect(top).toHaveLength(50);
    // 20 features counted 3 times, 20 twice, 10 of the 20 counted once: the first ten of those.
    expect(top.slice(0, 3)).toEqual([
      { name: 'f2', count: 3 },
      { name: 'f5', count: 3 },
      { name: 'f8', count: 3 },
    ]);
    expect(top.filter((f) => f.count === 1).map((f) => f.name)).toEqual([
      'f0',
      'f3',
      'f6',
      'f9',
      'f12',
      'f15',
      'f18',
      'f21',
      'f24',
      'f27',
    ]);
  });

  it('reads damaged counts as empty or as 0', () => {
    window.localStorage.setItem('fmt_telemetry_on', '1');
    window.localStorage.setItem('fmt_feature_counts', '[1,2]');
    countFeature('a');
    expect(counts()).toEqual({ a: 1 });
    window.localStorage.setItem('fmt_feature_counts', '{"a":"7","b":-1,"c":2,"d":null}');
    countFeature('a');
    expect(topFeatures()).toEqual([
      { name: 'c', count: 2 },
      { name: 'a', count: 1 },
    ]);
    window.localStorage.setItem('fmt_feature_counts', 'not json');
    expect(topFeatures()).toEqual([]);
  });

  it('is not sent when no install id can be made', async () => {
    vi.stubGlobal('crypto', {});
    window.localStorage.setItem('fmt_telemetry_on', '1');
    expect(await sendUsageStats()).toBe(false);
    expect(service.requests).toHaveLength(0);
  });
});

describe('the install id', () => {
  it('is a version-4 UUID from the platform, or from 16 random bytes', () => {
    expect(newInstallId()).toMatch(UUID_V4);
    const bytes = new Uint8Array(16).fill(0xff);
    vi.stubGlobal('crypto', { getRandomValues: (target: Uint8Array) => (target.set(bytes), target) });
    expect(newInstallId()).toBe('ffffffff-ffff-4fff-bfff-ffffffffffff');
    vi.stubGlobal('crypto', {
      getRandomValues: () => {
        throw new Error('no entropy');
      },
    });
    expect(newInstallId()).toBeNull();
  });

  it('is made once and kept', () => {
    const first = getInstallId();
    expect(getInstallId()).toBe(first);
    expect(stored('fmt_install_id')).toBe(first);
  });
});

describe('crash reports', () => {
  beforeEach(() => {
    window.localStorage.setItem('fmt_crash_on', '1');
  });

  it('report one exception and message once in a run, whatever the stack', async () => {
    expect(await sendCrashReport('TypeError', 'x is undefined', 'at a')).toBe(true);
    expect(await sendCrashReport('TypeError', 'x is undefined', 'at b')).toBe(false);
    expect(await sendCrashReport('TypeError', 'y is undefined', 'at a')).toBe(true);
    expect(service.requests.map((r) => r.json!.message)).toEqual(['x is undefined', 'y is undefined']);
  });

  it('stop after five reports in a run, a failed one counting too', async () => {
    service.answer(() => ({ status: 500 }));
    for (let i = 1; i <= 5; i++) expect(await sendCrashReport('Error', `failure ${i}`, null)).toBe(true);
    expect(await sendCrashReport('Error', 'failure 6', null)).toBe(false);
    expect(service.requests).toHaveLength(5);
  });

  it('cut long texts and trim all but the stack', async () => {
    const stack = `  ${'s'.repeat(30_000)}`;
    await sendCrashReport(`  ${'E'.repeat(250)}  `, `\n${'m'.repeat(1_500)}  `, stack);
    const body = service.requests[0]!.json!;
    expect((body.exception as string).length).toBe(200);
    expect(body.message).toBe('m'.repeat(1_000));
    expect(body.stack).toBe(stack.slice(0, 20_000));
    expect(Object.keys(body)).toEqual(['installId', 'exception', 'message', 'stack']);
  });

  it('skip a report with nothing in it', async () => {
    expect(await sendCrashReport('  ', '', undefined)).toBe(false);
    expect(await sendCrashReport()).toBe(false);
    expect(service.requests).toHaveLength(0);
  });

  it('go without an install id when none can be made, with the versions inside the shell', async () => {
    shellWithVersions();
    vi.stubGlobal('crypto', {});
    await sendCrashReport(null, 'boom', null);
    expect(service.requests[0]!.json).toEqual({
      message: 'boom',
      appVersion: '1.16.0',
      os: 'Windows 11 Pro 23H2 (build 22631)',
    });
  });

  it('are not retried when the service does not answer in 8 s', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    service.answer(() => 'hold');
    const sending = sendCrashReport('Error', 'slow', null);
    await service.received(1);
    await vi.advanceTimersByTimeAsync(8_000);
    expect(await sending).toBe(true);
    expect(await sendCrashReport('Error', 'slow', null)).toBe(false);
    expect(service.requests).toHaveLength(1);
  });
});

describe('the error capture', () => {
  function logged(transport: ReturnType<typeof scriptedBackEnd>) {
    return transport.calls
      .filter((c) => c.command === 'plugin:log|log')
      .map((c) => c.args as { level: number; message: string });
  }

  it('logs and reports an uncaught error and an unhandled rejection', async () => {
    const transport = shellWithVersions();
    window.localStorage.setItem('fmt_crash_on', '1');
    installErrorCapture();
    installErrorCapture();
    const error = new RangeError('index out of range');
    error.stack = 'RangeError: index out of range\n    at draw';
    window.dispatchEvent(
      new ErrorEvent('error', { error, message: 'Uncaught RangeError: index out of range' }),
    );
    const rejection = new Event('unhandledrejection') as PromiseRejectionEvent;
    Object.defineProperty(rejection, 'reason', { value: 'plain text reason' });
    window.dispatchEvent(rejection);
    await service.received(2);
    expect(logged(transport)).toEqual([
      {
        level: 5,
        message:
          '[window-error] Uncaught RangeError: index out of range\nRangeError: index out of range\n    at draw',
      },
      { level: 5, message: '[unhandled-rejection] plain text reason' },
    ]);
    expect(service.requests.map((r) => [r.json!.exception, r.json!.message]).sort()).toEqual([
      ['RangeError', 'Uncaught RangeError: index out of range'],
      ['UnhandledRejection', 'plain text reason'],
    ]);
  });

  it('logs an error event that carries nothing without reporting it', async () => {
    const transport = shellWithVersions();
    window.localStorage.setItem('fmt_crash_on', '1');
    installErrorCapture();
    window.dispatchEvent(new ErrorEvent('error', {}));
    await flushPromises();
    expect(logged(transport)).toEqual([{ level: 5, message: '[window-error]' }]);
    expect(service.requests).toHaveLength(0);
  });

  it('writes the tag, the message and the stack on their lines', () => {
    expect(captureLogLine('[window-error]', 'boom  ', 'at x')).toBe('[window-error] boom\nat x');
    expect(captureLogLine('[unhandled-rejection]', '')).toBe('[unhandled-rejection]');
  });
});

describe('console forwarding', () => {
  it('sends warnings and errors to the log, but not one printed while another is on its way', async () => {
    const transport = scriptedBackEnd({ 'plugin:log|log': () => new Promise(() => {}) });
    const printed = vi.spyOn(console, 'warn').mockImplementation(() => {});
    vi.spyOn(console, 'error').mockImplementation(() => {});
    forwardConsoleToLog();
    console.warn('[UpdateCheck] check failed:', new Error('offline'));
    console.error('second', { a: 1 });
    expect(printed).toHaveBeenCalledTimes(1);
    const calls = transport.calls.filter((c) => c.command === 'plugin:log|log');
    expect(calls).toHaveLength(1);
    expect((calls[0]!.args as { level: number }).level).toBe(4);
    expect((calls[0]!.args as { message: string }).message).toMatch(
      /^\[UpdateCheck\] check failed: Error: offline\nError: offline\n/,
    );
  });

  it('writes each argument as text, JSON or its plain form', () => {
    const cyclic: Record<string, unknown> = {};
    cyclic.self = cyclic;
    expect([
      consoleArgText('x'),
      consoleArgText({ a: [1] }),
      consoleArgText(undefined),
      consoleArgText(cyclic),
    ]).toEqual(['x', '{"a":[1]}', 'undefined', '[object Object]']);
  });

  it('is not installed outside the desktop shell', () => {
    const warn = console.warn;
    forwardConsoleToLog();
    expect(console.warn).toBe(warn);
  });
});
