import { act } from 'react';
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { assistantStore, PROBLEM_REPORT_MS, resetAssistantStoreForTests } from '../assistant/store';
import { resetAppInfoForTests } from '../shared/appInfo';
import { initI18n } from '../i18n';
import { setTransport } from '../ipc';
import { startFakeService, type FakeService } from '../test/fakeService';
import { useTestRoot } from '../test/reactRoot';
import { flushPromises, scriptedBackEnd, type BackEndScript } from '../test/scriptedTransport';
import { clearFeedbackDraft, feedbackDraft, presetFeedbackDraft } from './draft';
import { FeedbackDialog, type FeedbackDialogProps } from './FeedbackDialog';

let service: FakeService;

beforeAll(async () => {
  await initI18n();
  service = await startFakeService();
});

afterAll(async () => {
  await service.close();
});

const runningFm26 = {
  context_edition: 'fm26',
  running: [{ pid: 41, identity: { edition: 'fm26', major: 26, build: '26.2.1', status: 'supported' } }],
  selected_pid: 41,
  active: { edition: 'fm26', major: 26, build: '26.2.1', source: 'steam', status: 'supported' },
  capabilities: [],
  installs: [],
};

const shell: BackEndScript = {
  'plugin:app|version': () => '1.16.0',
  sys_windows_version: () => '',
  compat_status: () => runningFm26,
  read_app_log: () => ({ text: 'log line\n', bytes: 9 }),
};

const view = useTestRoot();
let closed: number;

beforeEach(() => {
  window.localStorage.clear();
  clearFeedbackDraft();
  resetAppInfoForTests();
  scriptedBackEnd(shell);
  closed = 0;
});

afterEach(() => {
  service.requests.length = 0;
  service.answer(() => ({ status: 200 }));
  setTransport(undefined);
});

const dialog = () => document.querySelector<HTMLElement>('[data-testid="feedback-dialog"]');
const textarea = () => dialog()!.querySelector('textarea')!;
const button = (text: string) =>
  [...document.querySelectorAll<HTMLButtonElement>('button')].find((b) => b.textContent === text);
const sendButton = () => document.querySelector<HTMLButtonElement>('[data-testid="feedback-send"]')!;

async function open(props: Partial<FeedbackDialogProps> = {}) {
  await act(async () => {
    view.root.render(<FeedbackDialog onClose={() => (closed += 1)} {...props} />);
    await flushPromises();
  });
}

function close() {
  act(() => view.root.render(<></>));
}

function type(text: string) {
  act(() => {
    Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, 'value')!.set!.call(textarea(), text);
    textarea().dispatchEvent(new Event('input', { bubbles: true }));
  });
}

async function send(requests: number) {
  await act(async () => {
    sendButton().click();
    await service.received(requests);
    await flushPromises();
  });
  // The answer is read over the network; wait until the dialog has taken it in.
  for (let i = 0; i < 50 && sendButton() && sendButton().textContent === 'Sending…'; i++)
    await act(async () => new Promise((resolve) => setTimeout(resolve, 10)));
}

