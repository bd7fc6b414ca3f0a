import type { Browser, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { launchChromium, startBackend, type Backend } from './backend';
import { startSyntheticGame, type SyntheticGame } from './syntheticGame';

let backend: Backend;
let browser: Browser;
let page: Page;
let game: SyntheticGame | null = null;
const pageErrors: string[] = [];

beforeAll(async () => {
  backend = await startBackend();
  browser = await launchChromium();
  page = await browser.newPage();
  page.on('pageerror', (error) => pageErrors.push(error.message));
  await page.goto(backend.pageUrl);
});

afterAll(async () => {
  await game?.stop();
  await browser?.close();
  await backend?.stop();
});

describe('the connect screen against the running game', () => {
  it('waits while no game runs', async () => {
    const status = page.getByTestId('connect-status');
    await status.waitFor({ state: 'attached', timeout: 15_000 });
    expect(await status.getAttribute('data-live')).toBe('false');
    expect(await page.getByTestId('connect-read').textContent()).toBe('Retry connection');
  });

  it('shows the game running once it starts, and offers to read the save', async () => {
    game = await startSyntheticGame();
    // The screen asks every 2 seconds.
    await page.waitForSelector('[data-testid="connect-status"][data-live="true"]', { timeout: 15_000 });
    expect(await page.getByTestId('connect-status').textContent()).toMatch(/running/);
    expect(await page.getByTestId('connect-read').textContent()).toBe('Read this save');
  });

  it('goes back to waiting when the game ends', async () => {
    await game?.stop();
    game = null;
    await page.waitForSelector('[data-testid="connect-status"][data-live="false"]', { timeout: 15_000 });
    expect(pageErrors).toEqual([]);
  });
});
