import { attributeTerm } from '../i18n';
import { invoke } from '../ipc';
import type { PlayerAttrs, PlayerListRow } from '../data/playerTypes';
import type { PlayerFilter } from '../shared/filters';
import { enrichPlayer, type AttributeKnowledge } from './enrichment';
import { VISIBLE_ATTRIBUTES } from '../data/visibleAttributes';

// Which unscouted players may meet a filter's attribute thresholds, judged only from the ranges the Scout
// lens shows of them.

/** How many unscouted players one check looks at. */
export const POSSIBLE_MATCH_LIMIT = 300;

export type MatchVerdict = 'definite' | 'possible' | 'none';

export interface PossibleMatch {
  row: PlayerListRow;
  verdict: 'definite' | 'possible';
  /** "{attribute name} {range}" per distinct threshold attribute, in filter order. */
  ranges: string[];
}

export interface PossibleMatches {
  hits: PossibleMatch[];
  checked: number;
}

export type PossibleMatchBlocker = 'ability' | 'gem' | 'role' | 'hidden';

const VISIBLE = new Set(VISIBLE_ATTRIBUTES);

/** Whether the filter has attribute thresholds the card can judge. */
export function hasAttributeThresholds(filter: PlayerFilter): boolean {
  const anyOf = filter.attr_any_of ?? [];
  return (filter.attr_minimums ?? []).length > 0 || ((filter.attr_any_min ?? 0) >= 1 && anyOf.length > 0);
}

/** The first condition of the filter that the check cannot judge; none when it can. */
export function possibleMatchBlocker(filter: PlayerFilter): PossibleMatchBlocker | null {
  if (filter.ca_min != null || filter.ca_max != null || filter.pa_min != null || filter.pa_max != null)
    return 'ability';
  if (filter.gem_only === true) return 'gem';
  const roleWeights = filter.role_attr_weights ?? [];
  if (roleWeights.length > 0 && (filter.role_fit_min != null || filter.role_fit_max != null)) return 'role';
  const keys = [...(filter.attr_minimums ?? []), ...(filter.attr_any_of ?? [])].map(([key]) => key);
  if (keys.some((key) => !VISIBLE.has(key))) return 'hidden';
  return null;
}

function rangeOf(entry: AttributeKnowledge | undefined, value: number | undefined): [number, number] {
  if (entry === 'exact') return value === undefined ? [1, 20] : [value, value];
  if (entry === undefined || entry === 'unknown') return [1, 20];
  return [entry.lo, entry.hi];
}

function rangeText(entry: AttributeKnowledge | undefined, value: number | undefined): string {
  if (entry === 'exact') return value === undefined ? '–' : String(value);
  if (entry === undefined || entry === 'unknown') return '–';
  return entry.lo === entry.hi ? String(entry.lo) : `${entry.lo}–${entry.hi}`;
}

const RANK: Readonly<Record<MatchVerdict, number>> = { none: 0, possible: 1, definite: 2 };

function worse(a: MatchVerdict, b: MatchVerdict): MatchVerdict {
  return RANK[a] <= RANK[b] ? a : b;
}

/** One player's verdict against the thresholds, from what the scouts show of his attributes. */
export function classifyMatch(
  filter: PlayerFilter,
  attrs: Readonly<Record<string, number>>,
  knowledge: Readonly<Record<string, AttributeKnowledge>>,
): MatchVerdict {
  const judge = ([key, minimum]: readonly [string, number]): MatchVerdict => {
    const [lo, hi] = rangeOf(knowledge[key], attrs[key]);
    if (lo >= minimum) return 'definite';
    return hi >= minimum ? 'possible' : 'none';
  };
  let verdict: MatchVerdict = 'definite';
  for (const threshold of filter.attr_minimums ?? []) verdict = worse(verdict, judge(threshold));
  const anyOf = filter.attr_any_of ?? [];
  const needed = filter.attr_any_min ?? 0;
  if (needed >= 1 && anyOf.length > 0) {
    const verdicts = anyOf.map(judge);
    const definite = verdicts.filter((v) => v === 'definite').length;
    const reached = verdicts.filter((v) => v !== 'none').length;
    verdict = worse(verdict, definite >= needed ? 'definite' : reached >= needed ? 'possible' : 'none');
  }
  return verdict;
}

/** The unscouted players whose visible ranges may meet the filter's thresholds, definite ones first. */
export async function findPossibleMatches(
  filter: PlayerFilter,
  send: (filter: PlayerFilter) => PlayerFilter = (f) => f,
): Promise<PossibleMatches> {
  const query: PlayerFilter = send({
    ...filter,
    attr_minimums: [],
    attr_any_of: [],
    role_attr_weights: [],
    attr_any_min: null,
    ca_min: null,
    ca_max: null,
    pa_min: null,
    pa_max: null,
    gem_only: null,
    role_fit_min: null,
    role_fit_max: null,
    scout_unknown_only: true,
    sort_by: 'name',
    sort_dir: 'asc',
    offset: 0,
    limit: POSSIBLE_MATCH_LIMIT,
  });
  const rows = await invoke<PlayerListRow[]>('db_query_players', { filter: query });
  const list = Array.isArray(rows) ? rows : [];
  if (list.length === 0) return { hits: [], checked: 0 };
  const details = await invoke<PlayerAttrs[]>('db_query_player_attrs', { uids: list.map((row) => row.uid) });
  const byUid = new Map((Array.isArray(details) ? details : []).map((detail) => [detail.uid, detail]));
  const keys = [
    ...new Set([...(filter.attr_minimums ?? []), ...(filter.attr_any_of ?? [])].map(([key]) => key)),
  ];
  const hits: PossibleMatch[] = [];
  for (const row of list) {
    const detail = byUid.get(row.uid);
    if (!detail) continue;
    const record = enrichPlayer(row, detail);
    const verdict = classifyMatch(filter, record.attrs, record.knowledge);
    if (verdict === 'none') continue;
    const ranges = keys.map(
      (key) => `${attributeTerm(key)} ${rangeText(record.knowledge[key], record.attrs[key])}`,
    );
    hits.push({ row, verdict, ranges });
  }
  const ordered = [
    ...hits.filter((hit) => hit.verdict === 'definite'),
    ...hits.filter((h) => h.verdict !== 'definite'),
  ];
  return { hits: ordered, checked: list.length };
}
