// The assistant's six read-only tools over the open career. Every figure comes from the functions the screens
// use (squad analysis, role model, fog, scores), so an answer never disagrees with what the user sees.

import {
  ageProfile,
  contractsEndingWithin,
  genericPositions,
  positionDepth,
  priorityPosition,
  rankNeeds,
  splitSquad,
  weeklyWage,
  weeklyWageBill,
} from '../analysis';
import { asCompatStatus, type CompatStatus } from '../compat';
import { attributeLabel } from '../data/attributeLabels';
import type { PlayerAttrs, PlayerListRow } from '../data/playerTypes';
import { VISIBLE_ATTRIBUTES } from '../data/visibleAttributes';
import { performanceScore, valueScore } from '../money/scores';
import { scoutedRoleIntervals } from '../profile';
import {
  allRoleFits,
  canonicalPlayer,
  editionState,
  homeSlot,
  roleCatalogue,
  type CatalogueRole,
  type RoleFitResult,
  type RolePlayer,
} from '../roles';
import { attributeDisplay, foggedSummary, fogForRow, maskUnscoutedRows, type FogMap } from '../scout';
import { basePlayerFilter } from '../shared/filters';
import { COARSE_POSITIONS } from '../shared/pitch';
import { isFullyKnown } from '../shared/players';
import { finiteNumber } from '../shared/numbers';
import type { AdapterTool } from './adapters';
import type {
  CapabilityState,
  EvidenceItem,
  PlayerRecord,
  RefusalReason,
  RoleFitRecord,
  ToolAction,
  ToolContext,
  ToolRefusal,
  ToolResult,
} from './toolTypes';

const ROLE_ARGUMENT = {
  type: 'string',
  description:
    'A Football Manager role name, exactly as the game names it (for example Centre-Back). An unknown name is refused with the list of valid names.',
};

/** The tools offered to the model, with the descriptions it reads. */
export const ASSISTANT_TOOLS: readonly AdapterTool[] = [
  {
    name: 'career_overview',
    description:
      'The career snapshot: game, mode, squad size, data freshness and which features are available.',
    parameters: { type: 'object', properties: {} },
  },
  {
    name: 'squad_assessment',
    description:
      'Assess the senior squad: depth per position against the XI need, the priority need, age profile, wage bill and contracts expiring within six months.',
    parameters: { type: 'object', properties: {} },
  },
  {
    name: 'recruit_search',
    description:
      'Find players for a Football Manager role within a budget. Money (max_value, max_wage per week, and every value/wage returned) is in pounds sterling (GBP), whatever currency the user displays.',
    parameters: {
      type: 'object',
      properties: {
        role: ROLE_ARGUMENT,
        max_value: {
          type: 'number',
          description: 'Highest transfer value, in whole pounds: 15000000 for £15M.',
        },
        max_wage: {
          type: 'number',
          description: 'Highest wage per week, in whole pounds: 50000 for £50K a week.',
        },
        max_age: { type: 'number' },
        limit: { type: 'number' },
      },
      required: ['role'],
    },
  },
  {
    name: 'compare_players',
    description: 'Compare two or three players by id.',
    parameters: {
      type: 'object',
      properties: { uids: { type: 'array', items: { type: 'number' } } },
      required: ['uids'],
    },
  },
  {
    name: 'role_suitability',
    description: "How well a player suits a Football Manager role, with the role's key attributes.",
    parameters: {
      type: 'object',
      properties: { uid: { type: 'number' }, role: ROLE_ARGUMENT },
      required: ['uid', 'role'],
    },
  },
  {
    name: 'find_player',
    description:
      'Find up to five players by name (any club). Returns their ids for compare_players and role_suitability.',
    parameters: {
      type: 'object',
      properties: { name: { type: 'string' } },
      required: ['name'],
    },
  },
];

const NEEDS: Readonly<Record<string, readonly string[]>> = {
  career_overview: [],
  squad_assessment: ['player_club_records', 'analysis'],
  recruit_search: ['player_club_records', 'roles_positions'],
  compare_players: ['player_club_records'],
  role_suitability: ['roles_positions'],
  find_player: ['player_club_records'],
};

const OVERVIEW_CAPABILITIES = [
  'player_club_records',
  'roles_positions',
  'analysis',
  'tactic_import',
  'shortlist_import',
] as const;

