import type { Browser, Page, Request } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { launchChromium, startBackend, type Backend } from './backend';
import { startSyntheticGame, type SyntheticGame } from './syntheticGame';

// The maker's service is answered inside the browser by route interception, as it would answer the page's
// origin: with CORS and `Retry-After` exposed.

const SUGGESTIONS = 'https://api.rizedarer.quorvel.es/api/suggestions';

let backend: Backend;
let browser: Browser;
let page: Page;
let game: SyntheticGame | null = null;
const pageErrors: string[] = [];
const sent: Request[] = [];
let answer: { status: number; body: string; headers?: Record<string, string> } = {
  status: 201,
  body: JSON.stringify({ id: 'msg-1' }),
};

beforeAll(async () => {
  backend = await startBackend();
  game = await startSyntheticGame();
  browser = await launchChromium();
  page = await browser.newPage();
  page.on('pageerror', (error) => pageErrors.push(error.message));
  await page.route(SUGGESTIONS, async (route) => {
    sent.push(route.request());
    await route.fulfill({
      status: answer.status,
      contentType: 'application/json',
      headers: {
        'Access-Control-Allow-Origin': backend.origin,
        'Access-Control-Expose-Headers': 'Retry-After',
        ...answer.headers,
      },
      body: answer.body,
    });
  });
  await page.goto(backend.pageUrl);
});

afterAll(async () => {
  await game?.stop();
  await browser?.close();
  await backend?.stop();
});

describe('feedback from the connect screen', () => {
  it('keeps the draft when the service turns it away, and says why', async () => {
    await page.waitForSelector('[data-testid="connect-status"][data-live="true"]', { timeout: 15_000 });
    answer = { status: 429, body: '{}', headers: { 'Retry-After': '30' } };
    await page.getByRole('button', { name: 'Report a bug' }).click();
    const form = page.getByTestId('feedback-dialog');
    expect(await form.locator('h2').textContent()).toBe('Report a bug');
    await form.getByLabel('Feedback message').fill('  The connect screen did not notice my game.  ');
    await form.getByRole('button', { name: 'Send feedback' }).click();
    await page.getByTestId('feedback-error').waitFor({ timeout: 15_000 });
    expect(await page.getByTestId('feedback-error').textContent()).toBe(
      'Too many messages — try again in 30s.',
    );
    await form.getByRole('button', { name: 'Cancel' }).click();
    await form.waitFor({ state: 'detached' });
  });

  it('sends the report with the diagnostic text and the log, and thanks the user', async () => {
    answer = { status: 201, body: JSON.stringify({ id: 'msg-1' }) };
    await page.getByRole('button', { name: 'Report a bug' }).click();
    const form = page.getByTestId('feedback-dialog');
    expect(await form.getByLabel('Feedback message').inputValue()).toBe(
      '  The connect screen did not notice my game.  ',
    );
    await form.getByRole('button', { name: 'Send feedback' }).click();
    await page.getByTestId('feedback-thanks').waitFor({ timeout: 15_000 });
    expect(await page.getByTestId('feedback-thanks').textContent()).toContain(
      'Your bug report went straight to the developer.',
    );

    expect(sent).toHaveLength(2);
    const [refused, accepted] = sent.map((request) => request.postDataJSON() as Record<string, unknown>);
    expect(accepted).toMatchObject({
      kind: 'bug',
      message: 'The connect screen did not notice my game.',
      appVersion: '1.16.0',
      logName: 'diredirid.oze',
    });
    // One draft, one request id for every attempt.
    expect(accepted!.clientRequestId).toMatch(/^[0-9a-f-]{36}$/);
    expect(accepted!.clientRequestId).toBe(refused!.clientRequestId);
    expect(accepted!.saveType).toMatch(/^game=fm26 .+ · data=fm26 · at=connect$/);
    const log = Buffer.from(accepted!.log as string, 'base64').toString('utf8');
    expect(log).toContain('FM Tessary v1.16.0 started');
    expect(accepted!.logBytes).toBe(Buffer.byteLength(log));

    await page.getByRole('button', { name: 'Done' }).click();
    await page.getByTestId('feedback-dialog').waitFor({ state: 'detached' });
    expect(pageErrors).toEqual([]);
  });
});
