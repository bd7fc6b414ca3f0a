import { act } from 'react';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { initI18n } from '../i18n';
import { setTransport, type InvokeArgs } from '../ipc';
import { resetAppStoreForTests } from '../store';
import { useTestRoot } from '../test/reactRoot';
import { ScriptedTransport, flushPromises } from '../test/scriptedTransport';
import { popupPosition, pickSearchTab, strengthFigure, type SearchResults } from './globalSearch';
import { HeaderSearch } from './HeaderSearch';
import { SearchView } from './SearchView';
import type { PlayerListRow } from '../data/playerTypes';

const view = useTestRoot();

beforeAll(async () => {
  await initI18n();
});

beforeEach(() => {
  window.localStorage.clear();
  resetAppStoreForTests();
});

afterEach(() => {
  setTransport(undefined);
  vi.useRealTimers();
});

function player(uid: number, name: string, extra: Partial<PlayerListRow> = {}): PlayerListRow {
  return { uid, common_name: name, age: 24, ca: 140, club_display: 'Ajax', positions_short: 'ST', ...extra };
}

const clubs = (n: number) =>
  Array.from({ length: n }, (_, i) => ({ id: i + 1, name: `Club ${i + 1}`, players: 20 }));

function backend(answers: { players?: unknown; clubs?: unknown; nations?: unknown; fail?: string[] }) {
  return new ScriptedTransport(async (command: string, _args: InvokeArgs) => {
    if (answers.fail?.includes(command)) throw 'database is locked';
    if (command === 'db_query_players') return answers.players ?? [];
    if (command === 'db_query_club_directory') return answers.clubs ?? [];
    if (command === 'db_query_nation_directory') return answers.nations ?? [];
    return null;
  });
}

function typeInto(input: HTMLInputElement, text: string) {
  const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!;
  act(() => {
    setter.call(input, text);
    input.dispatchEvent(new Event('input', { bubbles: true }));
  });
}

const noop = () => {};

function renderBox(props: Partial<Parameters<typeof HeaderSearch>[0]> = {}) {
  act(() =>
    view.root.render(
      <HeaderSearch
        lens="full"
        sexContext={null}
        onSubmit={noop}
        onOpenPlayer={noop}
        onOpenClub={noop}
        onOpenNation={noop}
        look="next"
        {...props}
      />,
    ),
  );
  return view.container.querySelector('input')!;
}

describe('the header typeahead', () => {
  it('asks nothing below two characters and once, 180 ms after the last key', async () => {
    vi.useFakeTimers();
    const transport = backend({ players: [player(1, 'Abel')], clubs: clubs(10) });
    setTransport(transport);
    const input = renderBox();
    typeInto(input, 'a');
    await act(async () => vi.advanceTimersByTime(500));
    expect(transport.calls).toEqual([]);
    expect(document.querySelector('[data-testid="typeahead"]')).toBeNull();

    typeInto(input, 'ab');
    expect(document.querySelector('[data-testid="typeahead"]')?.textContent).toContain('Searching…');
    await act(async () => vi.advanceTimersByTime(100));
    typeInto(input, 'abc');
    await act(async () => vi.advanceTimersByTime(179));
    expect(transport.calls).toEqual([]);
    await act(async () => {
      vi.advanceTimersByTime(1);
      await flushPromises();
    });
    const players = transport.calls.filter((call) => call.command === 'db_query_players');
    expect(players).toHaveLength(1);
    expect((players[0]!.args as { filter?: unknown }).filter).toMatchObject({
      q: 'abc',
      limit: 6,
      sort_by: 'ca',
      sort_dir: 'desc',
    });
    expect(transport.calls.map((call) => call.command).sort()).toEqual([
      'db_query_club_directory',
      'db_query_nation_directory',
      'db_query_players',
    ]);
    const popup = document.querySelector('[data-testid="typeahead"]')!;
    expect(popup.querySelectorAll('.typeahead-player')).toHaveLength(1);
    // Four of ten clubs.
    expect(
      [...popup.querySelectorAll('.typeahead-row')].filter((row) => row.textContent?.includes('Club ')),
    ).toHaveLength(4);
  });

  it('empties everything when the player search fails but keeps going without the directories', async () => {
    vi.useFakeTimers();
    setTransport(
      backend({
        players: [player(1, 'Abel')],
        fail: ['db_query_club_directory', 'db_query_nation_directory'],
      }),
    );
    const input = renderBox();
    typeInto(input, 'ab');
    await act(async () => {
      vi.advanceTimersByTime(180);
      await flushPromises();
    });
    expect(document.querySelectorAll('[data-testid="typeahead"] .typeahead-player')).toHaveLength(1);

    setTransport(backend({ players: [], fail: ['db_query_players'], clubs: clubs(2) }));
    typeInto(input, 'abd');
    await act(async () => {
      vi.advanceTimersByTime(180);
      await flushPromises();
    });
    expect(document.querySelector('[data-testid="typeahead"]')?.textContent).toBe('No matches for “abd”.');
  });

  it('submits the trimmed text on Enter and never a text of spaces', () => {
    const submitted: string[] = [];
    setTransport(backend({}));
    const input = renderBox({ onSubmit: (text) => submitted.push(text) });
    typeInto(input, '   ');
    act(() => input.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true })));
    typeInto(input, '  Messi ');
    act(() => input.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true })));
    expect(submitted).toEqual(['Messi']);
    expect(input.value).toBe('  Messi ');
  });

  it('hides CA in lens scout', async () => {
    vi.useFakeTimers();
    setTransport(backend({ players: [player(1, 'Abel')] }));
    const input = renderBox({ lens: 'scout' });
    typeInto(input, 'ab');
    await act(async () => {
      vi.advanceTimersByTime(180);
      await flushPromises();
    });
    expect(document.querySelector('[data-testid="typeahead"] .typeahead-player')).not.toBeNull();
    expect(document.querySelector('.typeahead-ca')).toBeNull();
  });
});