const RECRUIT_LIMIT = { fallback: 5, min: 1, max: 10 };
const SEARCH_LIMIT = 200;
const NAME_LIMIT = 5;
const EXPIRY_MONTHS = 6;

function refusal(
  context: ToolContext,
  tool: string,
  reason: RefusalReason,
  message: string,
  capability?: string,
): ToolRefusal {
  return {
    ok: false,
    tool,
    reason,
    message,
    ...(capability === undefined ? {} : { capability }),
    freshness: context.freshness,
  };
}

function success(
  context: ToolContext,
  tool: string,
  data: Record<string, unknown>,
  evidence: EvidenceItem[],
  actions: ToolAction[],
): ToolResult {
  return { ok: true, tool, freshness: context.freshness, data, evidence, actions };
}

async function gate(context: ToolContext, tool: string): Promise<ToolRefusal | null> {
  if (context.freshness === null)
    return refusal(context, tool, 'no_career', 'No career has been read yet. Press Read in Tessary first.');
  for (const name of NEEDS[tool] ?? []) {
    const { state, reason } = await context.capability(name);
    if (state === 'unavailable')
      return refusal(
        context,
        tool,
        'capability_unavailable',
        `This needs "${name}", which is not available for the current game build (${reason ?? 'unknown'}). Tessary does not guess unverified data.`,
        name,
      );
  }
  return null;
}

// ---- Roles ----

const roleOrder = new Intl.Collator('en');

/** The catalogue role a role text names: by id or name, else the first whose name contains it. */
export function lookUpRole(text: unknown): CatalogueRole | null {
  if (typeof text !== 'string') return null;
  const wanted = text.trim().toLowerCase();
  if (wanted === '') return null;
  const roles = roleCatalogue();
  return (
    roles.find((role) => role.id.toLowerCase() === wanted || role.name.toLowerCase() === wanted) ??
    roles.find((role) => role.name.toLowerCase().includes(wanted)) ??
    null
  );
}

function unknownRole(context: ToolContext, tool: string, text: unknown): ToolRefusal {
  const names = [...new Set(roleCatalogue().map((role) => role.name))].sort(roleOrder.compare);
  const shown = typeof text === 'string' ? text.trim() : '';
  return refusal(
    context,
    tool,
    'invalid_input',
    `"${shown}" is not a Football Manager role Tessary knows. Use one of these names exactly. Valid roles: ${names.join('; ')}.`,
  );
}

// ---- The player record ----

/** What a tool knows of one player: his row and, when loaded, his attributes with the role model's view. */
interface Described {
  row: PlayerListRow;
  exact: boolean;
  detail: PlayerAttrs | null;
  player: RolePlayer | null;
  fog: FogMap;
  fits: RoleFitResult[];
}

function isExactlyKnown(context: ToolContext, row: PlayerListRow): boolean {
  return context.mode === 'full' || (context.mode === 'scout' && isFullyKnown(row));
}

function describe(context: ToolContext, row: PlayerListRow, detail: PlayerAttrs | null): Described {
  const exact = isExactlyKnown(context, row);
  if (context.mode === 'moneyball' || detail === null || detail.attributes.length === 0)
    return { row, exact, detail: null, player: null, fog: {}, fits: [] };
  const player = canonicalPlayer(row, detail);
  const fog = exact
    ? {}
    : fogForRow({
        uid: row.uid,
        is_ours: row.is_ours ?? null,
        knowledge_level: row.knowledge_level ?? null,
        scout_percentile: row.scout_percentile ?? null,
        reputation_world: row.reputation_world ?? null,
        positions: detail.positions,
        attributes: detail.attributes,
      });
  return { row, exact, detail, player, fog, fits: allRoleFits(player) };
}

const percentText = (value: number | string) => `${value}%`;

/** A fit as the tools write it: exact with two decimals, scouted as the rounded range the fog allows. */
function fitRecord(described: Described, fit: RoleFitResult): RoleFitRecord {
  const base = { role: fit.name, role_id: fit.roleId, position: fit.slot };
  if (described.exact || described.player === null)
    return { ...base, fit: percentText(fit.pct.toFixed(2)), basis: 'exact' };
  const interval = scoutedRoleIntervals([fit], described.player.attributes, described.fog).get(
    `${fit.roleId}:${fit.slot}`,
  );
  if (!interval) return { ...base, fit: percentText(fit.pct.toFixed(2)), basis: 'scouted' };
  const lo = Math.round(interval.lo);
  const hi = Math.round(interval.hi);
  return { ...base, fit: lo === hi ? percentText(hi) : `${lo}–${percentText(hi)}`, basis: 'scouted' };
}

