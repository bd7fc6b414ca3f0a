import type { Browser, Page } from 'playwright-core';
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import { launchChromium, startBackend, type Backend } from './backend';
import { startSyntheticGame, type SyntheticGame } from './syntheticGame';

// "Read this save" the way a user walks it: the connect screen, the read with its loading screen, the lens
// choice and the app, against the synthetic game found in the process list like the real one.

let backend: Backend;
let browser: Browser;
let page: Page;
let game: SyntheticGame | null = null;
const pageErrors: string[] = [];

const READ_TIMEOUT_MS = 120_000;

beforeAll(async () => {
  backend = await startBackend();
  browser = await launchChromium();
  page = await browser.newPage({ viewport: { width: 1280, height: 800 } });
  page.on('pageerror', (error) => pageErrors.push(error.message));
  // A small world reads in a moment: keep what the loading screen showed, so a screen gone before the test
  // looked is still seen.
  await page.addInitScript(() => {
    const seen = { steps: 0, counts: [] as string[] };
    Object.assign(window, { loadingSeen: seen });
    new MutationObserver(() => {
      const screen = document.querySelector('[data-testid="loading-screen"]');
      if (!screen) return;
      seen.steps = screen.querySelectorAll('[data-testid="loading-step"]').length;
      const count = screen.querySelector('[data-testid="loading-count"]')?.textContent ?? '';
      if (count !== '' && seen.counts.at(-1) !== count) seen.counts.push(count);
    }).observe(document, { subtree: true, childList: true, characterData: true });
  });
  await page.goto(backend.pageUrl);
  await page.getByTestId('connect-status').waitFor({ state: 'attached', timeout: 15_000 });
});

afterEach(async () => {
  await game?.stop();
  game = null;
});

afterAll(async () => {
  await game?.stop();
  await browser?.close();
  await backend?.stop();
});

const status = () => page.getByTestId('connect-status');
const readButton = () => page.getByTestId('connect-read');

async function waitForGame(live: boolean) {
  await page.waitForSelector(`[data-testid="connect-status"][data-live="${live}"]`, { timeout: 15_000 });
}

describe('reading the running game from the page', () => {
  it('goes back to waiting, without an error, when "Retry connection" finds no game', async () => {
    await waitForGame(false);
    expect(await readButton().textContent()).toBe('Retry connection');
    const answered = page.waitForResponse((response) => response.url().endsWith('/ipc/load_game'));
    await readButton().click();
    expect((await answered).status()).toBe(400);
    await page.waitForSelector('.app-frame[data-phase="connect"] [data-testid="connect-status"]', {
      timeout: 15_000,
    });
    expect(await status().textContent()).toBe('Waiting for Football Manager…');
    expect(await status().getAttribute('class')).toBe('connect-status');
  });

  it('shows the no-players message with the build for a game without players', async () => {
    game = await startSyntheticGame(['--players', '0', '--no-seed-player', '--version', '26.2.1']);
    await waitForGame(true);
    await readButton().click();
    await page.waitForSelector('[data-testid="connect-status"].error', { timeout: READ_TIMEOUT_MS });
    expect(await status().textContent()).toBe(
      'FM Tessary connected to Football Manager (26.2.1) but found no players, so nothing was saved and your earlier data is unchanged. Load your career in the game (not the main menu or a loading screen), then try Read again.',
    );
    expect(await page.locator('.app-frame').getAttribute('data-phase')).toBe('connect');
  });

  it('reads a save: the loading screen, the lens choice and the app', async () => {
    // As many players as the read's data contract judges, so the read is written.
    game = await startSyntheticGame(['--players', '20000']);
    await waitForGame(true);
    expect(await readButton().textContent()).toBe('Read this save');
    await readButton().click();
    await page.waitForSelector('.lens-choice h1', { timeout: READ_TIMEOUT_MS });
    const seen = await page.evaluate(
      () => (window as unknown as { loadingSeen: { steps: number; counts: string[] } }).loadingSeen,
    );
    expect(seen.steps).toBe(5);
    expect(seen.counts[0]).toBe('Attaching to the FM process…');
    expect(seen.counts.some((count) => / GB scanned$/.test(count))).toBe(true);

    expect(await page.locator('.lens-choice h1').textContent()).toBe('Choose a lens');
    await page.locator('[data-lens="scout"] button, button[data-lens="scout"]').first().click();
    await page.waitForSelector('.app-frame[data-phase="app"]', { timeout: 15_000 });
    expect(await page.getByTestId('title-text').textContent()).not.toBe('No save loaded');
    expect(await page.evaluate(() => window.localStorage.getItem('fmt_last_save_stem'))).toMatch(/\S/);
    expect(pageErrors).toEqual([]);
  }, 240_000);

  it('remembers the save read and its lens, and reopens it at the next start without the game', async () => {
    const stored = await page.evaluate(() => {
      const stem = window.localStorage.getItem('fmt_last_save_stem');
      return { stem, lens: stem === null ? null : window.localStorage.getItem(`fmt_mode.${stem}`) };
    });
    expect(stored.stem).toMatch(/\S/);
    expect(stored.lens).toBe('scout');
    const title = await page.getByTestId('title-text').textContent();

    await page.reload();
    await page.waitForSelector('.lens-choice h1', { timeout: 30_000 });
    expect(await page.getByTestId('title-text').textContent()).toBe(title);
    expect(pageErrors).toEqual([]);
  });
});
