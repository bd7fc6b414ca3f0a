import { act } from 'react';
import { afterEach, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { initI18n } from '../../i18n';
import type { PlayerListRow } from '../../data/playerTypes';
import { appStore, resetAppStoreForTests } from '../../store';
import { useTestRoot } from '../../test/reactRoot';
import { setTransport } from '../../ipc';
import { flushPromises, scriptedBackEnd, type BackEndScript } from '../../test/scriptedTransport';
import type { PlayerSide } from '../../planning/familiarity';
import { XiWorkbench, type Trialist, type XiWorkbenchProps } from './XiWorkbench';

const testRoot = useTestRoot();
const text = () => testRoot.container.textContent ?? '';
const q = <E extends Element = HTMLElement>(selector: string) =>
  testRoot.container.querySelector(selector) as E | null;

beforeAll(async () => {
  await initI18n();
});
beforeEach(() => {
  localStorage.clear();
  resetAppStoreForTests();
  appStore.setState({ mode: 'full', hideAbility: false });
});

// A squad that fills a 4-2-3-1 naturally: one player per cell, then a bench.
const POSITIONS: [string, string][] = [
  ['ST', 'ST'],
  ['AML', 'AML'],
  ['AMC', 'AMC'],
  ['AMR', 'AMR'],
  ['DM', 'DM'],
  ['DM', 'DM'],
  ['DL', 'DL'],
  ['DC', 'DC'],
  ['DC', 'DC'],
  ['DR', 'DR'],
  ['GK', 'GK'],
  ['ST', 'ST'],
  ['MC', 'MC'],
];
const squad: PlayerListRow[] = POSITIONS.map(([best], i) => ({
  uid: 100 + i,
  common_name: `Player ${i}`,
  age: 25,
  ca: 150 - i,
  is_ours: true,
  best_position_short: best,
  positions_short: best,
  positions_natural_short: best,
}));
const side = new Map<number, PlayerSide>(
  squad.map((row) => [
    row.uid,
    { attributes: {}, familiarity: { [row.best_position_short as string]: 20 } as PlayerSide['familiarity'] },
  ]),
);

function props(over: Partial<XiWorkbenchProps> = {}): XiWorkbenchProps {
  return {
    squad,
    lens: 'full',
    side,
    editable: true,
    scope: 's1',
    saveId: 's1',
    allowed: new Set(squad.map((r) => r.uid)),
    ...over,
  };
}

function render(p: XiWorkbenchProps) {
  act(() => testRoot.root.render(<XiWorkbench {...p} />));
}

const slotNames = () =>
  [...testRoot.container.querySelectorAll('.xi-slot .xi-name')].map((el) =>
    el.textContent?.replace(' ●', ''),
  );
const button = (label: string) =>
  [...testRoot.container.querySelectorAll('button')].find(
    (b) => b.textContent === label,
  ) as HTMLButtonElement;
const stored = (key: string) => JSON.parse(localStorage.getItem(key) ?? 'null') as unknown;

function click(el: Element | null) {
  act(() => (el as HTMLElement).click());
}
function keyOn(el: Element, key: string) {
  act(() => {
    el.dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true }));
  });
}
function drag(from: Element, to: Element) {
  act(() => {
    from.dispatchEvent(new Event('dragstart', { bubbles: true }));
  });
  act(() => {
    to.dispatchEvent(new Event('dragover', { bubbles: true, cancelable: true }));
    to.dispatchEvent(new Event('drop', { bubbles: true, cancelable: true }));
  });
}