/** The value a fit ranks by: exact the percentage, scouted the rounded floor of its range. */
function rankingValue(described: Described, fit: RoleFitResult): number {
  if (described.exact || described.player === null) return fit.pct;
  const interval = scoutedRoleIntervals([fit], described.player.attributes, described.fog).get(
    `${fit.roleId}:${fit.slot}`,
  );
  return interval ? Math.round(interval.lo) : fit.pct;
}

function attributeValue(described: Described, key: string, value: number): number | string {
  if (described.exact) return value;
  const entry = described.fog[key];
  const shown = attributeDisplay(value, entry, 'scout');
  if (shown.value !== null) return shown.value;
  return entry === 'unknown' ? 'unknown' : shown.display;
}

const VISIBLE = new Set(VISIBLE_ATTRIBUTES);

function displayName(row: PlayerListRow): string {
  return row.common_name ? row.common_name : `#${row.uid}`;
}

function textOrNull(...values: unknown[]): string | null {
  for (const value of values) if (typeof value === 'string' && value !== '') return value;
  return null;
}

/** The player as the current lens shows him. */
function playerRecord(context: ToolContext, described: Described): PlayerRecord {
  const { row } = described;
  const age = finiteNumber(row.age);
  const value = finiteNumber(row.value_native);
  const wage = finiteNumber(row.wage_native) ?? finiteNumber(row.wage_managed);
  const record: PlayerRecord = {
    id: row.uid,
    name: displayName(row),
    age,
    position: textOrNull(row.best_position_short),
    club: textOrNull(row.club_display, row.club_name),
    nation: textOrNull(row.nation_display, row.nation_name),
    own: isOwn(context, row),
    value,
    wage_per_week: wage,
    knowledge: described.exact ? 'exact' : 'scouted',
  };
  if (context.mode === 'moneyball') {
    const minutes = finiteNumber(row.minutes);
    const rating = finiteNumber(row.avg_rating);
    record.season = {
      apps: finiteNumber(row.apps),
      minutes,
      goals: finiteNumber(row.goals),
      assists: finiteNumber(row.assists),
      avg_rating: rating,
    };
    // As the Export for AI dialog scores him: output first, then output for the money.
    record.efficiency = valueScore(
      performanceScore(rating, minutes),
      value,
      finiteNumber(row.wage_native),
      row.age,
    );
    return record;
  }
  if (context.mode === 'full' && !context.abilityHidden)
    record.ability = { current: finiteNumber(row.ca), potential: finiteNumber(row.pa) };
  if (described.detail !== null && described.player !== null) {
    const attributes: Record<string, number | string> = {};
    for (const { attr_key, true_value } of described.detail.attributes)
      if (VISIBLE.has(attr_key))
        attributes[attributeLabel(attr_key)] = attributeValue(described, attr_key, true_value);
    record.attributes = attributes;
    const best = described.exact
      ? described.fits[0]
      : foggedSummary(described.player, described.fog).allRoleFits[0];
    record.top_role = best ? fitRecord(described, best) : null;
  }
  return record;
}

function isOwn(context: ToolContext, row: PlayerListRow): boolean {
  if (row.is_ours === true) return true;
  const club = row.own_club_id ?? row.club_id ?? null;
  return context.managedClubId !== null && club === context.managedClubId;
}

function playerItem(row: PlayerListRow, detail?: string): EvidenceItem {
  return {
    kind: 'player',
    id: row.uid,
    label: displayName(row),
    ...(detail === undefined ? {} : { detail }),
  };
}

function openPlayer(row: PlayerListRow): ToolAction {
  return { kind: 'open_player', uids: [row.uid], label: `Open ${displayName(row)}` };
}

async function attributesByUid(context: ToolContext, rows: readonly PlayerListRow[]) {
  const uids = rows.map((row) => row.uid).slice(0, SEARCH_LIMIT);
  const answer = uids.length === 0 ? [] : await context.attrs(uids);
  return new Map(answer.map((entry) => [entry.uid, entry]));
}

