import { act } from 'react';
import { afterEach, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { initI18n } from '../i18n';
import { setTransport } from '../ipc';
import { resetAppStoreForTests } from '../store';
import { useTestRoot } from '../test/reactRoot';
import { ScriptedTransport, flushPromises } from '../test/scriptedTransport';
import { staffRow } from '../test/staffRow';
import type { StaffRow } from '../staff/types';
import { ClubStaffTab } from './ClubStaffTab';

const view = useTestRoot();

beforeAll(async () => {
  await initI18n();
});
beforeEach(() => {
  window.localStorage.clear();
  resetAppStoreForTests();
});
afterEach(() => setTransport(undefined));

function person(uid: number, name: string, age: number, reputation: number, hireable = true): StaffRow {
  return staffRow(uid, { name, age, reputation, hireable, job: hireable ? 2 : 4, club_name: 'Home FC' });
}

describe('a club’s staff tab', () => {
  it('sorts each list by its headers on the page, without asking again', async () => {
    const transport = new ScriptedTransport(async (command) => {
      if (command === 'db_query_staff')
        return [
          person(1, 'Bea', 50, 900),
          person(2, 'Al', 35, 500),
          person(3, 'Cy', 60, 700),
          person(4, 'Zed Chair', 70, 300, false),
          person(5, 'Ann Director', 45, 800, false),
        ];
      return [];
    });
    setTransport(transport);
    await act(async () => {
      view.root.render(<ClubStaffTab clubId={7} />);
      await flushPromises();
    });
    const [backroom, board] = [...view.container.querySelectorAll('.staff-table')];
    const names = (table: Element) =>
      [...table.querySelectorAll('tbody tr[data-uid] td.name button.link')].map((b) => b.textContent);
    const header = (table: Element, col: string) =>
      table.querySelector<HTMLElement>(`thead th[data-col="${col}"]`)!;
    expect(names(backroom!)).toEqual(['Bea', 'Cy', 'Al']);
    expect(header(backroom!, 'rep').getAttribute('aria-sort')).toBe('descending');

    const asked = transport.calls.length;
    await act(async () => header(backroom!, 'age').click());
    expect(names(backroom!)).toEqual(['Cy', 'Bea', 'Al']);
    await act(async () => header(backroom!, 'age').click());
    expect(names(backroom!)).toEqual(['Al', 'Bea', 'Cy']);
    await act(async () => header(board!, 'name').click());
    expect(names(board!)).toEqual(['Zed Chair', 'Ann Director']);
    await act(async () => header(board!, 'name').click());
    expect(names(board!)).toEqual(['Ann Director', 'Zed Chair']);
    // The other list keeps its own order.
    expect(names(backroom!)).toEqual(['Al', 'Bea', 'Cy']);
    expect(transport.calls.length).toBe(asked);
  });
});
