import { describe, expect, it } from 'vitest';
import { fullLensSession, rowSelector } from './playerView';

// Filtering the player list from its toolbar, on a save the program read from the synthetic game.

/** The count pill's total before the user set any filter. */
let unfiltered = 0;
/** The uids of the first rows the table showed before the user set any filter. */
let unfilteredTop: number[] = [];

// No display for the program: a save dialog cannot open in the browser mode, and none may block the run.
const session = fullLensSession(3000, { env: { DISPLAY: '', WAYLAND_DISPLAY: '' } });

interface Pill {
  loaded: number;
  matching: number;
  narrowed: boolean;
}

const PILL_TEXT = /^([\d,]+) of ([\d,]+)( matching)?$/;

function figure(text: string): number {
  return Number(text.replaceAll(',', ''));
}

async function pill(): Promise<Pill> {
  const text = ((await session.page.getByTestId('count-pill').textContent()) ?? '').trim();
  const match = PILL_TEXT.exec(text);
  if (!match) throw new Error(`unexpected count pill: ${text}`);
  return { loaded: figure(match[1]!), matching: figure(match[2]!), narrowed: match[3] !== undefined };
}

/** Waits until the count pill says what `holds` asks for, and gives its figures. */
async function pillWhen(holds: (figures: Pill) => boolean, timeout = 30_000): Promise<Pill> {
  const deadline = Date.now() + timeout;
  let last: Pill | null = null;
  for (;;) {
    last = await pill().catch(() => null);
    if (last && holds(last)) return last;
    if (Date.now() > deadline) throw new Error(`count pill stayed at ${JSON.stringify(last)}`);
    await session.page.waitForTimeout(100);
  }
}

/** The uids of the table's first three rows, as shown. */
async function topUids(): Promise<number[]> {
  return session.page
    .locator(rowSelector)
    .evaluateAll((trs) => trs.slice(0, 3).map((tr) => Number((tr as HTMLElement).dataset['uid'])));
}

const searchBox = () => session.page.getByRole('searchbox', { name: 'Search players…' });
const chip = (key: string) => session.page.locator(`[data-testid="chips-bar"] [data-chip="${key}"]`);

describe('the player toolbar', () => {
  it('counts the players the default filter shows before any filter of the user', async () => {
    const figures = await pillWhen((p) => p.loaded === 200);
    // The default filter leaves retiring players and staff out: "matching" counts fewer than the save holds.
    expect(figures.matching).toBeGreaterThan(200);
    unfiltered = figures.matching;
    unfilteredTop = await topUids();
    expect(unfilteredTop).toHaveLength(3);
    expect(await session.page.getByTestId('chips-bar').count()).toBe(0);
  });

  it('narrows the list and the count pill to the names typed in its search box', async () => {
    const name = (
      (await session.page.locator(`${rowSelector} .player-name`).first().textContent()) ?? ''
    ).trim();
    expect(name.length).toBeGreaterThan(2);
    await searchBox().fill(name);
    // The count may come before the rows: the pill settles once both are in.
    const narrowed = await pillWhen((p) => p.matching < unfiltered && p.loaded === p.matching);
    expect(narrowed.matching).toBeGreaterThanOrEqual(1);
    expect(narrowed.narrowed).toBe(true);
    await session.page.waitForFunction(([selector, n]) => document.querySelectorAll(selector).length === n, [
      rowSelector,
      narrowed.loaded,
    ] as const);
    const names = await session.page.locator(`${rowSelector} .player-name`).allTextContents();
    expect(names.map((shown) => shown.trim())).toContain(name);

    await searchBox().fill('');
    const whole = await pillWhen((p) => p.matching === unfiltered && p.loaded === 200);
    expect(whole.matching).toBe(unfiltered);
  });
});