function numberArgument(value: unknown): number | null {
  return finiteNumber(value);
}

// ---- The tools ----

type Args = Record<string, unknown>;

async function careerOverview(context: ToolContext, tool: string): Promise<ToolResult> {
  const squad = await context.squad();
  const capabilities: Record<string, string> = {};
  for (const name of OVERVIEW_CAPABILITIES) capabilities[name] = (await context.capability(name)).state;
  const freshness = context.freshness!;
  return success(
    context,
    tool,
    {
      mode: context.mode,
      game: freshness.game,
      managed_club_id: context.managedClubId,
      squad_size: squad.length,
      capabilities,
    },
    [
      {
        kind: 'query',
        label: 'Snapshot',
        detail: `save ${freshness.save_id}, reader ${freshness.reader_version || 'unknown'}`,
      },
    ],
    [{ kind: 'open_analysis', label: 'Open Analysis' }],
  );
}

async function squadAssessment(context: ToolContext, tool: string): Promise<ToolResult> {
  const loaded = await context.squad();
  // The rows as the Analysis view reads them in this lens.
  const rows: PlayerListRow[] =
    context.mode === 'moneyball'
      ? loaded.map((row) => ({ ...row, ca: null, pa: null, rec_score: null })).sort((a, b) => a.uid - b.uid)
      : [...maskUnscoutedRows(loaded, context.mode, true)];
  if (rows.length === 0)
    return refusal(
      context,
      tool,
      'not_found',
      'No players are recorded at the club you manage in this snapshot.',
    );
  const senior = splitSquad(rows, context.managedClubId ?? -1).firstTeam;
  const depth = positionDepth(senior, genericPositions(senior, COARSE_POSITIONS));
  const ranked = rankNeeds(depth, editionState().catalogueUsable);
  const priority = priorityPosition(ranked);
  const ages = ageProfile(senior);
  const paid = senior.some((player) => weeklyWage(player) !== null);
  const expiring = contractsEndingWithin(senior, context.freshness?.game_date_packed, EXPIRY_MONTHS);
  const expiringRows = expiring.map((entry) => entry.player as PlayerListRow);
  const evidence: EvidenceItem[] = [
    {
      kind: 'calculation',
      label: 'Position depth',
      detail: 'vm/analysis positionDepth over the senior squad, generic XI need (same as the Analysis page)',
    },
  ];
  if (priority)
    evidence.push({
      kind: 'calculation',
      label: `Priority: ${priority.pos}`,
      detail: `rank ${ranked.indexOf(priority) + 1} of ${ranked.length} by shortfall`,
    });
  for (const row of expiringRows) evidence.push(playerItem(row, 'contract expires within 6 months'));
  return success(
    context,
    tool,
    {
      senior_players: senior.length,
      age: {
        average: ages.average === null ? null : Math.round(ages.average * 10) / 10,
        under_21: ages.u21,
        over_30: ages.o30,
      },
      weekly_wage_bill: paid ? weeklyWageBill(senior) : null,
      depth: depth.map((row) => ({
        position: row.pos,
        cover: row.count,
        natural: row.natural,
        target: row.target,
      })),
      priority_need: priority ? priority.pos : null,
      contracts_expiring_6m: expiringRows.map((row) => playerRecord(context, describe(context, row, null))),
    },
    evidence,
    [{ kind: 'open_analysis', label: 'Open the squad Analysis' }],
  );
}

function recruitLimit(value: unknown): number {
  const wanted = finiteNumber(value);
  if (wanted === null) return RECRUIT_LIMIT.fallback;
  return Math.min(RECRUIT_LIMIT.max, Math.max(RECRUIT_LIMIT.min, Math.trunc(wanted)));
}

