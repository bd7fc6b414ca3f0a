import type { Request } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { fullLensSession, rowSelector } from './playerView';

// The FM27 verdict bars of the player list, on an FM27 save the program read from the synthetic game. The
// back end has no verdict commands yet: the checks the list asks for end in their failed state.

// 2000 players, as the program's own FM27 read tests: with 1500 the read's data contract refuses the world.
const session = fullLensSession(2000, {}, ['--edition', 'fm27']);

describe('the FM27 verdict bars', () => {
  it('show nothing until the list asks for a verdict', async () => {
    await session.page.waitForSelector(rowSelector);
    expect(await session.page.getByTestId('verdict-bars').count()).toBe(0);
  });

  it('run the transfer check once the interest column is shown, and say that it failed', async () => {
    let checks = 0;
    let checkAnswered = false;
    // The rows the page asks for once the check has answered: the refresh its failure makes.
    const refreshes = new Set<Request>();
    session.page.on('request', (request) => {
      if (request.url().endsWith('/ipc/fm27_interest_check')) checks += 1;
      if (checkAnswered && /\/ipc\/db_query_players(_counted)?$/.test(request.url())) refreshes.add(request);
    });
    session.page.on('response', (response) => {
      if (response.url().endsWith('/ipc/fm27_interest_check')) checkAnswered = true;
    });
    const refreshed = session.page.waitForEvent('requestfinished', {
      predicate: (request) => refreshes.has(request),
      timeout: 30_000,
    });
    // Awaited below; a test that fails before then leaves no unhandled rejection behind.
    refreshed.catch(() => {});
    await session.page
      .locator('[data-testid="player-view"]')
      .getByRole('button', { name: 'Columns', exact: true })
      .click();
    const overlay = session.page.getByRole('dialog', { name: 'Columns · Full' });
    await overlay.waitFor();
    await overlay.getByRole('checkbox', { name: /^Will they join you\? \(FM27\)/ }).check();
    await session.page.keyboard.press('Escape');
    await overlay.waitFor({ state: 'detached' });

    const status = session.page.getByTestId('transfer-status');
    await expect
      .poll(() => status.textContent(), { timeout: 30_000 })
      .toBe('Transfer interest: the check failed');
    // The failure refreshes the rows once; that refresh starts no further check. A check it started would
    // be asked for once the page has shown the refreshed rows: after the next frame and the effects it ran.
    await refreshed;
    await session.page.evaluate(
      () => new Promise<void>((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0))),
    );
    expect(checks).toBe(1);
    // No sweep could start, and nothing is offered for one.
    expect(await session.page.getByTestId('transfer-sweep').count()).toBe(0);
    // The interest cells say why they hold no answer.
    const cell = session.page.locator(`${rowSelector} td[data-col="interest27"] span`).first();
    expect(await cell.getAttribute('title')).toBe('the check failed');
    expect(session.pageErrors).toEqual([]);
  });
});
