import { act } from 'react';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { i18n, initI18n } from '../i18n';
import { setTransport } from '../ipc';
import { getColumnOrder, setFlagOn } from '../prefs';
import { appStore, resetAppStoreForTests } from '../store';
import { useTestRoot } from '../test/reactRoot';
import { ScriptedTransport, flushPromises } from '../test/scriptedTransport';
import { staffRow } from '../test/staffRow';
import { StaffDrawer } from './StaffDrawer';
import { StaffTable, nextStaffSorts, sortedStaffRows, type StaffSort } from './StaffTable';
import { StaffView } from './StaffView';
import { staffChips } from './staffChips';
import { licenseName, staffAttrName, staffJobLabel, staffRoleName } from './staffModel';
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
  return staffRow(uid, { coach_attacking: 10, ...fields });
}

function headers(): string[] {
  return [...view.container.querySelectorAll('thead th')].map((th) => th.getAttribute('data-col') ?? '');
}

describe('staff sorting', () => {
  it.each<[string, StaffSort[], string, boolean, StaffSort[]]>([
    [
      'a plain click sorts by the column alone, descending',
      [{ col: 'rep', dir: 'desc' }],
      'age',
      false,
      [{ col: 'age', dir: 'desc' }],
    ],
    [
      'a plain click on the only sort flips it',
      [{ col: 'age', dir: 'desc' }],
      'age',
      false,
      [{ col: 'age', dir: 'asc' }],
    ],
    [
      'a plain click on one of several sorts starts afresh',
      [
        { col: 'age', dir: 'asc' },
        { col: 'rep', dir: 'desc' },
      ],
      'age',
      false,
      [{ col: 'age', dir: 'desc' }],
    ],
    [
      'an added click appends a column',
      [{ col: 'age', dir: 'asc' }],
      'rep',
      true,
      [
        { col: 'age', dir: 'asc' },
        { col: 'rep', dir: 'desc' },
      ],
    ],
    [
      'an added click flips a column where it stands',
      [
        { col: 'age', dir: 'asc' },
        { col: 'rep', dir: 'desc' },
      ],
      'rep',
      true,
      [
        { col: 'age', dir: 'asc' },
        { col: 'rep', dir: 'asc' },
      ],
    ],
  ])('%s', (_name, sorts, col, add, expected) => {
    expect(nextStaffSorts(sorts, col, add)).toEqual(expected);
  });

  it('puts empty values last in both directions and breaks ties with the next sort', () => {
    const rows = [
      staff(1, { age: 50, reputation: null }),
      staff(2, { age: 40, reputation: 300 }),
      staff(3, { age: 40, reputation: 500 }),
    ];
    const uids = (sorts: StaffSort[]) => sortedStaffRows(rows, sorts).map((r) => r.uid);
    expect(uids([{ col: 'rep', dir: 'desc' }])).toEqual([3, 2, 1]);
    expect(uids([{ col: 'rep', dir: 'asc' }])).toEqual([2, 3, 1]);
    expect(
      uids([
        { col: 'age', dir: 'asc' },
        { col: 'rep', dir: 'desc' },
      ]),
    ).toEqual([3, 2, 1]);
  });
});

describe('the staff filter chips', () => {
  it('give each limit set its own chip, in the toolbar’s order, that clears only its field', () => {
    const chips = staffChips(
      { attr_minimums: [], age_max: 40, age_min: 25, league_reputation_min: 0, coaching_license_min: 3 },
      () => null,
    );
    expect(chips).toEqual([
      { id: 'license', label: 'License', sign: '≥', value: 3, clears: { coaching_license_min: null } },
      { id: 'leagueRep', label: 'League rep', sign: '≥', value: 0, clears: { league_reputation_min: null } },
      { id: 'ageMin', label: 'Age', sign: '≥', value: 25, clears: { age_min: null } },
      { id: 'ageMax', label: 'Age', sign: '≤', value: 40, clears: { age_max: null } },
    ]);
    expect(staffChips({ attr_minimums: [], age_min: null, age_max: undefined }, () => null)).toEqual([]);
  });
});

