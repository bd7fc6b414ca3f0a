import { act } from 'react';
import { afterEach, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { initI18n } from '../i18n';
import { setTransport } from '../ipc';
import { setFlagOn } from '../prefs';
import type { Lens } from '../store';
import { useTestRoot } from '../test/reactRoot';
import { ScriptedTransport, flushPromises, scriptedBackEnd } from '../test/scriptedTransport';
import { TacticsView } from './TacticsView';
import type { DecodedSlot, ImportedTactic } from './tacticData';

const view = useTestRoot();
const text = () => view.container.textContent ?? '';
const q = <E extends Element = HTMLElement>(selector: string) =>
  view.container.querySelector(selector) as E | null;
const buttons = (label: string) =>
  [...view.container.querySelectorAll('button')].filter(
    (b) => b.textContent === label || b.getAttribute('aria-label') === label,
  ) as HTMLButtonElement[];
const button = (label: string) => buttons(label)[0]!;
async function click(el: Element) {
  act(() => (el as HTMLElement).click());
  await act(flushPromises);
}

beforeAll(async () => {
  await initI18n();
});

const slot = (
  ip: string,
  oop = ip,
  ipRole: string | null = null,
  oopRole: string | null = null,
): DecodedSlot => ({
  slot: ip,
  oopSlot: oop,
  ipRole,
  oopRole,
  ipTail: 0,
  oopTail: 0,
});
// Noon UTC, so the day is the same in every time zone the tests run in.
const NEW_YEAR = 1_767_268_800;
const press: ImportedTactic = {
  name: 'Press 4-4-2',
  imported_at: NEW_YEAR,
  slots: [
    slot('GK', 'GK', 'Ball-Playing Goalkeeper', 'Sweeper Keeper'),
    slot('DL', 'WBL', null, 'Wing-Back'),
    slot('02000000', '00000001'),
  ],
};
const block: ImportedTactic = { name: 'Low block', imported_at: NEW_YEAR - 86_400, slots: [] };

let stored: ImportedTactic[];
let transport: ScriptedTransport;
let importAnswer: () => unknown;
beforeEach(() => {
  localStorage.clear();
  stored = [press, block];
  importAnswer = () => press;
  transport = scriptedBackEnd({
    db_list_imported_tactics: () => stored,
    db_delete_imported_tactic: (args) => {
      stored = stored.filter((tactic) => tactic.name !== (args as { name: string }).name);
      return null;
    },
    tactic_import_fmf: () => importAnswer(),
  });
});
afterEach(() => setTransport(undefined));

async function render(layout: 'cards' | 'classic', lens: Lens = 'full') {
  setFlagOn('ui.next.tactics', layout === 'cards');
  act(() => view.root.render(<TacticsView lens={lens} />));
  await act(flushPromises);
}
const calls = (command: string) => transport.calls.filter((c) => c.command === command);
const rowNames = () => [...view.container.querySelectorAll('.tc-row b')].map((b) => b.textContent);
const chosenRow = () => q('.tc-row-main[aria-current="true"] b')?.textContent ?? null;

describe('the list', () => {
  it('shows the stored tactics newest first with their slots and day', async () => {
    await render('classic');
    expect(rowNames()).toEqual(['Press 4-4-2', 'Low block']);
    expect(q('.tc-row')!.textContent).toContain('3 slots · imported 1 Jan 2026');
    expect(q('.tc-row b')!.getAttribute('title')).toBe('Press 4-4-2');
  });

  it.each([
    ['nothing stored', () => [], 'No tactics imported yet.'],
    ['an answer that is no list', () => ({ rows: [] }), 'No tactics imported yet.'],
    [
      'a failed list',
      () => {
        throw 'database is locked';
      },
      'No tactics imported yet.',
    ],
  ])('%s shows the empty text', async (_name, answer, shown) => {
    scriptedBackEnd({ db_list_imported_tactics: answer });
    await render('classic');
    expect(text()).toContain(shown);
    expect(q('[role="tablist"]')).toBeNull();
  });

  it('says it is loading until the list arrives', async () => {
    setTransport(undefined);
    const waiting = scriptedBackEnd({ db_list_imported_tactics: () => new Promise(() => {}) });
    await render('classic');
    expect(text()).toContain('Loading…');
    expect(waiting.calls.map((c) => c.command)).toEqual(['db_list_imported_tactics']);
  });
});

describe('the two layouts', () => {
  it('the classic layout shows nothing until a row is clicked', async () => {
    await render('classic');
    expect(text()).toContain('Select a tactic above');
    expect(q('[data-testid="tactic-pitch"]')).toBeNull();
    await click(button('Press 4-4-2' + '3 slots · imported 1 Jan 2026'));
    expect(chosenRow()).toBe('Press 4-4-2');
    expect([...view.container.querySelectorAll('[role="tab"]')].map((tab) => tab.textContent)).toEqual([
      'Formation',
      'Squad fit',
      'Recruit',
    ]);
    expect(q('[role="tablist"]')!.getAttribute('aria-label')).toBe('Tactic detail');
    expect(q('[data-testid="tactic-pitch"]')).not.toBeNull();
    expect(q('.tc-view')!.classList.contains('wide')).toBe(false);
    await click(button('Squad fit'));
    expect(q('.tc-view')!.classList.contains('wide')).toBe(true);
    expect(q('.tc-tab')!.textContent).toBe("No save loaded — open a save to see your squad's fit.");
  });

  it('the card layout shows the newest tactic without a click, in two tabs', async () => {
    await render('cards');
    expect(chosenRow()).toBe('Press 4-4-2');
    expect(q('.tc-head .note')!.textContent).toBe('Press 4-4-2 · 3 slots · imported 1 Jan 2026');
    expect([...view.container.querySelectorAll('[role="tab"]')].map((tab) => tab.textContent)).toEqual([
      'Formation & squad fit',
      'Recruit',
    ]);
    expect([...view.container.querySelectorAll('.tc-cards h3')].map((h) => h.textContent)).toEqual([
      'Formation',
      'Squad fit',
    ]);
    await click(button('Low block' + '0 slots · imported 31 Dec 2025'));
    expect(text()).toContain('This tactic has no slots to show.');
    expect(q('[data-testid="tactic-pitch"]')).toBeNull();
  });

  it('the card layout without tactics introduces the view', async () => {
    stored = [];
    await render('cards');
    expect(q('.tc-head .note')!.textContent).toBe(
      'Import a tactic exported from Football Manager (.fmf) to see its per-role squad fit and who to recruit for it.',
    );
  });
});

describe('the Moneyball notice', () => {
  const NOTICE = "Role suitability is calculated from attributes, which Moneyball mode doesn't show.";

  it.each([
    ['cards', 'full', false],
    ['cards', 'moneyball', true],
    ['classic', 'scout', false],
    ['classic', 'moneyball', true],
  ] as const)('the %s layout in the %s lens shows it: %s', async (layout, lens, shown) => {
    await render(layout, lens);
    if (layout === 'classic') {
      await click(button('Press 4-4-2' + '3 slots · imported 1 Jan 2026'));
      await click(button('Squad fit'));
    }
    expect(text().includes(NOTICE)).toBe(shown);
  });

  it('comes and goes with the lens while the squad-fit tab stays open, the formation always shown', async () => {
    await render('classic', 'full');
    await click(button('Press 4-4-2' + '3 slots · imported 1 Jan 2026'));
    await click(button('Squad fit'));
    act(() => view.root.render(<TacticsView lens="moneyball" />));
    expect(text()).toContain(NOTICE);
    act(() => view.root.render(<TacticsView lens="full" />));
    expect(text()).not.toContain(NOTICE);
    await click(button('Formation'));
    act(() => view.root.render(<TacticsView lens="moneyball" />));
    expect(q('[data-testid="tactic-pitch"]')).not.toBeNull();
  });
});

describe('the formation', () => {
  const token = (index: number) => q(`.tc-slot[data-slot="${index}"]`)!;

  it('draws each slot at its cell with its role abbreviation and label', async () => {
    await render('cards');
    expect(token(0).style.left).toBe('50%');
    expect(token(0).style.top).toBe('92%');
    expect(token(0).querySelector('.tc-token')!.textContent).toBe('BPGGK');
    expect(token(0).querySelector('.tc-label')!.textContent).toBe('Ball-Playing Goalkeeper');
    expect(token(0).title).toBe('GK · IP Ball-Playing Goalkeeper · OOP Sweeper Keeper');
    expect(token(1).querySelector('.tc-token')!.textContent).toBe('–DL');
    expect(token(1).querySelector('.tc-label')!.textContent).toBe('Role not recognized');
  });

  it('puts a slot with neither position known on the halfway line, showing its raw code', async () => {
    await render('cards');
    expect(token(2).style.left).toBe('92%');
    expect(token(2).style.top).toBe('50%');
    expect(token(2).querySelector('.tc-pos')!.textContent).toBe('02000000');
    await click(button('Out of poss.'));
    expect(token(2).querySelector('.tc-pos')!.textContent).toBe('00000001');
    expect(token(0).querySelector('.tc-token')!.textContent).toBe('OPSKGK');
    expect(token(1).style.left).toBe('12%');
    expect(token(1).title).toBe('WBL · IP Role not recognized · OOP Wing-Back');
  });

  it('gives each label the room its neighbours leave', async () => {
    stored = [{ ...press, slots: [slot('DCL'), slot('DC'), slot('GK')] }];
    await render('cards');
    expect([0, 1, 2].map((i) => token(i).dataset.labelWidth)).toEqual(['10.5', '10.5', '30']);
    expect(token(0).style.width).toBe('10.5%');
  });

  it('lists every slot with both roles, marking a move between the phases', async () => {
    await render('cards');
    const rows = [...view.container.querySelectorAll('.tc-table tbody tr')].map((row) =>
      [...row.querySelectorAll('td')].map((cell) => cell.textContent),
    );
    expect(rows).toEqual([
      ['GK', 'Ball-Playing Goalkeeper', 'Sweeper Keeper'],
      ['DL', 'Role not recognized', 'DL → WBLWing-Back'],
      ['02000000', 'Role not recognized', '02000000 → 00000001Role not recognized'],
    ]);
    expect(q('.tc-table .tc-faint')!.textContent).toBe('DL → WBL');
  });
});

describe('importing', () => {
  it.each([
    ['a closed dialog', 'cancelled', null],
    [
      'a broken file',
      'no .tac member in this file',
      "Couldn't import the tactic. no .tac member in this file",
    ],
    [
      'an unverified file',
      'compat:file_unverified:tactic:no header',
      "Couldn't import the tactic. This file's format (no header) has not been verified by FM Tessary. It may come from a newer Football Manager. Nothing was imported.",
    ],
  ])('%s shows its message or none', async (_name, failure, shown) => {
    importAnswer = () => {
      throw failure;
    };
    await render('classic');
    await click(button('Import tactic…'));
    expect(q('[role="alert"]')?.textContent ?? null).toBe(shown);
    expect(calls('db_list_imported_tactics')).toHaveLength(1);
  });

  it('reloads the list after an import without selecting the new tactic, and clears an old error', async () => {
    importAnswer = () => {
      throw 'No save is open';
    };
    await render('classic');
    await click(button('Import tactic…'));
    expect(q('[role="alert"]')!.textContent).toBe("Couldn't import the tactic. No save is open");
    const fresh = { ...block, name: 'Gegenpress', imported_at: NEW_YEAR + 60 };
    importAnswer = () => {
      stored = [fresh, ...stored];
      return fresh;
    };
    await click(button('Import tactic…'));
    expect(q('[role="alert"]')).toBeNull();
    expect(calls('tactic_import_fmf').map((c) => c.args)).toEqual([{}, {}]);
    expect(rowNames()).toEqual(['Gegenpress', 'Press 4-4-2', 'Low block']);
    expect(chosenRow()).toBeNull();
  });

  it('shows the list asked for last when an earlier answer comes late', async () => {
    const manual = new ScriptedTransport();
    setTransport(manual);
    await render('classic');
    await click(button('Import tactic…'));
    manual.pending('tactic_import_fmf').answer.resolve(press);
    await act(flushPromises);
    const [first, second] = manual.calls.filter((c) => c.command === 'db_list_imported_tactics');
    second!.answer.resolve([press, block]);
    await act(flushPromises);
    first!.answer.resolve([block]);
    await act(flushPromises);
    expect(rowNames()).toEqual(['Press 4-4-2', 'Low block']);
  });

  it('a second press while an import runs does nothing', async () => {
    importAnswer = () => new Promise(() => {});
    await render('cards');
    await click(button('Import tactic…'));
    expect(button('Importing…')).toBeDefined();
    await click(button('Importing…'));
    expect(calls('tactic_import_fmf')).toHaveLength(1);
  });
});

describe('deleting', () => {
  it('asks first; Cancel keeps the tactic and neither click selects the row', async () => {
    await render('classic');
    await click(buttons('Delete this tactic')[1]!);
    expect(q('.tc-confirm')!.textContent).toBe('Delete this tactic?DeleteCancel');
    await click(button('Cancel'));
    expect(q('.tc-confirm')).toBeNull();
    expect(chosenRow()).toBeNull();
    expect(calls('db_delete_imported_tactic')).toHaveLength(0);
  });

  it('a confirmed delete removes the tactic by name and reloads, a failed one reloads too', async () => {
    await render('classic');
    await click(buttons('Delete this tactic')[1]!);
    await click(button('Delete'));
    expect(calls('db_delete_imported_tactic').map((c) => c.args)).toEqual([{ name: 'Low block' }]);
    expect(rowNames()).toEqual(['Press 4-4-2']);
    expect(chosenRow()).toBeNull();

    scriptedBackEnd({
      db_list_imported_tactics: () => stored,
      db_delete_imported_tactic: () => {
        throw 'database is locked';
      },
    });
    await click(button('Delete this tactic'));
    await click(button('Delete'));
    expect(q('.tc-confirm')).toBeNull();
    expect(rowNames()).toEqual(['Press 4-4-2']);
  });
});
