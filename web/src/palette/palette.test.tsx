import { act } from 'react';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { englishT, initI18n } from '../i18n';
import { setTransport } from '../ipc';
import type { PlayerListRow } from '../data/playerTypes';
import { appStore, resetAppStoreForTests, type ViewId } from '../store';
import { useTestRoot } from '../test/reactRoot';
import { flushPromises, scriptedBackEnd, ScriptedTransport } from '../test/scriptedTransport';
import { CommandPalette } from './CommandPalette';
import { buildGroups, movedHighlight, type PaletteContext } from './paletteModel';

vi.setConfig({ testTimeout: 30_000 });

const view = useTestRoot();
const t = (key: string, values?: Record<string, unknown>) => englishT(key, values ?? {});
const ALL_VIEWS: ReadonlySet<ViewId> = new Set<ViewId>(['player', 'team', 'nation', 'assistant', 'search']);

beforeAll(async () => {
  await initI18n();
});

beforeEach(() => {
  window.localStorage.clear();
  resetAppStoreForTests();
});

afterEach(() => setTransport(undefined));

const player = (uid: number, name: string | null = `P${uid}`): PlayerListRow =>
  ({
    uid,
    common_name: name,
    age: 21,
    club_display: 'Ajax',
    nation_name: 'Netherlands',
    nation_id: 9,
    positions_short: 'ST, AMC',
  }) as PlayerListRow;

const NATIONS = [
  { id: 1, name: 'Côte d’Ivoire' },
  { id: 2, name: 'Curaçao' },
  { id: 3, name: 'Cuba' },
  { id: 4, name: 'Curacao Town' },
  { id: 5, name: 'Cuenca' },
  { id: 6, name: 'Cuxhaven' },
  { id: 7, name: 'Wales' },
];

function context(over: Partial<PaletteContext> = {}): PaletteContext {
  return {
    query: '',
    lens: 'full',
    view: 'player',
    scope: {
      managed_club_id: 10,
      managed_club_name: 'Town',
      managed_nation_id: 4,
      managed_nation_name: 'Wales',
    },
    availableViews: ALL_VIEWS,
    offersFeedback: true,
    players: [],
    clubs: [],
    nations: NATIONS,
    t,
    ...over,
  };
}

const labels = (ctx: PaletteContext, group = 'actions') =>
  buildGroups(ctx)
    .find((g) => g.id === group)
    ?.items.map((item) => item.label) ?? [];

