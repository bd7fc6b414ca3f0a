import { act } from 'react';
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { resetAppInfoForTests } from '../shared/appInfo';
import { clearFeedbackDraft } from '../feedback';
import { initI18n } from '../i18n';
import { setTransport, type InvokeArgs } from '../ipc';
import type { ManagedScope, ReadStatus } from '../saves/types';
import { appStore, resetAppStoreForTests, type AppState } from '../store';
import { startFakeService, type FakeService } from '../test/fakeService';
import { useTestRoot } from '../test/reactRoot';
import { flushPromises, ScriptedTransport } from '../test/scriptedTransport';
import { setUpdateRequirement } from '../updater';
import { resetUpdaterPluginForTests } from '../updater/plugin';
import { resetCrashReportsForTests } from '../usage/crashReports';
import { resetUsageStatsForTests } from '../usage/usageStats';
import { AppFrame } from './AppFrame';
import { feedbackContext, readerInfo } from './feedbackContext';

const view = useTestRoot();
// Each case draws the whole frame, which takes a while on a busy machine.
vi.setConfig({ testTimeout: 20_000 });
let service: FakeService;
let transport: ScriptedTransport;
let answers: Record<string, (args: InvokeArgs) => unknown>;

beforeAll(async () => {
  await initI18n();
  service = await startFakeService();
});

afterAll(async () => {
  await service.close();
});

beforeEach(() => {
  window.localStorage.clear();
  window.localStorage.setItem('fmt_lang_setup', '1');
  window.localStorage.setItem('fmt_discord_seen', '1');
  resetAppInfoForTests();
  resetAppStoreForTests();
  resetUsageStatsForTests();
  resetCrashReportsForTests();
  resetUpdaterPluginForTests();
  setUpdateRequirement(null);
  clearFeedbackDraft();
  answers = {
    'plugin:app|version': () => '1.16.0',
    'plugin:updater|check': () => null,
    compat_build_report: () => 'FM Tessary build report',
  };
  transport = new ScriptedTransport(async (command, args) => answers[command]?.(args) ?? null);
  setTransport(transport);
});

afterEach(() => {
  service.requests.length = 0;
  setTransport(undefined);
  resetCrashReportsForTests();
  vi.restoreAllMocks();
});

const scope = {
  managed_club_id: 10,
  managed_club_name: 'Town',
  managed_nation_id: null,
  managed_nation_name: null,
  roster: [],
} as unknown as ManagedScope;

async function renderFrame(state: Partial<AppState>) {
  appStore.setState(state);
  await act(async () => {
    view.root.render(<AppFrame />);
    await flushPromises();
  });
}

const inApp: Partial<AppState> = {
  phase: 'app',
  connState: 'connected',
  scope,
  readStatus: { save_id: 's1', reader_version: '1.16.0', plugin_version: null } as ReadStatus,
};

const button = (text: string) =>
  [...document.querySelectorAll<HTMLButtonElement>('button')].find((b) => b.textContent === text);
const feedbackDialog = () => document.querySelector<HTMLElement>('[data-testid="feedback-dialog"]');

describe('the frame\u2019s feedback switch', () => {
  it('opens the form from the header\u2019s feedback button with the current view', async () => {
    await renderFrame({ ...inApp, view: 'staff' });
    const header = document.querySelector<HTMLButtonElement>('button.header-feedback')!;
    expect(header.disabled).toBe(false);
    await act(async () => header.click());
    expect(feedbackDialog()!.querySelector('h2')!.textContent).toBe('Suggest an improvement');
    act(() => button('Cancel')!.click());
    expect(feedbackDialog()).toBeNull();
  });

  it('opens a bug report from the connect screen, and the build details preset its text', async () => {
    await renderFrame({
      phase: 'connect',
      connState: 'error',
      connError: 'compat:read_refused:no_players:26.2.1',
    });
    await act(async () => button('Report a bug')!.click());
    expect(feedbackDialog()!.querySelector('h2')!.textContent).toBe('Report a bug');
    act(() => button('Cancel')!.click());
    await act(async () => {
      button('Send build details')!.click();
      await flushPromises();
    });
    expect(feedbackDialog()!.querySelector('textarea')!.value).toBe('FM Tessary build report');
  });

  it('tells the form where the user was', () => {
    const place = {
      connState: 'connected',
      connError: null,
      selectedUid: null,
      view: 'team',
      readStatus: null,
    } as const;
    expect(feedbackContext(place)).toEqual({ feature: 'team', connError: undefined, saveType: undefined });
    expect(feedbackContext({ ...place, selectedUid: 5 }).feature).toBe('tessary');
    expect(feedbackContext({ ...place, connState: 'error', connError: 'db: locked' })).toMatchObject({
      feature: 'connect',
      connError: 'db: locked',
    });
    const status = (reader: string | null, plugin: string | null) =>
      ({ reader_version: reader, plugin_version: plugin }) as ReadStatus;
    expect(readerInfo(status('1.16.0', '2.1'))).toBe('1.16.0 · plugin/2.1');
    expect(readerInfo(status(null, null))).toBe('native');
    expect(readerInfo(status('x'.repeat(130), null))).toHaveLength(120);
  });
});

