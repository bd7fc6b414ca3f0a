import { act } from 'react';
import { beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { initI18n } from '../i18n';
import { appStore, resetAppStoreForTests } from '../store';
import { readStatus } from '../test/readStatus';
import { useTestRoot } from '../test/reactRoot';
import { flushPromises, scriptedBackEnd } from '../test/scriptedTransport';
import { DevelopmentTab } from './DevelopmentTab';
import type { SquadProgression } from './progression';
import { WhoIsMoving } from './WhoIsMoving';

const testRoot = useTestRoot();
const day = (year: number, doy: number) => year * 131072 + doy * 256;
const snap = (uid: number, date: number, over: Record<string, number | null> = {}) => ({
  uid,
  date_packed: date,
  ca: null,
  pa: null,
  value_native: null,
  reputation_world: null,
  reputation_current: null,
  ...over,
});

beforeAll(async () => {
  await initI18n();
});
beforeEach(() => {
  resetAppStoreForTests();
  appStore.setState({ mode: 'full', readStatus: readStatus({ save_id: 'career' }) });
});

const text = () => testRoot.container.textContent ?? '';
async function settle() {
  await act(async () => {
    await flushPromises();
  });
}

describe('"Who is moving"', () => {
  const squad = [
    { uid: 1, common_name: 'Riser', age: 19, best_position_short: 'ST' },
    { uid: 2, common_name: 'Faller', age: 33, best_position_short: null },
  ];
  const answer: SquadProgression = {
    players: [],
    attrs: [],
    scalars: [
      snap(1, day(2031, 10), { ca: 100 }),
      snap(1, day(2031, 200), { ca: 106 }),
      snap(2, day(2031, 10), { ca: 150 }),
      snap(2, day(2031, 200), { ca: 147 }),
    ],
  };

  it('asks for the whole history and lists risers and fallers with the one-year window', async () => {
    const transport = scriptedBackEnd({ db_query_squad_progression: () => answer });
    act(() => testRoot.root.render(<WhoIsMoving squad={squad} />));
    expect(text()).toContain('Reading the recorded history…');
    await settle();
    expect(transport.calls[0]).toMatchObject({
      command: 'db_query_squad_progression',
      args: { since: null },
    });
    expect(text()).toContain('Biggest improvers');
    expect(text()).toContain('+6 CA');
    expect(text()).toContain('−3 CA');
    expect(text()).toContain('33 · —');
    expect(text()).toContain('Recorded during 2031, from this save’s own reads. 2 players have moved.');
    act(() => (testRoot.container.querySelector('button.mv') as HTMLButtonElement).click());
    expect(appStore.getState().selectedUid).toBe(1);
  });

  it('shows only the direction without the ability, and the failure text', async () => {
    appStore.setState({ mode: 'scout' });
    scriptedBackEnd({ db_query_squad_progression: () => answer });
    act(() => testRoot.root.render(<WhoIsMoving squad={squad} />));
    await settle();
    expect(text()).toContain('improving');
    expect(text()).not.toContain('CA');
    scriptedBackEnd({});
    act(() => testRoot.root.render(<WhoIsMoving key="again" squad={squad} />));
    await settle();
    expect(text()).toContain('The recorded history could not be read.');
  });
});

describe('The Development tab', () => {
  const answer: SquadProgression = {
    players: [
      { uid: 1, common_name: 'Rep Only', age: 20, club_id: 5, club_name: 'Home' },
      { uid: 2, common_name: 'Loanee', age: 19, club_id: 88, club_name: 'Away' },
    ],
    attrs: [{ uid: 2, date_packed: day(2031, 40), attr_key: 'Pace', old_value: 10, new_value: 12 }],
    scalars: [
      snap(1, day(2031, 10), { reputation_world: 100 }),
      snap(1, day(2031, 40), { reputation_world: 300 }),
    ],
  };

  it('is on "All recorded" with "Since last load" disabled on a save read once', async () => {
    const transport = scriptedBackEnd({ db_query_squad_progression: () => answer });
    act(() => testRoot.root.render(<DevelopmentTab group={{ clubId: 5 }} />));
    await settle();
    const [since, all] = [...testRoot.container.querySelectorAll('.devseg button')] as HTMLButtonElement[];
    expect(since!.disabled).toBe(true);
    expect(since!.title).toContain('Available once you');
    expect(all!.className).toBe('on');
    expect(transport.calls[0]!.args).toEqual({ since: null });
    // A change of reputation alone shows no row.
    expect(text()).toContain('No recorded changes yet');
  });

  it('asks since the previous read by default and matches the loaned-out group by uid', async () => {
    appStore.setState({
      readStatus: readStatus({ save_id: 'career', prev_game_date_packed: day(2031, 20) }),
    });
    const transport = scriptedBackEnd({ db_query_squad_progression: () => answer });
    act(() => testRoot.root.render(<DevelopmentTab group={{ clubId: -1, uids: new Set([2]) }} />));
    await settle();
    expect(transport.calls[0]!.args).toEqual({ since: day(2031, 20) });
    expect(text()).toContain('1 player moved');
    expect(text()).toContain('Loanee');
    expect(text()).toContain('Pace 10 → 12');
    act(() => (testRoot.container.querySelectorAll('.devseg button')[1] as HTMLButtonElement).click());
    await settle();
    expect(transport.calls[1]!.args).toEqual({ since: null });
  });

  it('shows the since-last-load empty text when only reputations moved', async () => {
    appStore.setState({
      readStatus: readStatus({ save_id: 'career', prev_game_date_packed: day(2031, 20) }),
    });
    scriptedBackEnd({ db_query_squad_progression: () => answer });
    act(() => testRoot.root.render(<DevelopmentTab group={{ clubId: 5 }} />));
    await settle();
    expect(text()).toContain('Nothing changed for this squad since your last load.');
  });
});
