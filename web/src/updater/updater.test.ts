import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { resetBreadcrumbsForTests, setTransport } from '../ipc';
import { deferred, flushPromises, scriptedBackEnd, type Deferred } from '../test/scriptedTransport';
import type { DownloadEvent, FoundUpdate, UpdaterPlugin } from './plugin';
import { classifyUpdateError, Updater, type UpdateErrorKind, type UpdateState } from './updaterCore';
import { compareVersions, isUpdateRequired, parseVersion, type UpdateRequirement } from './versions';

/** A stand-in for the shell's updater whose every call waits until the test settles it. */
class FakePlugin implements UpdaterPlugin {
  checks: Array<Deferred<FoundUpdate | null>> = [];
  downloads: Array<{ onEvent: (event: DownloadEvent) => void; done: Deferred<void> }> = [];
  installs: Array<Deferred<void>> = [];
  restarts = 0;
  restartFails = false;

  check(timeoutMs: number) {
    expect(timeoutMs).toBe(30_000);
    const answer = deferred<FoundUpdate | null>();
    this.checks.push(answer);
    return answer.promise;
  }

  async restart() {
    this.restarts += 1;
    if (this.restartFails) throw 'plugin:process|restart needs the desktop window; the browser mode has none';
  }

  update(version = '1.17.0', body = '## Fixes', extra: Partial<FoundUpdate> = {}): FoundUpdate {
    return {
      version,
      body,
      required: false,
      minSupported: null,
      download: (onEvent) => {
        const done = deferred<void>();
        this.downloads.push({ onEvent, done });
        return done.promise;
      },
      install: () => {
        const done = deferred<void>();
        this.installs.push(done);
        return done.promise;
      },
      ...extra,
    };
  }

  get lastDownload() {
    return this.downloads[this.downloads.length - 1]!;
  }
}

let plugin: FakePlugin;
let states: UpdateState[];
let requirements: UpdateRequirement[];
let breadcrumbs: () => string[];

function makeUpdater(automatic: boolean, access: UpdaterPlugin | null = plugin): Updater {
  const updater = new Updater({
    automatic,
    plugin: () => access,
    onState: (state) => states.push(state),
    onRequirement: (requirement) => requirements.push(requirement),
  });
  updater.start();
  return updater;
}

const phase = (updater: Updater) => updater.state.phase;

beforeEach(() => {
  vi.useFakeTimers();
  plugin = new FakePlugin();
  states = [];
  requirements = [];
  resetBreadcrumbsForTests();
  const transport = scriptedBackEnd({ diag_breadcrumb: () => null });
  breadcrumbs = () =>
    transport.calls
      .filter((c) => c.command === 'diag_breadcrumb')
      .map((c) => (c.args as { tag: string }).tag);
});

afterEach(() => {
  vi.useRealTimers();
  setTransport(undefined);
  vi.restoreAllMocks();
});

/** A manual check answered with an update, leaving the updater in `available`. */
async function available(updater: Updater, update = plugin.update()): Promise<void> {
  updater.checkNow();
  plugin.checks[plugin.checks.length - 1]!.resolve(update);
  await flushPromises();
  expect(phase(updater)).toBe('available');
}

