import { act } from 'react';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { initI18n } from '../i18n';
import { setTransport } from '../ipc';
import { appStore, resetAppStoreForTests } from '../store';
import { useTestRoot } from '../test/reactRoot';
import { ScriptedTransport, flushPromises, scriptedBackEnd } from '../test/scriptedTransport';
import { staffRow } from '../test/staffRow';
import { StaffView } from './StaffView';
import { STAFF_PAGE_SIZE } from './useStaffList';
import type { StaffRow } from './types';

const view = useTestRoot();
let transport: ScriptedTransport;

beforeAll(async () => {
  await initI18n();
});
beforeEach(() => {
  window.localStorage.clear();
  resetAppStoreForTests();
  transport = new ScriptedTransport();
  setTransport(transport);
});
afterEach(() => setTransport(undefined));

function staff(uid: number, fields: Partial<StaffRow> = {}): StaffRow {
  return staffRow(uid, { club_id: 1, coach_attacking: 10, ...fields });
}

function page(from: number, count: number): StaffRow[] {
  return Array.from({ length: count }, (_, i) => staff(from + i));
}

async function render() {
  await act(async () => view.root.render(<StaffView lens="full" />));
}

async function answer(command: string, value: unknown) {
  await act(async () => {
    transport.pending(command).answer.resolve(value);
    await flushPromises();
  });
}

function text(): string {
  return view.container.textContent ?? '';
}

function button(label: string): HTMLButtonElement {
  const found = [...view.container.querySelectorAll('button')].find((b) => b.textContent?.trim() === label);
  if (!found) throw new Error(`no button ${label}`);
  return found;
}

async function click(element: Element) {
  await act(async () => {
    (element as HTMLElement).click();
    await flushPromises();
  });
}

async function type(value: string) {
  const input = view.container.querySelector<HTMLInputElement>('input[type=search]')!;
  await act(async () => {
    const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!;
    setter.call(input, value);
    input.dispatchEvent(new Event('input', { bubbles: true }));
    await flushPromises();
  });
}

function lastFilter(command: string): Record<string, unknown> {
  const calls = transport.calls.filter((c) => c.command === command);
  return (calls.at(-1)!.args as { filter: Record<string, unknown> }).filter;
}