describe('the feedback dialog', () => {
  it('starts as an idea and follows the chosen kind in its title, hints and placeholder', async () => {
    await open();
    expect(dialog()!.querySelector('h2')!.textContent).toBe('Suggest an improvement');
    expect(button('💡 Idea')!.getAttribute('aria-pressed')).toBe('true');
    expect(textarea().placeholder).toBe('A column I wish existed, a role to add, a screen idea…');
    expect(textarea().maxLength).toBe(2000);
    act(() => button('🐞 Bug')!.click());
    expect(dialog()!.querySelector('h2')!.textContent).toBe('Report a bug');
    expect(dialog()!.textContent).toContain('· what you did, what you expected, and what happened instead');
    expect(textarea().placeholder).toBe('What happened, and what did you expect?');
  });

  it('cannot send blanks, and sends the trimmed text with the diagnostic text and the log', async () => {
    window.localStorage.setItem('fmt_interest27_experimental', '1');
    await open({
      feature: 'staff',
      saveType: '1.16.0 · plugin/2.1',
      connError: 'compat:read_refused:fm27:27.0.1',
    });
    expect(sendButton().disabled).toBe(true);
    type('   ');
    expect(sendButton().disabled).toBe(true);
    type('  The staff table forgets its sort  ');
    expect(sendButton().disabled).toBe(false);
    await send(1);
    const body = service.requests[0]!.json!;
    expect(body).toMatchObject({
      kind: 'idea',
      message: 'The staff table forgets its sort',
      appVersion: '1.16.0',
      saveType:
        'game=fm26 26.2.1 ok · data=fm26 · at=staff · err=read_refused/fm27 · i27=exp · 1.16.0 · plugin/2.1',
      log: btoa('log line\n'),
      logName: 'diredirid.oze',
      logBytes: 9,
    });
    expect(body.clientRequestId).toMatch(/^[0-9a-f-]{36}$/);
    expect(document.querySelector('[data-testid="feedback-thanks"]')!.textContent).toContain(
      'Your idea went straight to the developer.',
    );
    act(() => button('Done')!.click());
    expect(closed).toBe(1);
  });

  it('keeps kind, text and request id across a failed send and a reopening, and starts afresh after a success', async () => {
    service.answer(() => ({ status: 429, headers: { 'Retry-After': '30' } }));
    await open();
    act(() => button('Other')!.click());
    type('Second attempt');
    await send(1);
    expect(document.querySelector('[data-testid="feedback-error"]')!.textContent).toBe(
      'Too many messages — try again in 30s.',
    );
    close();
    await open();
    expect(button('Other')!.getAttribute('aria-pressed')).toBe('true');
    expect(textarea().value).toBe('Second attempt');
    service.answer(() => ({ status: 200, body: '{"id":"m1"}' }));
    await send(2);
    const [first, second] = service.requests;
    expect(second!.json!.clientRequestId).toBe(first!.json!.clientRequestId);
    expect(feedbackDraft()).toBeNull();
    close();

    await open();
    expect(button('💡 Idea')!.getAttribute('aria-pressed')).toBe('true');
    expect(textarea().value).toBe('');
    type('Third');
    await send(3);
    expect(service.requests[2]!.json!.clientRequestId).not.toBe(first!.json!.clientRequestId);
  });

  it('opens with the kind asked for over the draft\u2019s, and with a preset draft\u2019s text', async () => {
    await open();
    type('an idea');
    close();
    await open({ initialKind: 'bug' });
    expect(dialog()!.querySelector('h2')!.textContent).toBe('Report a bug');
    expect(textarea().value).toBe('an idea');
    close();
    presetFeedbackDraft('bug', 'FM Tessary build report\nedition=fm27');
    await open();
    expect(textarea().value).toBe('FM Tessary build report\nedition=fm27');
    expect(button('🐞 Bug')!.getAttribute('aria-pressed')).toBe('true');
  });

  it.each<[string, string, number, string]>([
    ['a reported problem', 'openrouter', 0, 'ai=openrouter · aiErr=rate_limited'],
    [
      'a problem reported 30 minutes ago',
      'openrouter',
      PROBLEM_REPORT_MS,
      'ai=openrouter · aiErr=rate_limited',
    ],
    ['a problem reported longer ago', 'openrouter', PROBLEM_REPORT_MS + 1, 'ai=openrouter'],
    ['a problem of another provider', 'groq', 0, 'ai=groq~exp'],
  ])('sends the assistant of the store with %s', async (_label, current, elapsed, parts) => {
    const reported = Date.parse('2026-12-20T10:00:00Z');
    vi.useFakeTimers({ toFake: ['Date'] });
    try {
      vi.setSystemTime(reported);
      resetAssistantStoreForTests();
      assistantStore.getState().setProvider({ id: 'openrouter' });
      assistantStore.getState().recordProblem('openrouter', 'rate_limited');
      assistantStore.getState().setProvider({ id: current });
      vi.setSystemTime(reported + elapsed);
      scriptedBackEnd({ 'plugin:app|version': () => '1.16.0', sys_windows_version: () => '' });
      await open({ feature: 'assistant' });
      type('The assistant stalls');
      await send(1);
      expect(service.requests[0]!.json!.saveType).toBe(`game=? · at=assistant · ${parts}`);
    } finally {
      vi.useRealTimers();
      window.localStorage.clear();
      resetAssistantStoreForTests();
    }
  });

  it('sends "game=?" without a game status and leaves out the log it cannot read', async () => {
    scriptedBackEnd({ 'plugin:app|version': () => '1.16.0', sys_windows_version: () => '' });
    await open({ feature: 'connect' });
    type('No game here');
    await send(1);
    const body = service.requests[0]!.json!;
    expect(body.saveType).toBe('game=? · at=connect');
    expect(body.log).toBeUndefined();
  });

  it('shows the network text and keeps the draft when the service cannot be reached', async () => {
    service.answer(() => ({ status: 503 }));
    await open();
    type('Server down?');
    await send(1);
    expect(document.querySelector('[data-testid="feedback-error"]')!.textContent).toBe(
      'Something went wrong sending that — please try again.',
    );
    expect(sendButton().disabled).toBe(false);
    expect(feedbackDraft()).toMatchObject({ text: 'Server down?' });
  });

  it('closes on Escape at any time, keeping the draft', async () => {
    await open();
    type('half written');
    act(() => {
      textarea().dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }));
    });
    expect(closed).toBe(1);
    expect(feedbackDraft()).toMatchObject({ kind: 'idea', text: 'half written' });
  });
});
