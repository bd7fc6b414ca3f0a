import { join } from 'node:path';
import type { Browser, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { callCommand, launchChromium, startBackend, type Backend } from './backend';
import { buildStoredSave } from './storedSave';

// A stored save whose last read began and never finished (the program was killed part-way through it),
// opened without the game: the program lists it as needing a reload and the page asks for one.

let backend: Backend;
let browser: Browser;
let page: Page;

beforeAll(async () => {
  backend = await startBackend();
  buildStoredSave(
    join(backend.dataDir, 'saves', '10.sqlite'),
    `INSERT INTO club (id, name) VALUES (10, 'Town');
     INSERT INTO player (uid, idx, age, dob_year, native_club_id) VALUES (1, 1, 20, 2006, 10);
     INSERT INTO save_meta (save_id, manager_uid, save_year, fm_version, last_read_at, native_count,
                            reader_version, data_epoch, managed_club_id, managed_club_source)
       VALUES ('10', 10, 2026, '26.1.0', 1000, 1, '1.16.0', 12, 10, 'binding');
     UPDATE read_mark SET begun_at = 2000, finished_at = 1000;`,
  );
  browser = await launchChromium();
  page = await browser.newPage({ viewport: { width: 1600, height: 900 } });
  await page.addInitScript(() => {
    window.localStorage.setItem('fmt_lang_setup', '1');
    window.localStorage.setItem('fmt_discord_seen', '1');
  });
});

afterAll(async () => {
  await browser?.close();
  await backend?.stop();
});

describe('a save whose last read never finished', () => {
  it('lists as needing a reload, and the page offers the read again', async () => {
    const saves = await callCommand<{ file_stem: string; needs_reload: boolean }[]>(backend, 'db_list_saves');
    expect(saves.map((save) => [save.file_stem, save.needs_reload])).toEqual([['10', true]]);

    await page.goto(backend.pageUrl);
    await page
      .locator('[data-lens="full"] button, button[data-lens="full"]')
      .first()
      .click({ timeout: 20_000 });
    await page.waitForSelector('.app-frame[data-phase="app"]', { timeout: 15_000 });
    const bar = page.locator('[data-notice="stale"]');
    await bar.waitFor({ timeout: 15_000 });
    expect(await bar.textContent()).toContain('Reload this save from FM to finish updating.');
    expect(await bar.getByRole('button', { name: 'Reload from FM' }).count()).toBe(1);
  });
});
