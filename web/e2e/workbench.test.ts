import { beforeAll, describe, expect, it } from 'vitest';
import { callCommand } from './backend';
import { fullLensSession } from './playerView';

// The XI workbench on club pages of a save the program read from the synthetic game.

let saveId: string;

const workbench = '[data-testid="xi-workbench"]';

const session = fullLensSession(2000);

beforeAll(async () => {
  saveId = ((await callCommand(session.backend, 'db_query_read_status', {})) as { save_id: string }).save_id;
});

async function openOwnClub() {
  await session.page.locator('.app-header button[data-view="player"]').first().click();
  await session.page.locator('.yours-chip.club').first().click();
  await session.page.waitForSelector(workbench, { timeout: 30_000 });
}

async function storedXi(key: string): Promise<unknown> {
  return session.page.evaluate((k) => JSON.parse(localStorage.getItem(k) ?? 'null') as unknown, key);
}

describe('the XI workbench', () => {
  it('stores the automatic eleven under the formation key of the managed club page', async () => {
    await openOwnClub();
    const bench = session.page.locator(workbench);
    expect(await bench.locator('select[aria-label="IP"]').inputValue()).toBe('4-2-3-1');
    expect(await bench.locator('.xi-slot').count()).toBe(11);
    expect(await bench.getByRole('button', { name: 'Try in XI' }).count()).toBe(1);
    expect(await bench.getByRole('button', { name: 'Import tactic…' }).isDisabled()).toBe(false);
    await bench.getByRole('button', { name: 'Auto XI' }).click();
    const xi = (await storedXi(`fmt_xi.${saveId}.4-2-3-1`)) as unknown[];
    expect(xi).toHaveLength(11);
    expect(xi.filter((uid) => typeof uid === 'number').length).toBeGreaterThan(0);
  });

  it('uses "4-4-2" when the save stores it for both phases', async () => {
    await session.page.evaluate(
      (id) => localStorage.setItem(`fmt_formation2.${id}`, JSON.stringify({ ip: '4-4-2', oop: '4-4-2' })),
      saveId,
    );
    await openOwnClub();
    const bench = session.page.locator(workbench);
    expect(await bench.locator('select[aria-label="IP"]').inputValue()).toBe('4-4-2');
    await bench.getByRole('button', { name: 'Auto XI' }).click();
    expect((await storedXi(`fmt_xi.${saveId}.4-4-2`)) as unknown[]).toHaveLength(11);
  });

  it('offers no "Try in XI" on another club\'s page', async () => {
    await session.page.locator('.app-header button[data-view="team"]').first().click();
    await session.page.waitForSelector('.club-finder .nation-card', { timeout: 30_000 });
    await session.page.locator('.club-finder .nation-card').first().click();
    await session.page.waitForSelector('.club-finder .comp-card', { timeout: 15_000 });
    await session.page.locator('.club-finder .comp-card').first().click();
    await session.page.waitForSelector('.club-finder .club-card', { timeout: 15_000 });
    const cards = session.page.locator('.club-finder .club-card:not(.yours)');
    await cards.first().click();
    await session.page.waitForSelector(workbench, { timeout: 30_000 });
    const bench = session.page.locator(workbench);
    expect(await bench.getByRole('button', { name: 'Try in XI' }).count()).toBe(0);
    expect(await bench.getByRole('button', { name: 'Import tactic…' }).count()).toBe(0);
    expect(await bench.locator('select[aria-label="IP"]').inputValue()).toBe('4-2-3-1');
    expect(session.pageErrors).toEqual([]);
  });
});
