import { act } from 'react';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { setTransport, type InvokeArgs } from '../ipc';
import type { PlayerAttrs, PlayerListRow } from '../data/playerTypes';
import { resetAppStoreForTests, type Lens } from '../store';
import { useTestRoot } from '../test/reactRoot';
import { ScriptedTransport, flushPromises } from '../test/scriptedTransport';
import { playerSetKey, usePlayersSide, type PlayersSide } from './usePlayersSide';

const view = useTestRoot();
let calls: InvokeArgs[];
let fail: boolean;

const ATTRS = [
  'Finishing',
  'Passing',
  'Dribbling',
  'Tackling',
  'Heading',
  'Crossing',
  'Technique',
  'Marking',
];

function attrs(uid: number): PlayerAttrs {
  return {
    uid,
    attributes: ATTRS.map((attr_key, i) => ({
      attr_key,
      true_value: 5 + ((uid + i * 3) % 15),
      knowledge: null,
      masked_min: null,
      masked_max: null,
    })),
    positions: [
      { slot: 'STC', familiarity: 20 },
      { slot: 'AMC', familiarity: 12 },
    ],
  };
}

beforeEach(() => {
  resetAppStoreForTests();
  calls = [];
  fail = false;
  setTransport(
    new ScriptedTransport(async (command, args) => {
      if (command !== 'db_query_player_attrs') throw `Command ${command} not found`;
      calls.push(args);
      if (fail) throw 'database is locked';
      return (args as { uids: number[] }).uids.map(attrs);
    }),
  );
});
afterEach(() => setTransport(undefined));

const row = (uid: number, extra: Partial<PlayerListRow> = {}) =>
  ({ uid, common_name: `P${uid}`, knowledge_level: 0, scout_percentile: 0, ...extra }) as PlayerListRow;

let seen: PlayersSide;
function Probe({ rows, lens, enabled }: { rows: PlayerListRow[]; lens: Lens; enabled?: boolean }) {
  seen = usePlayersSide(rows, lens, enabled);
  return null;
}
async function show(rows: PlayerListRow[], lens: Lens = 'full', enabled?: boolean) {
  await act(async () => {
    view.root.render(<Probe rows={rows} lens={lens} {...(enabled === undefined ? {} : { enabled })} />);
    await flushPromises();
  });
}
const value = (uid: number, key: string) => seen.side.get(uid)?.attributes[key];

describe('usePlayersSide', () => {
  it('reads each set of players once, whatever order the rows come in', async () => {
    await show([row(2), row(1)]);
    await show([row(1), row(2)]);
    expect(calls).toEqual([{ uids: [1, 2] }]);
    expect(seen.loaded).toBe(true);
    expect(seen.side.get(1)?.familiarity).toEqual({ ST: 20, AMC: 12 });
    // Disabled while the lists reload, then the same players again: no second read.
    await show([row(1), row(2)], 'full', false);
    await show([row(2), row(1)]);
    expect(calls).toHaveLength(1);
    await show([row(1), row(3)]);
    expect(calls[1]).toEqual({ uids: [1, 3] });
    expect(playerSetKey([row(3), row(1), row(3)])).toBe('1,3');
  });

  it('asks nothing while disabled or for an empty set', async () => {
    await show([row(1)], 'full', false);
    await show([]);
    expect(calls).toEqual([]);
    expect(seen.loaded).toBe(true);
    expect(seen.answer).toEqual([]);
  });

  it('keeps the last answer when a read fails, and the new set counts as not loaded', async () => {
    await show([row(1)]);
    fail = true;
    await show([row(1), row(2)]);
    expect(seen.loaded).toBe(false);
    expect(value(1, 'Dribbling')).toBe(attrs(1).attributes[2]!.true_value);
  });

  it('fogs the players Scout mode does not know fully, and only in Scout mode', async () => {
    const unknown = row(7);
    const ours = row(8, { is_ours: true });
    await show([unknown, ours], 'scout');
    const trueOf = (uid: number) =>
      Object.fromEntries(attrs(uid).attributes.map((a) => [a.attr_key, a.true_value]));
    expect(seen.side.get(8)?.attributes).toEqual(trueOf(8));
    expect(seen.answer.find((a) => a.uid === 7)).toEqual(attrs(7));
    const fogged = seen.side.get(7)!.attributes;
    expect(Object.keys(fogged).sort()).toEqual(Object.keys(trueOf(7)).sort());
    expect(fogged).not.toEqual(trueOf(7));
    // The same answer shown in Full mode is the true one, without a second read.
    await show([unknown, ours], 'full');
    expect(seen.side.get(7)?.attributes).toEqual(trueOf(7));
    expect(calls).toHaveLength(1);
  });
});
