import { act } from 'react';
import { afterEach, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { initI18n } from '../i18n';
import { setTransport } from '../ipc';
import type { PlayerAttrs } from '../data/playerTypes';
import { fakeGrading } from './grading.fixtures';
import { profileRecord } from './profileView.fixtures';
import { appStore, resetAppStoreForTests } from '../store';
import { resetPageCaches } from '../store/saveContext';
import { sideDataFrom } from '../planning';
import { useTestRoot } from '../test/reactRoot';
import { flushPromises, scriptedBackEnd, type ScriptedTransport } from '../test/scriptedTransport';
import { squadFit, squadFitTone, type ManagedSquad } from './squadFit';
import { VerdictPanel } from './VerdictPanel';

// A 4-3-3 squad of the wanted depth everywhere (2 per cell) but D (C), which has a single player.
const DEPTH: Array<[string, number]> = [
  ['GK', 2],
  ['DL', 2],
  ['DR', 2],
  ['DC', 1],
  ['MC', 6],
  ['ST', 6],
];

function squadAnswer(): PlayerAttrs[] {
  const answer: PlayerAttrs[] = [];
  let uid = 1;
  for (const [slot, count] of DEPTH)
    for (let n = 0; n < count; n += 1)
      answer.push({ uid: uid++, attributes: [], positions: [{ slot, familiarity: 20 }] });
  return answer;
}

function managedSquadFixture(): ManagedSquad {
  const answer = squadAnswer();
  return {
    clubId: 5,
    players: answer.map((row) => ({ uid: row.uid, common_name: `P${row.uid}` })),
    side: sideDataFrom(answer),
  };
}

const candidate = (positions: PlayerAttrs['positions']) => ({
  uid: 900,
  side: { uid: 900, attributes: [], positions },
});

describe('the squad fit of a player outside the managed club', () => {
  const fitOf = (pct: number) => () => pct;

  it('names the thin D (C) gap with his whole-percent fit and the role that gives it', () => {
    const fit = squadFit(managedSquadFixture(), candidate([{ slot: 'DC', familiarity: 20 }]), fitOf(71.2));
    expect(fit).toMatchObject({ slot: 'D (C)', pct: 71 });
    expect(fit!.roleName.length).toBeGreaterThan(0);
  });

  it('takes the gap where his fit is highest, familiarity included', () => {
    const squad = managedSquadFixture();
    // D (L) thin too: one of its two players removed.
    squad.players = squad.players.filter((row) => row.uid !== 3);
    const fit = squadFit(
      squad,
      candidate([
        { slot: 'DC', familiarity: 9 },
        { slot: 'DL', familiarity: 20 },
      ]),
      fitOf(60),
    );
    expect(fit).toMatchObject({ slot: 'D (L)', pct: 60 });
  });

  it('gives nothing when the squad has no gap or he fits none of its gap positions', () => {
    const full = managedSquadFixture();
    const extra = { uid: 99, attributes: [], positions: [{ slot: 'DC', familiarity: 20 }] };
    const side = new Map(full.side);
    for (let uid = 99; uid < 102; uid += 1) side.set(uid, sideDataFrom([{ ...extra, uid }]).get(uid)!);
    const noGap = { ...full, players: [...full.players, { uid: 99 }, { uid: 100 }, { uid: 101 }], side };
    expect(squadFit(noGap, candidate([{ slot: 'DC', familiarity: 20 }]), fitOf(80))).toBeNull();
    expect(
      squadFit(managedSquadFixture(), candidate([{ slot: 'ST', familiarity: 20 }]), fitOf(80)),
    ).toBeNull();
  });

  it.each([
    [65, 'good'],
    [64.9, 'average'],
    [45, 'average'],
    [44.9, 'low'],
  ] as const)('colours %s as %s', (pct, tone) => {
    expect(squadFitTone(pct)).toBe(tone);
  });
});

describe('the squad fit line of the verdict panel', () => {
  const testRoot = useTestRoot();
  let transport: ScriptedTransport;
  beforeAll(async () => {
    await initI18n();
  });
  beforeEach(() => {
    resetAppStoreForTests();
    resetPageCaches();
    const answer = squadAnswer();
    transport = scriptedBackEnd({
      db_query_club_squads: () => ({
        senior_club_id: 5,
        profile: null,
        groups: [{ club_id: 5, club_name: 'Ours', players: answer.map((row) => ({ uid: row.uid })) }],
      }),
      db_query_player_attrs: () => answer,
    });
    setTransport(transport);
    appStore.setState({
      scope: { managed_club_id: 5, managed_nation_id: null, reference_league_reputation: null } as never,
    });
  });
  afterEach(() => setTransport(undefined));

  async function renderFor(over: Record<string, unknown>, lens: 'full' | 'moneyball' = 'full') {
    const profile = profileRecord({
      club_id: 8,
      is_ours: false,
      positions: [{ slot: 'DC', familiarity: 20 }],
      ...over,
    } as never);
    act(() =>
      testRoot.root.render(
        <VerdictPanel
          grading={fakeGrading({ S: 60 })}
          lens={lens}
          profile={profile}
          valueScore={50}
          gameDatePacked={null}
        />,
      ),
    );
    await act(flushPromises);
    return testRoot.container.querySelector('[data-testid="squad-fit"]');
  }

  it("shows the gap line against 4-3-3 for another club's player, asking for the squad once", async () => {
    const line = await renderFor({});
    expect(line?.textContent).toMatch(/^D \(C\) gap · \d+% \S.* \(vs 4-3-3\)$/);
    await renderFor({ uid: 1002 });
    expect(transport.calls.filter((call) => call.command === 'db_query_club_squads')).toHaveLength(1);
  });

  it.each([
    ['a player of the managed club', { club_id: 5, is_ours: true }, 'full'],
    ['the Moneyball lens', {}, 'moneyball'],
  ] as const)('shows no line for %s', async (_name, over, lens) => {
    expect(await renderFor(over, lens)).toBeNull();
  });

  it('shows no line when the managed club is unknown', async () => {
    appStore.setState({ scope: null });
    expect(await renderFor({})).toBeNull();
    expect(transport.calls).toHaveLength(0);
  });
});
