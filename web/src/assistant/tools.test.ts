import { beforeAll, describe, expect, it } from 'vitest';
import {
  ageProfile,
  genericPositions,
  positionDepth,
  priorityPosition,
  rankNeeds,
  splitSquad,
} from '../analysis';
import { attributeLabel } from '../data/attributeLabels';
import type { PlayerAttrs, PlayerListRow } from '../data/playerTypes';
import { VISIBLE_ATTRIBUTES } from '../data/visibleAttributes';
import { roleCatalogue } from '../roles';
import { installScoutRatingEngine } from '../scout';
import type { PlayerFilter } from '../shared/filters';
import { COARSE_POSITIONS } from '../shared/pitch';
import type { Lens } from '../store/lens';
import { capabilityLookup, lookUpRole, runTool } from './tools';
import type { ToolContext, ToolFreshness, ToolRefusal, ToolResult, ToolSuccess } from './toolTypes';

const CLUB = 77;
const GAME_DATE = 2026 * 131_072 + 182 * 256; // 1 Jul 2026
const SOON = 2026 * 131_072 + 300 * 256; // about four months later
const LATER = 2029 * 131_072 + 182 * 256;

const freshness: ToolFreshness = {
  save_id: 'fm26_career',
  game: 'fm26',
  last_full_read_at: 1_700_000_000_000,
  game_date_packed: GAME_DATE,
  reader_version: 'r7',
  historical: false,
};

const centreBack = roleCatalogue().find((role) => role.id === 'CentralDefender')!;

function row(uid: number, over: Partial<PlayerListRow> = {}): PlayerListRow {
  return {
    uid,
    common_name: `Player ${uid}`,
    age: 24,
    club_id: 900,
    club_name: 'Other FC',
    club_display: 'Other FC',
    nation_name: 'England',
    value_native: 2_000_000,
    wage_native: 10_000,
    best_position_short: 'D (C)',
    is_ours: false,
    knowledge_level: 0,
    ca: 120,
    pa: 140,
    apps: 20,
    minutes: 1_700,
    goals: 1,
    assists: 2,
    avg_rating: 7.1,
    ...over,
  };
}

function attrs(uid: number, slot: string, base: number, over: Record<string, number> = {}): PlayerAttrs {
  return {
    uid,
    positions: [{ slot, familiarity: 20 }],
    attributes: VISIBLE_ATTRIBUTES.map((key) => ({
      attr_key: key,
      true_value: over[key] ?? base,
      knowledge: null,
      masked_min: null,
      masked_max: null,
    })),
  };
}

interface Scripted {
  rows?: PlayerListRow[];
  squad?: PlayerListRow[];
  details?: PlayerAttrs[];
  searches?: PlayerFilter[];
}

function makeContext(mode: Lens, script: Scripted = {}, over: Partial<ToolContext> = {}): ToolContext {
  const rows = script.rows ?? [];
  const details = script.details ?? [];
  return {
    mode,
    managedClubId: CLUB,
    freshness,
    capability: () => ({ state: 'available', reason: null }),
    squad: async () => script.squad ?? [],
    search: async (filter) => {
      script.searches?.push(filter);
      return rows.slice(0, filter.limit ?? 200);
    },
    attrs: async (uids) => details.filter((entry) => uids.includes(entry.uid)),
    rows: async (uids) => rows.filter((entry) => uids.includes(entry.uid)),
    ...over,
  };
}

function refused(result: ToolResult): ToolRefusal {
  expect(result.ok).toBe(false);
  return result as ToolRefusal;
}

function succeeded(result: ToolResult): ToolSuccess {
  if (!result.ok) throw new Error(`refused: ${result.message}`);
  return result;
}

beforeAll(() => installScoutRatingEngine());

const EVERY_TOOL: ReadonlyArray<[string, Record<string, unknown>]> = [
  ['career_overview', {}],
  ['squad_assessment', {}],
  ['recruit_search', { role: 'Centre-Back' }],
  ['compare_players', { uids: [1, 2] }],
  ['role_suitability', { uid: 1, role: 'Centre-Back' }],
  ['find_player', { name: 'Stone' }],
];

