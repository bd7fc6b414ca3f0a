import { act } from 'react';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { initI18n } from '../i18n';
import { setTransport } from '../ipc';
import { useTestRoot } from '../test/reactRoot';
import { flushPromises, scriptedBackEnd } from '../test/scriptedTransport';
import {
  ADOPTION_NOTICE_MS,
  AdoptionBackupsBlock,
  AdoptionNotice,
  AdoptionOffer,
  formatBackupSize,
  formatDayMonthYear,
} from './Adoption';
import {
  carryOverSaveData,
  doneMarkerKey,
  mergeShortlists,
  newShortlistId,
  parseShortlists,
} from './adoptionCarryOver';
import { loadShortlistCollection, shortlistUnion } from '../shortlists';
import {
  deriveManagedReach,
  majoritySex,
  reachFilterFields,
  reachFromSquadRows,
  type ManagedReach,
} from './managedReach';
import { ManualJobDialog, detectedTeamName } from './ManualJobDialog';
import { SetClubDialog } from './SetClubDialog';
import { SEARCH_DELAY_MS } from './teamDirectory';
import type { AdoptionCandidate, ManagedScope, ManagerEntry } from './types';

const view = useTestRoot();

beforeAll(async () => {
  await initI18n();
});

beforeEach(() => window.localStorage.clear());

afterEach(() => {
  setTransport(undefined);
  vi.useRealTimers();
});

const text = () => view.container.textContent ?? '';

function button(label: string): HTMLButtonElement {
  const found = [...view.container.querySelectorAll('button')].find(
    (b) => b.textContent?.includes(label) || b.getAttribute('aria-label') === label,
  );
  if (!found) throw new Error(`no button ${label} in: ${text()}`);
  return found;
}

async function typeInto(input: HTMLInputElement, value: string) {
  await act(async () => {
    const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!;
    setter.call(input, value);
    input.dispatchEvent(new Event('input', { bubbles: true }));
  });
}

async function passSearchDelay() {
  await act(async () => {
    vi.advanceTimersByTime(SEARCH_DELAY_MS);
  });
  await act(flushPromises);
}

function entry(over: Partial<ManagerEntry>): ManagerEntry {
  return {
    entity_id: 1,
    club_id: null,
    club_name: null,
    nation_id: null,
    nation_name: null,
    primary: false,
    manual: false,
    ...over,
  };
}

