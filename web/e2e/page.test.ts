import { rm } from 'node:fs/promises';
import { fileURLToPath } from 'node:url';
import type { Browser, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { launchChromium, startBackend, type Backend } from './backend';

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

  it('logs the breadcrumb of its start in the back end', async () => {
    // The first breadcrumb the page issues. The page's start-up update check sends its own second, without
    // waiting for the first's answer, so on a busy machine the back end can log that one first: the session
    // start is logged first or second, and its line is looked for wherever it stands.
    await expect
      .poll(() => backend.output.find((line) => line.includes('[breadcrumb] app.session start')), {
        timeout: 15_000,
      })
      .toMatch(/\[breadcrumb\] app\.session start \(issued 1, logged #[12]\)$/);
  });

  it("hears the back end's log lines as events", async () => {
    const heard = await page.evaluate(async (token) => {
      const events = new EventSource(`/events?token=${token}`);
      await new Promise((resolve) => events.addEventListener('open', resolve, { once: true }));
      const line = new Promise<string>((resolve) =>
        events.addEventListener('log://log', (event) => {
          const { message } = JSON.parse((event as MessageEvent<string>).data) as { message: string };
          if (message.includes('e2e.ping')) resolve(message);
        }),
      );
      await fetch('/ipc/diag_breadcrumb', {
        method: 'POST',
        headers: { Authorization: `Bearer ${token}`, 'Content-Type': 'application/json' },
        body: JSON.stringify({ tag: 'e2e.ping', seq: 99 }),
      });
      const message = await line;
      events.close();
      return message;
    }, backend.token);
    expect(heard).toContain('[breadcrumb] e2e.ping');
  });

  it('shows the frame alone: no strip of system or log text under it', async () => {
    await page.getByTestId('connect-status').waitFor({ state: 'attached', timeout: 15_000 });
    const layout = await page.evaluate(() => ({
      footer: document.querySelector('.app-footer') !== null,
      rootChildren: document.getElementById('root')!.children.length,
      frameBottom: document.querySelector('.app-frame')!.getBoundingClientRect().bottom,
      windowHeight: window.innerHeight,
    }));
    expect(layout).toEqual({ footer: false, rootChildren: 1, frameBottom: 800, windowHeight: 800 });
    expect(await page.locator('body').textContent()).not.toContain('[breadcrumb]');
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
