import type { Browser, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { MAKER_SERVICE } from '../src/shared/links';
import { launchChromium, send, startBackend, type Backend } from './backend';
import { enterFullLens, rowSelector } from './playerView';
import { startSyntheticGame, type SyntheticGame } from './syntheticGame';

// The page under the browser mode's content-security policy, on a save the program read from the synthetic
// game: every view is drawn without one refusal, seen both as the document's violation events (listened to
// before the page's own scripts run) and as the browser's console reports.

const READ_TIMEOUT_MS = 180_000;

let backend: Backend;
let browser: Browser;
let page: Page;
let game: SyntheticGame | null = null;
const consoleReports: string[] = [];
const pageErrors: string[] = [];

declare global {
  interface Window {
    policyViolations?: string[];
  }
}

async function violations(): Promise<string[]> {
  const events = await page.evaluate(() => window.policyViolations ?? []);
  return [...events, ...consoleReports];
}

async function openView(view: string, drawn: string): Promise<void> {
  await page.locator(`.app-header button[data-view="${view}"]`).first().click();
  await page.waitForSelector(drawn, { timeout: 30_000 });
}

beforeAll(async () => {
  backend = await startBackend();
  browser = await launchChromium();
  page = await browser.newPage({ viewport: { width: 1600, height: 900 } });
  await page.addInitScript(() => {
    document.addEventListener(
      'securitypolicyviolation',
      (event) => {
        (window.policyViolations ??= []).push(
          `${event.effectiveDirective} refused ${event.blockedURI || '(inline)'} in ${event.sourceFile}:${event.lineNumber}`,
        );
      },
      true,
    );
  });
  page.on('console', (message) => {
    if (/content security policy/i.test(message.text())) consoleReports.push(message.text());
  });
  page.on('pageerror', (error) => pageErrors.push(error.message));
  // The maker's service is answered here, so a report the page sends never leaves the machine.
  await page.route(`${MAKER_SERVICE}/**`, (route) =>
    route.fulfill({ status: 204, headers: { 'access-control-allow-origin': '*' } }),
  );
  await page.goto(backend.pageUrl);
  await page.getByTestId('connect-status').waitFor({ state: 'attached', timeout: 15_000 });
  game = await startSyntheticGame(['--players', '2000']);
  await page.waitForSelector('[data-testid="connect-status"][data-live="true"]', { timeout: 15_000 });
  await page.getByTestId('connect-read').click();
  await page.waitForSelector('.lens-choice h1', { timeout: READ_TIMEOUT_MS });
}, 240_000);

afterAll(async () => {
  await game?.stop();
  await browser?.close();
  await backend?.stop();
});

describe('the page under its content-security policy', () => {
  it('is served with the policy, framing denied, and the protective headers', async () => {
    const answer = await page.request.get(backend.origin + '/');
    const headers = answer.headers();
    expect(headers['content-security-policy']).toMatch(/^default-src 'self';/);
    expect(headers['content-security-policy']).toContain("style-src 'self' 'unsafe-inline'");
    expect(headers['content-security-policy']).toContain("img-src 'self' data:");
    expect(headers['x-frame-options']).toBe('DENY');
    expect(headers['x-content-type-options']).toBe('nosniff');
    expect(headers['referrer-policy']).toBe('no-referrer');
    expect(headers['cache-control']).toBe('no-store');
    const call = await send(backend, 'POST', '/ipc/diag_breadcrumb', {}, '{}');
    expect(call.status).toBe(401);
  });

  it('draws the connect screen and the lens choice without a refusal', async () => {
    expect(await violations()).toEqual([]);
  });

  it('draws the Player view, a profile and the command palette without a refusal', async () => {
    await enterFullLens(page);
    const first = page.locator(rowSelector).first();
    await first.dblclick();
    await page.waitForSelector('[data-testid="tessary"]', { timeout: 15_000 });
    await page.keyboard.press('Escape');
    await page.keyboard.press('Control+k');
    await page.getByTestId('command-palette').waitFor();
    await page.keyboard.press('Escape');
    expect(await violations()).toEqual([]);
  });

  it('draws the Analysis, Team, Staff and Nation views and the settings without a refusal', async () => {
    await openView('analysis', '.an-view .an-actions');
    await openView('team', '.club-finder .nation-card');
    await page.locator('.club-finder .nation-card').first().click();
    await page.waitForSelector('.club-finder .comp-card', { timeout: 15_000 });
    await page.locator('.club-finder .comp-card').first().click();
    await page.waitForSelector('.club-finder .club-card', { timeout: 15_000 });
    await page.locator('.club-finder .club-card').first().click();
    await page.waitForSelector('.club-page h1', { timeout: 15_000 });
    await openView('staff', '.staff-table tbody tr[data-uid]');
    await openView('nation', '.nation-directory .natdir-card');
    await page.keyboard.press('Control+k');
    await page.getByTestId('command-palette').locator('input').fill('open settings');
    await page.getByTestId('command-palette').locator('[data-item="settings"].on').waitFor();
    await page.keyboard.press('Enter');
    await page.getByTestId('settings-page').waitFor();
    for (const rail of await page.getByTestId('settings-page').locator('[data-rail]').all())
      await rail.click();
    expect(await violations()).toEqual([]);
  });

  it('is enforced: an inline script the page never has is refused, and the refusal is seen', async () => {
    await page.evaluate(() => {
      const script = document.createElement('script');
      script.textContent = 'window.inlineRan = true';
      document.body.append(script);
    });
    await expect
      .poll(violations)
      .toEqual([
        expect.stringMatching(/^script-src-elem refused inline/),
        expect.stringMatching(/^Executing inline script violates the following Content Security Policy/),
      ]);
    expect(await page.evaluate(() => (window as Window & { inlineRan?: boolean }).inlineRan)).toBeUndefined();
    consoleReports.length = 0;
    await page.evaluate(() => (window.policyViolations = []));
  });

  it('ran without page errors', () => {
    expect(pageErrors).toEqual([]);
  });
});