describe('checking for an update', () => {
  it('shows nothing after an automatic check that finds nothing or fails, and says so after a manual one', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const updater = makeUpdater(true);
    expect(phase(updater)).toBe('checking');
    plugin.checks[0]!.resolve(null);
    await flushPromises();
    expect(phase(updater)).toBe('idle');

    await vi.advanceTimersByTimeAsync(14_400_000);
    plugin.checks[1]!.reject('could not connect to the update server: Connection refused');
    await flushPromises();
    expect(phase(updater)).toBe('idle');
    expect(warn).toHaveBeenCalledWith(
      '[UpdateCheck] check failed:',
      'could not connect to the update server: Connection refused',
    );

    updater.checkNow();
    plugin.checks[2]!.resolve(null);
    await flushPromises();
    expect(updater.state).toEqual({ phase: 'upToDate' });
    expect(breadcrumbs()).toEqual([
      'update.check',
      'update.none',
      'update.check',
      'update.check.failed network',
      'update.check',
      'update.none',
    ]);
    updater.stop();
  });

  it('re-checks every 4 hours only while nothing is shown', async () => {
    const updater = makeUpdater(true);
    plugin.checks[0]!.resolve(plugin.update());
    await flushPromises();
    await vi.advanceTimersByTimeAsync(14_400_000 * 2);
    expect(plugin.checks).toHaveLength(1);
    updater.dismiss();
    await vi.advanceTimersByTimeAsync(14_400_000);
    expect(plugin.checks).toHaveLength(2);
    updater.stop();
    await vi.advanceTimersByTimeAsync(14_400_000);
    expect(plugin.checks).toHaveLength(2);
  });

  it('ends a check that never answers after 32 s: an error for a manual one, quiet for an automatic one', async () => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    const manual = makeUpdater(false);
    manual.checkNow();
    await vi.advanceTimersByTimeAsync(31_999);
    expect(phase(manual)).toBe('checking');
    await vi.advanceTimersByTimeAsync(1);
    expect(manual.state).toEqual({
      phase: 'error',
      stage: 'check',
      kind: 'timeout',
      message: 'no answer from the update server in 30 s (timed out)',
    });
    // The answer that comes after the limit changes nothing.
    plugin.checks[0]!.resolve(plugin.update());
    await flushPromises();
    expect(phase(manual)).toBe('error');

    const automatic = makeUpdater(true);
    await vi.advanceTimersByTimeAsync(32_000);
    expect(phase(automatic)).toBe('idle');
    automatic.stop();
  });

  it('fails a manual check outside the desktop shell and skips an automatic one', () => {
    const outside = makeUpdater(true, null);
    expect(states).toEqual([]);
    outside.checkNow();
    expect(outside.state).toEqual({
      phase: 'error',
      stage: 'check',
      kind: 'other',
      message: 'Update checks only run in the installed app.',
    });
    outside.stop();
  });

  it('keeps the maker\u2019s requirement from every answered check', async () => {
    const updater = makeUpdater(false);
    await available(updater, plugin.update('1.18.0', '', { required: true, minSupported: '1.17.0' }));
    updater.checkNow();
    plugin.checks[1]!.resolve(null);
    await flushPromises();
    updater.checkNow();
    plugin.checks[2]!.reject('timed out');
    await flushPromises();
    expect(requirements).toEqual([
      { updateRequired: true, minSupported: '1.17.0', latest: '1.18.0' },
      { updateRequired: false },
    ]);
  });

  it('lets only the newest of two overlapping checks decide', async () => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    const updater = makeUpdater(true);
    updater.checkNow();
    plugin.checks[1]!.resolve(null);
    await flushPromises();
    plugin.checks[0]!.reject('offline');
    await flushPromises();
    expect(updater.state).toEqual({ phase: 'upToDate' });
    updater.stop();
  });
});

