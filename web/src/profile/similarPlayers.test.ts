import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { setTransport, type InvokeArgs } from '../ipc';
import type { ManagedReach } from '../saves/managedReach';
import { installRoleCatalogue } from '../roles';
import { ScriptedTransport } from '../test/scriptedTransport';
import { TEST_ROLES } from './profileView.fixtures';
import { OUTFIELD_AXES, radarAxes } from './radar';
import { findSimilarPlayers, radarDistance, similarFilter } from './similarPlayers';

const KEYS = OUTFIELD_AXES.flatMap(([, keys]) => keys);
const flat = (value: number) => Object.fromEntries(KEYS.map((key) => [key, value]));
const profile = { uid: 1, best_position_short: 'ST', ca: 140 };
const reach: ManagedReach = {
  clubRep: 5000,
  leagueRep: 6000,
  valueCap: 20_000_000,
  wageCap: 80_000,
  leagueTier: 1,
  leagueNationId: 7,
};

beforeEach(() => installRoleCatalogue(TEST_ROLES));
afterEach(() => installRoleCatalogue([]));

describe('similar players', () => {
  it('without reach searches the 80 best of the slot, with the CA window only while ability shows', () => {
    const full = similarFilter(profile, 0, null, true);
    expect(full).toMatchObject({ slots: ['STC'], limit: 80, sex: 0, sort_by: 'ca', sort_dir: 'desc' });
    expect(full).toMatchObject({
      ca_min: 125,
      ca_max: 155,
      reach_managed_club_rep: null,
      reach_value_cap: null,
    });
    const scout = similarFilter(profile, 0, reach, false);
    expect(scout.ca_min ?? null).toBeNull();
    expect(scout.ca_max ?? null).toBeNull();
    expect(scout).toMatchObject({
      reach_managed_club_rep: 5000,
      reach_threshold_x100: 130,
      reach_value_cap: 20_000_000,
    });
    expect(similarFilter({ ...profile, ca: 10 }, null, null, true).ca_min).toBe(1);
  });

  it('sums the axis differences, a missing axis counting 0', () => {
    const own = radarAxes(flat(10), false);
    expect(radarDistance(own, radarAxes(flat(12), false))).toBe(16);
    expect(radarDistance(own, own.slice(0, 6))).toBe(20);
  });

  it('keeps the four nearest, leaving out himself and anyone without attributes', async () => {
    const rows = [1, 2, 3, 4, 5, 6, 7].map((uid) => ({
      uid,
      age: 20 + uid,
      common_name: `P${uid}`,
      ca: 150 - uid,
    }));
    const values: Record<number, number> = { 1: 10, 2: 17, 3: 11, 4: 9, 5: 14, 6: 10, 7: 10 };
    const transport = new ScriptedTransport(async (command: string, args: InvokeArgs) => {
      if (command === 'db_query_players') return rows;
      const uids = (args as { uids: number[] }).uids;
      return uids.map((uid) => ({
        uid,
        positions: [{ slot: 'ST', familiarity: 20 }],
        attributes:
          uid === 6
            ? []
            : Object.entries(flat(values[uid]!)).map(([attr_key, true_value]) => ({ attr_key, true_value })),
      }));
    });
    setTransport(transport);
    const found = await findSimilarPlayers(profile, radarAxes(flat(10), false), {
      lens: 'full',
      sex: null,
      reach: null,
      abilityShown: true,
    });
    expect(found.map((f) => f.row.uid)).toEqual([7, 3, 4, 5]);
    expect(transport.calls[1]!.args).toEqual({ uids: [2, 3, 4, 5, 6, 7] });
  });

  it('gives no list when the search fails', async () => {
    setTransport(new ScriptedTransport(async () => Promise.reject(new Error('database is locked'))));
    expect(
      await findSimilarPlayers(profile, radarAxes(flat(10), false), {
        lens: 'full',
        sex: null,
        reach: null,
        abilityShown: true,
      }),
    ).toEqual([]);
  });
});