describe('the gate of every tool', () => {
  it.each(EVERY_TOOL)('%s without a save is refused with no_career', async (tool, args) => {
    const result = refused(await runTool(makeContext('full', {}, { freshness: null }), tool, args));
    expect(result).toMatchObject({
      tool,
      reason: 'no_career',
      message: 'No career has been read yet. Press Read in Tessary first.',
      freshness: null,
    });
  });

  it.each([
    ['squad_assessment', {}, 'analysis'],
    ['recruit_search', { role: 'Centre-Back' }, 'roles_positions'],
    ['role_suitability', { uid: 1, role: 'Centre-Back' }, 'roles_positions'],
    ['find_player', { name: 'Stone' }, 'player_club_records'],
  ])('%s names the first capability it lacks with its reason', async (tool, args, missing) => {
    const context = makeContext(
      'full',
      {},
      {
        capability: (name) =>
          name === missing
            ? { state: 'unavailable', reason: 'not_certified' }
            : { state: 'available', reason: null },
      },
    );
    expect(refused(await runTool(context, tool, args))).toMatchObject({
      reason: 'capability_unavailable',
      capability: missing,
      message: `This needs "${missing}", which is not available for the current game build (not_certified). Tessary does not guess unverified data.`,
      freshness,
    });
  });

  it('career_overview needs no capability and reports their states', async () => {
    const context = makeContext(
      'full',
      { squad: [row(1), row(2)] },
      {
        capability: async (name) =>
          name === 'tactic_import'
            ? { state: 'unavailable', reason: 'unknown_build' }
            : { state: 'available', reason: null },
      },
    );
    const result = succeeded(await runTool(context, 'career_overview', {}));
    expect(result.data).toEqual({
      mode: 'full',
      game: 'fm26',
      managed_club_id: CLUB,
      squad_size: 2,
      capabilities: {
        player_club_records: 'available',
        roles_positions: 'available',
        analysis: 'available',
        tactic_import: 'unavailable',
        shortlist_import: 'available',
      },
    });
    expect(result.evidence).toEqual([
      { kind: 'query', label: 'Snapshot', detail: 'save fm26_career, reader r7' },
    ]);
    expect(result.actions).toEqual([{ kind: 'open_analysis', label: 'Open Analysis' }]);
  });

  it.each([
    [
      'recruit_search',
      { role: 'Centre-Back' },
      'Moneyball mode does not show role suitability, so a role-based search is not available. Switch to Full or Scout mode.',
    ],
    [
      'role_suitability',
      { uid: 1, role: 'Centre-Back' },
      'Moneyball mode does not show role suitability. Switch to Full or Scout mode.',
    ],
  ])('%s is not offered in Moneyball', async (tool, args, message) => {
    expect(refused(await runTool(makeContext('moneyball'), tool, args))).toMatchObject({
      reason: 'not_in_mode',
      message,
    });
  });

  it('an unknown tool is refused by name', async () => {
    expect(refused(await runTool(makeContext('full'), 'sign_player', {}))).toMatchObject({
      tool: 'sign_player',
      reason: 'invalid_input',
      message: 'Unknown tool "sign_player".',
    });
  });
});

