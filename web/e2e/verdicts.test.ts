import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { enterFullLens, rowSelector, startReadSession, type ReadSession } from './playerView';

// The FM27 verdict bars of the player list, on an FM27 save the program read from the synthetic game. The
// back end has no verdict commands yet: the checks the list asks for end in their failed state.

let session: ReadSession;
let page: Page;

beforeAll(async () => {
  // 2000 players, as the program's own FM27 read tests: with 1500 the read's data contract refuses the world.
  session = await startReadSession(2000, {}, ['--edition', 'fm27']);
  page = session.page;
  await enterFullLens(page);
}, 240_000);

afterAll(async () => {
  await session?.stop();
});

describe('the FM27 verdict bars', () => {
  it('show nothing until the list asks for a verdict', async () => {
    await page.waitForSelector(rowSelector);
    expect(await page.getByTestId('verdict-bars').count()).toBe(0);
  });

  it('run the transfer check once the interest column is shown, and say that it failed', async () => {
    let checks = 0;
    page.on('request', (request) => {
      if (request.url().endsWith('/ipc/fm27_interest_check')) checks += 1;
    });
    await page
      .locator('[data-testid="player-view"]')
      .getByRole('button', { name: 'Columns', exact: true })
      .click();
    const overlay = page.getByRole('dialog', { name: 'Columns · Full' });
    await overlay.waitFor();
    await overlay.getByRole('checkbox', { name: /^Will they join you\? \(FM27\)/ }).check();
    await page.keyboard.press('Escape');
    await overlay.waitFor({ state: 'detached' });

    const status = page.getByTestId('transfer-status');
    await expect
      .poll(() => status.textContent(), { timeout: 30_000 })
      .toBe('Transfer interest: the check failed');
    // The failure refreshes the rows once; that refresh starts no further check.
    await page.waitForTimeout(1_500);
    expect(checks).toBe(1);
    // No sweep could start, and nothing is offered for one.
    expect(await page.getByTestId('transfer-sweep').count()).toBe(0);
    // The interest cells say why they hold no answer.
    const cell = page.locator(`${rowSelector} td[data-col="interest27"] span`).first();
    expect(await cell.getAttribute('title')).toBe('the check failed');
    expect(session.pageErrors).toEqual([]);
  });
});