describe('reach', () => {
  const reach: ManagedReach = {
    clubRep: 5000,
    leagueRep: 6000,
    valueCap: 50_000_000,
    wageCap: 60_000,
    leagueTier: 1,
    leagueNationId: 4,
  };

  it('fills the filter for a transfer, a loan and no reach', () => {
    expect(reachFilterFields(reach, 'transfer')).toEqual({
      reach_managed_club_rep: 5000,
      reach_managed_league_rep: 6000,
      reach_threshold_x100: 130,
      reach_value_cap: 50_000_000,
      reach_wage_cap: 60_000,
      reach_managed_league_tier: 1,
      reach_managed_league_nation_id: 4,
    });
    expect(reachFilterFields(reach, 'loan')).toMatchObject({
      reach_threshold_x100: 160,
      reach_value_cap: null,
      reach_wage_cap: null,
      reach_managed_league_tier: 1,
    });
    expect(Object.values(reachFilterFields(null, 'transfer')).every((v) => v === null)).toBe(true);
  });

  it.each([
    {
      name: 'caps and reputations from the rows',
      rows: [
        { club_reputation: 4000, league_reputation: 5000, value_native: 2_000_000, wage_native: 12_000 },
        { club_reputation: 4500, value_native: 300_000_000, wage_native: 0 },
      ],
      reach: {
        clubRep: 4500,
        leagueRep: 5000,
        valueCap: 50_000_000,
        wageCap: 60_000,
        leagueTier: null,
        leagueNationId: null,
      },
    },
    {
      name: 'floors and no league reputation',
      rows: [{ club_reputation: 100, value_native: 400_000, wage_native: 8000 }],
      reach: {
        clubRep: 100,
        leagueRep: 100,
        valueCap: 15_000_000,
        wageCap: 50_000,
        leagueTier: null,
        leagueNationId: null,
      },
    },
    {
      name: 'no priced player or wage',
      rows: [{ club_reputation: 100, value_native: 300_000_000, wage_native: null }],
      reach: {
        clubRep: 100,
        leagueRep: 100,
        valueCap: null,
        wageCap: null,
        leagueTier: null,
        leagueNationId: null,
      },
    },
    { name: 'no reputation', rows: [{ club_reputation: 0, value_native: 5 }], reach: null },
  ])('a squad of its own: $name', ({ rows, reach: expected }) => {
    expect(reachFromSquadRows(rows)).toEqual(expected);
  });

  it('takes the majority sex of the players whose sex is known', () => {
    expect(majoritySex([{ sex: 1 }, { sex: 1 }, { sex: 0 }, { sex: null }])).toBe(1);
    expect(majoritySex([{ sex: 1 }, { sex: 0 }])).toBeNull();
    expect(majoritySex([])).toBeNull();
  });

  const scope = {
    managed_club_id: 10,
    managed_league_reputation: null,
    managed_league_tier: 2,
    managed_league_nation_id: null,
  } as unknown as ManagedScope;

  it('asks the caps only for a reputation above 0 and keeps an unchanged record', async () => {
    const transport = scriptedBackEnd({
      db_managed_club_reputation: () => 5000,
      db_managed_value_cap: () => Promise.reject('poisoned lock: another task failed inside'),
      db_managed_wage_cap: () => 60_000,
    });
    const first = await deriveManagedReach(scope, null);
    expect(first).toEqual({
      clubRep: 5000,
      leagueRep: 5000,
      valueCap: null,
      wageCap: 60_000,
      leagueTier: 2,
      leagueNationId: null,
    });
    const again = await deriveManagedReach(scope, { ...first! });
    expect(again).not.toBe(first);
    const kept = await deriveManagedReach(scope, first);
    expect(kept).toBe(first);
    expect(transport.calls.map((c) => c.command).slice(0, 3)).toEqual([
      'db_managed_club_reputation',
      'db_managed_value_cap',
      'db_managed_wage_cap',
    ]);

    const fm27 = scriptedBackEnd({ db_managed_club_reputation: () => null });
    expect(await deriveManagedReach(scope, first)).toBeNull();
    expect(fm27.calls.map((c) => c.command)).toEqual(['db_managed_club_reputation']);
    expect(await deriveManagedReach({ ...scope, managed_club_id: null }, first)).toBeNull();
  });
});

describe('carry-over of per-save data', () => {
  const store = window.localStorage;
  const ids =
    (...made: string[]) =>
    () =>
      made.shift() ?? 'sl_zzzzzzz';

  it('copies the source save keys once per pair, merging shortlists by name', () => {
    store.setItem('fmt_mode.old', 'scout');
    store.setItem('fmt_mode.new', 'full');
    store.setItem('fmt_formation2.old', 'f');
    store.setItem('fmt_recpass.old::3', 'x');
    store.setItem('fmt_colw.old.table', '5');
    store.setItem('fmt_mode.older', 'no');
    store.setItem('fmt_mode.old_2', 'no');
    store.setItem('other.old', 'no');
    store.setItem(
      'fmt_shortlists.old',
      JSON.stringify({
        activeId: 'a',
        lists: [
          { id: 'a', name: 'Shortlist', uids: [1, 2, 3] },
          { id: 'b', name: 'Wingers', uids: [7] },
          { id: 'c', name: 'Keepers', uids: [9] },
        ],
      }),
    );
    store.setItem(
      'fmt_shortlists.new',
      JSON.stringify({
        activeId: 'b',
        lists: [
          { id: 'a', name: 'Shortlist', uids: [3, 4] },
          { id: 'b', name: 'Strikers', uids: [5] },
        ],
      }),
    );

    carryOverSaveData('old', 'new', store, ids('sl_abcdefg'));
    expect(store.getItem('fmt_mode.new')).toBe('full');
    expect(store.getItem('fmt_formation2.new')).toBe('f');
    expect(store.getItem('fmt_recpass.new::3')).toBe('x');
    expect(store.getItem('fmt_colw.new.table')).toBe('5');
    expect(store.getItem('fmt_mode.newer')).toBeNull();
    expect(store.getItem('other.new')).toBeNull();
    expect(JSON.parse(store.getItem('fmt_shortlists.new')!)).toEqual({
      activeId: 'b',
      lists: [
        { id: 'a', name: 'Shortlist', uids: [3, 4, 1, 2] },
        { id: 'b', name: 'Strikers', uids: [5] },
        { id: 'sl_abcdefg', name: 'Wingers', uids: [7] },
        { id: 'c', name: 'Keepers', uids: [9] },
      ],
    });
    expect(store.getItem(doneMarkerKey('new', 'old'))).toBe('1');

    // A second adoption of the same pair carries nothing again.
    store.setItem(
      'fmt_shortlists.old',
      JSON.stringify({ activeId: 'a', lists: [{ id: 'a', name: 'Shortlist', uids: [99] }] }),
    );
    store.removeItem('fmt_formation2.new');
    carryOverSaveData('old', 'new', store);
    expect(store.getItem('fmt_formation2.new')).toBeNull();
    expect(shortlistUnion(loadShortlistCollection('new'))).not.toContain(99);
  });

  it('starts a missing target collection from the source lists', () => {
    const merged = mergeShortlists(
      null,
      parseShortlists(JSON.stringify({ activeId: 'x', lists: [{ id: 'x', name: '', uids: [1, 'a', 2] }] }))!,
    );
    expect(merged).toEqual({ activeId: 'default', lists: [{ id: 'x', name: 'Shortlist', uids: [1, 2] }] });
  });

  it('makes new list ids of seven base-36 characters', () => {
    expect(newShortlistId()).toMatch(/^sl_[0-9a-z]{7}$/);
  });

  it('does nothing and marks nothing when storage cannot be listed', () => {
    const setItem = vi.fn();
    const broken = {
      getItem: () => null,
      setItem,
      get length(): number {
        throw new Error('denied');
      },
    } as unknown as Storage;
    carryOverSaveData('old', 'new', broken);
    expect(setItem).not.toHaveBeenCalled();
  });
});