describe('the role lookup', () => {
  it.each([
    ['CentralDefender', 'CentralDefender'],
    ['  centre-back ', 'CentralDefender'],
    ['NO-NONSENSE CENTRE-BACK', 'NoNonsenseCentreBack'],
    ['wing-back', 'WingBack'],
  ])('%j finds %s', (text, id) => {
    expect(lookUpRole(text)?.id).toBe(id);
  });

  it.each([[''], ['   '], [42], ['Sweeper Keeperz']])('%j finds none', (text) => {
    expect(lookUpRole(text)).toBeNull();
  });

  it('refuses an unknown role with every role name, sorted', async () => {
    const result = refused(await runTool(makeContext('full'), 'recruit_search', { role: ' Box Crasher ' }));
    const prefix =
      '"Box Crasher" is not a Football Manager role Tessary knows. Use one of these names exactly. Valid roles: ';
    expect(result.reason).toBe('invalid_input');
    expect(result.message.startsWith(prefix)).toBe(true);
    expect(result.message.endsWith('.')).toBe(true);
    const listed = result.message.slice(prefix.length, -1).split('; ');
    const names = [...new Set(roleCatalogue().map((role) => role.name))];
    expect([...listed].sort()).toEqual([...names].sort());
    expect(listed).toEqual([...listed].sort((a, b) => a.localeCompare(b, 'en')));
  });
});

describe('recruit_search', () => {
  const candidates = Array.from({ length: 12 }, (_, i) =>
    row(100 + i, { value_native: 1_000_000 * (i + 1) }),
  );
  const details = candidates.map((entry, i) => attrs(entry.uid, 'DC', 6 + i));
  const own = row(99, { is_ours: true, club_id: CLUB, own_club_id: CLUB });

  it.each([
    [0, 1],
    [50, 10],
    [undefined, 5],
    [3, 3],
  ])('a limit of %s keeps %i candidates, best fit first', async (limit, kept) => {
    const searches: PlayerFilter[] = [];
    const context = makeContext('full', {
      rows: [own, ...candidates],
      details: [...details, attrs(99, 'DC', 20)],
      searches,
    });
    const result = succeeded(
      await runTool(context, 'recruit_search', {
        role: 'Centre-Back',
        max_value: 15_000_000,
        max_age: 23,
        limit,
      }),
    );
    const found = result.data.candidates as Array<{ id: number; role_fit: { fit: string; basis: string } }>;
    expect(found.map((entry) => entry.id)).toEqual(
      [111, 110, 109, 108, 107, 106, 105, 104, 103, 102].slice(0, kept),
    );
    expect(
      found.every((entry) => /^\d+\.\d\d%$/.test(entry.role_fit.fit) && entry.role_fit.basis === 'exact'),
    ).toBe(true);
    expect(result.data).toMatchObject({ role: 'Centre-Back', position: 'DC', searched: 13 });
    expect(searches[0]).toMatchObject({
      slot: 'DC',
      value_max: 15_000_000,
      wage_max: null,
      age_max: 23,
      limit: 200,
    });
    expect(result.evidence[0]).toEqual({
      kind: 'query',
      label: 'Search',
      detail: 'position DC, value ≤ 15000000, age ≤ 23; 13 players searched',
    });
    expect(result.evidence[1]).toEqual({ kind: 'calculation', label: 'Ranking', detail: 'by role fit' });
    expect(result.evidence.slice(2)).toEqual(
      found.map((entry) => ({
        kind: 'player',
        id: entry.id,
        label: `Player ${entry.id}`,
        detail: `Centre-Back: ${entry.role_fit.fit}`,
      })),
    );
    expect(result.actions.at(-1)).toEqual({
      kind: 'draft_shortlist',
      uids: found.map((entry) => entry.id),
      label: 'Draft a shortlist from these',
    });
    expect(result.actions.length).toBe(kept + 1);
  });

  it('in Scout ranks by the floor of the scouted range and gives ranges', async () => {
    const context = makeContext('scout', { rows: candidates, details });
    const result = succeeded(await runTool(context, 'recruit_search', { role: 'centre-back', limit: 10 }));
    const found = result.data.candidates as Array<{
      role_fit: { fit: string; basis: string };
      knowledge: string;
    }>;
    expect(found).toHaveLength(10);
    const floors = found.map((entry) => {
      expect(entry.knowledge).toBe('scouted');
      expect(entry.role_fit.basis).toBe('scouted');
      const match = /^(\d+)(?:–(\d+))?%$/.exec(entry.role_fit.fit);
      expect(match).not.toBeNull();
      return Number(match![1]);
    });
    expect(floors).toEqual([...floors].sort((a, b) => b - a));
    expect(result.evidence[1]).toMatchObject({ detail: 'by the floor of each scouted role-fit range' });
  });

  it('without candidates offers no shortlist', async () => {
    const result = succeeded(
      await runTool(
        makeContext('full', { rows: [row(5)], details: [attrs(5, 'STC', 14)] }),
        'recruit_search',
        {
          role: 'Centre-Back',
        },
      ),
    );
    expect(result.data.candidates).toEqual([]);
    expect(result.actions).toEqual([]);
  });
});

