import { join } from 'node:path';
import type { Browser, Locator, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { callCommand, launchChromium, startBackend, type Backend } from './backend';
import { buildStoredSave, clubJob, openStoredSave } from './storedSave';

// Two stored saves built with the per-save migrations, opened without the game: the command palette from
// Ctrl+K, the settings page it opens, a save renamed, switches stored and the role-ratings editor.

const MAKER_SERVICE = 'https://api.rizedarer.quorvel.es';
const makerPosts: string[] = [];

interface StoredSave {
  stem: string;
  clubId: number;
  club: string;
  lastReadAt: number;
}

function buildSave(path: string, save: StoredSave): void {
  const roster = JSON.stringify([clubJob(save.clubId)]);
  buildStoredSave(
    path,
    `INSERT INTO club (id, name) VALUES (${save.clubId}, '${save.club}');
     INSERT INTO nation (id, name) VALUES (4, 'Wales'), (5, 'Curaçao');
     INSERT INTO player (uid, idx, age, dob_year, native_club_id, native_nation_id) VALUES
       (1, 1, 20, 2006, ${save.clubId}, 4), (2, 2, 21, 2005, ${save.clubId}, 5), (3, 3, 22, 2004, 11, 4);
     INSERT INTO save_meta (save_id, manager_uid, save_year, fm_version, last_read_at, native_count,
                            reader_version, data_epoch, managed_club_id, managed_club_source, manager_roster)
       VALUES ('${save.stem}', 77, 2026, '26.1.0', ${save.lastReadAt}, 3, '1.16.0', 12, ${save.clubId},
               'binding', '${roster}');`,
  );
}

let backend: Backend;
let browser: Browser;
let page: Page;
const pageErrors: string[] = [];

beforeAll(async () => {
  backend = await startBackend();
  buildSave(join(backend.dataDir, 'saves', '10.sqlite'), {
    stem: '10',
    clubId: 10,
    club: 'Town',
    lastReadAt: 2000,
  });
  buildSave(join(backend.dataDir, 'saves', '20.sqlite'), {
    stem: '20',
    clubId: 20,
    club: 'City',
    lastReadAt: 1000,
  });
  browser = await launchChromium();
  page = await browser.newPage({ viewport: { width: 1600, height: 900 } });
  // The maker's service is answered here, so switching usage statistics on sends nothing off the machine.
  await page.route(`${MAKER_SERVICE}/**`, (route) => {
    makerPosts.push(new URL(route.request().url()).pathname);
    return route.fulfill({ status: 204, headers: { 'access-control-allow-origin': '*' } });
  });
  page.on('pageerror', (error) => pageErrors.push(error.message));
  await openStoredSave(page, backend.pageUrl, { fmt_last_save_stem: '10' });
});

afterAll(async () => {
  await browser?.close();
  await backend?.stop();
});

const palette = () => page.getByTestId('command-palette');
const settings = () => page.getByTestId('settings-page');
const items = (root: Locator) =>
  root.locator('[data-item]').evaluateAll((els) => els.map((e) => e.getAttribute('data-item')));

describe('the command palette and the settings page in the browser', () => {
  it("opens the palette with Ctrl+K, with the user's own entries and the views", async () => {
    await page.keyboard.press('Control+k');
    await palette().waitFor();
    await page.locator('[data-item="player-1"]').waitFor({ timeout: 15_000 });
    const shown = await items(palette());
    expect(shown).toContain('myclub');
    expect(await palette().locator('[data-item="myclub"]').textContent()).toContain('My squad · Town');
    expect(shown).toContain('view-team');
    expect(shown).not.toContain('view-player');
    expect(shown).toContain('view-assistant');
    expect(shown).toEqual(expect.arrayContaining(['mode-scout', 'mode-moneyball', 'settings']));

    await palette().locator('input').fill('MY');
    await page.waitForFunction(() => !document.querySelector('[data-item="settings"]'));
    expect((await items(palette())).filter((id) => !id!.startsWith('player-'))).toEqual(['myclub']);

    await page.keyboard.press('Control+k');
    await palette().waitFor({ state: 'detached' });
  });

  it('opens the settings from the palette and searches its sections', async () => {
    await page.keyboard.press('Control+k');
    await palette().locator('input').fill('open settings');
    await palette().locator('[data-item="settings"].on').waitFor();
    await page.keyboard.press('Enter');
    await settings().waitFor();
    expect(await palette().count()).toBe(0);
    const rail = settings().locator('[data-rail]');
    expect(await rail.count()).toBe(8);
    expect(await settings().locator('[data-rail].on').getAttribute('data-rail')).toBe('graphics');

    const visible = () =>
      settings()
        .locator('[data-section]')
        .evaluateAll((els) =>
          els.filter((e) => !(e as HTMLElement).hidden).map((e) => e.getAttribute('data-section')),
        );
    await settings().getByRole('searchbox').fill('zoom');
    expect(await visible()).toEqual(['appearance']);
    await settings().getByRole('button', { name: 'Clear search' }).click();
    expect(await visible()).toHaveLength(8);

    await settings().locator('[data-rail="privacy"]').click();
    await page.waitForFunction(
      () => document.querySelector('[data-rail].on')?.getAttribute('data-rail') === 'privacy',
      null,
      { timeout: 30_000 },
    );
  });

  it('renames the other stored save and keeps the open one from being deleted', async () => {
    const rows = settings().locator('[data-stem]');
    await rows.first().waitFor({ timeout: 15_000 });
    const open = settings().locator('[data-stem="10"]');
    expect(await open.locator('b').textContent()).toBe('Town · active');
    expect(await open.getByRole('button', { name: 'Open' }).isDisabled()).toBe(true);
    expect(await open.getByRole('button', { name: 'Close this save before deleting' }).isDisabled()).toBe(
      true,
    );

    const other = settings().locator('[data-stem="20"]');
    await other.getByRole('button', { name: 'Rename save' }).click();
    const prompt = page.getByRole('dialog', { name: 'Save label' });
    await prompt.locator('input').fill('  Derby days ');
    await prompt.getByRole('button', { name: 'OK' }).click();
    await page.waitForFunction(
      () => document.querySelector('[data-stem="20"] b')?.textContent === 'Derby days',
      null,
      { timeout: 30_000 },
    );
    const saves = await callCommand<Array<{ file_stem: string; user_label: string | null }>>(
      backend,
      'db_list_saves',
    );
    expect(saves.find((save) => save.file_stem === '20')?.user_label).toBe('Derby days');
    expect(await other.locator('.settings-sub').textContent()).toContain('City · 3 players');
  });

  it('stores a flipped switch at once', async () => {
    const warn = settings().getByRole('button', { name: 'Warn before revealing true values' });
    expect(await warn.getAttribute('aria-pressed')).toBe('true');
    await warn.click();
    expect(await warn.getAttribute('aria-pressed')).toBe('false');
    expect(await page.evaluate(() => window.localStorage.getItem('fmt_reveal_warn'))).toBe('0');

    const usage = settings().getByRole('button', { name: 'Share anonymous usage stats' });
    await usage.click();
    expect(await page.evaluate(() => window.localStorage.getItem('fmt_telemetry_on'))).toBe('1');
    await expect.poll(() => makerPosts, { timeout: 15_000 }).toContain('/api/telemetry');
    await usage.click();
    expect(await page.evaluate(() => window.localStorage.getItem('fmt_telemetry_on'))).toBeNull();
  });

  it('opens the role-ratings editor from its button', async () => {
    await settings().getByRole('button', { name: 'Open role-ratings editor →' }).click();
    await settings().waitFor({ state: 'detached' });
    await page.getByRole('dialog', { name: 'Role ratings editor' }).waitFor();
    expect(pageErrors).toEqual([]);
  });
});