describe('The staff list', () => {
  it('opens on every staff member while the player list shows its shortlist, and keeps its own toggle', async () => {
    appStore.setState({ shortlistView: true });
    await render();
    expect(lastFilter('db_query_staff_counted').uids).toBeUndefined();
    expect(button('Shortlist').getAttribute('aria-pressed')).toBe('false');
    await click(button('Shortlist'));
    expect(lastFilter('db_query_staff_counted').uids).toEqual([-1]);
    expect(appStore.getState().shortlistView).toBe(true);
    await click(button('Shortlist'));
    expect(appStore.getState().shortlistView).toBe(true);
  });

  it('loads the first page with its total, then further pages until a short one', async () => {
    await render();
    expect(lastFilter('db_query_staff_counted')).toMatchObject({
      offset: 0,
      limit: 200,
      role: null,
      q: null,
      sort_by: 'reputation',
      sort_dir: 'desc',
      fm27_full: true,
      attr_minimums: [],
    });
    await answer('db_query_staff_counted', { rows: page(0, STAFF_PAGE_SIZE), total: 250 });
    expect(text()).toContain('200 of 250');
    expect(view.container.querySelector('.fmt-dt-foot')?.textContent).toBe(
      'Rows 1–15 of 200 loaded250 matching',
    );

    const scroller = view.container.querySelector('.staff-table-wrap')!;
    await act(async () => scroller.dispatchEvent(new Event('scroll')));
    expect(lastFilter('db_query_staff')).toMatchObject({ offset: 200, limit: 200 });
    await answer('db_query_staff', page(200, 50));
    expect(text()).toContain('250 of 250');
    // Only the rows in view are drawn; a spacer stands for the rest.
    const drawn = () =>
      [...view.container.querySelectorAll('tbody tr[data-uid]')].map((tr) => tr.getAttribute('data-uid'));
    expect(drawn().length).toBeLessThan(60);
    expect(drawn()).toContain('0');
    Object.defineProperty(scroller, 'scrollTop', { configurable: true, value: 250 * 54 - 400 });

    await act(async () => scroller.dispatchEvent(new Event('scroll')));
    expect(transport.calls.filter((c) => c.command === 'db_query_staff')).toHaveLength(1);
    expect(drawn()).toContain('249');
    expect(drawn()).not.toContain('0');
    // The footer counts the rows in view.
    expect(view.container.querySelector('.fmt-dt-foot')?.textContent).toBe('Rows 243–250 of 250 loaded');
  });

  it('reloads on a typed name, a job chip and a new read of the save, dropping superseded answers', async () => {
    await render();
    await type('ann');
    expect(lastFilter('db_query_staff_counted')).toMatchObject({ q: 'ann' });
    await click(button('Goalkeeping Coach'));
    expect(lastFilter('db_query_staff_counted')).toMatchObject({ q: 'ann', job: 34 });
    const counted = transport.calls.filter((c) => c.command === 'db_query_staff_counted');
    expect(counted).toHaveLength(3);

    await act(async () => {
      counted[2]!.answer.resolve({ rows: [staff(7, { name: 'Newest' })], total: 1 });
      await flushPromises();
    });
    await act(async () => {
      counted[0]!.answer.resolve({ rows: [staff(8, { name: 'Stale' })], total: 1 });
      counted[1]!.answer.resolve({ rows: [staff(9, { name: 'Older' })], total: 1 });
      await flushPromises();
    });
    expect(text()).toContain('Newest');
    expect(text()).not.toContain('Stale');
    expect(text()).not.toContain('Older');

    await act(async () => {
      appStore.setState({ readStatus: { save_id: 's1', last_read_at: 99 } as never });
      await flushPromises();
    });
    expect(transport.calls.filter((c) => c.command === 'db_query_staff_counted')).toHaveLength(4);
  });

  it('shows a failed query as an error, not as an empty result, and leaves a breadcrumb', async () => {
    const console = vi.spyOn(globalThis.console, 'error').mockImplementation(() => {});
    await render();
    await act(async () => {
      transport.pending('db_query_staff_counted').answer.reject('no such column: s.x');
      await flushPromises();
    });
    expect(text()).toContain('The staff list could not be loaded');
    expect(text()).toContain('no such column: s.x');
    expect(transport.calls.find((c) => c.command === 'diag_breadcrumb')?.args).toMatchObject({
      tag: 'staff.query.failed',
    });
    expect(console).toHaveBeenCalledWith('[staff-query]', 'no such column: s.x');
    console.mockRestore();
  });

  it('tells an empty save from a search that matches nobody', async () => {
    await render();
    await answer('db_query_staff_counted', { rows: [], total: 0 });
    expect(text()).toContain('No staff have been read from this save yet');
    await type('zz');
    await answer('db_query_staff_counted', { rows: [], total: 0 });
    expect(text()).toContain('No staff match these filters');
  });
});

describe('The active filter chips', () => {
  it('show a job chip, remove it, and clear everything with "Clear all"', async () => {
    await render();
    await click(button('Scout'));
    expect(view.container.querySelector('.active-chips')?.textContent).toContain('Scout');
    await click(view.container.querySelector('[aria-label="Remove Scout"]')!);
    expect(lastFilter('db_query_staff_counted').job).toBeNull();
    expect(view.container.querySelector('.active-chips')).toBeNull();

    await click(button('Physio'));
    await click(button('Clear all'));
    expect(lastFilter('db_query_staff_counted')).toMatchObject({ job: null, role: null, attr_minimums: [] });
  });
});

describe('The staff comparison', () => {
  it('holds three people and ignores a fourth', async () => {
    await render();
    await answer('db_query_staff_counted', { rows: page(1, 4), total: 4 });
    const toggles = view.container.querySelectorAll('button.compare-toggle');
    for (const toggle of toggles) await click(toggle);
    expect(appStore.getState().staffCompare.map((e) => e.uid)).toEqual([1, 2, 3]);
    expect(button('Compare 3').disabled).toBe(false);
    await click(toggles[0]!);
    expect(appStore.getState().staffCompare.map((e) => e.uid)).toEqual([2, 3]);
    await click(button('Clear'));
    expect(appStore.getState().staffCompare).toEqual([]);
  });
});