describe('compare_players', () => {
  const rows = [row(1), row(2), row(3), row(4)];

  it.each([[[7, 7, 7]], [[7]], [['7', '8']], [[]]])(
    '%j is refused as needing two or three players',
    async (uids) => {
      expect(
        refused(await runTool(makeContext('full', { rows }), 'compare_players', { uids })),
      ).toMatchObject({
        reason: 'invalid_input',
        message: 'Compare needs two or three players.',
      });
    },
  );

  it('takes the first three distinct players', async () => {
    const details = rows.map((entry) => attrs(entry.uid, 'DC', 12));
    const result = succeeded(
      await runTool(makeContext('full', { rows, details }), 'compare_players', { uids: [2, 2, 1, 3, 4] }),
    );
    expect((result.data.players as Array<{ id: number }>).map((entry) => entry.id)).toEqual([2, 1, 3]);
    expect(result.actions).toEqual([{ kind: 'open_compare', uids: [2, 1, 3], label: 'Open in Compare' }]);
  });

  it('refuses when one of them is not in the snapshot', async () => {
    expect(
      refused(await runTool(makeContext('full', { rows }), 'compare_players', { uids: [1, 50] })),
    ).toMatchObject({
      reason: 'not_found',
      message: 'At least one of those players is not in this snapshot.',
    });
  });

  it('marks the scouted players in Scout', async () => {
    const ours = row(2, { is_ours: true, club_id: CLUB });
    const details = [attrs(1, 'DC', 12), attrs(2, 'DC', 12)];
    const result = succeeded(
      await runTool(makeContext('scout', { rows: [row(1), ours], details }), 'compare_players', {
        uids: [1, 2],
      }),
    );
    expect(result.evidence).toEqual([
      { kind: 'player', id: 1, label: 'Player 1', detail: 'scouted ranges' },
      { kind: 'player', id: 2, label: 'Player 2' },
    ]);
  });
});

describe('role_suitability', () => {
  it('answers a player who cannot play the position with no fit', async () => {
    const striker = row(8, { best_position_short: 'ST (C)' });
    const context = makeContext('full', { rows: [striker], details: [attrs(8, 'STC', 14)] });
    const result = succeeded(await runTool(context, 'role_suitability', { uid: 8, role: 'Centre-Back' }));
    expect(result.data.fit).toBeNull();
    expect(result.data.role).toBe('Centre-Back');
    expect(result.evidence[0]).toEqual({
      kind: 'player',
      id: 8,
      label: 'Player 8',
      detail: 'cannot play DC',
    });
    expect(result.evidence[1]).toEqual({
      kind: 'calculation',
      label: 'Role fit',
      detail: 'Tessary role engine: key ×3 / preferred ×1, scaled by familiarity at the position',
    });
    expect(result.actions).toEqual([{ kind: 'open_player', uids: [8], label: 'Open Player 8' }]);
  });

  it('gives the fit and the key attributes of a player who plays there', async () => {
    const context = makeContext('full', { rows: [row(9)], details: [attrs(9, 'DC', 12, { Tackling: 17 })] });
    const result = succeeded(await runTool(context, 'role_suitability', { uid: 9, role: 'Centre-Back' }));
    expect(result.data.fit).toMatchObject({
      role: 'Centre-Back',
      role_id: 'CentralDefender',
      basis: 'exact',
    });
    const keys = result.data.key_attributes as Record<string, number>;
    expect(Object.keys(keys)).toEqual(centreBack.key.map(attributeLabel));
    if (centreBack.key.includes('Tackling')) expect(keys[attributeLabel('Tackling')]).toBe(17);
    expect(result.evidence[0]?.detail).toBe(`Centre-Back: ${(result.data.fit as { fit: string }).fit}`);
  });

  it.each([
    ['no row', [], [], 'That player is not in this snapshot.'],
    ['no attributes', [row(9)], [], 'No attributes are stored for that player.'],
    [
      'an empty attribute list',
      [row(9)],
      [{ uid: 9, attributes: [], positions: [] }],
      'No attributes are stored for that player.',
    ],
  ])('refuses with %s', async (_, rows, details, message) => {
    const context = makeContext('full', { rows, details });
    expect(
      refused(await runTool(context, 'role_suitability', { uid: 9, role: 'Centre-Back' })),
    ).toMatchObject({
      reason: 'not_found',
      message,
    });
  });
});