describe('"Same career?" and the notice', () => {
  const candidate = (over: Partial<AdoptionCandidate> = {}): AdoptionCandidate => ({
    file_stem: 'old',
    certain: false,
    user_label: null,
    club_name: 'Town',
    last_read_at: Date.UTC(2026, 6, 1, 12),
    tracked_count: 1234,
    note_count: 2,
    ...over,
  });

  it('asks about the first candidate and stays on it when the action is refused', async () => {
    const onAdopt = vi.fn().mockRejectedValueOnce('no such save on disk: old').mockResolvedValue(undefined);
    const onDecline = vi.fn().mockResolvedValue(undefined);
    act(() =>
      view.root.render(
        <AdoptionOffer
          candidates={[candidate(), candidate({ file_stem: 'b' })]}
          onAdopt={onAdopt}
          onDecline={onDecline}
        />,
      ),
    );
    expect(text()).toContain('Same career?');
    expect(text()).toContain(
      'This looks like the same career as Town (last read 1 Jul 2026). Adopt your watchlist, notes and plans from it?',
    );
    expect(text()).toContain('1,234 tracked players · 2 scout notes');
    expect(view.container.querySelector('.dialog-close')).toBeNull();

    await act(async () => button('Adopt').click());
    expect(onAdopt).toHaveBeenCalledWith('old');
    expect(button('Adopt').disabled).toBe(false);
    await act(async () => button('This is a different career').click());
    expect(onDecline).toHaveBeenCalledWith('old');
  });

  it.each([
    { over: { user_label: 'Derby days' }, name: 'Derby days' },
    { over: { club_name: null }, name: 'old' },
    { over: { last_read_at: null }, name: 'Town (last read —)' },
  ])('names the save $name', ({ over, name }) => {
    act(() =>
      view.root.render(
        <AdoptionOffer candidates={[candidate(over)]} onAdopt={vi.fn()} onDecline={vi.fn()} />,
      ),
    );
    expect(text()).toContain(name);
  });

  it('shows nothing without a candidate', () => {
    act(() => view.root.render(<AdoptionOffer candidates={[]} onAdopt={vi.fn()} onDecline={vi.fn()} />));
    expect(text()).toBe('');
  });

  it('lowers the notice on a click or after six seconds', () => {
    vi.useFakeTimers();
    const onDismiss = vi.fn();
    act(() => view.root.render(<AdoptionNotice shown onDismiss={onDismiss} />));
    expect(text()).toBe('Recovered your watchlist and plans from your previous save data.');
    act(() => vi.advanceTimersByTime(ADOPTION_NOTICE_MS - 1));
    expect(onDismiss).not.toHaveBeenCalled();
    act(() => vi.advanceTimersByTime(1));
    expect(onDismiss).toHaveBeenCalledTimes(1);
    act(() => button('Recovered your watchlist and plans from your previous save data.').click());
    expect(onDismiss).toHaveBeenCalledTimes(2);
  });
});