describe('building the eleven', () => {
  it.each([
    ['ten entries', [100, 101, 102, 103, 104, 105, 106, 107, 108, 109]],
    ['a player who left', [999, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110]],
  ])('a stored eleven of %s gives the automatic XI', (_name, xi) => {
    localStorage.setItem('fmt_xi.s1.4-2-3-1', JSON.stringify(xi));
    render(props());
    expect(slotNames()).toEqual(squad.slice(0, 11).map((r) => r.common_name));
  });

  it('shows a valid stored eleven and stores the automatic one under the formation key', () => {
    const swapped = [110, 101, 102, 103, 104, 105, 106, 107, 108, 109, 100];
    localStorage.setItem('fmt_xi.s1.4-2-3-1', JSON.stringify(swapped));
    render(props());
    expect(slotNames()[0]).toBe('Player 10');
    click(button('Auto XI'));
    expect(stored('fmt_xi.s1.4-2-3-1')).toEqual(squad.slice(0, 11).map((r) => r.uid));
  });

  it('goes back at most twenty changes', { timeout: 60_000 }, () => {
    render(props());
    for (let i = 0; i < 25; i += 1) click(button('Auto XI'));
    let undos = 0;
    while (!button('Undo').disabled) {
      click(button('Undo'));
      undos += 1;
    }
    expect(undos).toBe(20);
  });
});

describe('editing', () => {
  it('offers no cells while the goalkeeper is dragged, and refuses a cell in use', () => {
    localStorage.setItem('fmt_formation2.s1', JSON.stringify({ ip: '4-4-2', oop: '4-4-2' }));
    render(props());
    const gk = q('.xi-slot[data-cell="GK"]')!;
    act(() => {
      gk.dispatchEvent(new Event('dragstart', { bubbles: true }));
    });
    expect(testRoot.container.querySelectorAll('.xi-move-target')).toHaveLength(0);
    act(() => {
      gk.dispatchEvent(new Event('dragend', { bubbles: true }));
    });
    const striker = q('.xi-slot[data-cell="STCL"]')!;
    act(() => {
      striker.dispatchEvent(new Event('dragstart', { bubbles: true }));
    });
    const targets = [...testRoot.container.querySelectorAll('.xi-move-target')].map((el) =>
      el.getAttribute('data-cell'),
    );
    expect(targets).not.toContain('STCR');
    expect(targets).not.toContain('GK');
    expect(targets).toContain('STC');
  });

  it('moving a cell of 4-4-2 makes "Custom", offers "Save this tactic" and refuses a built-in name', () => {
    localStorage.setItem('fmt_formation2.s1', JSON.stringify({ ip: '4-4-2', oop: '4-4-2' }));
    render(props());
    expect(text()).not.toContain('Save this tactic');
    const striker = q('.xi-slot[data-cell="STCL"]')!;
    act(() => {
      striker.dispatchEvent(new Event('dragstart', { bubbles: true }));
    });
    drag(striker, q('.xi-move-target[data-cell="STC"]')!);
    expect(stored('fmt_formation2.s1')).toEqual({ ip: 'Custom', oop: '4-4-2' });
    expect(q<HTMLSelectElement>('select[aria-label="IP"]')!.value).toBe('Custom');
    expect(text()).toContain('Save this tactic');
    const input = q<HTMLInputElement>('input[aria-label="Name… e.g. Gegenpress 4-3-3"]')!;
    act(() => {
      const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!;
      setter.call(input, '4-4-2');
      input.dispatchEvent(new Event('input', { bubbles: true }));
    });
    click(button('Save formation'));
    expect(text()).toContain('That name is reserved or a built-in formation — pick another.');
    expect(localStorage.getItem('fmt_formation_presets')).toBeNull();
  });

  it('takes a player out with Delete and places an armed bench player by click', () => {
    render(props());
    const first = q('.xi-slot[data-slot="0"]')!;
    keyOn(first, 'Delete');
    expect(slotNames()[0]).toBe('');
    click(
      [...testRoot.container.querySelectorAll('.xi-bench-row')].find((b) =>
        b.textContent?.includes('Player 11'),
      )!,
    );
    expect(text()).toContain('Player 11 picked — now click a position on the pitch.');
    click(q('.xi-slot[data-slot="0"]'));
    expect(slotNames()[0]).toBe('Player 11');
    expect((stored('fmt_xi.s1.4-2-3-1') as number[])[0]).toBe(111);
  });
});