describe('find_player', () => {
  it.each([[''], [' a '], [null]])('%j is too short', async (name) => {
    expect(refused(await runTool(makeContext('full'), 'find_player', { name }))).toMatchObject({
      reason: 'invalid_input',
      message: 'Give at least two letters of the name.',
    });
  });

  it('searches by name over everybody and keeps five', async () => {
    const searches: PlayerFilter[] = [];
    const rows = Array.from({ length: 7 }, (_, i) => row(i + 1));
    const result = succeeded(
      await runTool(makeContext('full', { rows, searches }), 'find_player', { name: ' Stone ' }),
    );
    expect(searches[0]).toMatchObject({
      q: 'Stone',
      hide_retiring: false,
      hide_staff_employed: false,
      limit: 5,
    });
    expect((result.data.players as unknown[]).length).toBe(5);
    expect(result.data.query).toBe('Stone');
    expect(result.evidence[0]).toEqual({ kind: 'query', label: 'Name search', detail: '"Stone"; 5 found' });
    expect(result.actions.map((action) => action.label)).toEqual(
      [1, 2, 3, 4, 5].map((uid) => `Open Player ${uid}`),
    );
  });

  it('says when nobody has that name', async () => {
    expect(refused(await runTool(makeContext('full'), 'find_player', { name: 'Nobody' }))).toMatchObject({
      reason: 'not_found',
      message: 'No player called "Nobody" is in this snapshot.',
    });
  });
});

