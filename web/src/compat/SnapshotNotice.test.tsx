import { act } from 'react';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { initI18n } from '../i18n';
import { setTransport } from '../ipc';
import { useTestRoot } from '../test/reactRoot';
import { flushPromises, ScriptedTransport } from '../test/scriptedTransport';
import { SnapshotNotice, type SnapshotNoticeProps } from './SnapshotNotice';

beforeAll(async () => {
  await initI18n();
});

describe('snapshot notice', () => {
  const view = useTestRoot();
  let props: Required<SnapshotNoticeProps>;

  beforeEach(() => {
    props = { detail: null, onTryAgain: vi.fn(), onDismiss: vi.fn(), onOpenFeedback: vi.fn() };
  });

  afterEach(() => setTransport(undefined));

  const render = (overrides: Partial<SnapshotNoticeProps>) =>
    act(() => view.root.render(<SnapshotNotice {...props} {...overrides} />));
  const notice = () => view.container.querySelector<HTMLElement>('[data-testid="snapshot-notice"]');
  const button = (text: string) =>
    [...view.container.querySelectorAll('button')].find((b) => b.textContent === text);

  it.each([
    [null, "Football Manager isn't running.", false],
    [
      'compat:read_refused:no_players:26.2.1',
      'FM Tessary connected to Football Manager (26.2.1) but found no players, so nothing was saved and your earlier data is unchanged. Load your career in the game (not the main menu or a loading screen), then try Read again.',
      true,
    ],
    ['db: disk I/O error', 'db: disk I/O error', false],
  ])('gives the reason for %s and offers the build report only for a refusal', (detail, reason, report) => {
    render({ detail });
    expect(notice()?.getAttribute('role')).toBe('status');
    expect(notice()?.querySelector('p')?.textContent).toBe(
      `You're viewing your saved data from the last successful read. The latest read wasn't saved: ${reason}`,
    );
    expect(button('Send build details') !== undefined).toBe(report);
  });

  it('hands Try again and Dismiss to the page', () => {
    render({});
    act(() => button('Try again')!.click());
    act(() => button('Dismiss')!.click());
    expect(props.onTryAgain).toHaveBeenCalledTimes(1);
    expect(props.onDismiss).toHaveBeenCalledTimes(1);
  });

  it('opens the bug report with the build report of a refused read', async () => {
    setTransport(new ScriptedTransport(async () => 'report text'));
    render({ detail: 'compat:read_refused:fm27_contract:steam:27.0.0+2486695' });
    await act(async () => {
      button('Send build details')!.click();
      await flushPromises();
    });
    expect(props.onOpenFeedback).toHaveBeenCalledWith({ kind: 'bug', text: 'report text' });
  });
});