describe('The staff profile drawer', () => {
  it('asks again after a failure and shows the person, with "Staff member not found" for a missing uid', async () => {
    const { StaffDrawer } = await import('./StaffDrawer');
    const console = vi.spyOn(globalThis.console, 'error').mockImplementation(() => {});
    const closed = vi.fn();
    await act(async () => view.root.render(<StaffDrawer uid={5} onClose={closed} />));
    expect(transport.calls.at(-1)).toMatchObject({ command: 'db_staff_tessary', args: { uid: 5 } });
    await act(async () => {
      transport.pending('db_staff_tessary').answer.reject('database is locked');
      await flushPromises();
    });
    expect(document.body.textContent).toContain("This profile couldn't be loaded");
    const retry = [...document.body.querySelectorAll('button')].find((b) => b.textContent === 'Try again')!;
    await click(retry);
    await answer('db_staff_tessary', {
      ...staff(5, { name: 'Ada Coach', preferred_jobs: [0, 0, 18, 0, 0, 4] }),
      contract: { club_id: 1, club_name: 'Club One', wage: null, expiry_packed: null },
      appointments: [],
    });
    expect(document.body.textContent).toContain('Ada Coach');
    expect(document.body.textContent).toContain('Prefers: 18/20');
    expect(document.body.textContent).toContain('Harder to sign');

    await act(async () => view.root.render(<StaffDrawer uid={6} onClose={closed} />));
    await answer('db_staff_tessary', null);
    expect(document.body.textContent).toContain('Staff member not found');
    console.mockRestore();
  });
});

describe('The shortlist view', () => {
  it('asks for the active list’s staff, matches nobody with an empty list and says so', async () => {
    await render();
    await click(button('Shortlist'));
    expect(lastFilter('db_query_staff_counted')).toMatchObject({ uids: [-1] });
    await answer('db_query_staff_counted', { rows: [staff(1)], total: 1 });
    await answer('db_query_staff_counted', { rows: [], total: 0 });
    expect(text()).toContain('Your shortlist has no staff in it');
    await click(button('Show all staff'));
    expect(lastFilter('db_query_staff_counted')).not.toHaveProperty('uids');
  });
});

describe('The staff interest checks of an FM27 career', () => {
  const unavailable = 'Not available right now';
  // The transfer check of players works in every case: only the staff checks' own support counts.
  const cases: Array<{ name: string; support: () => unknown; offered: boolean }> = [
    {
      name: 'both club sides missing',
      support: () => ({ loan: false, staffReserves: false, staffYouth: false, build: '27.0.1' }),
      offered: false,
    },
    {
      name: 'the loan check alone',
      support: () => ({ loan: true, staffReserves: false, staffYouth: false, build: '27.0.1' }),
      offered: false,
    },
    {
      name: 'no open save',
      support: () => {
        throw 'recruit27.noSave';
      },
      offered: false,
    },
    { name: 'the reserves side', support: () => ({ staffReserves: true, staffYouth: false }), offered: true },
    { name: 'the youth side', support: () => ({ staffReserves: false, staffYouth: true }), offered: true },
  ];

  for (const { name, support, offered } of cases) {
    it(`${offered ? 'are offered' : 'are not available'} with ${name}`, async () => {
      const backEnd = scriptedBackEnd({
        db_query_staff_counted: () => ({ rows: [], total: 0 }),
        db_count_staff: () => 0,
        db_query_nation_directory: () => [],
        fm27_interest_support: () => ({ build: '27.0.1', experimental: false, enabled: true }),
        fm27_recruit_support: support,
      });
      appStore.setState({ loadEdition: 'fm27' });
      await render();
      await act(flushPromises);
      await click(button('Filters'));
      const standing = document.body.textContent ?? '';
      expect(standing.includes(unavailable)).toBe(!offered);
      expect(backEnd.calls.filter((c) => c.command === 'fm27_recruit_support')).toHaveLength(1);
    });
  }
});
