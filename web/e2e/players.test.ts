import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import {
  enterFullLens,
  footerText,
  rowSelector,
  searchFilter,
  startReadSession,
  type ReadSession,
} from './playerView';

// The Player view and the global search on a save the program read from the synthetic game.

let session: ReadSession;
let page: Page;

beforeAll(async () => {
  // Enough players for the read's data contract and for several pages of rows.
  session = await startReadSession(3000);
  page = session.page;
}, 240_000);

afterAll(async () => {
  await session?.stop();
});

describe('the Player view', () => {
  it('draws the rows after the lens choice, with the footer counts', async () => {
    await enterFullLens(page);
    expect(await page.locator(rowSelector).count()).toBeGreaterThan(5);
    await page.waitForFunction(() =>
      /200 loaded/.test(document.querySelector('.fmt-dt-foot')?.textContent ?? ''),
    );
    const footer = await footerText(page);
    expect(footer).toMatch(/^Rows 1–\d+ of 200 loaded/);
    expect(footer).toMatch(/[\d,]+ matching/);
    expect(await page.locator('th[data-col="ca"]').count()).toBe(1);
  });

  it('asks the back end for the new order on a header click', async () => {
    const asked = page.waitForRequest(
      (request) =>
        searchFilter(request, 'db_query_players')?.sort_by === 'age' ||
        searchFilter(request, 'db_query_players_counted')?.sort_by === 'age',
    );
    await page.locator('th[data-col="age"]').click();
    const filter =
      searchFilter(await asked, 'db_query_players') ?? searchFilter(await asked, 'db_query_players_counted');
    expect(filter).toMatchObject({ sort_by: 'age', sort_dir: 'desc', offset: 0 });
    await page.waitForFunction(
      () => document.querySelector('th[data-col="age"]')?.getAttribute('aria-sort') === 'descending',
    );
    const ages = await page.locator(`${rowSelector} td[data-col="age"]`).allTextContents();
    const numbers = ages.map(Number);
    expect(numbers.length).toBeGreaterThan(2);
    expect([...numbers].sort((a, b) => b - a)).toEqual(numbers);
  });

  it('loads the next page when scrolled near the end', async () => {
    // The new order's first page is in when the searching overlay is gone.
    await page.waitForSelector('[data-testid="searching-overlay"]', { state: 'detached', timeout: 30_000 });
    await page.waitForFunction(() =>
      /200 loaded/.test(document.querySelector('.fmt-dt-foot')?.textContent ?? ''),
    );
    const asked = page.waitForRequest((request) => searchFilter(request, 'db_query_players')?.offset === 200);
    let answered = false;
    void asked.then(
      () => (answered = true),
      () => (answered = true),
    );
    const scrollToEnd = () =>
      page.locator('.pt-scroll').evaluate((element) => {
        element.scrollTop = element.scrollHeight;
        element.dispatchEvent(new Event('scroll'));
      });
    // A first page read again at that moment (the background scoring pass ending) can take the scroll's
    // place on a slow machine, so the list is scrolled again until the next page is asked for.
    await scrollToEnd();
    while (!answered) {
      await page.waitForTimeout(1000);
      if (!answered) await scrollToEnd();
    }
    await asked;
    // The background scoring pass of a freshly read save reads the first page again when it ends, and drops a
    // further page still on its way; on a slow machine that can fall here, so the list is scrolled again.
    await page.waitForFunction(
      () => {
        const footer = document.querySelector('.fmt-dt-foot')?.textContent ?? '';
        if (/of 400 loaded/.test(footer)) return true;
        const scroller = document.querySelector('.pt-scroll');
        if (scroller && /of 200 loaded/.test(footer)) {
          scroller.scrollTop = scroller.scrollHeight;
          scroller.dispatchEvent(new Event('scroll'));
        }
        return false;
      },
      undefined,
      { polling: 1000, timeout: 60_000 },
    );
  });

  it('opens the column chooser from the toolbar, as an overlay and with the next overlays off as a popover', async () => {
    const storedColumns = async () =>
      JSON.parse(await page.evaluate(() => localStorage.getItem('fmt_cols') ?? '[]')) as string[];
    const columnsButton = page.locator('[data-testid="player-view"]').getByRole('button', {
      name: 'Columns',
      exact: true,
    });
    await columnsButton.click();
    const overlay = page.getByRole('dialog', { name: 'Columns · Full' });
    await overlay.waitFor();
    await overlay.getByRole('checkbox', { name: /^Nationality/ }).uncheck();
    await page.waitForFunction(() => document.querySelector('th[data-col="nat"]') === null);
    expect(await storedColumns()).not.toContain('nat');
    await page.keyboard.press('Escape');
    await overlay.waitFor({ state: 'detached' });

    await page.evaluate(() => {
      localStorage.setItem('fmt_flag.ui.next.overlays', '0');
      window.dispatchEvent(new Event('storage'));
    });
    await columnsButton.click();
    const popover = page.getByRole('dialog', { name: 'Columns', exact: true });
    await popover.waitFor();
    expect(await page.locator('.fmt-colpicker-backdrop').count()).toBe(0);
    await popover.getByRole('checkbox', { name: /^Nationality/ }).check();
    expect(await storedColumns()).toContain('nat');
    // A click outside the popover closes it: on the footer's first corner, which the popover never covers.
    await page.locator('.fmt-dt-foot').click({ position: { x: 4, y: 4 } });
    await popover.waitFor({ state: 'detached' });
    await page.evaluate(() => {
      localStorage.removeItem('fmt_flag.ui.next.overlays');
      window.dispatchEvent(new Event('storage'));
    });
  });

  it('shows no CA in the Scout lens', async () => {
    await page.locator('.app-header [data-lens="scout"]').first().click();
    await page.waitForFunction(() => document.querySelector('th[data-col="age"]') !== null);
    await page.waitForSelector(rowSelector, { timeout: 30_000 });
    expect(await page.locator('th[data-col="ca"]').count()).toBe(0);
    expect(await page.locator('th[data-col="pa"]').count()).toBe(0);
  });
});

describe('the global search', () => {
  it('lists players for two letters in the header box and opens the Search view on Enter', async () => {
    const name = (await page.locator(`${rowSelector} .player-name`).first().textContent()) ?? '';
    const letters = name.slice(0, 2);
    expect(letters.trim()).toHaveLength(2);
    const box = page.locator('input[aria-label="search"]');
    await box.fill(letters);
    await page.waitForSelector('[data-testid="typeahead"] .typeahead-player', { timeout: 15_000 });
    expect(await page.locator('[data-testid="typeahead"] .typeahead-player').count()).toBeGreaterThan(0);

    await box.press('Enter');
    await page.waitForSelector('[data-testid="search-view"]', { timeout: 15_000 });
    const tabs = page.locator('[data-testid="search-view"] [role="tab"]');
    await page.waitForFunction(
      () => document.querySelector('[data-testid="search-view"] [aria-busy="true"]') === null,
    );
    expect(await tabs.count()).toBe(3);
    const labels = await tabs.allTextContents();
    expect(labels.map((label) => label.replace(/\s*[\d,]+$/, ''))).toEqual(['Players', 'Teams', 'Nations']);
    expect(session.pageErrors).toEqual([]);
  });
});