describe('adoption backups block', () => {
  it('formats sizes and dates', () => {
    expect([999, 1000, 1_500_000, 2_345_000_000].map(formatBackupSize)).toEqual([
      '999 B',
      '1.0 KB',
      '1.5 MB',
      '2.3 GB',
    ]);
    expect(formatDayMonthYear(new Date(2026, 6, 1).getTime(), 'en')).toBe('1 Jul 2026');
    expect(formatDayMonthYear(new Date(2026, 6, 1).getTime(), 'ar')).not.toMatch(/[\u0660-\u0669]/);
  });

  it('lists, asks, deletes and reloads; hides itself when empty', async () => {
    let backups = [
      { file_name: 'a.adopted-into-b.1.bak', size_bytes: 2048, modified_ms: 0 },
      { file_name: 'c.adopted-into-d.2.bak', size_bytes: 5, modified_ms: new Date(2026, 0, 2).getTime() },
    ];
    const transport = scriptedBackEnd({
      db_list_adoption_backups: () => backups,
      db_delete_adoption_backup: (args) => {
        backups = backups.filter((b) => b.file_name !== (args as { fileName: string }).fileName);
        return null;
      },
    });
    await act(async () => view.root.render(<AdoptionBackupsBlock />));
    expect(text()).toContain('Adoption backups');
    expect(text()).toContain('2.0 KB · —');
    expect(text()).toContain('5 B · 2 Jan 2026');
    await act(async () =>
      view.container.querySelectorAll<HTMLButtonElement>('button[aria-label="Delete backup"]')[0]!.click(),
    );
    expect(text()).toContain('Delete this backup?');
    await act(async () => button('Delete').click());
    await act(flushPromises);
    expect(
      transport.calls.filter((c) => c.command === 'db_delete_adoption_backup').map((c) => c.args),
    ).toEqual([{ fileName: 'a.adopted-into-b.1.bak' }]);
    expect(text()).not.toContain('a.adopted-into-b.1.bak');

    backups = [];
    view.remount();
    await act(async () => view.root.render(<AdoptionBackupsBlock />));
    expect(text()).toBe('');
  });
});

describe('"Set your club"', () => {
  it('searches after a pause, marks the current club and sets the picked one', async () => {
    vi.useFakeTimers();
    const transport = scriptedBackEnd({
      db_query_club_directory: (args) =>
        (args as { q: string | null }).q === 'zzz'
          ? []
          : [
              { id: 10, name: 'Town', league_name: 'League One' },
              { id: 11, name: 'City', league_name: 'League Two' },
            ],
    });
    const onPick = vi.fn().mockRejectedValueOnce('disk full').mockResolvedValue(undefined);
    const onClose = vi.fn();
    act(() =>
      view.root.render(
        <SetClubDialog
          sex={1}
          scoutFog
          managedClubId={10}
          managedClubName="Town"
          onPick={onPick}
          onClose={onClose}
        />,
      ),
    );
    expect(text()).toContain('Currently set to Town. Pick a different club if this is wrong.');
    expect(text()).toContain('Searching…');
    const input = view.container.querySelector<HTMLInputElement>('input[aria-label="Search clubs"]')!;
    expect(document.activeElement).toBe(input);
    expect(input.placeholder).toBe('Search clubs…');
    await passSearchDelay();
    expect(transport.calls.at(-1)!.args).toEqual({ q: null, sex: 1, competition: null, scoutFog: true });
    expect(button('Town').textContent).toContain('current');
    expect(button('City').textContent).not.toContain('current');

    await act(async () => button('City').click());
    expect(onPick).toHaveBeenCalledWith(11);
    expect(onClose).not.toHaveBeenCalled();
    await act(async () => button('City').click());
    expect(onClose).toHaveBeenCalledTimes(1);

    await typeInto(input, '  zzz ');
    await passSearchDelay();
    expect(transport.calls.at(-1)!.args).toMatchObject({ q: 'zzz' });
    expect(text()).toContain('No clubs found.');
  });

  it('words the intro for an undetected club and lists nothing on a refused search', async () => {
    vi.useFakeTimers();
    scriptedBackEnd({});
    act(() =>
      view.root.render(
        <SetClubDialog
          sex={null}
          scoutFog={false}
          managedClubId={null}
          managedClubName={null}
          onPick={vi.fn()}
          onClose={vi.fn()}
        />,
      ),
    );
    expect(text()).toContain("FM\u00a0Tessary couldn't detect the club you're managing.");
    await passSearchDelay();
    expect(text()).toContain('No clubs found.');
  });
});