describe('the filter panel', () => {
  it('lowers its live count when "Age from" is 30, shows the age chip, and "Clear all" empties the filter', async () => {
    await session.page.getByTestId('filters-button').click();
    const dialog = session.page.getByRole('dialog', { name: 'Filter players' });
    await dialog.waitFor();
    const show = dialog.getByRole('button', { name: /^Show [\d,]+ players$/ });
    const showCount = async () => figure(/[\d,]+/.exec((await show.textContent()) ?? '')![0]);
    expect(await showCount()).toBe(unfiltered);

    // The panel opens on its "Search & scope" section; the age boxes are under "Physical".
    await dialog.getByRole('button', { name: /^Physical/ }).click();
    await dialog.getByLabel('Age from').fill('30');
    await expect.poll(showCount, { timeout: 30_000 }).toBeLessThan(unfiltered);
    const thirtyAndOver = await showCount();
    expect(thirtyAndOver).toBeGreaterThan(0);
    await chip('age').waitFor({ state: 'attached' });
    expect((await chip('age').textContent())?.replace('×', '').trim()).toBe('Age 30–45');

    await dialog.getByRole('button', { name: 'Close' }).click();
    await dialog.waitFor({ state: 'detached' });
    expect(await pillWhen((p) => p.matching < unfiltered)).toMatchObject({
      matching: thirtyAndOver,
      narrowed: true,
    });
    await expect.poll(() => session.page.getByTestId('filters-button').textContent()).toBe('Filters1');
    // The rows of the new search replace the old ones after the count: every shown player is 30 or older.
    const ages = () => session.page.locator(`${rowSelector} td[data-col="age"]`).allTextContents();
    await expect
      .poll(async () => (await ages()).map(Number).every((age) => age >= 30), { timeout: 30_000 })
      .toBe(true);
    expect((await ages()).length).toBeGreaterThan(0);

    await session.page.getByTestId('chips-bar').getByRole('button', { name: 'Clear all' }).click();
    await session.page.getByTestId('chips-bar').waitFor({ state: 'detached' });
    expect((await pillWhen((p) => p.matching === unfiltered)).loaded).toBe(200);
  });
});

describe('the filter panel’s sections', () => {
  const dialog = () => session.page.getByRole('dialog', { name: 'Filter players' });
  const panelChips = () => dialog().getByTestId('panel-chips');
  const show = () => dialog().getByRole('button', { name: /^Show [\d,]+ players$/ });
  const showCount = async () => figure(/[\d,]+/.exec((await show().textContent()) ?? '')![0]);

  it('narrows the live count to a nation picked from the nation directory, counted on its rail button', async () => {
    await session.page.getByTestId('filters-button').click();
    await dialog().waitFor();
    // "Search & scope" is the section the panel opens on.
    await dialog().getByLabel('Type a nation…').fill('engl');
    await dialog().getByRole('button', { name: 'England', exact: true }).click();
    await expect.poll(showCount, { timeout: 30_000 }).toBeLessThan(unfiltered);
    expect(await showCount()).toBeGreaterThan(0);
    const chip = panelChips().locator('[data-chip^="nat:"]');
    expect((await chip.textContent())?.replace('×', '').trim()).toBe('England');
    expect(await dialog().locator('.fmt-fp-section[data-section="scope"] .fmt-fp-count').textContent()).toBe(
      '1',
    );

    await chip.getByRole('button').click();
    await expect.poll(showCount, { timeout: 30_000 }).toBe(unfiltered);
    expect(await panelChips().count()).toBe(0);
  });

  it('says nothing matches an empty age range, and its own "Clear all" brings every player back', async () => {
    await dialog()
      .getByRole('button', { name: /^Physical/ })
      .click();
    await dialog().getByLabel('Age from').fill('40');
    await dialog().getByLabel('Age to').fill('20');
    await expect.poll(showCount, { timeout: 30_000 }).toBe(0);
    const hint = dialog().locator('.fmt-fp-nothing');
    await hint.waitFor();
    expect(await hint.textContent()).toBe(
      'Nothing matches all 1 active filters. Remove one above — or move some into "Nice to have" so only a few of them need to match.',
    );

    await panelChips().getByRole('button', { name: 'Clear all' }).click();
    await expect.poll(showCount, { timeout: 30_000 }).toBe(unfiltered);
    expect(await dialog().getByLabel('Age from').inputValue()).toBe('');
    expect(await hint.count()).toBe(0);
    await dialog().getByRole('button', { name: 'Close' }).click();
    await dialog().waitFor({ state: 'detached' });
    expect(await session.page.getByTestId('chips-bar').count()).toBe(0);
  });
});

describe('the suggestions', () => {
  it('applies a suggestion at once when no filter is active, with its chip', async () => {
    const suggestions = session.page.getByRole('group', { name: 'Suggestions' });
    await suggestions.getByRole('button', { name: /Experienced heads/ }).click();
    await chip('age').waitFor({ state: 'attached' });
    expect((await chip('age').textContent())?.replace('×', '').trim()).toBe('Age 30–45');
    // Nothing was asked: no filter was active to combine with.
    expect(await session.page.locator('.fmt-ps-sugs-ask').count()).toBe(0);
    const narrowed = await pillWhen((p) => p.matching < unfiltered);
    expect(narrowed.narrowed).toBe(true);
  });
});