describe('changing the formation', () => {
  it('keeps the current eleven without a stored one for the new key, and takes a stored one', () => {
    render(props());
    const before = slotNames();
    const choose = (name: string) =>
      act(() => {
        const select = q<HTMLSelectElement>('select[aria-label="IP"]')!;
        select.value = name;
        select.dispatchEvent(new Event('change', { bubbles: true }));
      });
    choose('4-4-2');
    expect(stored('fmt_formation2.s1')).toEqual({ ip: '4-4-2', oop: '4-2-3-1' });
    expect(slotNames()).toEqual(before);
    const reversed = squad
      .slice(0, 11)
      .map((r) => r.uid)
      .reverse();
    localStorage.setItem('fmt_xi.s1.4-2-3-1', JSON.stringify(reversed));
    choose('4-2-3-1');
    expect(slotNames()[0]).toBe('Player 10');
  });
});

describe('a workbench that is not editable', () => {
  it('offers no import, no role choice and no trial, and shows "4-2-3-1" again after a reload', () => {
    localStorage.setItem('fmt_formation2.s1', JSON.stringify({ ip: '4-4-2', oop: '4-4-2' }));
    const source = { key: 'k', load: async () => [] as Trialist[] };
    render(props({ editable: false, trialistSource: source }));
    expect(q<HTMLSelectElement>('select[aria-label="IP"]')!.value).toBe('4-2-3-1');
    expect(button('Import tactic…')).toBeUndefined();
    expect(button('Try in XI')).toBeUndefined();
    expect(testRoot.container.querySelector('.xi-role-pick')).toBeNull();
    act(() => {
      const select = q<HTMLSelectElement>('select[aria-label="IP"]')!;
      select.value = '3-5-2';
      select.dispatchEvent(new Event('change', { bubbles: true }));
    });
    expect(q<HTMLSelectElement>('select[aria-label="IP"]')!.value).toBe('3-5-2');
    expect(stored('fmt_formation2.s1')).toEqual({ ip: '4-4-2', oop: '4-4-2' });
    testRoot.remount();
    render(props({ editable: false }));
    expect(q<HTMLSelectElement>('select[aria-label="IP"]')!.value).toBe('4-2-3-1');
  });

  it('an editable one offers import and "Try in XI"', () => {
    render(props({ trialistSource: { key: 'k', load: async () => [] } }));
    expect(button('Import tactic…').disabled).toBe(false);
    expect(button('Try in XI')).toBeDefined();
  });
});

describe('tokens', () => {
  it('shows positions for a stored "ca" while ability is hidden', () => {
    localStorage.setItem('fmt_token_view.s1', '"ca"');
    appStore.setState({ hideAbility: true });
    render(props());
    expect(q('.xi-slot[data-slot="0"] .xi-token')!.textContent).toBe('ST');
    const ca = button('CA');
    expect(ca.disabled).toBe(true);
    expect(ca.title).toBe('CA hidden in this mode');
    appStore.setState({ hideAbility: false });
    testRoot.remount();
    render(props());
    expect(q('.xi-slot[data-slot="0"] .xi-token')!.textContent).toBe('150');
  });
});

describe('the Scout lens', () => {
  it('shows the fit range a scouted player allows, one number when its bounds meet', () => {
    const unknown = squad.map((row, i) => (i === 0 ? { ...row, is_ours: false, knowledge_level: 1 } : row));
    render(
      props({
        squad: unknown,
        lens: 'scout',
        fitRangeOf: (uid) => (uid === 100 ? { lo: 50.2, hi: 69.6 } : null),
      }),
    );
    click(q('.xi-slot[data-slot="0"]'));
    expect(q('.xi-slot-details')!.textContent).toMatch(/50–70%/);
    testRoot.remount();
    render(props({ squad: unknown, lens: 'scout', fitRangeOf: () => ({ lo: 61, hi: 61 }) }));
    click(q('.xi-slot[data-slot="0"]'));
    expect(q('.xi-slot-details')!.textContent).toMatch(/ 61% · OOP/);
  });
});

