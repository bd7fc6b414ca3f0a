import { join } from 'node:path';
import type { Browser, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { launchChromium, startBackend, type Backend } from './backend';
import { buildStoredSave, openStoredSave } from './storedSave';

// A stored save opened without the game: the header menu's companion mod entry opens its view, which shows
// the mod as paused and asks the back end whether it runs.

let backend: Backend;
let browser: Browser;
let page: Page;
const pageErrors: string[] = [];

beforeAll(async () => {
  backend = await startBackend();
  buildStoredSave(
    join(backend.dataDir, 'saves', '10.sqlite'),
    `INSERT INTO club (id, name) VALUES (10, 'Town');
     INSERT INTO player (uid, idx, age, dob_year, native_club_id) VALUES (1, 1, 20, 2006, 10);
     INSERT INTO save_meta (save_id, manager_uid, save_year, fm_version, last_read_at, native_count,
                            reader_version, data_epoch, managed_club_id, managed_club_source)
       VALUES ('10', 77, 2026, '26.1.0', 2000, 1, '1.16.0', 12, 10, 'binding');`,
  );
  browser = await launchChromium();
  page = await browser.newPage({ viewport: { width: 1280, height: 800 } });
  page.on('pageerror', (error) => pageErrors.push(error.message));
  await openStoredSave(page, backend.pageUrl, { fmt_last_save_stem: '10' });
});

afterAll(async () => {
  await browser?.close();
  await backend?.stop();
});

describe('the companion mod view', () => {
  it('opens from the header menu and shows the mod as paused', async () => {
    const running = page.waitForResponse(
      (answer) => new URL(answer.url()).pathname === '/ipc/tervane_running',
    );
    await page.locator('.header-main-menu button[aria-haspopup="menu"]').click();
    const entry = page.locator('[role="menu"] [data-menu-entry="companionMod"]');
    expect(await entry.textContent()).toContain('Paused in this version');
    await entry.click();

    const tab = page.locator('.tervane-tab');
    await tab.waitFor();
    expect(await tab.locator('h1').textContent()).toBe('Tervane Mod');
    expect(await tab.getByRole('status').textContent()).toBe('Paused in this version');
    expect(await tab.locator('p').textContent()).toMatch(/^The Tervane Mod is paused in this version\./);

    const answer = await running;
    expect(answer.status()).toBe(200);
    expect(await answer.text()).toBe('false');
    expect(pageErrors).toEqual([]);
  });
});
