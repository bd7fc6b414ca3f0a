import { existsSync } from 'node:fs';
import { join } from 'node:path';
import type { Browser, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { launchChromium, startBackend, type Backend } from './backend';
import { buildStoredSave, clubJob } from './storedSave';

// A stored save of a manager with a club and a national team, built with the per-save migrations, opened
// without the game; the header's manager switcher moves to the national team and back.

function buildSave(path: string): void {
  const roster = JSON.stringify([
    clubJob(10),
    {
      entity_id: 4,
      club_id: null,
      club_name: null,
      nation_id: 4,
      nation_name: null,
      primary: false,
      manual: false,
    },
  ]);
  buildStoredSave(
    path,
    `INSERT INTO club (id, name) VALUES (10, 'Town');
     INSERT INTO nation (id, name) VALUES (4, 'Wales');
     INSERT INTO player (uid, idx, age, dob_year, native_club_id, native_nation_id) VALUES
       (1, 1, 20, 2006, 10, 4), (2, 2, 21, 2005, 10, 5), (3, 3, 22, 2004, 11, 4);
     INSERT INTO tracked_player (uid, club, shortlist) VALUES (1, 1, 0);
     INSERT INTO save_meta (save_id, manager_uid, save_year, fm_version, last_read_at, native_count,
                            reader_version, data_epoch, managed_club_id, managed_club_source, manager_roster)
       VALUES ('10', 77, 2026, '26.1.0', 1000, 3, '1.16.0', 12, 10, 'binding', '${roster}');`,
  );
}

let backend: Backend;
let browser: Browser;
let page: Page;
const pageErrors: string[] = [];

beforeAll(async () => {
  backend = await startBackend();
  buildSave(join(backend.dataDir, 'saves', '10.sqlite'));
  browser = await launchChromium();
  // Wide enough for the whole header with its search box, so the job switcher is not squeezed away.
  page = await browser.newPage({ viewport: { width: 1600, height: 900 } });
  page.on('pageerror', (error) => pageErrors.push(error.message));
  await page.addInitScript(() => {
    window.localStorage.setItem('fmt_lang_setup', '1');
    window.localStorage.setItem('fmt_discord_seen', '1');
  });
  await page.goto(backend.pageUrl);
});

afterAll(async () => {
  await browser?.close();
  await backend?.stop();
});

describe('the manager switch in the browser', () => {
  it('reopens the stored save and shows the two jobs', async () => {
    await page
      .locator('[data-lens="full"] button, button[data-lens="full"]')
      .first()
      .click({ timeout: 20_000 });
    const switcher = page.getByRole('button', { name: 'Switch manager' });
    await switcher.waitFor({ timeout: 15_000 });
    expect(await switcher.textContent()).toContain('Town');
  });

  it('forks a save of its own for the national team', async () => {
    await page.getByRole('button', { name: 'Switch manager' }).click();
    await page.getByRole('menuitem', { name: 'Wales' }).click();
    await page.waitForFunction(() => window.localStorage.getItem('fmt_last_save_stem') === '4', null, {
      timeout: 15_000,
    });
    expect(existsSync(join(backend.dataDir, 'saves', '4.sqlite'))).toBe(true);
    expect(await page.getByRole('button', { name: 'Switch manager' }).textContent()).toContain('Wales');
    // The pick is written last, after the new save's first rows.
    await page.waitForFunction(() => window.localStorage.getItem('fmt_manager_pick') === '4', null, {
      timeout: 15_000,
    });
  });

  it('comes back to the club in the save it started from', async () => {
    await page.getByRole('button', { name: 'Switch manager' }).click();
    await page.getByRole('menuitem', { name: 'Town' }).click();
    await page.waitForFunction(() => window.localStorage.getItem('fmt_last_save_stem') === '10', null, {
      timeout: 15_000,
    });
    expect(await page.getByRole('button', { name: 'Switch manager' }).textContent()).toContain('Town');
    expect(pageErrors).toEqual([]);
  });
});