describe('staff names through the game terms', () => {
  afterEach(async () => {
    await act(async () => {
      await i18n.changeLanguage('en');
    });
  });

  it('translate jobs, roles, attributes, badges and chips, and give a woman the female job title', async () => {
    i18n.addResourceBundle(
      'de',
      'fmterms',
      {
        Coach: 'Trainer',
        'Coach (f)': 'Trainerin',
        Scout: 'Scout',
        'Set Pieces': 'Standards',
        Determination: 'Entschlossenheit',
        'Continental Pro License': 'Pro-Lizenz',
      },
      true,
    );
    i18n.addResourceBundle('de', 'chrome', { staff: { chip: { age: 'Alter' } } }, true, true);
    await act(async () => {
      await i18n.changeLanguage('de');
    });
    expect(staffJobLabel(2, 1)).toBe('Trainer');
    expect(staffJobLabel(2, 0)).toBe('Trainerin');
    // Without a female form the plain title stands; an unknown job has none.
    expect(staffJobLabel(14, 0)).toBe('Scout');
    expect(staffJobLabel(20, 0)).toBe('Assistant Manager');
    expect(staffJobLabel(99, 0)).toBeNull();
    expect(staffRoleName('set_pieces')).toBe('Standards');
    expect(staffAttrName('mental_determination')).toBe('Entschlossenheit');
    expect(licenseName(1)).toBe('Pro-Lizenz');
    const chips = staffChips(
      {
        attr_minimums: [['mental_determination', 12]],
        job: 2,
        age_max: 40,
        role: 'set_pieces',
      },
      () => null,
    );
    expect(chips.map((c) => c.label)).toEqual(['Standards', 'Alter', 'Trainer', 'Entschlossenheit']);
  });
});

