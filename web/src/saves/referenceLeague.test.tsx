import { act } from 'react';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { initI18n } from '../i18n';
import { setTransport } from '../ipc';
import type { PlayerListRow } from '../data/playerTypes';
import { appStore, resetAppStoreForTests } from '../store';
import { managedScope } from '../test/managedScope';
import { useTestRoot } from '../test/reactRoot';
import { deferred, flushPromises, scriptedBackEnd } from '../test/scriptedTransport';
import { ReferenceLeaguePicker, matchingLeagues, suggestLeague } from './ReferenceLeaguePicker';

const view = useTestRoot();

beforeAll(async () => {
  await initI18n();
});

beforeEach(() => {
  window.localStorage.clear();
  resetAppStoreForTests();
});

afterEach(() => setTransport(undefined));

const player = (uid: number, competition_id: number | null, competition_name: string | null = null) =>
  ({ uid, age: 25, competition_id, competition_name }) as PlayerListRow;

const LEAGUES = [
  { id: 40, name: 'Campeonato Série A', reputation: 7200, clubs: 20 },
  { id: 41, name: 'Eliteserien Ø', reputation: null, clubs: 16 },
  { id: null, name: 'Unknown cup', reputation: 100, clubs: 4 },
];

const text = () => view.container.textContent ?? '';

function button(label: string): HTMLButtonElement {
  const found = [...view.container.querySelectorAll('button')].find((b) => b.textContent?.includes(label));
  if (!found) throw new Error(`no button ${label} in: ${text()}`);
  return found;
}

async function typeInto(input: HTMLInputElement, value: string) {
  await act(async () => {
    const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!;
    setter.call(input, value);
    input.dispatchEvent(new Event('input', { bubbles: true }));
  });
}

async function open(onClose = vi.fn()) {
  await act(async () => {
    view.root.render(<ReferenceLeaguePicker onClose={onClose} />);
    await flushPromises();
  });
  return onClose;
}

describe('suggestLeague', () => {
  it('offers the competition most call-ups play in, the first met on a tie, skipping players without one', () => {
    expect(suggestLeague([])).toBeNull();
    expect(suggestLeague([player(1, null), player(2, null)])).toBeNull();
    expect(
      suggestLeague([
        player(1, 7, 'Liga'),
        player(2, 8, 'Serie A'),
        player(3, null),
        player(4, 8),
        player(5, 7),
      ]),
    ).toEqual({ id: 7, name: 'Liga' });
    expect(suggestLeague([player(1, 9), player(2, 9, 'Later name')])).toEqual({ id: 9, name: null });
  });
});

describe('matchingLeagues', () => {
  const leagues = [
    { id: 1, name: 'Campeonato Série A', reputation: null },
    { id: 2, name: 'Brasileirão São Paulo', reputation: null },
    { id: 3, name: 'Eliteserien Ø', reputation: null },
  ];
  it.each([
    ['', [1, 2, 3]],
    ['   ', [1, 2, 3]],
    ['SAO', [2]],
    [' sao ', [2]],
    ['SERIE A', [1]],
    ['o', [1, 2, 3]],
    ['eliteserien o', [3]],
    ['zzz', []],
  ])('the search %j shows %j', (search, ids) => {
    expect(matchingLeagues(leagues, search).map((league) => league.id)).toEqual(ids);
  });
});