async function recruitSearch(context: ToolContext, tool: string, args: Args): Promise<ToolResult> {
  if (context.mode === 'moneyball')
    return refusal(
      context,
      tool,
      'not_in_mode',
      'Moneyball mode does not show role suitability, so a role-based search is not available. Switch to Full or Scout mode.',
    );
  const role = lookUpRole(args.role);
  if (!role) return unknownRole(context, tool, args.role);
  const slot = homeSlot(role);
  const limit = recruitLimit(args.limit);
  const maxValue = numberArgument(args.max_value);
  const maxWage = numberArgument(args.max_wage);
  const maxAge = numberArgument(args.max_age);
  const found = await context.search({
    ...basePlayerFilter(),
    slot,
    value_max: maxValue,
    wage_max: maxWage,
    age_max: maxAge,
    limit: SEARCH_LIMIT,
  });
  const others = found.filter((row) => !isOwn(context, row));
  const details = await attributesByUid(context, others);
  const ranked: { described: Described; fit: RoleFitResult; rank: number }[] = [];
  for (const row of others) {
    const described = describe(context, row, details.get(row.uid) ?? null);
    const fit = described.fits.find((entry) => entry.roleId === role.id);
    if (fit) ranked.push({ described, fit, rank: rankingValue(described, fit) });
  }
  ranked.sort((a, b) => b.rank - a.rank || a.described.row.uid - b.described.row.uid);
  const chosen = ranked.slice(0, limit);
  const candidates = chosen.map(({ described, fit }) => ({
    ...playerRecord(context, described),
    role_fit: fitRecord(described, fit),
  }));
  let criteria = `position ${slot}`;
  if (maxValue !== null) criteria += `, value ≤ ${maxValue}`;
  if (maxWage !== null) criteria += `, wage ≤ ${maxWage}/wk`;
  if (maxAge !== null) criteria += `, age ≤ ${maxAge}`;
  const evidence: EvidenceItem[] = [
    { kind: 'query', label: 'Search', detail: `${criteria}; ${found.length} players searched` },
    {
      kind: 'calculation',
      label: 'Ranking',
      detail: context.mode === 'scout' ? 'by the floor of each scouted role-fit range' : 'by role fit',
    },
    ...chosen.map(({ described }, index) =>
      playerItem(described.row, `${role.name}: ${candidates[index]!.role_fit.fit}`),
    ),
  ];
  const actions: ToolAction[] = chosen.map(({ described }) => openPlayer(described.row));
  if (chosen.length > 0)
    actions.push({
      kind: 'draft_shortlist',
      uids: chosen.map(({ described }) => described.row.uid),
      label: 'Draft a shortlist from these',
    });
  return success(
    context,
    tool,
    { role: role.name, position: slot, candidates, searched: found.length },
    evidence,
    actions,
  );
}

async function comparePlayers(context: ToolContext, tool: string, args: Args): Promise<ToolResult> {
  const given = Array.isArray(args.uids) ? args.uids : [];
  const uids = [...new Set(given.filter((uid): uid is number => finiteNumber(uid) !== null))].slice(0, 3);
  if (uids.length < 2) return refusal(context, tool, 'invalid_input', 'Compare needs two or three players.');
  const rows = await context.rows(uids);
  const byUid = new Map(rows.map((row) => [row.uid, row]));
  const ordered = uids.map((uid) => byUid.get(uid));
  if (ordered.some((row) => row === undefined))
    return refusal(context, tool, 'not_found', 'At least one of those players is not in this snapshot.');
  const found = ordered as PlayerListRow[];
  const details =
    context.mode === 'moneyball' ? new Map<number, PlayerAttrs>() : await attributesByUid(context, found);
  const described = found.map((row) => describe(context, row, details.get(row.uid) ?? null));
  return success(
    context,
    tool,
    { players: described.map((entry) => playerRecord(context, entry)) },
    described.map((entry) =>
      playerItem(entry.row, context.mode === 'scout' && !entry.exact ? 'scouted ranges' : undefined),
    ),
    [{ kind: 'open_compare', uids, label: 'Open in Compare' }],
  );
}

