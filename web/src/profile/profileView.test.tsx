import { act } from 'react';
import { fogForRow } from '../scout/fog';
import { afterEach, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { initI18n } from '../i18n';
import { setTransport } from '../ipc';
import { installRoleCatalogue } from '../roles';
import { appStore, resetAppStoreForTests } from '../store';
import { readStatus } from '../test/readStatus';
import { useTestRoot } from '../test/reactRoot';
import { flushPromises, ScriptedTransport } from '../test/scriptedTransport';
import { profileRecord, TEST_ROLES } from './profileView.fixtures';
import { PlayerProfileView, type PlayerProfileViewProps } from './ProfileView';

const testRoot = useTestRoot();

beforeAll(async () => {
  await initI18n();
});
beforeEach(() => {
  localStorage.clear();
  resetAppStoreForTests();
  appStore.setState({ readStatus: readStatus({ save_id: 'career' }) });
  installRoleCatalogue(TEST_ROLES);
});
afterEach(() => installRoleCatalogue([]));

/** A back end whose profile answers wait for the test; every other command answers at once. */
function backEnd() {
  const transport = new ScriptedTransport();
  setTransport(transport);
  const profileCalls = () => transport.calls.filter((c) => c.command === 'db_query_player_tessary');
  const answerOthers = () => {
    for (const call of transport.calls) {
      if (call.command === 'db_query_player_tessary') continue;
      call.answer.resolve(call.command === 'db_query_player_progression' ? null : []);
    }
  };
  return { transport, profileCalls, answerOthers };
}

function render(props: Partial<PlayerProfileViewProps> = {}) {
  const full: PlayerProfileViewProps = {
    uid: 1001,
    mode: 'full',
    onNav: () => {},
    hasPrev: false,
    hasNext: false,
    onOpenClub: () => {},
    onOpenNation: () => {},
    ...props,
  };
  act(() => testRoot.root.render(<PlayerProfileView {...full} />));
}

const text = () => testRoot.container.textContent ?? '';

async function settle() {
  await act(async () => {
    await flushPromises();
  });
}

describe('the profile view', () => {
  it('shows "Loading tessary…" until the record arrives, then his name, FM ID, tiles and facts', async () => {
    const { profileCalls } = backEnd();
    render();
    expect(text()).toContain('Loading tessary…');
    profileCalls()[0]!.answer.resolve(profileRecord());
    await settle();
    expect(testRoot.container.querySelector('h1')?.textContent).toBe('Aaron Striker');
    expect(text()).toContain('FM ID 1001');
    expect(text()).toContain('Ability');
    expect(text()).toContain('potential 160');
    expect(text()).toContain('Advanced Forward');
    expect(text()).toContain('Details');
    expect(appStore.getState().viewedClubId).toBe(50);
  });

  it('drops a late answer for the player shown before', async () => {
    const { profileCalls } = backEnd();
    render({ uid: 1001 });
    render({ uid: 2002 });
    profileCalls()[1]!.answer.resolve(profileRecord({ uid: 2002, common_name: 'Second Man' }));
    await settle();
    profileCalls()[0]!.answer.resolve(profileRecord());
    await settle();
    expect(testRoot.container.querySelector('h1')?.textContent).toBe('Second Man');
  });

  it('keeps the shown record while a reload after Scout data were populated is on its way', async () => {
    const { profileCalls } = backEnd();
    render();
    profileCalls()[0]!.answer.resolve(profileRecord());
    await settle();
    act(() => appStore.setState({ knowledgeEpoch: 1 }));
    expect(profileCalls()).toHaveLength(2);
    expect(testRoot.container.querySelector('h1')?.textContent).toBe('Aaron Striker');
    // A failing reload keeps the old record too.
    profileCalls()[1]!.answer.reject('database is locked');
    await settle();
    expect(testRoot.container.querySelector('h1')?.textContent).toBe('Aaron Striker');
  });

  it('says when the player is not in the save, and offers "Try again" after a failure', async () => {
    const { profileCalls } = backEnd();
    render();
    profileCalls()[0]!.answer.resolve(null);
    await settle();
    expect(testRoot.container.querySelector('[data-testid="tessary-load-fail"]')?.textContent).toContain(
      'Player not found',
    );
    expect(testRoot.container.querySelector('button')).toBeNull();

    render({ uid: 3003 });
    profileCalls()[1]!.answer.reject('boom');
    await settle();
    expect(text()).toContain("This profile couldn't be loaded");
    const retry = [...testRoot.container.querySelectorAll('button')].find(
      (b) => b.textContent === 'Try again',
    )!;
    act(() => retry.click());
    expect(profileCalls()).toHaveLength(3);
    profileCalls()[2]!.answer.resolve(profileRecord({ uid: 3003 }));
    await settle();
    expect(testRoot.container.querySelector('h1')?.textContent).toBe('Aaron Striker');
  });

  it('writes the layout choice to fmt_layout and hides the switch in Moneyball', async () => {
    const { profileCalls, answerOthers } = backEnd();
    render();
    profileCalls()[0]!.answer.resolve(profileRecord());
    answerOthers();
    await settle();
    const focus = [...testRoot.container.querySelectorAll('button')].find((b) => b.textContent === 'Focus')!;
    act(() => focus.click());
    expect(localStorage.getItem('fmt_layout')).toBe('B');
    expect(testRoot.container.querySelector('[data-testid="tessary"]')?.getAttribute('data-layout')).toBe(
      'B',
    );
    render({ mode: 'moneyball' });
    await settle();
    expect(testRoot.container.querySelector('[role="group"]')).toBeNull();
    expect(testRoot.container.querySelector('[data-testid="tessary"]')?.getAttribute('data-layout')).toBe(
      'moneyball',
    );
    expect(localStorage.getItem('fmt_layout')).toBe('B');
  });

  it('in Scout shows fogged attributes and reveals the player after the confirmation', async () => {
    const { profileCalls, answerOthers } = backEnd();
    render({ mode: 'scout' });
    profileCalls()[0]!.answer.resolve(profileRecord());
    answerOthers();
    await settle();
    const value = (key: string) =>
      testRoot.container.querySelector(`[data-attr="${key}"] .aval`)?.textContent ?? null;
    // The fog the profile shows is the computed one, the same as the lists show.
    const fog = fogForRow(profileRecord());
    const shown = (key: string, truth: number) => {
      const entry = fog[key];
      if (entry === 'unknown') return '—';
      return entry === undefined || entry === 'exact' ? String(truth) : `${entry.lo}–${entry.hi}`;
    };
    const fogged = shown('Pace', 15);
    expect(fogged).toMatch(/^\d+–\d+$/);
    expect(value('Pace')).toBe(fogged);
    expect(value('Dribbling')).toBe(shown('Dribbling', 14));
    expect(value('Finishing')).toBe(shown('Finishing', 16));
    expect(text()).toContain('Scouting');
    expect(text()).toContain('40%');
    const reveal = [...testRoot.container.querySelectorAll('button')].find(
      (b) => b.textContent === 'Reveal attributes',
    )!;
    act(() => reveal.click());
    const confirm = [...document.querySelectorAll('button')].find((b) => b.textContent === 'Reveal')!;
    expect(document.body.textContent).toContain('Reveal true attributes?');
    act(() => confirm.click());
    await settle();
    expect(JSON.parse(localStorage.getItem('fmt_reveal_attrs.career')!)).toEqual([1001]);
    expect(value('Pace')).toBe('15');
    const hide = [...testRoot.container.querySelectorAll('button')].find(
      (b) => b.textContent === 'Hide again',
    )!;
    act(() => hide.click());
    expect(JSON.parse(localStorage.getItem('fmt_reveal_attrs.career')!)).toEqual([]);
    expect(value('Pace')).toBe(fogged);
  });

  it('never offers the reveal for an own player or a fully scouted one', async () => {
    const { profileCalls, answerOthers } = backEnd();
    render({ mode: 'scout' });
    profileCalls()[0]!.answer.resolve(profileRecord({ scout_percentile: 100 }));
    answerOthers();
    await settle();
    expect(text()).not.toContain('Reveal attributes');
    render({ mode: 'scout', uid: 4004 });
    profileCalls()[1]!.answer.resolve(profileRecord({ uid: 4004, is_ours: true }));
    await settle();
    expect(text()).not.toContain('Reveal attributes');
    expect(text()).toContain('complete knowledge');
  });

  it('in Full with the ability hidden shows the performance tile and no projections', async () => {
    appStore.setState({ hideAbility: true });
    const { profileCalls, answerOthers } = backEnd();
    render();
    profileCalls()[0]!.answer.resolve(profileRecord({ age: 18, ca: 100, pa: 190 }));
    answerOthers();
    await settle();
    const tiles = testRoot.container.querySelector('.tiles')?.textContent ?? '';
    expect(tiles).toContain('Performance');
    expect(tiles).not.toContain('Ability');
    expect(testRoot.container.querySelectorAll('.proj, .cue')).toHaveLength(0);
    expect(text()).not.toContain('→');

    appStore.setState({ hideAbility: false });
    render({ uid: 1001, mode: 'full' });
    await settle();
    expect(testRoot.container.querySelector('.tiles')?.textContent).toContain('potential 190');
    expect(text()).toContain('→');
  });

  it('hands the compare tray the reduced record', async () => {
    const { profileCalls, answerOthers } = backEnd();
    render();
    profileCalls()[0]!.answer.resolve(profileRecord({ stats: { apps: 12, goals: 4 } }));
    answerOthers();
    await settle();
    const compare = [...testRoot.container.querySelectorAll('button')].find(
      (b) => b.textContent === 'Compare',
    )!;
    act(() => compare.click());
    expect(appStore.getState().compare).toEqual([
      expect.objectContaining({
        uid: 1001,
        common_name: 'Aaron Striker',
        apps: 12,
        goals: 4,
        minutes: null,
        is_retiring: false,
      }),
    ]);
  });

  it('walks the team-mates in the club order fetched by ability', async () => {
    const { transport, profileCalls } = backEnd();
    render();
    profileCalls()[0]!.answer.resolve(profileRecord());
    await settle();
    const mates = transport.calls.find(
      (c) =>
        c.command === 'db_query_players' &&
        ((c.args as { filter: Record<string, unknown> }).filter.club_id ?? null) !== null,
    )!;
    expect((mates.args as Record<string, unknown>).filter).toMatchObject({
      club_id: 50,
      limit: 80,
      sort_by: 'ca',
      sort_dir: 'desc',
      hide_retiring: false,
    });
    mates.answer.resolve([{ uid: 7 }, { uid: 1001 }, { uid: 9 }]);
    await settle();
    expect(text()).toContain('Northfield · 2/3');
    const nextMate = testRoot.container.querySelector('button[title="Next team-mate"]') as HTMLButtonElement;
    act(() => nextMate.click());
    expect(appStore.getState().selectedUid).toBe(9);
  });

  // Where "Will they join you?" sits: before Season statistics, after Personality & traits in the newer
  // styling and after the progression chart and notes in the classic one.
  it.each<[string, { classic: boolean; layout: 'A' | 'B' }, string]>([
    ['Columns', { classic: false, layout: 'A' }, 'persona'],
    ['Focus', { classic: false, layout: 'B' }, 'persona'],
    ['classic Columns', { classic: true, layout: 'A' }, 'nx-tessary-progress'],
  ])('places "Will they join you?" in the %s layout of an FM27 save', async (_name, styling, before) => {
    if (styling.classic) localStorage.setItem('fmt_flag.ui.next.tessary', '0');
    localStorage.setItem('fmt_layout', styling.layout);
    appStore.setState({ readStatus: readStatus({ save_id: 'fm27_career' }) });
    const { profileCalls, answerOthers } = backEnd();
    render();
    profileCalls()[0]!.answer.resolve(profileRecord());
    answerOthers();
    await settle();
    const panel = testRoot.container.querySelector('[data-testid="join-panel"]')!;
    expect(panel.textContent).toContain('Will they join you?');
    const place = styling.classic ? panel : panel.parentElement!;
    expect(place.nextElementSibling?.id).toBe('nx-tessary-season');
    const previous = place.previousElementSibling!;
    if (before === 'persona') expect(previous.querySelector('[data-testid="persona-panel"]')).not.toBeNull();
    else expect(previous.id).toBe(before);
  });

  // In the Columns layout the cell after Personality & traits is Season statistics when the panel is out.
  it.each<[string, { save_id: string; is_ours: boolean; mode: 'full' | 'scout' | 'moneyball' }]>([
    ['a player of ours', { save_id: 'fm27_career', is_ours: true, mode: 'full' }],
    ['the Scout lens', { save_id: 'fm27_career', is_ours: false, mode: 'scout' }],
    ['the Moneyball lens', { save_id: 'fm27_career', is_ours: false, mode: 'moneyball' }],
    ['an FM26 save', { save_id: 'career', is_ours: false, mode: 'full' }],
  ])('leaves "Will they join you?" and its cell out for %s', async (_name, { save_id, is_ours, mode }) => {
    appStore.setState({ readStatus: readStatus({ save_id }) });
    const { transport, profileCalls, answerOthers } = backEnd();
    render({ mode });
    profileCalls()[0]!.answer.resolve(profileRecord({ is_ours }));
    answerOthers();
    await settle();
    expect(testRoot.container.querySelector('[data-testid="join-panel"]')).toBeNull();
    const persona = testRoot.container.querySelector('[data-testid="persona-panel"]');
    expect(persona?.parentElement?.nextElementSibling?.id ?? null).toBe(
      mode === 'moneyball' ? null : 'nx-tessary-season',
    );
    expect(transport.calls.filter((c) => c.command.startsWith('fm27_'))).toEqual([]);
  });
});