describe('groups', () => {
  it('offers the other lenses and the other views', () => {
    expect(labels(context())).toEqual([
      'My squad · Town',
      'My nation · Wales',
      'Mode · Scout',
      'Mode · Moneyball',
      'Go to Team',
      'Go to Nation',
      'Go to Assistant Manager',
      'Open Suggestions',
      'Open Settings',
      'Send feedback',
    ]);
    const onTeamInScout = labels(context({ lens: 'scout', view: 'team' }));
    expect(onTeamInScout).toContain('Mode · Full');
    expect(onTeamInScout).not.toContain('Mode · Scout');
    expect(onTeamInScout).not.toContain('Go to Team');
    expect(onTeamInScout).toContain('Go to Player Search');
  });

  it('leaves out what leads to a view that does not exist, and feedback without its dialog', () => {
    const shown = labels(
      context({ availableViews: new Set<ViewId>(['player', 'team']), offersFeedback: false, query: '' }),
    );
    expect(shown).not.toContain('Go to Assistant Manager');
    expect(shown).not.toContain('Go to Nation');
    expect(shown).not.toContain('My nation · Wales');
    expect(shown).not.toContain('Send feedback');
    expect(
      buildGroups(context({ availableViews: new Set<ViewId>(['player']), query: 'cu' })).map((g) => g.id),
    ).toEqual([]);
  });

  it('shows the actions and the players, no clubs and no nations, with an empty query', () => {
    const groups = buildGroups(context({ players: [1, 2, 3, 4, 5].map((uid) => player(uid)), clubs: [] }));
    expect(groups.map((g) => g.id)).toEqual(['actions', 'players']);
    const first = groups[1]!.items[0]!;
    expect(first).toMatchObject({
      label: 'P1',
      sub: 'ST · 21y · Ajax',
      flag: { id: 9 },
      run: { type: 'player', uid: 1 },
    });
    expect(buildGroups(context({ players: [player(8, null)] }))[1]!.items[0]!.label).toBe('#8');
  });

  it.each([
    { query: 'my', want: ['My squad · Town', 'My nation · Wales'] },
    { query: 'mode · s', want: ['Mode · Scout'] },
    { query: 'value', want: ['Mode · Moneyball'] },
    { query: 'settings', want: ['Open Settings'] },
  ])('"$query" keeps $want', ({ query, want }) => {
    expect(labels(context({ query }))).toEqual(want);
  });

  it('finds nations without their accents, five at most, in list order', () => {
    const nations = labels(context({ query: 'cu' }), 'nations');
    expect(nations).toEqual(['Curaçao', 'Cuba', 'Curacao Town', 'Cuenca', 'Cuxhaven']);
    expect(labels(context({ query: 'cote' }), 'nations')).toEqual(['Côte d’Ivoire']);
    const item = buildGroups(context({ query: 'wales' })).find((g) => g.id === 'nations')!.items[0]!;
    expect(item).toMatchObject({
      sub: 'national team',
      run: { type: 'action', action: { kind: 'nation', id: 7 } },
    });
  });

  it('opens a club from its result, with its league or its player count', () => {
    const groups = buildGroups(
      context({
        query: 'to',
        clubs: [
          { id: 3, name: 'Town', league_name: 'Premier', players: 30 },
          { id: 4, name: 'Toronto', league_name: null, players: 1 },
        ],
      }),
    );
    const clubs = groups.find((g) => g.id === 'clubs')!.items;
    expect(clubs.map((c) => c.sub)).toEqual(['Premier', '1 player']);
    expect(clubs[0]!.run).toEqual({
      type: 'action',
      action: { kind: 'team', team: { id: 3, name: 'Town' } },
    });
  });

  it('reads the save again and refreshes the squad where the frame offers them, found by "refresh"', () => {
    expect(labels(context())).not.toContain('Reload save');
    const offered = context({ offersReload: true, offersQuickRefresh: true, query: 'refresh' });
    const found = buildGroups(offered).find((g) => g.id === 'actions')!.items;
    expect(found.map((item) => [item.label, item.run])).toEqual([
      ['Reload save', { type: 'action', action: { kind: 'reload' } }],
      ['Refresh my squad', { type: 'action', action: { kind: 'quickRefresh' } }],
    ]);
    expect(labels(context({ offersReload: true, query: 'refresh' }))).toEqual(['Reload save']);
  });

  it('moves the highlight and stops at both ends', () => {
    expect(movedHighlight(0, 4, 'ArrowUp')).toBe(0);
    expect(movedHighlight(0, 4, 'ArrowDown')).toBe(1);
    expect(movedHighlight(3, 4, 'ArrowDown')).toBe(3);
    expect(movedHighlight(0, 0, 'ArrowDown')).toBe(0);
  });
});

async function renderPalette(transport: ScriptedTransport | null) {
  const onClose = vi.fn();
  const onOpenPlayer = vi.fn();
  const onAction = vi.fn();
  await act(async () => {
    view.root.render(
      <CommandPalette
        mode="full"
        view="player"
        availableViews={ALL_VIEWS}
        offersFeedback
        onClose={onClose}
        onOpenPlayer={onOpenPlayer}
        onAction={onAction}
      />,
    );
    await flushPromises();
  });
  void transport;
  return { onClose, onOpenPlayer, onAction };
}

const input = () => document.querySelector<HTMLInputElement>('[data-testid="command-palette"] input')!;
const highlighted = () => document.querySelector<HTMLElement>('.palette-item.on')?.dataset.item;
const items = () => [...document.querySelectorAll<HTMLElement>('.palette-item')].map((e) => e.dataset.item);

async function type(text: string) {
  await act(async () => {
    const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!;
    setter.call(input(), text);
    input().dispatchEvent(new Event('input', { bubbles: true }));
  });
}

async function key(name: string) {
  await act(async () => {
    input().dispatchEvent(new KeyboardEvent('keydown', { key: name, bubbles: true, cancelable: true }));
    await flushPromises();
  });
}