describe('the shadow eleven', () => {
  it('lays a trialist over a slot with the player he displaces and compares their fits', async () => {
    const trialist: PlayerListRow = {
      uid: 900,
      common_name: 'New Nine',
      age: 22,
      ca: 160,
      best_position_short: 'ST',
      positions_natural_short: 'ST',
      is_ours: false,
      knowledge_level: 5,
    };
    const attrs = (v: number) =>
      Object.fromEntries(
        [
          'finishing',
          'composure',
          'off_the_ball',
          'first_touch',
          'anticipation',
          'pace',
          'acceleration',
          'dribbling',
        ].map((k) => [k, v]),
      );
    const withAttrs = new Map(side);
    withAttrs.set(100, { attributes: attrs(10), familiarity: { ST: 20 } });
    withAttrs.set(900, { attributes: attrs(16), familiarity: { ST: 20 } });
    render(
      props({
        side: withAttrs,
        trialistSource: { key: 'k', load: async () => [{ row: trialist, tag: 'shortlist' }] },
      }),
    );
    click(button('Try in XI'));
    await act(async () => {
      await flushPromises();
    });
    expect(text()).toContain('Shadow XI — previewing potential signings');
    click(
      [...testRoot.container.querySelectorAll('.xi-bench-row')].find((b) =>
        b.textContent?.includes('New Nine'),
      )!,
    );
    click(q('.xi-slot[data-slot="0"]'));
    expect(q('.xi-slot[data-slot="0"] .xi-displaced')!.textContent).toBe('↓ Player 0');
    click(q('.xi-slot[data-slot="0"]'));
    expect(q('[data-testid="xi-slot-panel"]')!.textContent).toMatch(/\+\d+% vs Player 0/);
    // The real eleven is untouched.
    expect(stored('fmt_xi.s1.4-2-3-1')).toBeNull();
  });
});

