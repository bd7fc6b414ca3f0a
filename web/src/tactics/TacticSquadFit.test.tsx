import { act } from 'react';
import { afterEach, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { installRatingEngine, type RatingEngine } from '../data/engineGlue';
import type { PlayerListRow } from '../data/playerTypes';
import { initI18n } from '../i18n';
import { setTransport } from '../ipc';
import { installRoleCatalogue, type CatalogueRole } from '../roles/catalogue';
import { playerTypeOf } from '../roles/roleModel';
import type { ManagedScope } from '../saves/types';
import { appStore, type Lens } from '../store';
import { readStatus } from '../test/readStatus';
import { useTestRoot } from '../test/reactRoot';
import {
  flushPromises,
  scriptedBackEnd,
  type BackEndScript,
  type ScriptedTransport,
} from '../test/scriptedTransport';
import { TacticSquadFit } from './TacticSquadFit';
import type { DecodedSlot, ImportedTactic } from './tacticData';

const view = useTestRoot();
const text = () => view.container.textContent ?? '';

const role = (
  id: string,
  name: string,
  phase: 'IP' | 'OOP',
  slots: string[],
  key: string,
): CatalogueRole => ({
  id,
  name,
  phase,
  key: [key],
  preferable: [],
  slots,
});
const slot = (s: string, ipRole: string | null, oopRole: string | null, oop = s): DecodedSlot => ({
  slot: s,
  oopSlot: oop,
  ipRole,
  oopRole,
  ipTail: 0,
  oopTail: 0,
});
const tactic: ImportedTactic = {
  name: 'Press',
  imported_at: 0,
  slots: [
    slot('DC', 'Centre-Back', 'Stopper', 'DCL'),
    slot('GK', 'Goalkeeper', 'Keeper'),
    slot('ML', 'Libero', 'Stopper'),
  ],
};
const row = (uid: number, is_ours: boolean): PlayerListRow => ({
  uid,
  age: 25,
  common_name: `P${uid}`,
  is_ours,
});
const attrs = (uid: number, value: number, positions: Record<string, number>) => ({
  uid,
  attributes: ['Handling', 'Tackling'].map((attr_key) => ({ attr_key, true_value: value })),
  positions: Object.entries(positions).map(([s, familiarity]) => ({ slot: s, familiarity })),
});

beforeAll(async () => {
  await initI18n();
});

let transport: ScriptedTransport;
const backEnd = (script: BackEndScript) => {
  transport = scriptedBackEnd(script);
};
beforeEach(() => {
  installRoleCatalogue([
    role('gk', 'Goalkeeper', 'IP', ['GK'], 'Handling'),
    role('gko', 'Keeper', 'OOP', ['GK'], 'Handling'),
    role('cb', 'Centre-Back', 'IP', ['DC'], 'Tackling'),
    role('cbo', 'Stopper', 'OOP', ['DC', 'DCL'], 'Tackling'),
  ]);
  const engine: RatingEngine = {
    RATED_ATTRIBUTE_KEYS: ['Handling', 'Tackling'],
    playerTypeOf,
    summarisePlayer: () => ({}),
    knowledgeModel: () => ({}),
    roleWeightsFromPositions: () => ({}),
    foggedSummary: () => ({}),
  };
  installRatingEngine(engine);
  appStore.setState({
    readStatus: readStatus({ save_id: 'fm26_career' }),
    scope: { managed_club_id: 10, managed_nation_id: null } as ManagedScope,
    ctxSex: 1,
  });
  backEnd({
    // A keeper of the user's (Handling and Tackling 18) and a loaned-in defender who is not (16).
    db_query_club_squads: () => ({
      groups: [{ club_id: 10, club_name: 'Ours', players: [row(1, true), row(2, false)] }],
    }),
    db_query_player_attrs: () => [attrs(1, 18, { GK: 20 }), attrs(2, 16, { DC: 20, DCL: 9 })],
  });
});
afterEach(() => setTransport(undefined));

async function render(lens: Lens = 'full') {
  act(() => view.root.render(<TacticSquadFit tactic={tactic} lens={lens} />));
  await act(flushPromises);
}
const cells = () =>
  [...view.container.querySelectorAll('tbody tr')].map((tr) =>
    [...tr.querySelectorAll('td')].map((td) => td.textContent),
  );

describe('the squad-fit panel', () => {
  it('places the squad and grades both phases, rows in pitch order', async () => {
    await render();
    expect(view.container.querySelector('.tc-fit-head')!.textContent).toBe('IP fit 85% · OOP fit 85%');
    expect(cells()).toEqual([
      ['GK', 'Goalkeeper 90%', 'Keeper 90%', 'P1', 'Thin IP depthThin OOP depth'],
      // His DCL familiarity is 9, but DCL counts his DC familiarity.
      ['DC', 'Centre-Back 80%', 'DC → DCLStopper 80%', 'P2', 'Thin IP depthThin OOP depth'],
      ['ML', 'Role not recognized'],
    ]);
    expect(transport.calls.find((c) => c.command === 'db_query_player_attrs')!.args).toEqual({
      uids: [1, 2],
    });
    const first = view.container.querySelector('tbody tr')!;
    expect(first.getAttribute('title')).toBe('Open player');
    act(() => (first as HTMLElement).click());
    expect(appStore.getState().selectedUid).toBe(1);
  });

  it('hides the fits of a player who is not the user’s in the Scout lens', async () => {
    await render('scout');
    expect(view.container.querySelector('.tc-fit-head')!.textContent).toBe(
      "Totals hidden in Scout mode: a player who isn't yours fills a slot, and the totals would reveal his exact fit.",
    );
    const [keeper, defender] = cells();
    expect(keeper).toEqual(['GK', 'Goalkeeper 90%', 'Keeper 90%', 'P1', 'Thin IP depthThin OOP depth']);
    expect(defender).toEqual(['DC', 'Centre-Back —', 'DC → DCLStopper —', 'P2', '—']);
    expect(view.container.querySelector('[title^="Not one of your players"]')).not.toBeNull();
  });

  it('shows an empty squad with 0 totals, no players and every flag', async () => {
    backEnd({ db_query_club_squads: () => ({ groups: [{ club_id: 10, club_name: 'Ours', players: [] }] }) });
    await render();
    expect(view.container.querySelector('.tc-fit-head')!.textContent).toBe('IP fit 0% · OOP fit 0%');
    const flags = 'Weak IP fitThin IP depthWeak OOP fitThin OOP depth';
    expect(
      cells()
        .slice(0, 2)
        .map((r) => [r[3], r[4]]),
    ).toEqual([
      ['No player assigned', flags],
      ['No player assigned', flags],
    ]);
    expect(transport.calls.some((c) => c.command === 'db_query_player_attrs')).toBe(false);
  });

  it.each([
    ['no open save', { readStatus: null }, {}, "No save loaded — open a save to see your squad's fit."],
    [
      'no managed club or nation',
      { scope: { managed_club_id: null, managed_nation_id: null } as ManagedScope },
      {},
      "We don't know which club you manage yet",
    ],
    [
      'a failing command',
      {},
      {
        db_query_club_squads: () => {
          throw 'db: locked';
        },
      },
      "Couldn't load your squad. Try again.",
    ],
    [
      'a managed nation with no call-ups',
      { scope: { managed_club_id: null, managed_nation_id: 5 } as ManagedScope },
      { db_query_national_squad: () => [] },
      'No call-ups recorded for your national team yet',
    ],
  ])('with %s says so', async (_, state, script, expected) => {
    appStore.setState(state);
    if (Object.keys(script).length > 0) backEnd(script);
    await render();
    expect(text()).toContain(expected);
    expect(view.container.querySelector('table')).toBeNull();
  });

  it('reads the senior squad of a managed nation for the context sex', async () => {
    appStore.setState({ scope: { managed_club_id: null, managed_nation_id: 5 } as ManagedScope });
    backEnd({
      db_query_national_squad: () => [row(1, true)],
      db_query_player_attrs: () => [attrs(1, 18, { GK: 20 })],
    });
    await render();
    expect(transport.calls[0]).toMatchObject({
      command: 'db_query_national_squad',
      args: { nationId: 5, level: 'Senior', sex: 1 },
    });
    expect(cells()[0]![3]).toBe('P1');
  });
});
