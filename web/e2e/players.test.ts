import type { Browser, Page, Request } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { launchChromium, startBackend, type Backend } from './backend';
import { startSyntheticGame, type SyntheticGame } from './syntheticGame';

// The Player view and the global search on a save the program read from the synthetic game.

let backend: Backend;
let browser: Browser;
let page: Page;
let game: SyntheticGame | null = null;
const pageErrors: string[] = [];

const READ_TIMEOUT_MS = 120_000;

beforeAll(async () => {
  backend = await startBackend();
  browser = await launchChromium();
  page = await browser.newPage({ viewport: { width: 1600, height: 900 } });
  page.on('pageerror', (error) => pageErrors.push(error.message));
  await page.goto(backend.pageUrl);
  await page.getByTestId('connect-status').waitFor({ state: 'attached', timeout: 15_000 });
  // Enough players for the read's data contract and for several pages of rows.
  game = await startSyntheticGame(['--players', '3000']);
  await page.waitForSelector('[data-testid="connect-status"][data-live="true"]', { timeout: 15_000 });
  await page.getByTestId('connect-read').click();
  await page.waitForSelector('.lens-choice h1', { timeout: READ_TIMEOUT_MS });
}, 240_000);

afterAll(async () => {
  await game?.stop();
  await browser?.close();
  await backend?.stop();
});

const rowSelector = '[data-testid="player-table"] tbody tr[data-uid]';

/** The filter a player search sent, or null for another call. */
function searchFilter(request: Request, command: string): Record<string, unknown> | null {
  if (!request.url().endsWith(`/ipc/${command}`)) return null;
  const body = request.postDataJSON() as { filter?: Record<string, unknown> } | null;
  return body?.filter ?? null;
}

async function footerText(): Promise<string> {
  return (await page.locator('.fmt-dt-foot').textContent()) ?? '';
}

describe('the Player view', () => {
  it('draws the rows after the lens choice, with the footer counts', async () => {
    await page
      .locator('.lens-choice [data-lens="full"] button, .lens-choice button[data-lens="full"]')
      .first()
      .click();
    await page.waitForSelector('.app-frame[data-phase="app"]', { timeout: 15_000 });
    // The first start asks for the language once.
    await page.getByRole('button', { name: 'Continue' }).click();
    await page.waitForSelector(rowSelector, { timeout: 30_000 });
    expect(await page.locator(rowSelector).count()).toBeGreaterThan(5);
    await page.waitForFunction(() =>
      /200 loaded/.test(document.querySelector('.fmt-dt-foot')?.textContent ?? ''),
    );
    const footer = await footerText();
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
    await page.locator('.pt-scroll').evaluate((element) => {
      element.scrollTop = element.scrollHeight;
      element.dispatchEvent(new Event('scroll'));
    });
    await asked;
    await page.waitForFunction(() =>
      /of 400 loaded/.test(document.querySelector('.fmt-dt-foot')?.textContent ?? ''),
    );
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
    expect(pageErrors).toEqual([]);
  });
});