describe('manual-job dialog', () => {
  const clubJob = entry({ entity_id: 10, club_id: 10, club_name: 'Town', primary: true });

  it.each([
    { roster: [clubJob], club: null, nation: null, name: 'Town' },
    { roster: [clubJob], club: 'Town FC', nation: null, name: 'Town FC' },
    {
      roster: [entry({ entity_id: 4, nation_id: 4, nation_name: 'Wales' })],
      club: null,
      nation: null,
      name: 'Wales',
    },
    { roster: [], club: null, nation: null, name: null },
  ])('names the detected team $name', ({ roster, club, nation, name }) => {
    expect(detectedTeamName(roster, club, nation)).toBe(name);
  });

  it('adds a national team beside a club job and shows a refusal in the dialog', async () => {
    vi.useFakeTimers();
    const transport = scriptedBackEnd({
      db_query_nation_directory: () => [{ id: 4, name: 'Wales', players: 1200 }],
    });
    const onAdd = vi
      .fn()
      .mockRejectedValueOnce('this save already has a national team; a manager cannot hold two')
      .mockResolvedValue(undefined);
    const onClose = vi.fn();
    act(() =>
      view.root.render(
        <ManualJobDialog
          sex={0}
          scoutFog={false}
          roster={[clubJob]}
          managedClubName="Town"
          managedNationName={null}
          onAdd={onAdd}
          onRemove={vi.fn()}
          onClose={onClose}
        />,
      ),
    );
    expect(text()).toContain('Add your national team');
    expect(text()).toContain(
      "FM Tessary detected Town. Football Manager doesn't record which national team a club manager also runs, so if you manage one, pick it here.",
    );
    expect(view.container.querySelector('input[aria-label="Search national teams"]')).not.toBeNull();
    await passSearchDelay();
    expect(transport.calls.at(-1)).toMatchObject({
      command: 'db_query_nation_directory',
      args: { q: null, sex: 0, scoutFog: false },
    });
    expect(text()).toContain('1,200 players');

    await act(async () => button('Wales').click());
    expect(onAdd).toHaveBeenCalledWith(4, true);
    expect(view.container.querySelector('[role="alert"]')?.textContent).toBe(
      'this save already has a national team; a manager cannot hold two',
    );
    expect(onClose).not.toHaveBeenCalled();
    await act(async () => button('Wales').click());
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it('offers a club beside a national team and removes the manual job', async () => {
    vi.useFakeTimers();
    const transport = scriptedBackEnd({ db_query_club_directory: () => [] });
    const onRemove = vi.fn().mockResolvedValue(undefined);
    act(() =>
      view.root.render(
        <ManualJobDialog
          sex={null}
          scoutFog={false}
          roster={[
            entry({ entity_id: 4, nation_id: 4, nation_name: 'Wales', primary: true }),
            entry({ entity_id: 12, club_id: 12, club_name: 'Rovers', manual: true }),
          ]}
          managedClubName={null}
          managedNationName="Wales"
          onAdd={vi.fn()}
          onRemove={onRemove}
          onClose={vi.fn()}
        />,
      ),
    );
    expect(text()).toContain('Add your club');
    // A roster with a club entry names the club: here the manual one, since no club is managed.
    expect(text()).toContain('FM Tessary detected Rovers.');
    expect(text()).toContain('Added manually: Rovers');
    await passSearchDelay();
    expect(transport.calls.at(-1)!.command).toBe('db_query_club_directory');
    expect(text()).toContain('Nothing found.');
    await act(async () => button('Remove').click());
    expect(onRemove).toHaveBeenCalledWith(12, false);
  });
});
