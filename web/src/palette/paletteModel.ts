import { firstPositionTerm } from '../i18n';
import { invoke } from '../ipc';
import type { PlayerListRow } from '../data/playerTypes';
import { scoutFogFlag, withLensFog } from '../scout';
import { basePlayerFilter, nameMatches } from '../shared';
import type { Lens, NavClub, ViewId } from '../store';

/** What the frame is asked to do when an entry runs. */
export type PaletteAction =
  | { kind: 'myclub' }
  | { kind: 'mynation' }
  | { kind: 'mode'; lens: Lens }
  | { kind: 'view'; view: ViewId }
  | { kind: 'suggest' }
  | { kind: 'settings' }
  | { kind: 'feedback' }
  /** Reads the save again from the running game, as the header's menu does. */
  | { kind: 'reload' }
  /** Re-reads the tracked players only, where the save allows it. */
  | { kind: 'quickRefresh' }
  /** A club result: that club's page. */
  | { kind: 'team'; team: NavClub }
  /** A nation result: that nation. */
  | { kind: 'nation'; id: number };

export type PaletteRun = { type: 'action'; action: PaletteAction } | { type: 'player'; uid: number };

export type PaletteIconName =
  | 'mode'
  | 'settings'
  | 'player'
  | 'team'
  | 'nation'
  | 'bulb'
  | 'export'
  | 'feedback'
  | 'assistant'
  | 'reload';

export interface PaletteItem {
  /** Unique over the whole list. */
  id: string;
  label: string;
  sub?: string;
  icon?: PaletteIconName;
  flag?: { name: string; id: number };
  run: PaletteRun;
}

export interface PaletteGroup {
  id: 'actions' | 'players' | 'clubs' | 'nations';
  title: string;
  items: PaletteItem[];
}

export interface PaletteClub {
  id: number;
  name: string;
  league_name?: string | null;
  players?: number | null;
}

export interface PaletteNation {
  id: number;
  name: string;
}

export interface PaletteScope {
  managed_club_id: number | null;
  managed_club_name: string | null;
  managed_nation_id: number | null;
  managed_nation_name: string | null;
}

export type Translate = (key: string, values?: Record<string, unknown>) => string;

export const PALETTE_DEBOUNCE_MS = 150;
export const PLAYERS_WITH_QUERY = 7;
export const PLAYERS_WITHOUT_QUERY = 5;
export const CLUB_LIMIT = 5;
export const NATION_LIMIT = 5;

export const normaliseQuery = (text: string) => text.trim().toLowerCase();

const LENS_ENTRIES: ReadonlyArray<{ lens: Lens; name: string; sub: string }> = [
  { lens: 'scout', name: 'mode.scout', sub: 'palette.modeScoutSub' },
  { lens: 'full', name: 'mode.full', sub: 'palette.modeFullSub' },
  { lens: 'moneyball', name: 'mode.moneyball', sub: 'palette.modeMbSub' },
];

const VIEW_ENTRIES: ReadonlyArray<{ view: ViewId; label: string; icon: PaletteIconName }> = [
  { view: 'player', label: 'palette.goPlayer', icon: 'player' },
  { view: 'team', label: 'palette.goTeam', icon: 'team' },
  { view: 'nation', label: 'palette.goNation', icon: 'nation' },
  { view: 'assistant', label: 'palette.goAssistant', icon: 'assistant' },
];

export interface PaletteContext {
  query: string;
  lens: Lens;
  view: ViewId;
  scope: PaletteScope | null;
  /** Views whose screens exist: an entry or group leading to another view is left out, as the header does. */
  availableViews: ReadonlySet<ViewId>;
  /** Whether there is a feedback dialog to open. */
  offersFeedback: boolean;
  /** Whether the header's menu offers to read the save again and, where the save allows it, the quick refresh. */
  offersReload?: boolean;
  offersQuickRefresh?: boolean;
  players: readonly PlayerListRow[];
  clubs: readonly PaletteClub[];
  nations: readonly PaletteNation[];
  t: Translate;
}

const action = (value: PaletteAction): PaletteRun => ({ type: 'action', action: value });