describe('ReferenceLeaguePicker', () => {
  it('lists the directory with reputations, the suggestion of the managed nation and the current choice', async () => {
    appStore.setState({
      scope: managedScope({
        managed_nation_id: 5,
        reference_league_id: 41,
        reference_league_name: 'Eliteserien Ø',
      }),
      ctxSex: 0,
    });
    const transport = scriptedBackEnd({
      db_query_competition_directory: () => LEAGUES,
      db_query_national_squad: () => [player(1, 41, 'Eliteserien Ø'), player(2, 41), player(3, 40)],
    });
    await open();
    expect(transport.calls.map((c) => [c.command, c.args])).toEqual([
      ['db_query_competition_directory', { sex: null }],
      ['db_query_national_squad', { nationId: 5, level: 'Senior', sex: 0 }],
    ]);
    expect(view.container.querySelector('h2')!.textContent).toBe('Reference league');
    expect(text()).toContain(
      "Grades need a league to compare against. Pick the league you'd sign players for — your Recommendation letters are computed vs its level.",
    );
    expect(text()).toContain('Currently set to Eliteserien Ø.');
    expect(text()).toContain('Suggested — where your call-ups play');
    const input = view.container.querySelector<HTMLInputElement>('input[aria-label="Search leagues"]')!;
    expect(input.placeholder).toBe('Search leagues…');
    const rows = [...view.container.querySelectorAll('[role="listitem"]')].map((row) => row.textContent);
    expect(rows).toEqual(['Campeonato Série Arep 7,200', 'Eliteserien Øcurrent']);
    expect(view.container.querySelector('.job-dialog-suggestion')!.textContent).toContain('current');

    await typeInto(input, 'zzz');
    expect(text()).toContain('No leagues found.');
  });

  it('names an unnamed choice and suggestion by their ids and shows no suggestion without a managed nation', async () => {
    appStore.setState({ scope: managedScope({ managed_nation_id: 5, reference_league_id: 99 }) });
    scriptedBackEnd({
      db_query_competition_directory: () => [],
      db_query_national_squad: () => [player(1, 12)],
    });
    await open();
    expect(text()).toContain('Currently set to League #99.');
    expect(button('Competition #12')).toBeTruthy();

    act(() => view.root.render(<></>));
    appStore.setState({ scope: managedScope() });
    const transport = scriptedBackEnd({
      db_query_competition_directory: () => {
        throw 'database is locked';
      },
    });
    await open();
    expect(transport.calls.map((c) => c.command)).toEqual(['db_query_competition_directory']);
    expect(text()).not.toContain('Suggested');
    expect(text()).not.toContain('Clear');
    expect(text()).toContain('No leagues found.');
  });

  it('stores a pick, re-reads the scope, reloads the list and closes; a failed store keeps it open', async () => {
    const refreshRows = vi.fn(async () => {});
    const warmMoneyball = vi.fn(async () => {});
    appStore.setState({ scope: managedScope({ reference_league_id: 41 }), refreshRows, warmMoneyball });
    const stored = deferred<null>();
    let storeAnswer: () => Promise<null> = () => stored.promise;
    const transport = scriptedBackEnd({
      db_query_competition_directory: () => LEAGUES,
      db_set_reference_league: () => storeAnswer(),
      db_query_human_managed: () =>
        managedScope({ reference_league_id: 40, reference_league_reputation: 7200 }),
    });
    const onClose = await open();

    await act(async () => button('Campeonato').click());
    expect(transport.calls.at(-1)!.args).toEqual({ leagueId: 40 });
    for (const pick of view.container.querySelectorAll('button')) expect(pick.disabled).toBe(true);
    await act(async () => {
      stored.resolve(null);
      await flushPromises();
    });
    expect(appStore.getState().scope!.reference_league_reputation).toBe(7200);
    expect(refreshRows).toHaveBeenCalledTimes(1);
    expect(warmMoneyball).toHaveBeenCalledTimes(1);
    expect(onClose).toHaveBeenCalledTimes(1);

    // Opened again on the new choice: a store that fails keeps the picker open and usable.
    act(() => view.root.render(<></>));
    await open(onClose);
    storeAnswer = () => Promise.reject('attempt to write a readonly database');
    await act(async () => {
      button('Clear').click();
      await flushPromises();
    });
    expect(transport.calls.at(-1)!.args).toEqual({ leagueId: null });
    expect(onClose).toHaveBeenCalledTimes(1);
    expect(button('Clear').disabled).toBe(false);
    expect(refreshRows).toHaveBeenCalledTimes(1);
  });
});