describe('popupPosition', () => {
  it('fits a 300 px window and widens under a narrow box', () => {
    expect(popupPosition({ left: 40, right: 280, bottom: 50, width: 240 }, 300, false)).toEqual({
      left: 8,
      top: 56,
      width: 284,
    });
    expect(popupPosition({ left: 400, right: 640, bottom: 50, width: 240 }, 1600, false)).toEqual({
      left: 400,
      top: 56,
      width: 360,
    });
    expect(popupPosition({ left: 900, right: 1140, bottom: 50, width: 240 }, 1600, true).left).toBe(780);
  });
});

describe('the Search view', () => {
  const results = (p: number, c: number, n: number): SearchResults => ({
    players: Array.from({ length: p }, (_, i) => player(i + 1, `P${i}`)),
    clubs: clubs(c),
    nations: Array.from({ length: n }, (_, i) => ({ id: i + 1, name: `N${i}` })),
  });

  it('opens on the tab with the most results, players first on a tie', () => {
    expect(pickSearchTab(results(3, 5, 0))).toBe('teams');
    expect(pickSearchTab(results(5, 5, 0))).toBe('players');
    expect(pickSearchTab(results(0, 0, 0))).toBe('players');
    expect(pickSearchTab(results(0, 1, 2))).toBe('nations');
  });

  it('reads nation strength as a figure of a hundredth', () => {
    expect(strengthFigure(7_650)).toBe(77);
    expect(strengthFigure(null)).toBeNull();
  });

  it('lists every club of the query and all sixty players asked', async () => {
    const transport = backend({
      players: results(3, 0, 0).players,
      clubs: clubs(10),
      nations: [{ id: 4, name: 'Peru' }],
    });
    setTransport(transport);
    await act(async () => {
      view.root.render(
        <SearchView query=" ab " lens="full" onOpenPlayer={noop} onOpenClub={noop} onOpenNation={noop} />,
      );
      await flushPromises();
    });
    expect(
      (transport.calls.find((call) => call.command === 'db_query_players')!.args as { filter?: unknown })
        .filter,
    ).toMatchObject({
      q: 'ab',
      limit: 60,
    });
    const tabs = [...view.container.querySelectorAll('[role="tab"]')];
    expect(tabs.map((tab) => tab.textContent)).toEqual(['Players 3', 'Teams 10', 'Nations 1']);
    expect(tabs[1]!.getAttribute('aria-selected')).toBe('true');
    expect(view.container.querySelectorAll('.search-card')).toHaveLength(10);
    act(() =>
      (tabs[1] as HTMLElement).dispatchEvent(
        new KeyboardEvent('keydown', { key: 'ArrowRight', bubbles: true }),
      ),
    );
    expect(view.container.querySelector('[aria-selected="true"]')!.textContent).toBe('Nations 1');
    expect(view.container.textContent).toContain('Unknown');
  });

  it('empties all three lists when one query fails', async () => {
    setTransport(backend({ players: results(3, 0, 0).players, fail: ['db_query_nation_directory'] }));
    await act(async () => {
      view.root.render(
        <SearchView query="ab" lens="full" onOpenPlayer={noop} onOpenClub={noop} onOpenNation={noop} />,
      );
      await flushPromises();
    });
    expect(view.container.textContent).toContain('No players match');
  });
});
