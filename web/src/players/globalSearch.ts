import { invoke } from '../ipc';
import { scoutFogFlag, withLensFog } from '../scout';
import { basePlayerFilter } from '../shared';
import type { Lens } from '../store';
import type { PlayerListRow } from '../data/playerTypes';

/** A club of the club directory as the search reads it. */
export interface ClubHit {
  id: number;
  name: string;
  league_name?: string | null;
  players?: number | null;
  avg_ca?: number | null;
  total_value?: number | null;
}

/** A nation of the nation directory as the search reads it. */
export interface NationHit {
  id: number;
  name: string;
  players?: number | null;
  strength?: number | null;
}

export interface SearchResults {
  players: PlayerListRow[];
  clubs: ClubHit[];
  nations: NationHit[];
}

export const EMPTY_RESULTS: SearchResults = { players: [], clubs: [], nations: [] };

/** The typeahead's shortest text, its quiet time and its sizes. */
export const TYPEAHEAD_MIN_CHARS = 2;
export const TYPEAHEAD_DELAY_MS = 180;
export const TYPEAHEAD_PLAYERS = 6;
export const TYPEAHEAD_OTHERS = 4;
/** The Search view's player count. */
export const SEARCH_VIEW_PLAYERS = 60;

export interface SearchContext {
  lens: Lens;
  hideAbility: boolean;
  sex: number | null;
}

/** The player search of a text: the base filter sorted by CA, through the lens transform. */
export function textPlayerFilter(text: string, context: SearchContext, limit: number) {
  return withLensFog(
    { ...basePlayerFilter(), q: text, sex: context.sex, limit, sort_by: 'ca', sort_dir: 'desc' },
    context.lens,
    context.hideAbility,
  );
}

function withIds<T extends { id?: unknown }>(rows: unknown): T[] {
  return Array.isArray(rows) ? (rows.filter((row) => typeof row?.id === 'number') as T[]) : [];
}

function queryPlayers(text: string, context: SearchContext, limit: number): Promise<PlayerListRow[]> {
  return invoke<PlayerListRow[]>('db_query_players', { filter: textPlayerFilter(text, context, limit) }).then(
    (rows) => (Array.isArray(rows) ? rows : []),
  );
}

function queryClubs(text: string, context: SearchContext): Promise<ClubHit[]> {
  return invoke('db_query_club_directory', {
    q: text,
    sex: context.sex,
    competition: null,
    scoutFog: scoutFogFlag(context.lens, context.hideAbility),
  }).then((rows) => withIds<ClubHit>(rows));
}

function queryNations(text: string, context: SearchContext): Promise<NationHit[]> {
  return invoke('db_query_nation_directory', {
    q: text,
    sex: context.sex,
    scoutFog: scoutFogFlag(context.lens, context.hideAbility),
  }).then((rows) => withIds<NationHit>(rows));
}

/**
 * The typeahead's three queries at once: a failing directory counts as empty, a failing player search empties
 * everything. Clubs and nations are cut to the first four.
 */
export async function typeaheadSearch(text: string, context: SearchContext): Promise<SearchResults> {
  const [players, clubs, nations] = await Promise.all([
    queryPlayers(text, context, TYPEAHEAD_PLAYERS).catch(() => null),
    queryClubs(text, context).catch(() => [] as ClubHit[]),
    queryNations(text, context).catch(() => [] as NationHit[]),
  ]);
  if (players === null) return EMPTY_RESULTS;
  return { players, clubs: clubs.slice(0, TYPEAHEAD_OTHERS), nations: nations.slice(0, TYPEAHEAD_OTHERS) };
}

/** The Search view's three queries at once; any failure empties all three lists. */
export async function fullSearch(text: string, context: SearchContext): Promise<SearchResults> {
  try {
    const [players, clubs, nations] = await Promise.all([
      queryPlayers(text, context, SEARCH_VIEW_PLAYERS),
      queryClubs(text, context),
      queryNations(text, context),
    ]);
    return { players, clubs, nations };
  } catch {
    return EMPTY_RESULTS;
  }
}

export type SearchTab = 'players' | 'teams' | 'nations';

/** The tab with the most results, ties in the order players, teams, nations; players when all are empty. */
export function pickSearchTab(results: SearchResults): SearchTab {
  const counts: Array<[SearchTab, number]> = [
    ['players', results.players.length],
    ['teams', results.clubs.length],
    ['nations', results.nations.length],
  ];
  let best = counts[0]!;
  for (const entry of counts) if (entry[1] > best[1]) best = entry;
  return best[0];
}

export interface PopupPosition {
  left: number;
  top: number;
  width: number;
}

/**
 * Where the typeahead's popup goes under the box: as wide as the box but 360 px at least and the window less
 * 16 px at most, 8 px from the window's edges, 6 px below the box.
 */
export function popupPosition(
  box: { left: number; right: number; bottom: number; width: number },
  windowWidth: number,
  rtl: boolean,
): PopupPosition {
  const width = Math.max(0, Math.min(Math.max(box.width, 360), windowWidth - 16));
  const start = rtl ? box.right - width : box.left;
  const left = Math.max(8, Math.min(start, windowWidth - 8 - width));
  return { left, top: box.bottom + 6, width };
}

/** A nation's strength as a 0..100 figure, or null when unknown. */
export function strengthFigure(strength: number | null | undefined): number | null {
  return typeof strength === 'number' && Number.isFinite(strength) ? Math.round(strength / 100) : null;
}