describe('squad_assessment', () => {
  const squad = [
    row(10, {
      club_id: CLUB,
      own_club_id: CLUB,
      is_ours: true,
      age: 19,
      positions_natural_short: 'DC',
      ca: 150,
      contract_expiry_packed: SOON,
    }),
    row(11, {
      club_id: CLUB,
      own_club_id: CLUB,
      is_ours: true,
      age: 31,
      positions_natural_short: 'DC,DL',
      ca: 90,
    }),
    row(12, {
      club_id: CLUB,
      own_club_id: CLUB,
      is_ours: true,
      age: 26,
      positions_natural_short: 'GK',
      ca: 100,
      contract_expiry_packed: LATER,
    }),
    row(13, {
      club_id: CLUB,
      own_club_id: CLUB,
      is_ours: true,
      age: 21,
      positions_natural_short: 'ST',
      ca: 60,
      wage_managed: 30_000,
    }),
    row(14, {
      club_id: CLUB,
      own_club_id: CLUB,
      is_ours: true,
      age: 33,
      positions_natural_short: 'MC',
      ca: 130,
      rec_score: 80,
    }),
    // On loan here from another club: not one of the senior players.
    row(15, {
      club_id: CLUB,
      own_club_id: 500,
      is_ours: false,
      age: 22,
      positions_natural_short: 'ST',
      ca: 170,
      contract_type: 'Loan',
    }),
  ];

  it('in Moneyball gives the Analysis figures without ability', async () => {
    const result = succeeded(
      await runTool(makeContext('moneyball', { squad: [...squad].reverse() }), 'squad_assessment', {}),
    );
    const blanked = squad.map((entry) => ({ ...entry, ca: null, pa: null, rec_score: null }));
    const senior = splitSquad(blanked, CLUB).firstTeam;
    const depth = positionDepth(senior, genericPositions(senior, COARSE_POSITIONS));
    const priority = priorityPosition(rankNeeds(depth));
    const ages = ageProfile(senior);
    expect(result.data).toMatchObject({
      senior_players: 5,
      age: { average: Math.round(ages.average! * 10) / 10, under_21: ages.u21, over_30: ages.o30 },
      depth: depth.map((entry) => ({
        position: entry.pos,
        cover: entry.count,
        natural: entry.natural,
        target: entry.target,
      })),
      priority_need: priority?.pos ?? null,
      weekly_wage_bill: 10_000 * 4 + 30_000,
    });
    const expiring = result.data.contracts_expiring_6m as Array<Record<string, unknown>>;
    expect(expiring.map((entry) => entry.id)).toEqual([10]);
    expect(expiring[0]).not.toHaveProperty('ability');
    expect(expiring[0]).toHaveProperty('efficiency');
    expect(result.evidence.at(-1)).toEqual({
      kind: 'player',
      id: 10,
      label: 'Player 10',
      detail: 'contract expires within 6 months',
    });
    expect(result.actions).toEqual([{ kind: 'open_analysis', label: 'Open the squad Analysis' }]);
  });

  it('names the priority with its rank', async () => {
    const result = succeeded(await runTool(makeContext('full', { squad }), 'squad_assessment', {}));
    const priority = result.data.priority_need as string;
    expect(priority).not.toBeNull();
    expect(result.evidence[1]).toEqual({
      kind: 'calculation',
      label: `Priority: ${priority}`,
      detail: `rank 1 of ${(result.data.depth as unknown[]).length} by shortfall`,
    });
  });

  it('refuses a club without players', async () => {
    expect(refused(await runTool(makeContext('full'), 'squad_assessment', {}))).toMatchObject({
      reason: 'not_found',
      message: 'No players are recorded at the club you manage in this snapshot.',
    });
  });
});