describe('downloading', () => {
  it('follows the events, with and without a size, and is ready once verified', async () => {
    const updater = makeUpdater(false);
    await available(updater);
    updater.download();
    expect(updater.state).toEqual({
      phase: 'downloading',
      version: '1.17.0',
      notes: '## Fixes',
      received: 0,
      total: null,
      pct: null,
    });
    const { onEvent, done } = plugin.lastDownload;
    onEvent({ event: 'Started', data: {} });
    onEvent({ event: 'Progress', data: { chunkLength: 1_048_576 } });
    expect(updater.state).toMatchObject({ received: 1_048_576, total: null, pct: null });
    onEvent({ event: 'Started', data: { contentLength: 3_000 } });
    onEvent({ event: 'Progress', data: {} });
    expect(updater.state).toMatchObject({ received: 1_048_576, total: 3_000, pct: 100 });
    onEvent({ event: 'Finished' });
    done.resolve();
    await flushPromises();
    expect(updater.state).toEqual({ phase: 'ready', version: '1.17.0', notes: '## Fixes' });
    expect(breadcrumbs().slice(-2)).toEqual([
      'update.download.start 1.17.0',
      'update.download.verified 1.17.0',
    ]);
  });

  it('rounds the share received to a whole per cent', async () => {
    const updater = makeUpdater(false);
    await available(updater);
    updater.download();
    const { onEvent } = plugin.lastDownload;
    onEvent({ event: 'Started', data: { contentLength: 1_000 } });
    onEvent({ event: 'Progress', data: { chunkLength: 334 } });
    expect(updater.state).toMatchObject({ pct: 33 });
    onEvent({ event: 'Progress', data: { chunkLength: 2 } });
    expect(updater.state).toMatchObject({ pct: 34 });
  });

  it('stalls after 45 s without data, ignores the abandoned transfer and starts again from zero', async () => {
    const updater = makeUpdater(false);
    await available(updater);
    updater.download();
    const first = plugin.lastDownload;
    first.onEvent({ event: 'Progress', data: { chunkLength: 500 } });
    await vi.advanceTimersByTimeAsync(45_000);
    expect(phase(updater)).toBe('downloading');
    await vi.advanceTimersByTimeAsync(1_000);
    expect(updater.state).toEqual({
      phase: 'error',
      stage: 'download',
      kind: 'stalled',
      message: 'no data received for 45 s',
      version: '1.17.0',
      notes: '## Fixes',
    });
    expect(breadcrumbs()).toContain('update.download.stalled 500');
    first.onEvent({ event: 'Progress', data: { chunkLength: 500 } });
    first.done.resolve();
    await flushPromises();
    expect(phase(updater)).toBe('error');

    updater.retry();
    expect(updater.state).toMatchObject({ phase: 'downloading', received: 0 });
    expect(plugin.downloads).toHaveLength(2);
  });

  it('keeps going while data arrives more often than every 45 s', async () => {
    const updater = makeUpdater(false);
    await available(updater);
    updater.download();
    for (let i = 0; i < 4; i++) {
      await vi.advanceTimersByTimeAsync(40_000);
      plugin.lastDownload.onEvent({ event: 'Progress', data: { chunkLength: 1 } });
    }
    expect(updater.state).toMatchObject({ phase: 'downloading', received: 4 });
  });

  it('goes back to the offer on cancel, and what the cancelled transfer does later changes nothing', async () => {
    const updater = makeUpdater(false);
    await available(updater);
    updater.download();
    const cancelled = plugin.lastDownload;
    updater.cancel();
    expect(updater.state).toEqual({ phase: 'available', version: '1.17.0', notes: '## Fixes' });
    cancelled.onEvent({ event: 'Progress', data: { chunkLength: 10 } });
    cancelled.done.reject('signature verification failed');
    await vi.advanceTimersByTimeAsync(60_000);
    expect(updater.state).toEqual({ phase: 'available', version: '1.17.0', notes: '## Fixes' });
    expect(breadcrumbs()).toContain('update.download.cancelled');
  });

  it('drops a dismissed download\u2019s success', async () => {
    const updater = makeUpdater(false);
    await available(updater);
    updater.download();
    updater.dismiss();
    plugin.lastDownload.done.resolve();
    await flushPromises();
    expect(updater.state).toEqual({ phase: 'idle' });
  });

  it('fails with the kind of the error, and the retry downloads again', async () => {
    const updater = makeUpdater(false);
    await available(updater);
    updater.download();
    plugin.lastDownload.done.reject('signature: the package does not match its minisign signature');
    await flushPromises();
    expect(updater.state).toMatchObject({ phase: 'error', stage: 'download', kind: 'signature' });
    expect(breadcrumbs()).toContain('update.download.failed signature');
    updater.retry();
    expect(phase(updater)).toBe('downloading');
  });

  it('is not started before an update was found', () => {
    const updater = makeUpdater(false);
    updater.download();
    expect(phase(updater)).toBe('idle');
    expect(plugin.downloads).toHaveLength(0);
  });

  it('lets a manual check run beside a download without stopping it', async () => {
    const updater = makeUpdater(false);
    await available(updater);
    updater.download();
    updater.checkNow();
    expect(phase(updater)).toBe('checking');
    plugin.lastDownload.done.resolve();
    await flushPromises();
    expect(phase(updater)).toBe('ready');
  });
});