describe('select mode and new lists', () => {
  it('ticks a run of players in select mode and makes a new list of them from the selection bar', async () => {
    await session.page.getByTestId('chips-bar').getByRole('button', { name: 'Clear all' }).click();
    await pillWhen((p) => p.matching === unfiltered && p.loaded === 200);
    // The count may come before the rows: a shift-click must see the rows of the unfiltered list.
    await expect.poll(topUids, { timeout: 30_000 }).toEqual(unfilteredTop);

    const toolbar = session.page.getByRole('toolbar', { name: 'Player search' });
    await toolbar.getByRole('button', { name: 'Select', exact: true }).click();
    const bar = session.page.getByTestId('selection-bar');
    await bar.waitFor();
    expect(await bar.textContent()).toContain(
      'Tick the players you want, or shift-click to take a whole run of them.',
    );

    const rows = session.page.locator(rowSelector);
    await rows.nth(0).click();
    await rows.nth(2).click({ modifiers: ['Shift'] });
    await expect.poll(() => bar.textContent()).toContain('3 selected');
    expect(await bar.textContent()).toContain(
      `200 of ${unfiltered.toLocaleString('en')} matching are loaded — scroll to load more`,
    );
    // The rows ticked: the run from the first to the third row as the table showed them.
    const uids = await session.page
      .locator(`${rowSelector}.selected`)
      .evaluateAll((trs) => trs.map((tr) => Number((tr as HTMLElement).dataset['uid'])));
    expect(uids).toHaveLength(3);

    await bar.getByRole('button', { name: /Add to shortlist/ }).click();
    await session.page.getByTestId('selection-menu').getByRole('menuitem', { name: 'New list…' }).click();
    const prompt = session.page.getByRole('dialog', { name: 'New shortlist' });
    await prompt.waitFor();
    const name = prompt.getByLabel('List name');
    expect(await name.inputValue()).toBe('List 2');
    await name.fill('Wingers');
    await prompt.getByRole('button', { name: 'Create' }).click();
    await prompt.waitFor({ state: 'detached' });

    // The new list is the active one: the shortlist view shows exactly its three players.
    await toolbar.getByRole('button', { name: /^Shortlist/ }).click();
    const lists = session.page.getByTestId('shortlist-bar');
    await lists.waitFor();
    await expect.poll(() => lists.getByRole('button', { name: /^Wingers/ }).textContent()).toBe('Wingers 3');
    await pillWhen((p) => p.matching === 3 && p.loaded === 3);
    const shown = (await rows.evaluateAll((trs) => trs.map((tr) => Number(tr.dataset['uid'])))) as number[];
    expect([...shown].sort()).toEqual([...uids].sort());

    await bar.getByRole('button', { name: 'Done' }).click();
    await bar.waitFor({ state: 'detached' });
  });

  it('makes an empty list from the shortlist bar’s "+ New"', async () => {
    const lists = session.page.getByTestId('shortlist-bar');
    await lists.getByRole('button', { name: '+ New' }).click();
    const prompt = session.page.getByRole('dialog', { name: 'New shortlist' });
    expect(await prompt.getByLabel('List name').inputValue()).toBe('List 3');
    await prompt.getByRole('button', { name: 'Create' }).click();
    await prompt.waitFor({ state: 'detached' });
    await expect.poll(() => lists.getByRole('button', { name: /^List 3/ }).textContent()).toBe('List 3 0');
    await session.page
      .getByRole('toolbar', { name: 'Player search' })
      .getByRole('button', { name: /^Shortlist/ })
      .click();
    await lists.waitFor({ state: 'detached' });
  });
});

describe('Export IDs', () => {
  it('downloads the export through the browser where the program has no display for a save dialog', async () => {
    const exporter = session.page.locator('.fmt-export-ids');
    const [download] = await Promise.all([
      session.page.waitForEvent('download'),
      exporter.getByRole('button', { name: 'Export IDs' }).click(),
    ]);
    expect(download.suggestedFilename()).toBe('rizedarer-player-ids.txt');
    const message = exporter.getByRole('status');
    await message.waitFor({ timeout: 30_000 });
    expect(await message.textContent()).toMatch(/^Wrote [\d,]+ IDs$/);
    expect(await exporter.getByRole('button', { name: 'Export IDs' }).isEnabled()).toBe(true);
    expect(session.pageErrors).toEqual([]);
  });
});