async function roleSuitability(context: ToolContext, tool: string, args: Args): Promise<ToolResult> {
  if (context.mode === 'moneyball')
    return refusal(
      context,
      tool,
      'not_in_mode',
      'Moneyball mode does not show role suitability. Switch to Full or Scout mode.',
    );
  const role = lookUpRole(args.role);
  if (!role) return unknownRole(context, tool, args.role);
  const uid = finiteNumber(args.uid);
  const row = uid === null ? undefined : (await context.rows([uid])).find((entry) => entry.uid === uid);
  if (!row) return refusal(context, tool, 'not_found', 'That player is not in this snapshot.');
  const detail = (await context.attrs([row.uid])).find((entry) => entry.uid === row.uid) ?? null;
  if (detail === null || detail.attributes.length === 0)
    return refusal(context, tool, 'not_found', 'No attributes are stored for that player.');
  const described = describe(context, row, detail);
  const record = playerRecord(context, described);
  const entry = described.fits.find((fit) => fit.roleId === role.id);
  const fit = entry ? fitRecord(described, entry) : null;
  const keyAttributes: Record<string, number | string> = {};
  for (const key of role.key) {
    const name = attributeLabel(key);
    const value = record.attributes?.[name];
    if (value !== undefined) keyAttributes[name] = value;
  }
  const slot = homeSlot(role);
  return success(
    context,
    tool,
    { player: record, role: role.name, fit, key_attributes: keyAttributes },
    [
      playerItem(row, fit ? `${role.name}: ${fit.fit}` : `cannot play ${slot}`),
      {
        kind: 'calculation',
        label: 'Role fit',
        detail: 'Tessary role engine: key ×3 / preferred ×1, scaled by familiarity at the position',
      },
    ],
    [openPlayer(row)],
  );
}

async function findPlayer(context: ToolContext, tool: string, args: Args): Promise<ToolResult> {
  const name = typeof args.name === 'string' ? args.name.trim() : '';
  if (name.length < 2)
    return refusal(context, tool, 'invalid_input', 'Give at least two letters of the name.');
  const rows = (
    await context.search({
      ...basePlayerFilter(),
      q: name,
      hide_retiring: false,
      hide_staff_employed: false,
      limit: NAME_LIMIT,
    })
  ).slice(0, NAME_LIMIT);
  if (rows.length === 0)
    return refusal(context, tool, 'not_found', `No player called "${name}" is in this snapshot.`);
  return success(
    context,
    tool,
    { query: name, players: rows.map((row) => playerRecord(context, describe(context, row, null))) },
    [
      { kind: 'query', label: 'Name search', detail: `"${name}"; ${rows.length} found` },
      ...rows.map((row) => playerItem(row)),
    ],
    rows.map(openPlayer),
  );
}

const TOOLS: Readonly<
  Record<string, (context: ToolContext, tool: string, args: Args) => Promise<ToolResult>>
> = {
  career_overview: careerOverview,
  squad_assessment: squadAssessment,
  recruit_search: recruitSearch,
  compare_players: comparePlayers,
  role_suitability: roleSuitability,
  find_player: findPlayer,
};

/**
 * Runs one tool over the open career. Missing data becomes a refusal the model can read; only a failing port
 * call rejects.
 */
export async function runTool(context: ToolContext, name: string, args: Args): Promise<ToolResult> {
  const tool = Object.hasOwn(TOOLS, name) ? TOOLS[name] : undefined;
  if (!tool) return refusal(context, name, 'invalid_input', `Unknown tool "${name}".`);
  const refused = await gate(context, name);
  if (refused) return refused;
  return tool(context, name, args);
}

// ---- Capabilities of the running build ----

const CAPABILITY_TTL_MS = 60_000;
const AVAILABLE: CapabilityState = { state: 'available', reason: null };

export interface CapabilityLookupOptions {
  /** Reads `compat_status`. */
  read: () => Promise<unknown>;
  /** The edition of the open save ("fm26" or "fm27"). */
  edition: () => string | null;
  now?: () => number;
}

/**
 * The capability function of the tool context: the running game's compatibility status, read at most once a
 * minute, judged only when the running game is of the open save's edition. Names it does not list, and a
 * status that cannot be read, count as available.
 */
export function capabilityLookup(
  options: CapabilityLookupOptions,
): (name: string) => Promise<CapabilityState> {
  const now = options.now ?? Date.now;
  let held: { at: number; status: Promise<CompatStatus | null> } | null = null;
  return async (name) => {
    if (held === null || now() - held.at >= CAPABILITY_TTL_MS)
      held = {
        at: now(),
        status: options.read().then(asCompatStatus, () => null),
      };
    const status = await held.status;
    if (!status?.active || status.active.edition !== options.edition()) return AVAILABLE;
    const entry = status.capabilities.find((capability) => capability.capability === name);
    const availability = entry?.availability as { state?: unknown; reason?: unknown } | null | undefined;
    if (!availability || availability.state !== 'unavailable') return AVAILABLE;
    return {
      state: 'unavailable',
      reason: typeof availability.reason === 'string' ? availability.reason : null,
    };
  };
}