describe('palette', () => {
  it('searches the default list on opening and moves with the arrow keys, stopping at both ends', async () => {
    vi.useFakeTimers();
    try {
      const transport = scriptedBackEnd({
        db_list_nations: () => NATIONS,
        db_query_players: () => [player(1), player(2)],
      });
      const { onOpenPlayer, onAction } = await renderPalette(transport);
      await act(async () => {
        vi.advanceTimersByTime(150);
        await flushPromises();
      });
      const filter = (
        transport.calls.find((c) => c.command === 'db_query_players')!.args as { filter: unknown }
      ).filter as Record<string, unknown>;
      expect(filter).toMatchObject({ q: null, limit: 5, hide_retiring: true, offset: 0 });
      expect(transport.calls.some((c) => c.command === 'db_query_club_directory')).toBe(false);
      const all = items();
      expect(all.at(-1)).toBe('player-2');
      expect(highlighted()).toBe(all[0]);
      await key('ArrowUp');
      expect(highlighted()).toBe(all[0]);
      for (let i = 0; i < all.length + 2; i += 1) await key('ArrowDown');
      expect(highlighted()).toBe('player-2');
      await key('Enter');
      expect(onOpenPlayer).toHaveBeenCalledWith(2);
      for (let i = 0; i < 3; i += 1) await key('ArrowUp');
      expect(highlighted()).toBe('settings');
      await key('Enter');
      expect(onAction).toHaveBeenCalledWith({ kind: 'settings' });
    } finally {
      vi.useRealTimers();
    }
  });

  it('drops an answer that comes after a newer search started', async () => {
    vi.useFakeTimers();
    try {
      const transport = new ScriptedTransport();
      setTransport(transport);
      await renderPalette(transport);
      transport.pending('db_list_nations').answer.resolve(NATIONS);
      await act(async () => {
        vi.advanceTimersByTime(150);
        await flushPromises();
      });
      transport.pending('db_query_players').answer.resolve([]);
      await type('cu');
      await act(async () => vi.advanceTimersByTime(149));
      expect(transport.calls.filter((c) => c.command === 'db_query_players')).toHaveLength(1);
      await act(async () => vi.advanceTimersByTime(1));
      const older = transport.pending('db_query_players');
      const olderClubs = transport.pending('db_query_club_directory');
      expect((older.args as { filter: { q: string } }).filter.q).toBe('cu');
      await type('cub');
      await act(async () => {
        vi.advanceTimersByTime(150);
        await flushPromises();
      });
      const newer = transport.pending('db_query_players');
      expect((newer.args as { filter: { limit: number } }).filter.limit).toBe(7);
      await act(async () => {
        newer.answer.resolve([player(3, 'Newer')]);
        transport.pending('db_query_club_directory').answer.resolve([]);
        await flushPromises();
      });
      await act(async () => {
        older.answer.resolve([player(4, 'Older')]);
        olderClubs.answer.resolve([{ id: 1, name: 'Old club' }]);
        await flushPromises();
      });
      expect(items()).toContain('player-3');
      expect(items()).not.toContain('player-4');
      expect(items()).not.toContain('club-1');
      expect(items()).toContain('nation-3');
    } finally {
      vi.useRealTimers();
    }
  });

  it('matches a query typed in capitals in labels and sub lines alike', async () => {
    scriptedBackEnd({});
    appStore.setState({
      scope: {
        managed_club_id: 10,
        managed_club_name: 'Town',
        managed_nation_id: 4,
        managed_nation_name: 'Wales',
      } as never,
    });
    await renderPalette(null);
    await type('MY');
    expect(items()).toEqual(['myclub', 'mynation']);
    await type('  YOUR CLUB ');
    expect(items()).toEqual(['myclub']);
    await type('TRUE ATTR');
    expect(items()).toEqual([]);
    await type('AS SCOUTED');
    expect(items()).toEqual(['mode-scout']);
  });

  it('names its shortcut Ctrl K off Apple keyboards', async () => {
    scriptedBackEnd({});
    await renderPalette(null);
    const foot = document.querySelector('.palette-foot')!.textContent ?? '';
    expect(foot).toContain('Ctrl K anytime');
    expect(foot).not.toContain('⌘');
  });

  it('says when nothing matches and closes with Escape', async () => {
    scriptedBackEnd({});
    const { onClose } = await renderPalette(null);
    await type('zzzz');
    expect(document.querySelector('.palette-empty')?.textContent).toBe('No matches for “zzzz”.');
    await key('Enter');
    await key('Escape');
    expect(onClose).toHaveBeenCalled();
  });
});
