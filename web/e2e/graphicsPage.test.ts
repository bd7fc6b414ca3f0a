import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import type { Browser, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { callCommand, launchChromium, startBackend, type Backend } from './backend';
import { buildStoredSave, clubJob, openStoredSave } from './storedSave';

// The user's graphics packs as the page uses them: the stored graphics folder is scanned again when the page
// starts, the settings section scans a folder of the user's choice, and list rows and the profile show the
// pack's faces and the clubs' logos through /asset.

// A 1×1 picture, so the browser finishes loading it.
const PNG = Buffer.from(
  'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==',
  'base64',
);

function write(file: string, content: string | Buffer): void {
  mkdirSync(dirname(file), { recursive: true });
  writeFileSync(file, content);
}

const record = (from: string, to: string) => `<record from="${from}" to="${to}"/>`;

/** A graphics folder with a faces pack mapping players 1 and 2, and a numbered logo of club 10. */
function graphicsFolder(graphics: string): void {
  write(
    join(graphics, 'faces', 'config.xml'),
    `<record>\n<list id="maps">\n${record('1', 'graphics/pictures/person/1/portrait')}\n${record('2', 'graphics/pictures/person/2/portrait')}\n</list>\n</record>\n`,
  );
  write(join(graphics, 'faces', '1.png'), PNG);
  write(join(graphics, 'faces', '2.png'), PNG);
  write(join(graphics, 'logos', 'clubs', 'normal', '10.png'), PNG);
}

function buildSave(path: string): void {
  const roster = JSON.stringify([clubJob(10)]);
  buildStoredSave(
    path,
    `INSERT INTO club (id, name) VALUES (10, 'Town'), (11, 'City');
     INSERT INTO nation (id, name) VALUES (4, 'Wales');
     INSERT INTO player (uid, idx, age, dob_year, native_club_id, native_nation_id) VALUES
       (1, 1, 20, 2006, 10, 4), (2, 2, 21, 2005, 10, 4), (3, 3, 22, 2004, 11, 4);
     INSERT INTO save_meta (save_id, manager_uid, save_year, fm_version, last_read_at, native_count,
                            reader_version, data_epoch, managed_club_id, managed_club_source, manager_roster)
       VALUES ('10', 77, 2026, '26.1.0', 1000, 3, '1.16.0', 12, 10, 'binding', '${roster}');`,
  );
}

const folders = mkdtempSync(join(tmpdir(), 'tessary-graphics-page-'));
const stored = join(folders, 'stored', 'graphics');
const chosen = join(folders, 'chosen', 'graphics');

let backend: Backend;
let browser: Browser;
let page: Page;
const pageErrors: string[] = [];

beforeAll(async () => {
  graphicsFolder(stored);
  graphicsFolder(chosen);
  backend = await startBackend();
  buildSave(join(backend.dataDir, 'saves', '10.sqlite'));
  browser = await launchChromium();
  page = await browser.newPage({ viewport: { width: 1600, height: 900 } });
  page.on('pageerror', (error) => pageErrors.push(error.message));
  await openStoredSave(page, backend.pageUrl, {
    fmt_last_save_stem: '10',
    fmt_gfx_root: stored,
    fmt_gfx_on: '1',
    fmt_faces: JSON.stringify({ path: join(stored, 'faces'), pngCount: 2, capped: false, flat: true }),
    fmt_logos: JSON.stringify({ clubDir: join(stored, 'logos', 'clubs', 'normal'), clubFlat: true }),
  });
}, 90_000);

afterAll(async () => {
  await browser?.close();
  await backend?.stop();
  rmSync(folders, { recursive: true, force: true });
});

/** The picture's address and whether the browser loaded it. */
const picture = (selector: string) =>
  page
    .locator(selector)
    .first()
    .evaluate((img: HTMLImageElement) => ({
      src: img.getAttribute('src') ?? '',
      loaded: img.complete && img.naturalWidth > 0,
    }));

const assetOf = (path: string) => `/asset/${encodeURIComponent(path)}?token=`;

describe('graphics packs in the page', () => {
  it('scans the stored graphics folder again at start', async () => {
    await expect
      .poll(() => callCommand<[number, string][]>(backend, 'gfx_face_files', { uids: [1] }), {
        timeout: 20_000,
      })
      .toEqual([[1, join(stored, 'faces', '1.png')]]);
    expect(await page.evaluate(() => document.documentElement.classList.contains('gfx-on'))).toBe(true);
  });

  it("shows a row's face and its club's logo, and the face in the profile", async () => {
    await page.locator('.app-header button[data-view="player"]').first().click();
    const row = '[data-testid="player-table"] tbody tr[data-uid="1"]';
    await page.waitForSelector(`${row} .pic img[src^="/asset/"]`, { timeout: 30_000 });
    await expect
      .poll(() => picture(`${row} .pic img`))
      .toEqual({
        src: expect.stringContaining(assetOf(join(stored, 'faces', '1.png'))) as string,
        loaded: true,
      });
    await expect
      .poll(() => picture(`${row} img[data-kind="club"]`))
      .toEqual({
        src: expect.stringContaining(assetOf(join(stored, 'logos', 'clubs', 'normal', '10.png'))) as string,
        loaded: true,
      });
    await page.locator(row).dblclick();
    await page.waitForSelector('.idhead .face img[src^="/asset/"]', { timeout: 30_000 });
    await expect
      .poll(() => picture('.idhead .face img'))
      .toEqual({
        src: expect.stringContaining(assetOf(join(stored, 'faces', '1.png'))) as string,
        loaded: true,
      });
  });

  it('scans a folder from the settings and says what it found', async () => {
    await page.getByRole('button', { name: 'Menu' }).click();
    await page.getByRole('menuitem', { name: 'Settings' }).click();
    const settings = page.getByTestId('settings-page');
    await settings.waitFor({ timeout: 15_000 });
    await settings.locator('[data-rail="graphics"]').click();
    await settings.getByRole('textbox', { name: 'Graphics folder path' }).fill(chosen);
    await settings.getByRole('button', { name: 'Scan', exact: true }).click();
    await expect
      .poll(() => settings.getByTestId('settings-gfx-status').textContent(), { timeout: 20_000 })
      .toBe('Graphics ready — found faces · club logos.');
    expect(await page.evaluate(() => window.localStorage.getItem('fmt_gfx_root'))).toBe(chosen);
    expect(await callCommand<[number, string][]>(backend, 'gfx_face_files', { uids: [2] })).toEqual([
      [2, join(chosen, 'faces', '2.png')],
    ]);
    expect(pageErrors).toEqual([]);
  });
});