describe('the player record', () => {
  const tackling = attributeLabel('Tackling');
  const corners = attributeLabel('Corners');
  const detail = attrs(20, 'DC', 11, { Tackling: 15, Corners: 9 });
  const stranger = row(20);

  async function recordOf(mode: Lens, player: PlayerListRow, abilityHidden = false) {
    const context = makeContext(
      mode,
      { rows: [player, row(21)], details: [{ ...detail, uid: player.uid }, attrs(21, 'DC', 10)] },
      { abilityHidden },
    );
    const result = succeeded(await runTool(context, 'compare_players', { uids: [player.uid, 21] }));
    return (result.data.players as Array<Record<string, unknown>>)[0]!;
  }

  it('in Full holds exact values, ability and the best role', async () => {
    const record = await recordOf('full', stranger);
    expect(record).toMatchObject({
      id: 20,
      name: 'Player 20',
      age: 24,
      position: 'D (C)',
      club: 'Other FC',
      nation: 'England',
      own: false,
      value: 2_000_000,
      wage_per_week: 10_000,
      knowledge: 'exact',
      ability: { current: 120, potential: 140 },
    });
    expect((record.attributes as Record<string, unknown>)[tackling]).toBe(15);
    expect(record.top_role).toMatchObject({ basis: 'exact', fit: expect.stringMatching(/^\d+\.\d\d%$/) });
    expect(record).not.toHaveProperty('season');
  });

  it('in Full with ability hidden leaves ability out', async () => {
    expect(await recordOf('full', stranger, true)).not.toHaveProperty('ability');
  });

  it('in Scout shows a stranger as his scouts know him', async () => {
    const record = await recordOf('scout', stranger);
    expect(record.knowledge).toBe('scouted');
    expect(record).not.toHaveProperty('ability');
    const shown = record.attributes as Record<string, unknown>;
    expect(shown[corners]).toBe('unknown');
    const range = /^(\d+)–(\d+)$/.exec(String(shown[tackling]));
    expect(range).not.toBeNull();
    expect(Number(range![1])).toBeLessThanOrEqual(15);
    expect(Number(range![2])).toBeGreaterThanOrEqual(15);
    expect(record.top_role).toMatchObject({ basis: 'scouted', fit: expect.stringMatching(/^\d+(–\d+)?%$/) });
  });

  it('in Moneyball holds season output and efficiency, and nothing of attributes or ability', async () => {
    const record = await recordOf('moneyball', stranger);
    expect(record.season).toEqual({ apps: 20, minutes: 1_700, goals: 1, assists: 2, avg_rating: 7.1 });
    expect(typeof record.efficiency).toBe('number');
    for (const hidden of ['ability', 'attributes', 'top_role']) expect(record).not.toHaveProperty(hidden);
  });

  it.each<[string, Lens, Partial<PlayerListRow>, 'exact' | 'scouted']>([
    ['anyone in Full', 'full', {}, 'exact'],
    ['a stranger in Scout', 'scout', {}, 'scouted'],
    ['one of his own players in Scout', 'scout', { is_ours: true, club_id: CLUB }, 'exact'],
    ['a player known to level 5 in Scout', 'scout', { knowledge_level: 5 }, 'exact'],
    ['a player known to level 4 in Scout', 'scout', { knowledge_level: 4 }, 'scouted'],
    ['a fully scouted player in Scout', 'scout', { scout_percentile: 100 }, 'exact'],
  ])('knowledge of %s is %s', async (_, mode, over, knowledge) => {
    const record = await recordOf(mode, row(20, over));
    expect(record.knowledge).toBe(knowledge);
    if (knowledge === 'exact') expect((record.attributes as Record<string, unknown>)[tackling]).toBe(15);
  });

  it('names a player without a common name by his uid', async () => {
    const record = await recordOf('full', row(20, { common_name: null, club_display: '', club_name: null }));
    expect(record).toMatchObject({ name: '#20', club: null });
  });
});

describe('the capability lookup', () => {
  const status = (edition: string) => ({
    active: {
      edition,
      major: 26,
      build: '26.1.0',
      source: 'process',
      status: 'supported',
      recognised_build: true,
    },
    capabilities: [
      {
        capability: 'analysis',
        availability: { state: 'unavailable', reason: 'not_certified', stage: 'NONE' },
      },
      { capability: 'roles_positions', availability: { state: 'available' } },
    ],
  });

  it('reads the status at most once a minute', async () => {
    let now = 0;
    let reads = 0;
    const lookup = capabilityLookup({
      read: async () => {
        reads += 1;
        return status('fm26');
      },
      edition: () => 'fm26',
      now: () => now,
    });
    expect(await lookup('analysis')).toEqual({ state: 'unavailable', reason: 'not_certified' });
    expect(await lookup('roles_positions')).toEqual({ state: 'available', reason: null });
    expect(await lookup('shortlist_import')).toEqual({ state: 'available', reason: null });
    now = 59_999;
    await lookup('analysis');
    expect(reads).toBe(1);
    now = 60_000;
    await lookup('analysis');
    expect(reads).toBe(2);
  });

  it.each([
    ['a running game of another edition', async () => status('fm27')],
    ['no running game', async () => ({ active: null, capabilities: [] })],
    ['a status that cannot be read', async () => Promise.reject(new Error('down'))],
  ])('counts everything available with %s', async (_, read) => {
    const lookup = capabilityLookup({ read, edition: () => 'fm26' });
    expect(await lookup('analysis')).toEqual({ state: 'available', reason: null });
  });
});