describe('the staff table', () => {
  async function renderTable(rows: StaffRow[], onSort = vi.fn()) {
    await act(async () =>
      view.root.render(
        <StaffTable
          rows={rows}
          columns={['job', 'club', 'age', 'rep']}
          role={null}
          sorts={[{ col: 'rep', dir: 'desc' }]}
          onSort={onSort}
          onOpen={() => {}}
        />,
      ),
    );
    return onSort;
  }

  it('moves a dropped column, keeps the order and never moves the name', async () => {
    await renderTable([staff(1)]);
    expect(headers()).toEqual(['name', 'job', 'club', 'age', 'rep', 'best']);
    const th = (col: string) => view.container.querySelector(`thead th[data-col="${col}"]`)!;
    expect(th('name').getAttribute('draggable')).toBeNull();
    const data = { effectAllowed: '', dropEffect: '', setData: vi.fn(), getData: () => 'rep' };
    const drag = (type: string, target: Element) => {
      const event = new Event(type, { bubbles: true, cancelable: true });
      Object.defineProperty(event, 'dataTransfer', { value: data });
      act(() => target.dispatchEvent(event));
    };
    drag('dragstart', th('rep'));
    drag('dragover', th('job'));
    drag('drop', th('job'));
    expect(headers()).toEqual(['name', 'rep', 'job', 'club', 'age', 'best']);
    expect(getColumnOrder('staff')).toEqual(['rep', 'job', 'club', 'age', 'best']);

    // A second table (a club's staff tab) starts in the kept order.
    view.remount();
    await renderTable([staff(1)]);
    expect(headers()).toEqual(['name', 'rep', 'job', 'club', 'age', 'best']);
  });

  it('resizes a column by its grip without sorting it, and keeps the width', async () => {
    const onSort = await renderTable([staff(1)]);
    const grip = view.container.querySelector('thead th[data-col="club"] .th-grip')!;
    act(() => {
      grip.dispatchEvent(new MouseEvent('mousedown', { bubbles: true, clientX: 100 }));
      document.dispatchEvent(new MouseEvent('mousemove', { bubbles: true, clientX: 160 }));
      document.dispatchEvent(new MouseEvent('mouseup', { bubbles: true }));
    });
    (grip as HTMLElement).click();
    expect(onSort).not.toHaveBeenCalled();
    expect(JSON.parse(window.localStorage.getItem('fmt_colw.staff')!)).toEqual({ club: 160 });
    const cols = [...view.container.querySelectorAll('col')].map((c) => (c as HTMLElement).style.width);
    expect(cols[2]).toBe('160px');
  });

  it('sorts on a header click, adding a level with shift', async () => {
    const onSort = await renderTable([staff(1)]);
    const th = (col: string) => view.container.querySelector<HTMLElement>(`thead th[data-col="${col}"]`)!;
    act(() => th('age').click());
    act(() => th('job').dispatchEvent(new MouseEvent('click', { bubbles: true, shiftKey: true })));
    expect(onSort.mock.calls).toEqual([
      ['age', 'age', false],
      ['job', 'job', true],
    ]);
  });

  it('shows the avatar, the shortlist star and the club crest', async () => {
    await renderTable([staff(1), staff(2, { club_name: null, club_id: null, nation_employer: 'Wales' })]);
    const rows = view.container.querySelectorAll('tbody tr[data-uid]');
    expect(rows[0]!.querySelector('td.name .pic > img')).not.toBeNull();
    expect(rows[0]!.querySelector('td[data-col="club"] .crestbadge')?.textContent).toBe('CL');
    expect(rows[1]!.querySelector('td[data-col="club"] .crestbadge')).toBeNull();
    expect(rows[1]!.querySelector('td[data-col="club"]')?.textContent).toBe('Wales');
    const star = rows[0]!.querySelector<HTMLButtonElement>('button.star')!;
    expect(star.getAttribute('aria-pressed')).toBe('false');
    await act(async () => star.click());
    expect(appStore.getState().shortlist.has(1)).toBe(true);
    expect(star.getAttribute('aria-pressed')).toBe('true');
  });
});

describe('the staff layout switches', () => {
  async function openColumns() {
    await act(async () => view.root.render(<StaffView lens="full" />));
    const columns = [...view.container.querySelectorAll('button')].find((b) => b.textContent === 'Columns')!;
    await act(async () => {
      columns.click();
      await flushPromises();
    });
  }

  it('choose the columns in an overlay dialog, or in a pop-up with the overlays off', async () => {
    await openColumns();
    const overlay = document.body.querySelector('.fmt-colpicker:not(.fmt-colpicker-popover)');
    expect(overlay?.textContent).toContain('Columns · Staff');
    expect(overlay?.textContent).toContain('Staff are never fogged');
    view.remount();

    setFlagOn('ui.next.overlays', false);
    await openColumns();
    const popover = document.body.querySelector('.fmt-colpicker-popover');
    expect(popover?.textContent).toContain('Identity & analysis');
    const wage = [...popover!.querySelectorAll('label')].find((l) => l.textContent?.includes('Wage'))!;
    await act(async () => wage.querySelector('input')!.click());
    expect(JSON.parse(window.localStorage.getItem('fmt_staff_cols')!)).toEqual([
      'job',
      'club',
      'age',
      'nat',
      'rep',
      'wage',
    ]);
  });

  it('show the profile as a side drawer, or as a centred dialog in the classic layout', async () => {
    await act(async () => view.root.render(<StaffDrawer uid={5} onClose={() => {}} />));
    expect(document.body.querySelector('.staff-drawer')?.classList.contains('side-drawer')).toBe(true);
    view.remount();
    setFlagOn('ui.next.tessary', false);
    await act(async () => view.root.render(<StaffDrawer uid={5} onClose={() => {}} />));
    expect(document.body.querySelector('.staff-drawer')?.classList.contains('side-drawer')).toBe(false);
  });
});
