import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { enterFullLens, startReadSession, type ReadSession } from './playerView';

// The Staff and Team views on a save the program read from the synthetic game.

let session: ReadSession;
let page: Page;
let pageErrors: string[];

const staffRows = '.staff-table tbody tr[data-uid]';

beforeAll(async () => {
  session = await startReadSession(2000);
  ({ page, pageErrors } = session);
  await enterFullLens(page);
}, 240_000);

afterAll(async () => {
  await session?.stop();
});

describe('the Staff view', () => {
  it('lists the staff, filters them by a job chip and opens a profile', async () => {
    await page.locator('.app-header button[data-view="staff"]').first().click();
    await page.waitForSelector(staffRows, { timeout: 30_000 });
    expect(await page.locator(staffRows).count()).toBeGreaterThan(0);
    expect(await page.locator('.staff-toolbar .count').textContent()).toMatch(/\d+ of \d+/);

    await page.locator('.job-chips button', { hasText: /^Coach$/ }).click();
    await page.waitForSelector('.active-chips', { timeout: 15_000 });
    await page.waitForFunction(
      () => !document.querySelector('.staff-toolbar .count')?.textContent?.includes('Searching'),
    );
    const jobs = await page.locator(`${staffRows} td:nth-child(2)`).allTextContents();
    for (const job of jobs) expect(job).toBe('Coach');

    const first = page.locator(staffRows).first();
    const name = ((await first.locator('td.name button.link').textContent()) ?? '').trim();
    await first.locator('td.name button.link').click();
    await page.waitForSelector('.staff-drawer .staff-profile', { timeout: 15_000 });
    expect(await page.locator('.staff-drawer').textContent()).toContain(name);
    expect(await page.locator('.staff-drawer').textContent()).toContain('Role fits');
    await page.keyboard.press('Escape');
    await page.locator('.active-chips button', { hasText: 'Clear all' }).click();
  });
});

describe('the Team view', () => {
  it('shows the managed club under "Your club", browses nation, competition and clubs and opens a club with its staff tab', async () => {
    await page.locator('.app-header button[data-view="team"]').first().click();
    await page.waitForSelector('.club-finder .nation-card', { timeout: 30_000 });
    await page.waitForSelector('.finder-yours .club-card.yours', { timeout: 15_000 });
    expect(await page.locator('.finder-yours').textContent()).toContain('Your club');
    expect(await page.locator('.finder-yours').textContent()).toContain('★ Yours');
    await page.locator('.club-finder .nation-card').first().click();
    await page.waitForSelector('.club-finder .comp-card', { timeout: 15_000 });
    await page.locator('.club-finder .comp-card').first().click();
    await page.waitForSelector('.club-finder .club-card', { timeout: 15_000 });
    const clubName = (
      (await page.locator('.club-finder .club-card .name').first().textContent()) ?? ''
    ).trim();
    await page.locator('.club-finder .club-card').first().click();
    await page.waitForSelector('.club-page .club-tabs', { timeout: 30_000 });
    expect(clubName).toContain((await page.locator('.club-page h1').textContent()) ?? '');
    await page.locator('.club-tabs button', { hasText: 'Staff' }).click();
    await page.waitForFunction(
      () => !document.querySelector('.club-staff-tab')?.textContent?.includes('Loading'),
      undefined,
      { timeout: 15_000 },
    );
    expect(await page.locator('.club-staff-tab').textContent()).toContain('Backroom staff');
    expect(await page.locator('.club-staff-tab').textContent()).toContain('Board & medical');
    await page.getByRole('button', { name: 'Find another club' }).click();
    await page.waitForSelector('.club-finder .club-card', { state: 'visible', timeout: 15_000 });
  });

  it('searches with a finance limit', async () => {
    await page.getByRole('button', { name: /Finances & facilities/ }).click();
    await page.getByLabel('Balance: minimum').fill('0');
    await page.waitForSelector('.finder-results', { timeout: 15_000 });
    await page.waitForFunction(
      () =>
        /Showing \d+ of|No clubs found/.test(document.querySelector('.finder-results')?.textContent ?? ''),
      undefined,
      { timeout: 15_000 },
    );
    expect(pageErrors).toEqual([]);
  });
});
