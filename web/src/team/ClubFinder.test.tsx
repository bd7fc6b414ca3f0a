import { act } from 'react';
import { afterEach, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { initI18n } from '../i18n';
import { setTransport } from '../ipc';
import { setFlagOn } from '../prefs';
import { resetAppStoreForTests } from '../store';
import { useTestRoot } from '../test/reactRoot';
import { ScriptedTransport, flushPromises } from '../test/scriptedTransport';
import { ClubFinder } from './ClubFinder';

const view = useTestRoot();

beforeAll(async () => {
  await initI18n();
});
beforeEach(() => {
  window.localStorage.clear();
  resetAppStoreForTests();
  setTransport(new ScriptedTransport(async () => []));
});
afterEach(() => setTransport(undefined));

async function render() {
  await act(async () => {
    view.root.render(<ClubFinder lens="full" onOpenClub={() => {}} />);
    await flushPromises();
  });
}

describe('the club finder’s header', () => {
  it('is the newer header, or the classic one with a team icon when the clubs layout is off', async () => {
    await render();
    const next = view.container.querySelector('.finder-head')!;
    expect(next.classList.contains('next')).toBe(true);
    expect(next.querySelector('svg')).toBeNull();
    expect(next.textContent).toContain('Find a club');

    view.remount();
    setFlagOn('ui.next.clubs', false);
    await render();
    const classic = view.container.querySelector('.finder-head')!;
    expect(classic.classList.contains('classic')).toBe(true);
    expect(classic.querySelector('svg')).not.toBeNull();
    expect(classic.textContent).toContain('Browse by nation & competition');
  });
});