describe('the frame\u2019s updater', () => {
  it('checks from the about dialog through the updater\u2019s handle', async () => {
    await renderFrame(inApp);
    const brand = document.querySelector<HTMLButtonElement>('button[aria-label="About FM Tessary"]');
    await act(async () => brand!.click());
    await act(async () => {
      button('Check for updates')!.click();
      await flushPromises();
    });
    expect(document.querySelector('[aria-label="About FM Tessary"][role="dialog"]')).toBeNull();
    expect(transport.calls.filter((c) => c.command === 'plugin:updater|check')).toHaveLength(2);
    expect(document.querySelector('[data-testid="update-dialog"] h2')!.textContent).toBe("You're up to date");
  });

  it('shows only the required-update screen while the running version is too old', async () => {
    answers['plugin:updater|check'] = () => ({
      rid: 1,
      version: '1.18.0',
      body: '',
      required: true,
      minSupported: '1.17.0',
    });
    await renderFrame(inApp);
    await act(async () => flushPromises());
    expect(document.querySelector('[data-testid="required-update"]')).not.toBeNull();
    expect(document.querySelector('header')).toBeNull();
    expect(document.querySelector('[data-testid="update-dialog"]')).toBeNull();
    expect(document.querySelector('[data-testid="title-text"]')!.textContent).toBe('Update required');
    expect(document.body.textContent).toContain('(v1.18.0)');
  });

  it('keeps the app when the required version is the running one', async () => {
    answers['plugin:updater|check'] = () => ({
      rid: 1,
      version: '1.18.0',
      body: '',
      required: true,
      minSupported: '1.16.0',
    });
    await renderFrame(inApp);
    expect(document.querySelector('[data-testid="required-update"]')).toBeNull();
    expect(document.querySelector('[data-testid="update-dialog"] h2')!.textContent).toBe(
      'Update available — v1.18.0',
    );
  });
});

describe('the frame\u2019s usage statistics', () => {
  const counts = () => JSON.parse(window.localStorage.getItem('fmt_feature_counts') ?? '{}') as object;

  it('counts views, lenses and profiles while usage statistics are on, and sends the report once', async () => {
    window.localStorage.setItem('fmt_telemetry_on', '1');
    service.answer(() => ({ status: 500 }));
    await renderFrame({ ...inApp, view: 'player', mode: 'full' });
    await service.received(1);
    expect(counts()).toEqual({ view_player: 1, mode_full: 1 });
    act(() => appStore.getState().navigate({ view: 'staff', uid: null }));
    act(() => appStore.setState({ mode: 'scout' }));
    act(() => appStore.setState({ selectedUid: 3 }));
    act(() => appStore.setState({ selectedUid: 4 }));
    expect(counts()).toEqual({ view_player: 1, mode_full: 1, view_staff: 1, mode_scout: 1, tessary: 2 });
    expect(service.requests.map((r) => r.path)).toEqual(['/api/telemetry']);
  });

  it('counts nothing while they are off', async () => {
    await renderFrame({ ...inApp, view: 'player' });
    expect(window.localStorage.getItem('fmt_feature_counts')).toBeNull();
    expect(service.requests).toHaveLength(0);
  });
});
