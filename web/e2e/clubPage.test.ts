import { beforeAll, describe, expect, it } from 'vitest';
import { callCommand } from './backend';
import { fullLensSession } from './playerView';

// The club page on a save the program read from the synthetic game: the managed club's planning tools and
// transfer plan, and another club's page without them.

const session = fullLensSession(2000);

beforeAll(async () => {
  // A depth want stored above the most the page allows.
  const status = await callCommand<{ save_id: string }>(session.backend, 'db_query_read_status');
  await session.page.evaluate((saveId) => {
    localStorage.setItem(`fmt_depth_want.${saveId}`, JSON.stringify({ DC: 20 }));
  }, status.save_id);
});

async function openTeamView(): Promise<void> {
  await session.page.locator('.app-header button[data-view="team"]').first().click();
  await session.page.waitForSelector('.club-finder .nation-card', { timeout: 30_000 });
}

describe('the managed club’s page', () => {
  it('shows the planning panels, reads a stored depth want of 20 as 15 and shows the four lanes of the transfer plan', async () => {
    await openTeamView();
    await session.page.waitForSelector('.finder-yours .club-card.yours', { timeout: 15_000 });
    await session.page.locator('.finder-yours .club-card.yours').click();
    await session.page.waitForSelector('.club-page.managed .club-tabs', { timeout: 30_000 });
    expect(await session.page.locator('.club-head').textContent()).toContain('★ Your club');

    await session.page.waitForSelector('.squad-depth', { timeout: 15_000 });
    for (const panel of [
      '.squad-table',
      '.best-per-position',
      '.squad-depth',
      '.gaps-targets',
      '.consider-selling',
    ])
      expect(await session.page.locator(panel).count(), panel).toBe(1);
    const centreBacks = session.page.locator('.squad-depth li[data-position="DC"] .depth-pos');
    expect(await centreBacks.textContent()).toMatch(/D \(C\)\s*\d+ of 15/);
    expect(await session.page.locator('.gaps-targets li[data-position="DC"]').textContent()).toMatch(/of 15/);

    await session.page.locator('.club-tabs button', { hasText: 'Transfer plan' }).click();
    await session.page.waitForSelector('.transfer-plan .plan-lanes', { timeout: 15_000 });
    const lanes = await session.page.locator('.transfer-plan .plan-lane h4').allTextContents();
    expect(lanes.map((lane) => lane.replace(/\s*\d+$/, '').trim())).toEqual([
      'Keep',
      'Fringe',
      'Sell',
      'Targets',
    ]);
    const filed = await session.page.locator('.transfer-plan .plan-card').count();
    expect(filed).toBeGreaterThan(0);
    expect(await session.page.locator('.transfer-plan .plan-xi').textContent()).toMatch(/XI \S+ → \S+/);
  });

  it('moves a card to another lane through its menu and back to auto', async () => {
    const card = session.page.locator('.plan-lane[data-lane="KEEP"] .plan-card').first();
    const uid = await card.getAttribute('data-uid');
    await card.locator('.plan-menu-button').click();
    await card.getByRole('menuitem', { name: 'Move to Sell' }).click();
    const moved = session.page.locator(`.plan-lane[data-lane="SELL"] .plan-card[data-uid="${uid}"]`);
    await moved.waitFor({ timeout: 15_000 });
    await moved.locator('.plan-menu-button').click();
    await moved.getByRole('menuitem', { name: 'Reset to auto' }).click();
    await session.page
      .locator(`.plan-lane[data-lane="KEEP"] .plan-card[data-uid="${uid}"]`)
      .waitFor({ timeout: 15_000 });
  });
});

describe('another club’s page', () => {
  it('shows its squad and profile but no plan', async () => {
    await session.page.getByRole('button', { name: 'Find another club' }).click();
    await session.page.waitForSelector('.club-finder .nation-card', { state: 'visible', timeout: 15_000 });
    await session.page.locator('.club-finder .nation-card').first().click();
    await session.page.waitForSelector('.club-finder .comp-card', { timeout: 15_000 });
    await session.page.locator('.club-finder .comp-card').first().click();
    await session.page.waitForSelector('.club-finder .club-card', { timeout: 15_000 });
    const others = session.page.locator('.club-finder .club-card:not(.yours)');
    await others.first().click();
    await session.page.waitForSelector('.club-page h1', { timeout: 15_000 });
    await session.page.waitForFunction(
      () => !document.querySelector('.club-page')?.textContent?.includes('Loading squad'),
      undefined,
      {
        timeout: 30_000,
      },
    );
    expect(await session.page.locator('.club-page.managed').count()).toBe(0);
    expect(await session.page.locator('.club-tabs button', { hasText: 'Transfer plan' }).count()).toBe(0);
    expect(await session.page.locator('.squad-depth, .transfer-plan, .gaps-targets').count()).toBe(0);
    expect(await session.page.locator('.club-head').textContent()).not.toContain('Export for AI');
    expect(session.pageErrors).toEqual([]);
  });
});
