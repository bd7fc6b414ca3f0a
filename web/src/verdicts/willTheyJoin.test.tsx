import { act } from 'react';
import { afterEach, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { initI18n } from '../i18n';
import { setTransport, type InvokeArgs } from '../ipc';
import { appStore, resetAppStoreForTests } from '../store';
import { useTestRoot } from '../test/reactRoot';
import { readStatus } from '../test/readStatus';
import {
  ScriptedTransport,
  flushPromises,
  scriptedBackEnd,
  type BackEndScript,
} from '../test/scriptedTransport';
import { askInterestVerdicts, askLoanVerdicts, loanAskable } from './playerVerdicts';
import { WillTheyJoinPanel, type JoinCandidate } from './WillTheyJoinPanel';

const view = useTestRoot();

beforeAll(async () => {
  await initI18n();
});
beforeEach(() => {
  window.localStorage.clear();
  resetAppStoreForTests();
  appStore.setState({ readStatus: readStatus() });
});
afterEach(() => setTransport(undefined));

const uidsOf = (transport: ScriptedTransport, command: string) =>
  transport.calls.filter((c) => c.command === command).map((c) => (c.args as { uids: number[] }).uids);

describe('asking FM27 for the verdicts of players', () => {
  it('asks at most 50 uids a call, with the experimental switch, and keeps one verdict per uid', async () => {
    window.localStorage.setItem('fmt_interest27_experimental', '1');
    const uids = Array.from({ length: 120 }, (_, i) => i + 1);
    const transport = scriptedBackEnd({
      fm27_interest: (args) =>
        (args as { uids: number[] }).uids.map((uid) => ({ uid, class: 'interested', reason: null })),
    });
    const { verdicts, failure } = await askInterestVerdicts(uids);
    expect(uidsOf(transport, 'fm27_interest').map((batch) => batch.length)).toEqual([50, 50, 20]);
    expect(transport.calls[0]!.args).toMatchObject({ full: true, experimental: true });
    expect([...verdicts.keys()]).toEqual(uids);
    expect(failure).toBeNull();
  });

  it.each<[string, unknown, { cls: string; reason: string | null }]>([
    [
      'an interested player with his reason',
      { uid: 7, class: 'interested', reason: 'between' },
      { cls: 'interested', reason: 'between' },
    ],
    [
      'a player not interested',
      { uid: 7, class: 'notInterested', reason: 'gates' },
      { cls: 'notInterested', reason: 'gates' },
    ],
    [
      'an unknown class with its reason',
      { uid: 7, class: 'unknown', reason: 'notCovered' },
      { cls: 'unknown', reason: 'notCovered' },
    ],
    [
      'an unknown class without a reason',
      { uid: 7, class: 'unknown' },
      { cls: 'unknown', reason: 'notRead' },
    ],
    [
      'a class the page does not know',
      { uid: 7, class: 'maybe', reason: 'gates' },
      { cls: 'unknown', reason: 'notRead' },
    ],
    ['a uid left out of the answer', { uid: 8, class: 'interested' }, { cls: 'unknown', reason: 'notRead' }],
  ])('reads %s', async (_name, entry, expected) => {
    scriptedBackEnd({ fm27_interest: () => [entry] });
    const { verdicts } = await askInterestVerdicts([7]);
    expect(verdicts.get(7)).toEqual(expected);
  });

  it('counts the players of a failed call as unknown and keeps the first failure’s code', async () => {
    let calls = 0;
    scriptedBackEnd({
      fm27_interest: (args) => {
        calls += 1;
        if (calls === 1) throw 'interest27.noGame';
        if (calls === 2) throw 'interest27.busy';
        return (args as { uids: number[] }).uids.map((uid) => ({ uid, class: 'notInterested' }));
      },
    });
    const uids = Array.from({ length: 101 }, (_, i) => i + 1);
    const { verdicts, failure } = await askInterestVerdicts(uids);
    expect(failure).toBe('noGame');
    expect(verdicts.get(1)).toEqual({ cls: 'unknown', reason: null });
    expect(verdicts.get(100)).toEqual({ cls: 'unknown', reason: null });
    expect(verdicts.get(101)).toEqual({ cls: 'notInterested', reason: null });
  });

  it('asks the stored loan verdicts as a loan approach, and words an unregistered command as failed', async () => {
    const transport = scriptedBackEnd({});
    const { verdicts, failure } = await askLoanVerdicts([3]);
    expect(transport.calls[0]).toMatchObject({
      command: 'fm27_recruit',
      args: { kind: 'loan', uids: [3], full: true, run: null },
    });
    expect(verdicts.get(3)?.cls).toBe('unknown');
    expect(failure).toBe('failed');
  });

  it.each<[string, Partial<JoinCandidate>, boolean]>([
    ['a player under contract at a club', { club_id: 4, contract_type: 'Full-time' }, true],
    ['a player with a club and no contract read', { club_id: 4, contract_type: null }, true],
    ['a player on loan', { club_id: 4, contract_type: 'Loan' }, false],
    ['a free agent', { club_id: null, contract_type: 'Free Agent' }, false],
  ])('asks about a loan of %s', (_name, player, askable) => {
    expect(loanAskable(player)).toBe(askable);
  });
});

const PLAYER: JoinCandidate = { uid: 7, club_id: 4, contract_type: 'Full-time' };

function render(player: JoinCandidate = PLAYER) {
  act(() => view.root.render(<WillTheyJoinPanel player={player} />));
}

async function settle() {
  await act(async () => {
    await flushPromises();
  });
}

const row = (kind: 'transfer' | 'loan') =>
  view.container.querySelector<HTMLElement>(`.join-row[data-kind="${kind}"]`);

const verdictOf = (kind: 'transfer' | 'loan') => {
  const chip = row(kind)?.querySelector<HTMLElement>('.chip:last-child');
  return { text: chip?.textContent ?? null, title: chip?.getAttribute('title') ?? null };
};

/** A back end answering the transfer verdict of uid 7; the loan command stays unregistered. */
function backEnd(answer: unknown, support: unknown = { build: '1.0', experimental: false, enabled: true }) {
  const script: BackEndScript = {
    fm27_interest_support: () => support,
    fm27_interest: (args: InvokeArgs) => {
      if (answer instanceof Error) throw answer.message;
      return (args as { uids: number[] }).uids.includes(7) ? answer : [];
    },
  };
  return scriptedBackEnd(script);
}

describe('the "Will they join you?" panel', () => {
  it('says "Checking…" while FM27 is asked, then the class with its reason as the column words it', async () => {
    const transport = new ScriptedTransport();
    setTransport(transport);
    render();
    expect(view.container.querySelector('h3')?.textContent).toBe('Will they join you?');
    expect(row('transfer')?.textContent).toBe('Transfer interest' + 'Checking…');
    expect(row('loan')?.textContent).toBe('Loan' + 'Checking…');
    transport.pending('fm27_interest_support').answer.resolve({ experimental: false });
    transport.pending('fm27_interest').answer.resolve([{ uid: 7, class: 'interested', reason: 'between' }]);
    await settle();
    expect(verdictOf('transfer')).toEqual({ text: 'Interested', title: 'Interested — between' });
    expect(verdictOf('loan').text).toBe('Checking…');
    transport.pending('fm27_recruit').answer.resolve([{ uid: 7, class: 'notInterested', reason: null }]);
    await settle();
    expect(verdictOf('loan')).toEqual({ text: 'Not Interested', title: 'Not Interested' });
  });

  it.each<[string, unknown, { text: string; title: string }]>([
    ['a uid left out', [], { text: 'Unknown', title: 'Unknown — notRead' }],
    [
      'a verdict by the gates',
      [{ uid: 7, class: 'notInterested', reason: 'gates' }],
      { text: 'Not Interested', title: 'Not Interested — gates' },
    ],
    [
      'a failed call',
      new Error('interest27.noGame'),
      { text: 'Unknown', title: 'Football Manager is not running' },
    ],
    [
      'an unsupported build',
      new Error('interest27.buildUnsupported'),
      { text: 'Unknown', title: 'this game build cannot be checked' },
    ],
  ])('shows %s', async (_name, answer, expected) => {
    backEnd(answer);
    render();
    await settle();
    expect(verdictOf('transfer')).toEqual(expected);
  });

  it.each<[string, unknown, boolean]>([
    ['experimental support', { build: '1.0', experimental: true, enabled: true }, true],
    ['full support', { build: '1.0', experimental: false, enabled: true }, false],
    ['no answer', null, false],
  ])('tags the transfer verdict "Experimental" under %s only', async (_name, support, tagged) => {
    backEnd([{ uid: 7, class: 'interested' }], support);
    render();
    await settle();
    expect(row('transfer')?.querySelector('.badge')?.textContent ?? null).toBe(
      tagged ? 'Experimental' : null,
    );
    expect(row('loan')?.querySelector('.badge')).toBeNull();
  });

  it('shows the loan as unknown while the loan verdicts are not there, and no loan without a club', async () => {
    const transport = backEnd([{ uid: 7, class: 'interested' }]);
    render();
    await settle();
    expect(verdictOf('loan')).toEqual({ text: 'Unknown', title: 'the check failed' });
    render({ uid: 7, club_id: null, contract_type: 'Free Agent' });
    await settle();
    expect(row('loan')).toBeNull();
    render({ uid: 7, club_id: 4, contract_type: 'Loan' });
    await settle();
    expect(row('loan')).toBeNull();
    expect(uidsOf(transport, 'fm27_recruit')).toEqual([[7]]);
  });

  it('asks again after a new read and drops the answer for the player shown before', async () => {
    const transport = new ScriptedTransport();
    setTransport(transport);
    render();
    render({ uid: 8, club_id: null, contract_type: null });
    transport.pending('fm27_interest').answer.resolve([{ uid: 7, class: 'interested' }]);
    await settle();
    expect(verdictOf('transfer').text).toBe('Checking…');
    transport.pending('fm27_interest').answer.resolve([{ uid: 8, class: 'notInterested' }]);
    await settle();
    expect(verdictOf('transfer').text).toBe('Not Interested');

    act(() => appStore.setState({ readStatus: readStatus({ last_read_at: 2 }) }));
    expect(verdictOf('transfer').text).toBe('Checking…');
    transport.pending('fm27_interest').answer.resolve([{ uid: 8, class: 'interested' }]);
    await settle();
    expect(verdictOf('transfer').text).toBe('Interested');
    expect(uidsOf(transport, 'fm27_interest')).toEqual([[7], [8], [8]]);
  });
});
