import type { Browser, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { launchChromium, startBackend, type Backend } from './backend';
import { startSyntheticGame, type SyntheticGame } from './syntheticGame';

// The player profile, opened from the Player view on a save the program read from the synthetic game.

let backend: Backend;
let browser: Browser;
let page: Page;
let game: SyntheticGame | null = null;
const pageErrors: string[] = [];

const READ_TIMEOUT_MS = 120_000;
const rowSelector = '[data-testid="player-table"] tbody tr[data-uid]';

beforeAll(async () => {
  backend = await startBackend();
  browser = await launchChromium();
  page = await browser.newPage({ viewport: { width: 1600, height: 900 } });
  page.on('pageerror', (error) => pageErrors.push(error.message));
  await page.goto(backend.pageUrl);
  await page.getByTestId('connect-status').waitFor({ state: 'attached', timeout: 15_000 });
  game = await startSyntheticGame(['--players', '2000']);
  await page.waitForSelector('[data-testid="connect-status"][data-live="true"]', { timeout: 15_000 });
  await page.getByTestId('connect-read').click();
  await page.waitForSelector('.lens-choice h1', { timeout: READ_TIMEOUT_MS });
  await page
    .locator('.lens-choice [data-lens="full"] button, .lens-choice button[data-lens="full"]')
    .first()
    .click();
  await page.waitForSelector('.app-frame[data-phase="app"]', { timeout: 15_000 });
  // The first start asks for the language once.
  await page.getByRole('button', { name: 'Continue' }).click();
  await page.waitForSelector(rowSelector, { timeout: 30_000 });
}, 240_000);

afterAll(async () => {
  await game?.stop();
  await browser?.close();
  await backend?.stop();
});

const profile = '[data-testid="tessary"]';

describe('the player profile', () => {
  let uid = '';
  let name = '';

  it('opens from the search with his name, FM ID, tiles and facts in Full', async () => {
    // A player of another club, so that the Scout lens fogs him later.
    const row = page.locator(rowSelector).nth(3);
    uid = (await row.getAttribute('data-uid')) ?? '';
    name = ((await row.locator('.player-name').first().textContent()) ?? '').trim();
    expect(uid).toMatch(/^\d+$/);
    await row.dblclick();
    await page.waitForSelector(profile, { timeout: 15_000 });
    expect((await page.locator(`${profile} h1`).textContent())?.trim()).toBe(name);
    expect(await page.locator(profile).textContent()).toContain(`FM ID ${uid}`);
    const tiles = (await page.locator(`${profile} .tiles`).textContent()) ?? '';
    expect(tiles).toContain('Ability');
    expect(tiles).toMatch(/Ability\d+/);
    expect(tiles).toContain('Value');
    const details = (await page.locator(`${profile} .details-panel`).textContent()) ?? '';
    expect(details).toMatch(/Age\s*\d+/);
    expect(details).toContain('Foot');
    expect(details).toContain('Fitness');
    expect(await page.locator(`${profile} [data-attr]`).count()).toBeGreaterThan(20);
  });

  it('in Scout shows what the scouts know and the reveal control', async () => {
    await page.locator('.app-header [data-lens="scout"]').first().click();
    await page.waitForFunction(
      () =>
        document.querySelector('[data-testid="tessary"] .tiles')?.textContent?.includes('Scouting') ?? false,
    );
    expect(await page.locator(`${profile} [data-attr]`).count()).toBeGreaterThan(20);
    expect(await page.locator(`${profile} .idline`).textContent()).toMatch(/scouted \d+%/);
    await page.locator(`${profile} .reveal-control`).click();
    await page.getByRole('button', { name: 'Reveal', exact: true }).click();
    await page.waitForFunction(() => document.querySelector('.reveal-control')?.textContent === 'Hide again');
    const stored = await page.evaluate(() =>
      Object.keys(localStorage)
        .filter((key) => key.startsWith('fmt_reveal_attrs.'))
        .map((key) => localStorage.getItem(key)),
    );
    expect(stored).toEqual([`[${uid}]`]);
    await page.locator(`${profile} .reveal-control`).click();
    await page.waitForFunction(
      () => document.querySelector('.reveal-control')?.textContent === 'Reveal attributes',
    );
  });

  it('writes the layout choice to fmt_layout', async () => {
    await page.getByRole('group', { name: 'Tessary layout' }).getByRole('button', { name: 'Focus' }).click();
    expect(await page.evaluate(() => localStorage.getItem('fmt_layout'))).toBe('B');
    expect(await page.locator(profile).getAttribute('data-layout')).toBe('B');
    await page
      .getByRole('group', { name: 'Tessary layout' })
      .getByRole('button', { name: 'Columns' })
      .click();
    expect(await page.evaluate(() => localStorage.getItem('fmt_layout'))).toBe('A');
  });

  it('returns to the results', async () => {
    await page.getByRole('button', { name: 'Results' }).click();
    await page.waitForSelector(rowSelector, { timeout: 15_000 });
    expect(await page.locator(profile).count()).toBe(0);
    expect(pageErrors).toEqual([]);
  });
});