function actionItems({
  query,
  lens,
  view,
  scope,
  availableViews,
  offersFeedback,
  offersReload = false,
  offersQuickRefresh = false,
  t,
}: PaletteContext): PaletteItem[] {
  const items: PaletteItem[] = [];
  const clubName = scope?.managed_club_name ?? null;
  const nationName = scope?.managed_nation_name ?? null;
  if (scope?.managed_club_id != null && availableViews.has('team'))
    items.push({
      id: 'myclub',
      label: t('palette.mySquad', { name: clubName ?? '' }),
      sub: t('palette.mySquadSub'),
      icon: 'team',
      run: action({ kind: 'myclub' }),
    });
  if (scope?.managed_nation_id != null && availableViews.has('nation'))
    items.push({
      id: 'mynation',
      label: t('palette.myNation', { name: nationName ?? '' }),
      sub: t('palette.myNationSub'),
      icon: 'nation',
      run: action({ kind: 'mynation' }),
    });
  for (const entry of LENS_ENTRIES) {
    if (entry.lens === lens) continue;
    items.push({
      id: `mode-${entry.lens}`,
      label: t('palette.modeLabel', { m: t(entry.name) }),
      sub: t(entry.sub),
      icon: 'mode',
      run: action({ kind: 'mode', lens: entry.lens }),
    });
  }
  for (const entry of VIEW_ENTRIES) {
    if (entry.view === view || !availableViews.has(entry.view)) continue;
    items.push({
      id: `view-${entry.view}`,
      label: t(entry.label),
      icon: entry.icon,
      run: action({ kind: 'view', view: entry.view }),
    });
  }
  items.push(
    {
      id: 'suggest',
      label: t('palette.openSuggestions'),
      sub: t('palette.openSuggestionsSub'),
      icon: 'bulb',
      run: action({ kind: 'suggest' }),
    },
    { id: 'settings', label: t('palette.openSettings'), icon: 'settings', run: action({ kind: 'settings' }) },
  );
  if (offersReload)
    items.push({
      id: 'reload',
      label: t('nav.reloadSave'),
      sub: t('palette.reloadSub'),
      icon: 'reload',
      run: action({ kind: 'reload' }),
    });
  if (offersQuickRefresh)
    items.push({
      id: 'quickRefresh',
      label: t('nav.fastReload'),
      sub: t('palette.quickRefreshSub'),
      icon: 'reload',
      run: action({ kind: 'quickRefresh' }),
    });
  if (offersFeedback)
    items.push({
      id: 'feedback',
      label: t('feedback.send'),
      icon: 'feedback',
      run: action({ kind: 'feedback' }),
    });
  if (query === '') return items;
  return items.filter(
    (item) => item.label.toLowerCase().includes(query) || (item.sub ?? '').toLowerCase().includes(query),
  );
}

/** The shown groups, in order, each with at least one entry; the query is the normalised one. */
export function buildGroups(context: PaletteContext): PaletteGroup[] {
  const { query, players, clubs, nations, availableViews, t } = context;
  const groups: PaletteGroup[] = [
    { id: 'actions', title: t('palette.actions'), items: actionItems(context) },
    {
      id: 'players',
      title: t('search.tabPlayers'),
      items: players.map((row) => ({
        id: `player-${row.uid}`,
        label: row.common_name || `#${row.uid}`,
        sub: t('search.taPlayerMeta', {
          pos: firstPositionTerm(row),
          age: row.age,
          club: row.club_display ?? '',
        }),
        ...(row.nation_id != null ? { flag: { name: row.nation_name ?? '', id: row.nation_id } } : {}),
        run: { type: 'player', uid: row.uid } as const,
      })),
    },
  ];
  if (availableViews.has('team'))
    groups.push({
      id: 'clubs',
      title: t('palette.clubs'),
      items: clubs.map((club) => ({
        id: `club-${club.id}`,
        label: club.name,
        sub: club.league_name || t('search.playerCount', { n: club.players ?? 0 }),
        icon: 'team',
        run: action({ kind: 'team', team: { id: club.id, name: club.name } }),
      })),
    });
  if (query !== '' && availableViews.has('nation'))
    groups.push({
      id: 'nations',
      title: t('search.tabNations'),
      items: nations
        .filter((nation) => nameMatches(nation.name, query))
        .slice(0, NATION_LIMIT)
        .map((nation) => ({
          id: `nation-${nation.id}`,
          label: nation.name,
          sub: t('palette.nationalTeam'),
          flag: { name: nation.name, id: nation.id },
          run: action({ kind: 'nation', id: nation.id }),
        })),
    });
  return groups.filter((group) => group.items.length > 0);
}

/** Arrow keys move the highlight one entry, stopping at both ends. */
export function movedHighlight(index: number, count: number, key: 'ArrowDown' | 'ArrowUp'): number {
  if (count === 0) return 0;
  return key === 'ArrowDown' ? Math.min(index + 1, count - 1) : Math.max(index - 1, 0);
}

export interface SearchInputs {
  query: string;
  sex: number | null;
  lens: Lens;
  hideAbility: boolean;
}

/** The players of a palette search: the default player list's first ones, or those the query finds. */
export async function searchPlayers({
  query,
  sex,
  lens,
  hideAbility,
}: SearchInputs): Promise<PlayerListRow[]> {
  try {
    const filter = withLensFog(
      {
        ...basePlayerFilter(),
        q: query === '' ? null : query,
        limit: query === '' ? PLAYERS_WITHOUT_QUERY : PLAYERS_WITH_QUERY,
        sex,
      },
      lens,
      hideAbility,
    );
    const rows = await invoke<PlayerListRow[]>('db_query_players', { filter });
    return Array.isArray(rows) ? rows : [];
  } catch {
    return [];
  }
}

/** The clubs a query finds, the first five. */
export async function searchClubs({ query, sex, lens, hideAbility }: SearchInputs): Promise<PaletteClub[]> {
  if (query === '') return [];
  try {
    const rows = await invoke<PaletteClub[]>('db_query_club_directory', {
      q: query,
      sex,
      competition: null,
      scoutFog: scoutFogFlag(lens, hideAbility),
    });
    return Array.isArray(rows) ? rows.filter((row) => typeof row?.id === 'number').slice(0, CLUB_LIMIT) : [];
  } catch {
    return [];
  }
}

/** Every nation of the save, asked once per opening. */
export async function listNations(): Promise<PaletteNation[]> {
  try {
    const rows = await invoke<PaletteNation[]>('db_list_nations', {});
    return Array.isArray(rows) ? rows.filter((row) => typeof row?.id === 'number') : [];
  } catch {
    return [];
  }
}
