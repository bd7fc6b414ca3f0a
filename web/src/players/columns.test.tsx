import { act } from 'react';
import { afterEach, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { setFlagOn } from '../prefs';
import { installRoleCatalogue, roleCatalogue, type CatalogueRole } from '../roles';
import { initI18n, switchLanguage } from '../i18n';
import { emptyRoleFitSummary } from '../scout/enrichment';
import type { EnrichmentRecord, RoleFit } from '../scout';
import { resetAppStoreForTests } from '../store';
import { useTestRoot } from '../test/reactRoot';
import { roleHeaderName } from './columnCatalogue';
import { buildFullColumns, buildMoneyballColumns, moneyballFiguresOf, type ColumnInputs } from './columns';
import { ColumnChooser } from './ColumnChooser';
import { MiniPlayerTable } from './MiniPlayerTable';
import { fitMiniWidths } from './miniColumns';
import type { PlayerListRow } from '../data/playerTypes';

const view = useTestRoot();

beforeAll(async () => {
  await initI18n();
});

beforeEach(() => {
  resetAppStoreForTests();
  installRoleCatalogue([]);
});

function inputs(overrides: Partial<ColumnInputs> = {}): ColumnInputs {
  return {
    lens: 'full',
    hideAbility: false,
    enriched: new Map(),
    row: {
      nameClass: () => null,
      starred: () => false,
      compared: () => false,
      manyLists: false,
      onStar: () => {},
      onCompare: () => {},
    },
    topRole: { phase: 'ip', projected: false, onPick: () => {} },
    fitAt: { position: 'ST', phase: 'IP', onChange: () => {} },
    roleFilter: null,
    roles: roleCatalogue(),
    interest: { running: false, errorText: null },
    positionLabel: (code) => code,
    ...overrides,
  };
}

const row = (extra: Partial<PlayerListRow>): PlayerListRow => ({ uid: 1, age: 25, ...extra });

function column(columns: ReturnType<typeof buildFullColumns>, id: string) {
  const found = columns.find((c) => c.id === id);
  if (!found) throw new Error(`no column ${id}`);
  return found;
}

describe('the column catalogue', () => {
  it('sorts a fogged Rec of 62 as 60 and any other as 62', () => {
    const scout = buildFullColumns(new Set(['rec']), [], inputs({ lens: 'scout' }), false);
    const rec = column(scout, 'rec');
    expect(rec.sortValue!(row({ rec_score: 62, knowledge_level: 2 }))).toBe(60);
    expect(rec.sortValue!(row({ rec_score: 62, is_ours: true }))).toBe(62);
    expect(rec.serverSort).toBe('rec_score');
  });

  it('cuts a role name of 17 characters and keeps one of 16', () => {
    expect(roleHeaderName('Sixteen chars ok')).toBe('Sixteen chars ok');
    expect(roleHeaderName('Seventeen chars!!')).toBe('Seventeen chars…');
  });

  it('sorts the Output column by minutes on the server and by the output index on the page', () => {
    const columns = buildMoneyballColumns(new Set(), inputs({ lens: 'moneyball' }), new Map());
    const output = column(columns, 'output');
    const r = row({ avg_rating: 7.1, minutes: 1600 });
    expect(output.serverSort).toBe('minutes');
    expect(output.sortValue!(r)).toBe(moneyballFiguresOf(r).output);
    expect(output.sortValue!(r)).toBe(50);
    expect(columns.map((c) => c.id)).toEqual([
      'player',
      'pos',
      'age',
      'grade',
      'output',
      'eff',
      'value',
      'verdict',
    ]);
  });

  it('shows "—" at ST for a goalkeeper, with the reason', () => {
    const roles: CatalogueRole[] = [
      { id: 'gk', name: 'Goalkeeper', phase: 'IP', key: [], preferable: [], slots: ['GK'] },
      { id: 'af', name: 'Advanced Forward', phase: 'IP', key: [], preferable: [], slots: ['STC'] },
    ];
    const record: EnrichmentRecord = {
      attrs: {},
      knowledge: {},
      canonical: { positionFamiliarity: { GK: 20 }, type: 'GK' } as unknown as EnrichmentRecord['canonical'],
      summary: {
        bestRoles: [],
        bestIpRoles: [],
        bestOopRoles: [],
        allRoleFits: [{ roleId: 'gk', slot: 'GK', pct: 80, name: 'Goalkeeper' }],
      },
    };
    const columns = buildFullColumns(
      new Set(['posfit']),
      [],
      inputs({ enriched: new Map([[1, record]]), roles }),
      false,
    );
    act(() => view.root.render(<>{column(columns, 'posfit').cell(row({}))}</>));
    const cell = view.container.querySelector('span')!;
    expect(cell.textContent).toBe('—');
    expect(cell.getAttribute('title')).toBe("Can't play ST");
  });

  it('drops CA and PA sorts when the lens has no ability, and scout attributes sort only on the page', () => {
    const scout = buildFullColumns(new Set(['a:Pace']), ['Pace'], inputs({ lens: 'scout' }), false);
    expect(column(scout, 'a:Pace').serverSort).toBeNull();
    const full = buildFullColumns(new Set(['a:Pace']), ['Pace'], inputs(), false);
    expect(column(full, 'a:Pace').serverSort).toBe('attr:Pace');
  });
});

describe('the mini player table', () => {
  const players: PlayerListRow[] = [
    { uid: 1, common_name: 'Ann', age: 20, ca: 120, pa: null },
    { uid: 2, common_name: 'Bob', age: 22, ca: 150, pa: 170 },
    { uid: 1, common_name: 'Ann', age: 20, ca: 120, pa: null },
    { uid: 3, common_name: 'Cid', age: 22, ca: 130, pa: 140 },
  ];

  function names() {
    return [...view.container.querySelectorAll('tbody tr[data-uid]')].map(
      (tr) => tr.querySelector('.player-name')!.textContent,
    );
  }

  function clickHeader(id: string, shift = false) {
    const th = view.container.querySelector(`th[data-col="${id}"]`)!;
    act(() => th.dispatchEvent(new MouseEvent('click', { bubbles: true, shiftKey: shift })));
  }

  it('shows a uid listed twice once, sorted by CA at first', () => {
    act(() => view.root.render(<MiniPlayerTable players={players} mode="full" onOpenPlayer={() => {}} />));
    expect(names()).toEqual(['Bob', 'Cid', 'Ann']);
  });

  it('puts empty values last in both directions', () => {
    act(() => view.root.render(<MiniPlayerTable players={players} mode="full" onOpenPlayer={() => {}} />));
    clickHeader('pa');
    expect(names()).toEqual(['Bob', 'Cid', 'Ann']);
    clickHeader('pa');
    expect(names()).toEqual(['Cid', 'Bob', 'Ann']);
  });

  it('ranks shift-clicked tiers', () => {
    act(() => view.root.render(<MiniPlayerTable players={players} mode="full" onOpenPlayer={() => {}} />));
    clickHeader('age', true);
    const ranks = [...view.container.querySelectorAll('th')].map(
      (th) => th.querySelector('sup')?.textContent ?? '',
    );
    const ids = [...view.container.querySelectorAll('th')].map((th) => th.getAttribute('data-col'));
    expect(ranks[ids.indexOf('ca')]).toBe('1');
    expect(ranks[ids.indexOf('age')]).toBe('2');
    const sortStates = [...view.container.querySelectorAll('th')].map((th) => th.getAttribute('aria-sort'));
    expect(sortStates[ids.indexOf('ca')]).toBe('descending');
    expect(sortStates[ids.indexOf('age')]).toBeNull();
    expect(names()).toEqual(['Bob', 'Cid', 'Ann']);
  });

  it('draws only the rows in view with virtualize, and moves them with the scroll', () => {
    const many: PlayerListRow[] = Array.from({ length: 300 }, (_, i) => ({
      uid: i + 1,
      common_name: `P${String(i + 1).padStart(3, '0')}`,
      age: 20,
      value_native: 1_000_000 - i,
    }));
    act(() =>
      view.root.render(<MiniPlayerTable players={many} mode="scout" onOpenPlayer={() => {}} virtualize />),
    );
    const wrap = view.container.querySelector<HTMLElement>('.mini-table-wrap')!;
    Object.defineProperty(wrap, 'clientHeight', { configurable: true, value: 540 });
    // 540 px of 54 px rows: 10 in view and 10 beyond the lower edge.
    act(() => {
      wrap.scrollTop = 0;
      wrap.dispatchEvent(new Event('scroll'));
    });
    expect(names()).toHaveLength(20);
    expect(names()[0]).toBe('P001');
    act(() => {
      wrap.scrollTop = 54 * 100;
      wrap.dispatchEvent(new Event('scroll'));
    });
    expect(names()[0]).toBe('P091');
    expect(names()).toHaveLength(30);
    const spacers = [...view.container.querySelectorAll<HTMLElement>('tr.mini-spacer')];
    expect(spacers.map((tr) => tr.style.height)).toEqual([`${90 * 54}px`, `${(300 - 120) * 54}px`]);
  });

  it('asks for the enrichment of the rows it draws while attribute columns show', () => {
    const asked: number[][] = [];
    const enriched = new Map<number, EnrichmentRecord>([
      [2, { attrs: { Pace: 17 }, knowledge: {}, canonical: null, summary: emptyRoleFitSummary() }],
    ]);
    const render = (columnVis: ReadonlySet<string> | null) =>
      act(() =>
        view.root.render(
          <MiniPlayerTable
            players={players}
            mode="full"
            onOpenPlayer={() => {}}
            enriched={enriched}
            enrichRows={(uids) => asked.push(uids)}
            columnVis={columnVis}
          />,
        ),
      );
    render(new Set(['age', 'value']));
    expect(asked).toEqual([]);
    render(new Set(['age', 'a:Pace', 'a:Vision']));
    // No CA column here, so the default tier is gone and the given order stands.
    expect(asked).toEqual([[1, 2, 3]]);
    const ids = [...view.container.querySelectorAll('th')].map((th) => th.getAttribute('data-col'));
    // Attribute columns follow the fixed outfield order, whatever the set's.
    expect(ids).toEqual(['player', 'age', 'a:Vision', 'a:Pace']);
    expect(view.container.querySelector('tr[data-uid="2"] td[class="num"]:last-child')?.textContent).toBe(
      '17',
    );
  });

  it('keeps its extra column beside the visible ids', () => {
    const extra = {
      id: 'note',
      label: 'Note',
      sortValue: (r: PlayerListRow) => r.uid,
      cell: (r: PlayerListRow) => `n${r.uid}`,
    };
    act(() =>
      view.root.render(
        <MiniPlayerTable
          players={players}
          mode="full"
          onOpenPlayer={() => {}}
          extra={extra}
          columnVis={new Set(['value'])}
        />,
      ),
    );
    const ids = [...view.container.querySelectorAll('th')].map((th) => th.getAttribute('data-col'));
    expect(ids).toEqual(['player', 'value', 'note']);
    clickHeader('note');
    expect(names()).toEqual(['Cid', 'Bob', 'Ann']);
  });

  it('never shows CA or PA outside the full lens', () => {
    act(() => view.root.render(<MiniPlayerTable players={players} mode="scout" onOpenPlayer={() => {}} />));
    const ids = [...view.container.querySelectorAll('th')].map((th) => th.getAttribute('data-col'));
    expect(ids).not.toContain('ca');
    expect(ids).not.toContain('pa');
  });
});

describe("the mini table's role column", () => {
  const roles: CatalogueRole[] = [
    { id: 'poacher', name: 'Poacher', phase: 'IP', key: ['Finishing'], preferable: [], slots: ['STC'] },
    {
      id: 'presser',
      name: 'Pressing Forward',
      phase: 'OOP',
      key: ['WorkRate'],
      preferable: [],
      slots: ['STC'],
    },
  ];
  const fit = (roleId: string, pct: number): RoleFit => ({
    roleId,
    slot: 'STC',
    pct,
    name: roles.find((role) => role.id === roleId)!.name,
  });
  const record = (
    ip: number,
    oop: number,
    knowledge: EnrichmentRecord['knowledge'] = {},
  ): EnrichmentRecord => ({
    attrs: { Finishing: 13, WorkRate: 12 },
    knowledge,
    canonical: null,
    summary: {
      bestRoles:
        ip >= oop ? [fit('poacher', ip), fit('presser', oop)] : [fit('presser', oop), fit('poacher', ip)],
      bestIpRoles: [fit('poacher', ip)],
      bestOopRoles: [fit('presser', oop)],
      allRoleFits: [fit('poacher', ip), fit('presser', oop)],
    },
  });
  const players: PlayerListRow[] = [
    { uid: 1, common_name: 'Ann', age: 19, ca: 100, pa: 160, is_ours: true },
    { uid: 2, common_name: 'Bob', age: 29, ca: 150, pa: 150, is_ours: true },
    { uid: 3, common_name: 'Cid', age: 24, ca: 120, pa: 125, knowledge_level: 2 },
  ];
  const enriched = new Map<number, EnrichmentRecord>([
    [1, record(60, 75)],
    [2, record(80, 50)],
    [3, record(70, 90, { Finishing: { lo: 11, hi: 15 } })],
  ]);

  beforeEach(() => installRoleCatalogue(roles));

  function names() {
    return [...view.container.querySelectorAll('tbody tr[data-uid]')].map(
      (tr) => tr.querySelector('.player-name')!.textContent,
    );
  }
  const rolesCell = (uid: number) => view.container.querySelector(`tr[data-uid="${uid}"] td.col-roles`)!;
  const rolesHeader = () => view.container.querySelector<HTMLElement>('th[data-col="roles"]')!;

  it('shows the best role of each phase with the projected ceiling when ability shows', () => {
    act(() =>
      view.root.render(
        <MiniPlayerTable players={players} mode="full" onOpenPlayer={() => {}} enriched={enriched} />,
      ),
    );
    expect(rolesHeader().textContent).toContain('Top Role (IP / OOP / POT)');
    const lines = [...rolesCell(1).querySelectorAll('.role-line')];
    expect(lines.map((line) => line.querySelector('.role-name')!.textContent)).toEqual([
      'Poacher',
      'Pressing Forward',
    ]);
    expect(lines[0]!.querySelector('.role-fit')!.getAttribute('title')).toBe('In possession · 60.00%');
    expect(lines[1]!.querySelector('.role-fit')!.getAttribute('title')).toBe('Out of possession · 75.00%');
    // 60 to 160 potential at 19: the ceiling is well above the current fit.
    const ceiling = lines[0]!.querySelector('.role-ceiling')!;
    expect(ceiling.textContent).toMatch(/^↑\d+\.\d\d%$/);
    expect(ceiling.getAttribute('title')).toMatch(/^Projected ceiling \d+\.\d\d%$/);
    // No headroom at 29 with PA = CA: no ceiling mark.
    expect(rolesCell(2).querySelector('.role-ceiling')).toBeNull();
    // Without switches it sorts by the best role of all phases.
    const th = rolesHeader();
    act(() => th.dispatchEvent(new MouseEvent('click', { bubbles: true })));
    expect(names()).toEqual(['Cid', 'Bob', 'Ann']);
  });

  // The table in the Scout lens, filtered on the poacher's role.
  const renderScoutPoacher = () =>
    act(() =>
      view.root.render(
        <MiniPlayerTable
          players={players}
          mode="scout"
          onOpenPlayer={() => {}}
          enriched={enriched}
          roleFilterId="poacher"
          roleFilterLabel="Poacher"
        />,
      ),
    );

  it('shows a scouted range for a player not our own in Scout, and sorts the given role without fogged rows', () => {
    renderScoutPoacher();
    expect(rolesHeader().textContent).toContain('Poacher');
    expect(rolesCell(3).querySelector('.role-phase')!.textContent).toBe('IP');
    // Finishing known between 11 and 15: 55 to 75 per cent.
    expect(rolesCell(3).querySelector('.role-fit')!.textContent).toBe('55–75%');
    expect(rolesCell(2).querySelector('.role-fit')!.textContent).toBe('80.00%');
    const th = rolesHeader();
    act(() => th.dispatchEvent(new MouseEvent('click', { bubbles: true })));
    expect(names()).toEqual(['Bob', 'Ann', 'Cid']);
    act(() => th.dispatchEvent(new MouseEvent('click', { bubbles: true })));
    expect(names()).toEqual(['Ann', 'Bob', 'Cid']);
  });

  it('writes the fits and ranges in German with its percent format', async () => {
    await switchLanguage('de');
    try {
      renderScoutPoacher();
      const fitOf = (uid: number) =>
        (rolesCell(uid).querySelector('.role-fit')!.textContent ?? '').replace(/\u00a0/g, ' ');
      expect(fitOf(3)).toBe('55–75 %');
      expect(fitOf(2)).toBe('80,00 %');
    } finally {
      await switchLanguage('en');
    }
  });

  it('reports its IP, OOP and POT switches and sorts by the chosen phase, keeping that sort across lenses', () => {
    const picks: Array<[string, boolean]> = [];
    const render = (mode: 'full' | 'scout', phase: 'ip' | 'oop', proj: boolean) =>
      act(() =>
        view.root.render(
          <MiniPlayerTable
            players={players}
            mode={mode}
            onOpenPlayer={() => {}}
            enriched={enriched}
            rolePhase={phase}
            roleProj={proj}
            onRolePhase={(p, pr) => picks.push([p, pr])}
          />,
        ),
      );
    render('full', 'ip', false);
    const button = (label: string) =>
      [...rolesHeader().querySelectorAll('button')].find((b) => b.textContent === label)!;
    expect(button('POT').getAttribute('title')).toBe(
      'Sort by PROJECTED ceiling (age + potential) instead of current fit',
    );
    act(() => button('OOP').click());
    expect(picks).toEqual([['oop', false]]);
    render('full', 'oop', false);
    expect(rolesHeader().getAttribute('aria-sort')).toBe('descending');
    expect(names()).toEqual(['Cid', 'Ann', 'Bob']);
    act(() => button('POT').click());
    expect(picks[1]).toEqual(['oop', true]);
    // The lens's default column changes; the roles sort stays.
    render('scout', 'oop', true);
    expect(rolesHeader().getAttribute('aria-sort')).toBe('descending');
  });

  it('asks for the enrichment of its rows while the role column shows', () => {
    const asked: number[][] = [];
    act(() =>
      view.root.render(
        <MiniPlayerTable
          players={players}
          mode="moneyball"
          onOpenPlayer={() => {}}
          enriched={enriched}
          enrichRows={(uids) => asked.push(uids)}
        />,
      ),
    );
    expect(rolesHeader()).toBeNull();
    expect(asked).toEqual([]);
    act(() =>
      view.root.render(
        <MiniPlayerTable
          players={players}
          mode="full"
          onOpenPlayer={() => {}}
          enriched={enriched}
          enrichRows={(uids) => asked.push(uids)}
        />,
      ),
    );
    expect(asked).toEqual([[2, 3, 1]]);
  });
});

describe('the column chooser', () => {
  function renderChooser(overrides: Partial<Parameters<typeof ColumnChooser>[0]> = {}) {
    const calls: Record<string, unknown[]> = { full: [], mb: [], excl: [] };
    act(() =>
      view.root.render(
        <ColumnChooser
          lens="full"
          hideAbility={false}
          visibleFull={['nat', 'a:Pace']}
          onVisibleFull={(ids) => calls.full!.push(ids)}
          visibleMoneyball={['rating']}
          onVisibleMoneyball={(ids) => calls.mb!.push(ids)}
          roleDomain={['a:Vision']}
          roleExcluded={[]}
          onRoleExcluded={(ids) => calls.excl!.push(ids)}
          attributes={['Vision', 'Pace', 'Strength']}
          forcedHidden={[]}
          hiddenAtWidth={new Set(['nat'])}
          interestOffered={false}
          onResetFull={() => {}}
          onResetMoneyball={() => {}}
          onClose={() => {}}
          {...overrides}
        />,
      ),
    );
    return calls;
  }

  function item(text: string) {
    const label = [...document.querySelectorAll('.fmt-colpicker-item')].find(
      (el) => el.querySelector('span')?.textContent === text,
    );
    if (!label) throw new Error(`no item ${text}`);
    return label;
  }

  it('switches a role attribute off for every role instead of touching the visible set', () => {
    const calls = renderChooser();
    const vision = item('Vision');
    expect(vision.querySelector('input')!.checked).toBe(true);
    expect(vision.textContent).toContain('role');
    act(() => vision.querySelector('input')!.click());
    expect(calls.excl).toEqual([['a:Vision']]);
    expect(calls.full).toEqual([]);
    act(() => item('Strength').querySelector('input')!.click());
    expect(calls.full).toEqual([['nat', 'a:Pace', 'a:Strength']]);
    expect(item('Nationality').textContent).toContain('hidden at this width');
    expect(document.querySelector('.fmt-colpicker h2, [role="dialog"] h2')?.textContent).toBe(
      'Columns · Full',
    );
  });

  it('lists the Moneyball picker and the fields the lens withholds', () => {
    const calls = renderChooser({ lens: 'moneyball' });
    act(() => item('Goals').querySelector('input')!.click());
    expect(calls.mb).toEqual([['rating', 'goals']]);
    expect(document.body.textContent).toContain('Moneyball keeps its own columns.');
    expect(document.body.textContent).toContain('Ability (CA)');
  });

  describe('as a popover, with the next overlays off', () => {
    beforeEach(() => setFlagOn('ui.next.overlays', false));
    afterEach(() => window.localStorage.clear());

    it('shows a column the lens never shows dimmed and disabled, and a reset link under the head', () => {
      let resets = 0;
      const calls = renderChooser({ lens: 'scout', forcedHidden: ['ca', 'pa'], onResetFull: () => resets++ });
      expect(document.querySelector('.fmt-colpicker-backdrop')).toBeNull();
      expect(document.querySelector('[role="dialog"] h2')?.textContent).toBe('Columns');
      const ca = item('Ability (CA)');
      expect(ca.querySelector('input')!.disabled).toBe(true);
      expect(ca.classList.contains('disabled')).toBe(true);
      expect(ca.getAttribute('title')).toBe('Full mode only — this column never shows in Scout or Moneyball');
      expect(item('Vision').textContent).toContain('role');
      act(() => item('Strength').querySelector('input')!.click());
      expect(calls.full).toEqual([['nat', 'a:Pace', 'a:Strength']]);
      const headings = [...document.querySelectorAll('[role="dialog"] h3')].map((h) => h.textContent);
      expect(headings).toEqual(['Identity & analysis', 'Attributes']);
      const reset = [...document.querySelectorAll('[role="dialog"] header button')].find(
        (b) => b.textContent === 'Reset',
      );
      act(() => (reset as HTMLButtonElement).click());
      expect(resets).toBe(1);
    });

    it('names what Moneyball always shows and keeps hidden', () => {
      renderChooser({ lens: 'moneyball' });
      expect(document.querySelector('[role="dialog"] h3')?.textContent).toBe('Moneyball columns');
      expect(document.body.textContent).toContain(
        'Grade, Output, Efficiency, Asking & Verdict always show. Attributes & CA stay hidden in Moneyball.',
      );
    });

    it('closes on a mouse press outside it but not inside it or on its opener', () => {
      const opener = document.createElement('button');
      document.body.append(opener);
      let closed = 0;
      renderChooser({ onClose: () => closed++, openerRef: { current: opener } });
      const press = (target: Element) =>
        act(() => void target.dispatchEvent(new MouseEvent('mousedown', { bubbles: true })));
      press(item('Strength'));
      press(opener);
      expect(closed).toBe(0);
      press(document.body);
      expect(closed).toBe(1);
      opener.remove();
    });
  });
});

describe('the mini table widths', () => {
  const col = (id: string, want: number, min = 48, role = false) => ({ id, want, min, role });

  it('keeps the wanted widths when they fit, the player column capped at 210', () => {
    expect(fitMiniWidths([col('player', 250, 210), col('age', 84)], 1000)).toEqual({ player: 210, age: 84 });
  });

  it('lets the role column give way first, then shrinks the rest by one factor above their minimums', () => {
    const widths = fitMiniWidths(
      [col('player', 250, 210), col('roles', 210, 72, true), col('age', 84, 56), col('value', 112, 96)],
      600,
    );
    // Others shrunk: 210 + 56 + 96 = 362; the role may take 600 − 362 = 238 of its 250.
    expect(widths.roles).toBeCloseTo(238);
    expect(widths.value).toBe(96);
    expect(widths.player! + widths.age! + widths.value! + widths.roles!).toBeLessThanOrEqual(600.0001);
  });
});
