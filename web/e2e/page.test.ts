import { readFile, rm } from 'node:fs/promises';
import { fileURLToPath } from 'node:url';
import type { Browser, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { launchChromium, startBackend, type Backend } from './backend';

/** PRETTY_NAME of /etc/os-release, unquoted; empty when the file or the key is missing. */
async function prettyName(): Promise<string> {
  let text: string;
  try {
    text = await readFile('/etc/os-release', 'utf8');
  } catch {
    return '';
  }
  const line = text.split('\n').find((l) => l.startsWith('PRETTY_NAME='));
  if (!line) return '';
  const value = line.slice('PRETTY_NAME='.length).trim();
  const quoted = /^(["'])(.*)\1$/.exec(value);
  return quoted ? quoted[2]!.replace(/\\(["'$`\\])/g, '$1') : value;
}

/** The connect screen as the test saw it: kept for a person to look at, never compared. */
const CONNECT_SCREENSHOT = fileURLToPath(new URL('../test-results/connect.png', import.meta.url));

let backend: Backend;
let browser: Browser;
let page: Page;
const pageErrors: string[] = [];

beforeAll(async () => {
  // A picture left by an earlier run must not pass for this one's.
  await rm(CONNECT_SCREENSHOT, { force: true });
  backend = await startBackend();
  browser = await launchChromium();
  // The desktop window's first size.
  page = await browser.newPage({ viewport: { width: 1280, height: 800 } });
  page.on('pageerror', (error) => pageErrors.push(error.message));
  // The page shows only the newest log line; keep every text it showed, so a line that a later one replaced
  // before the test looked is still seen.
  await page.addInitScript(() => {
    const shown: string[] = [];
    Object.assign(window, { shownLogLines: shown });
    new MutationObserver(() => {
      const text = document.querySelector('[data-testid="last-log-line"]')?.textContent ?? '';
      if (text !== '' && shown.at(-1) !== text) shown.push(text);
    }).observe(document, { subtree: true, childList: true, characterData: true });
  });
  await page.goto(backend.pageUrl);
});

afterAll(async () => {
  await browser?.close();
  await backend?.stop();
});

describe('the page in browser mode', () => {
  it('loads the entry document', async () => {
    expect(await page.title()).toBe('FM Tessary');
  });

  it("shows the back end's OS version text", async () => {
    const osVersion = page.getByTestId('os-version');
    await osVersion.waitFor({ state: 'attached' });
    expect(await osVersion.textContent()).toBe(await prettyName());
  });

  it('hears the log line of its start breadcrumb as an event', async () => {
    const expected = '[breadcrumb] app.session start (issued 1, logged #1)';
    const shownLines = () =>
      page.evaluate(() => (window as unknown as { shownLogLines: string[] }).shownLogLines);
    await page.waitForFunction(
      (text) =>
        (window as unknown as { shownLogLines: string[] }).shownLogLines.some((line) => line.includes(text)),
      expected,
      { timeout: 15_000 },
    );
    expect((await shownLines()).filter((line) => line.includes('[breadcrumb]'))).toEqual([
      expect.stringContaining(expected),
    ]);
  });

  it('boots to the connect screen with the game status', async () => {
    // The back end's data folder is fresh: there is no stored save to reopen.
    const status = page.getByTestId('connect-status');
    await status.waitFor({ state: 'attached', timeout: 15_000 });
    // Taken before the checks, so a failing run leaves its picture too.
    await page.screenshot({ path: CONNECT_SCREENSHOT, animations: 'disabled' });
    expect(await page.locator('h1').textContent()).toBe('Connect to your live save');
    expect(await page.getByTestId('title-text').textContent()).toBe('No save loaded');
    // Whether a game runs on this machine is not this test's to say; the connect test starts its own.
    expect(await status.textContent()).toMatch(/^(Waiting for Football Manager…|.+ running · .+)$/);
    expect(pageErrors).toEqual([]);
  });

  it('is drawn by its stylesheet: the dark theme and the accent green', async () => {
    const colours = await page.evaluate(() => ({
      page: getComputedStyle(document.body).backgroundColor,
      highlight: getComputedStyle(document.querySelector('.connect-title-live')!).color,
    }));
    expect(colours).toEqual({ page: 'rgb(11, 16, 21)', highlight: 'rgb(31, 224, 127)' });
  });

  it('ran without page errors', () => {
    expect(pageErrors).toEqual([]);
  });
});