describe('importing a tactic', () => {
  afterEach(() => setTransport(undefined));

  const SHAPE_442 = ['GK', 'DL', 'DCL', 'DCR', 'DR', 'ML', 'MCL', 'MCR', 'MR', 'STCL', 'STCR'];
  const tactic = (name: string, cells: readonly string[] = SHAPE_442, oopOf = (cell: string) => cell) => ({
    name,
    imported_at: 1_767_225_600,
    slots: cells.map((cell) => ({
      slot: cell,
      oopSlot: oopOf(cell),
      ipRole: cell === 'GK' ? 'Ball-Playing Goalkeeper' : 'No Such Role',
      oopRole: cell === 'GK' ? 'Sweeper Keeper' : null,
      ipTail: 0,
      oopTail: 0,
    })),
  });
  async function importWith(script: BackEndScript) {
    scriptedBackEnd(script);
    render(props());
    click(button('Import tactic…'));
    await act(flushPromises);
  }
  const ipSelect = () => q<HTMLSelectElement>('select[aria-label="IP"]')!.value;
  const oopSelect = () => q<HTMLSelectElement>('select[aria-label="OOP"]')!.value;

  it.each([
    ['a closed dialog', 'cancelled', null],
    [
      'a broken file',
      'no tactic member at byte 12',
      "Couldn't import the tactic. no tactic member at byte 12",
    ],
    [
      'a refused edition',
      'compat:wrong_edition:fm26:fm27',
      "Couldn't import the tactic. This file is from a different Football Manager edition than the open career. Nothing was imported.",
    ],
  ])('after %s the workbench shows its message or none', async (_name, failure, shown) => {
    await importWith({
      tactic_import_fmf: () => {
        throw failure;
      },
    });
    expect(q('[role="alert"]')?.textContent ?? null).toBe(shown);
    expect(ipSelect()).toBe('4-2-3-1');
  });

  it('applies a full shape as a preset of its name with the roles the catalogue knows', async () => {
    await importWith({
      tactic_import_fmf: () => tactic(' Press ', SHAPE_442, (c) => (c === 'MR' ? 'AMR' : c)),
    });
    expect(q('[role="alert"]')).toBeNull();
    expect([ipSelect(), oopSelect()]).toEqual(['Press', 'Press']);
    const oop = SHAPE_442.map((c) => (c === 'MR' ? 'AMR' : c));
    expect(stored('fmt_formation_presets')).toEqual([{ name: 'Press', ip: SHAPE_442, oop }]);
    expect(stored('fmt_custom_tactic.s1')).toEqual({ ip: SHAPE_442, oop });
    expect(stored('fmt_formation2.s1')).toEqual({ ip: 'Press', oop: 'Press' });
    // Only the goalkeeper's names are catalogue roles; the others are ignored.
    expect(stored('fmt_role_override.s1.Press')).toEqual({
      0: { ipRoleId: 'BallPlayingGoalkeeper', oopRoleId: 'OPSweeperKeeper' },
    });
    expect(stored('fmt_xi.s1.Press')).toHaveLength(11);
  });

  it('an import named "Custom" sets both phases to "Custom" and saves no preset', async () => {
    await importWith({ tactic_import_fmf: () => tactic('Custom') });
    expect([ipSelect(), oopSelect()]).toEqual(['Custom', 'Custom']);
    expect(stored('fmt_formation_presets')).toBeNull();
    expect(stored('fmt_custom_tactic.s1')).toEqual({ ip: SHAPE_442, oop: SHAPE_442 });
  });

  it.each([
    ['ten slots', SHAPE_442.slice(0, 10)],
    ['a raw position code', [...SHAPE_442.slice(0, 10), '02000000']],
    ['no goalkeeper', [...SHAPE_442.slice(1), 'DMC']],
  ])('a tactic of %s is no full shape and changes nothing', async (_name, cells) => {
    await importWith({ tactic_import_fmf: () => tactic('Press', cells) });
    expect(q('[role="alert"]')!.textContent).toBe(
      "This tactic's positions couldn't be applied — it isn't a full 11-a-side shape.",
    );
    expect(ipSelect()).toBe('4-2-3-1');
    expect(stored('fmt_custom_tactic.s1')).toBeNull();
  });

  it('asks before overwriting a preset of the same name, and Cancel keeps it', async () => {
    const old = {
      name: 'Press',
      ip: ['GK', 'DL', 'DCL', 'DC', 'DCR', 'DR', 'DMC', 'MCL', 'MCR', 'STCL', 'STCR'],
    };
    localStorage.setItem('fmt_formation_presets', JSON.stringify([{ ...old, oop: old.ip }]));
    await importWith({ tactic_import_fmf: () => tactic('Press') });
    const bar = q('[role="alertdialog"]')!;
    expect(bar.textContent).toContain('Overwrite existing formation?');
    expect(bar.textContent).toContain(
      'A saved formation named "Press" already exists. Overwrite it with the imported tactic?',
    );
    expect(ipSelect()).toBe('4-2-3-1');
    click(button('Cancel'));
    expect(q('[role="alertdialog"]')).toBeNull();
    expect(stored('fmt_formation_presets')).toEqual([{ ...old, oop: old.ip }]);

    click(button('Import tactic…'));
    await act(flushPromises);
    click(button('Overwrite'));
    expect(q('[role="alertdialog"]')).toBeNull();
    expect(stored('fmt_formation_presets')).toEqual([{ name: 'Press', ip: SHAPE_442, oop: SHAPE_442 }]);
    expect([ipSelect(), oopSelect()]).toEqual(['Press', 'Press']);
  });
});