describe('installing', () => {
  async function ready(updater: Updater) {
    await available(updater);
    updater.download();
    plugin.lastDownload.done.resolve();
    await flushPromises();
  }

  it('installs and restarts', async () => {
    const updater = makeUpdater(false);
    await ready(updater);
    updater.install();
    expect(updater.state).toEqual({ phase: 'installing', version: '1.17.0' });
    plugin.installs[0]!.resolve();
    await flushPromises();
    expect(plugin.restarts).toBe(1);
  });

  it('fails on a refused install or restart, and the retry installs again', async () => {
    const updater = makeUpdater(false);
    await ready(updater);
    updater.install();
    plugin.installs[0]!.reject('cannot write the program folder: Permission denied');
    await flushPromises();
    expect(updater.state).toEqual({
      phase: 'error',
      stage: 'install',
      kind: 'other',
      message: 'cannot write the program folder: Permission denied',
      version: '1.17.0',
      notes: '## Fixes',
    });
    plugin.restartFails = true;
    updater.retry();
    expect(phase(updater)).toBe('installing');
    plugin.installs[1]!.resolve();
    await flushPromises();
    expect(updater.state).toMatchObject({ phase: 'error', stage: 'install' });
    expect(breadcrumbs().filter((b) => b.startsWith('update.install'))).toEqual([
      'update.install 1.17.0',
      'update.install.failed other',
      'update.install 1.17.0',
      'update.install.failed other',
    ]);
  });

  it('is refused before the package is ready', async () => {
    const updater = makeUpdater(false);
    await available(updater);
    updater.install();
    expect(phase(updater)).toBe('available');
  });
});

describe('error kinds', () => {
  it.each<[unknown, UpdateErrorKind]>([
    ['signature verification failed', 'signature'],
    ['minisign: untrusted comment missing', 'signature'],
    ['could not VERIFY the package', 'signature'],
    ['operation timed out after 30000 ms', 'timeout'],
    [new Error('TimedOut'), 'timeout'],
    ['Request time out', 'timeout'],
    ['could not connect to the update server: Connection refused', 'network'],
    ['DNS lookup failed', 'network'],
    ['error sending request', 'network'],
    ['the program folder is read-only', 'other'],
    // The first rule wins: a time-out while verifying is a signature matter.
    ['timed out while verifying', 'signature'],
  ])('%s is %s', (error, kind) => {
    expect(classifyUpdateError(error)).toBe(kind);
  });
});

describe('versions and the required-update gate', () => {
  it.each<[string, readonly number[] | null]>([
    ['1.16.0', [1, 16, 0]],
    [' 1.16.0-beta ', [1, 16, 0]],
    ['10.0.12.4', [10, 0, 12]],
    ['v1.16.0', null],
    ['1.16', null],
    ['', null],
  ])('reads "%s"', (text, version) => {
    expect(parseVersion(text)).toEqual(version);
  });

  it.each<[string, string, number | null]>([
    ['1.16.0', '1.16.1', -1],
    ['1.16.0', '1.9.9', 1],
    ['2.0.0', '2.0.0-rc1', 0],
    ['1.16.0', 'v1.17.0', null],
  ])('compares %s with %s', (a, b, order) => {
    expect(compareVersions(a, b)).toBe(order);
  });

  it.each<[string, UpdateRequirement | null, string | null, boolean]>([
    ['no record', null, '1.16.0', false],
    ['not required', { updateRequired: false, minSupported: '9.0.0' }, '1.16.0', false],
    ['an older running version', { updateRequired: true, minSupported: '1.16.1' }, '1.16.0', true],
    ['the same version', { updateRequired: true, minSupported: '1.16.0' }, '1.16.0', false],
    ['an unreadable minimum', { updateRequired: true, minSupported: 'v1.17.0' }, '1.16.0', false],
    ['the latest without a minimum', { updateRequired: true, latest: '1.17.0' }, '1.16.0', true],
    [
      'a minimum before the latest',
      { updateRequired: true, minSupported: '1.15.0', latest: '1.17.0' },
      '1.16.0',
      false,
    ],
    ['an unknown running version', { updateRequired: true, latest: '1.17.0' }, null, false],
  ])('%s', (_name, requirement, running, required) => {
    expect(isUpdateRequired(running, requirement)).toBe(required);
  });
});
