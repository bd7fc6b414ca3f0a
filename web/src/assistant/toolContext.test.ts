import { afterEach, describe, expect, it } from 'vitest';
import { setTransport } from '../ipc';
import { basePlayerFilter } from '../shared/filters';
import { managedScope } from '../test/managedScope';
import { readStatus } from '../test/readStatus';
import { scriptedBackEnd } from '../test/scriptedTransport';
import { buildToolContext, type CareerView } from './toolContext';
import type { CapabilityState } from './toolTypes';

afterEach(() => setTransport(undefined));

const available = (): CapabilityState => ({ state: 'available', reason: null });

function view(patch: Partial<CareerView> = {}): CareerView {
  return {
    mode: 'full',
    hideAbility: false,
    readStatus: readStatus({ save_id: 'fm27_career', last_read_at: 77, reader_version: '2.0.0' }),
    scope: managedScope({ managed_club_id: 9 }),
    ...patch,
  };
}

/** A back end that answers every player command with the uids asked for and records the arguments. */
function recordingBackEnd() {
  const seen: Array<{ command: string; args: Record<string, unknown> }> = [];
  scriptedBackEnd({
    db_query_players: (args) => {
      seen.push({ command: 'db_query_players', args: args as Record<string, unknown> });
      return [{ uid: 1, common_name: 'A', age: 20 }];
    },
    db_query_player_attrs: (args) => {
      const asked = args as { uids: number[] };
      seen.push({ command: 'db_query_player_attrs', args: asked });
      return asked.uids.map((uid) => ({ uid, attributes: [], positions: [] }));
    },
  });
  return seen;
}

describe('the tool context of a question', () => {
  it('names the open save, its edition and read, and the managed club', () => {
    const context = buildToolContext(view(), available);
    expect(context.mode).toBe('full');
    expect(context.managedClubId).toBe(9);
    expect(context.freshness).toEqual({
      save_id: 'fm27_career',
      game: 'fm27',
      last_full_read_at: 77,
      game_date_packed: 2026 * 131_072 + 217 * 256,
      reader_version: '2.0.0',
      historical: false,
    });
    expect(
      buildToolContext(view({ readStatus: readStatus({ save_id: 'career' }) }), available).freshness?.game,
    ).toBe('fm26');
  });

  it('has no freshness and no club without an open save, and an empty squad without asking', async () => {
    const seen = recordingBackEnd();
    for (const status of [null, readStatus({ save_id: null })]) {
      const context = buildToolContext(view({ readStatus: status }), available);
      expect(context.freshness).toBeNull();
      expect(context.managedClubId).toBeNull();
      expect(await context.squad()).toEqual([]);
    }
    expect(await buildToolContext(view({ scope: null }), available).squad()).toEqual([]);
    expect(seen).toEqual([]);
  });

  it('reads the squad of the managed club with retiring and employed players, 200 at most', async () => {
    const seen = recordingBackEnd();
    await buildToolContext(view(), available).squad();
    expect(seen[0]!.args.filter).toEqual({
      ...basePlayerFilter(),
      club_id: 9,
      hide_retiring: false,
      hide_staff_employed: false,
      limit: 200,
      scout_fog: false,
      ability_fog: false,
    });
  });

  it.each<[string, Partial<CareerView>, Record<string, unknown>, number | null]>([
    ['Full', {}, { scout_fog: false, ability_fog: false }, 100],
    ['Full with ability hidden', { hideAbility: true }, { scout_fog: false, ability_fog: false }, null],
    ['Scout', { mode: 'scout' }, { scout_fog: true, ability_fog: false }, 100],
    ['Moneyball', { mode: 'moneyball' }, { scout_fog: false, ability_fog: true }, 100],
  ])('prepares every search for the lens: %s', async (_label, patch, fog, caMin) => {
    const seen = recordingBackEnd();
    const context = buildToolContext(view(patch), available);
    await context.search({ ...basePlayerFilter(), q: 'Smith', ca_min: 100, limit: 5 });
    await context.rows([4]);
    await context.squad();
    expect(seen).toHaveLength(3);
    for (const call of seen) expect(call.args.filter).toMatchObject(fog);
    expect(seen[0]!.args.filter).toMatchObject({ q: 'Smith', limit: 5, ca_min: caMin });
  });

  it('caps searches, attributes and rows at 200 players, and asks nothing for no uids', async () => {
    const seen = recordingBackEnd();
    const context = buildToolContext(view(), available);
    const many = Array.from({ length: 250 }, (_, i) => i + 1);
    await context.search({ ...basePlayerFilter(), limit: 500 });
    await context.rows(many);
    expect(await context.attrs(many)).toHaveLength(200);
    expect(await context.attrs([])).toEqual([]);
    expect(await context.rows([])).toEqual([]);
    expect(seen).toHaveLength(3);
    expect(seen[0]!.args.filter).toMatchObject({ limit: 200 });
    expect(seen[1]!.args.filter).toMatchObject({
      uids: many.slice(0, 200),
      limit: 200,
      hide_retiring: false,
      hide_staff_employed: false,
    });
    expect(seen[2]!.args).toEqual({ uids: many.slice(0, 200) });
  });

  it('reads an answer that is not a list as no players', async () => {
    scriptedBackEnd({ db_query_players: () => ({ rows: [] }), db_query_player_attrs: () => null });
    const context = buildToolContext(view(), available);
    expect(await context.squad()).toEqual([]);
    expect(await context.attrs([1])).toEqual([]);
  });

  it('lets a failing command reach the tool', async () => {
    scriptedBackEnd({ db_query_players: () => Promise.reject('db: no save open') });
    await expect(buildToolContext(view(), available).rows([1])).rejects.toBe('db: no save open');
  });
});
