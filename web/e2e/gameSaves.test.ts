import { mkdir, mkdtemp, rm, utimes, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import type { Browser, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { launchChromium, startBackend, type Backend } from './backend';
import { buildStoredSave, clubJob, openStoredSave } from './storedSave';

// The game's own save files in the settings page: a save file of the game in a temporary Documents
// folder (named by user-dirs.dirs), listed under "Saves on this PC" with its club, manager and build.

const u32 = (value: number) => {
  const bytes = Buffer.alloc(4);
  bytes.writeUInt32LE(value);
  return bytes;
};
const u64 = (value: bigint) => {
  const bytes = Buffer.alloc(8);
  bytes.writeBigInt64LE(value);
  return bytes;
};
const text = (value: string) => Buffer.concat([u32(Buffer.byteLength(value)), Buffer.from(value)]);
const marker = (name: string) =>
  Buffer.concat([Buffer.from([2, 1]), Buffer.from(name), Buffer.from([0x2e, 8, 0, 0])]);

/** One zstd frame holding the bytes as a single raw block (under 256 bytes). */
function rawZstdFrame(data: Buffer): Buffer {
  const blockHeader = 1 | (data.length << 3); // last block, raw
  return Buffer.concat([
    Buffer.from([0x28, 0xb5, 0x2f, 0xfd, 0x20, data.length]),
    Buffer.from([blockHeader & 0xff, (blockHeader >> 8) & 0xff, (blockHeader >> 16) & 0xff]),
    data,
  ]);
}

/** A save file of the game: a container whose "save_game_summary" member holds the career's texts. */
function gameSaveFile(texts: string[]): Buffer {
  const block = Buffer.concat([Buffer.alloc(8), ...texts.map(text)]);
  const header = Buffer.concat([u32(17 + block.length), u32(0), u32(17), u32(0), Buffer.from([3])]);
  const yearOne = u64(-62135596800n);
  const manifest = Buffer.concat([
    text('save'),
    u32(1),
    text('save_game_summary'),
    text('.sgs'),
    u64(0n),
    u64(BigInt(block.length)),
    u64(BigInt(block.length)),
    yearOne,
    yearOne,
    u32(0),
  ]);
  return Buffer.concat([marker('fms'), header, block, marker('fmf'), rawZstdFrame(manifest)]);
}

const ROSTER = JSON.stringify([clubJob(10)]);

let backend: Backend;
let browser: Browser;
let page: Page;
let folders: string;
const pageErrors: string[] = [];

beforeAll(async () => {
  folders = await mkdtemp(join(tmpdir(), 'tessary-e2e-documents-'));
  const documents = join(folders, 'Documents');
  const games = join(documents, 'Sports Interactive', 'Football Manager 26', 'games');
  await mkdir(games, { recursive: true });
  await mkdir(join(folders, 'config'));
  await writeFile(join(folders, 'config', 'user-dirs.dirs'), `XDG_DOCUMENTS_DIR="${documents}"\n`);
  const career = join(games, 'Wrexham career.fm');
  await writeFile(
    career,
    gameSaveFile([
      '2,MALE,ENG,1,3,MALE,WAL,1',
      '26.1.3+2486695',
      'Premier',
      'Cymru',
      'Alex Moor',
      'Wrexham AFC',
    ]),
  );
  await utimes(career, 1_700_000_000, 1_700_000_000);
  const broken = join(games, 'Broken.FM');
  await writeFile(broken, 'not a save');
  await utimes(broken, 1_600_000_000, 1_600_000_000);
  await writeFile(join(games, 'notes.txt'), 'not listed');

  backend = await startBackend({ env: { XDG_CONFIG_HOME: join(folders, 'config') } });
  buildStoredSave(
    join(backend.dataDir, 'saves', '10.sqlite'),
    `INSERT INTO club (id, name) VALUES (10, 'Town');
     INSERT INTO nation (id, name) VALUES (4, 'Wales');
     INSERT INTO player (uid, idx, age, dob_year, native_club_id, native_nation_id) VALUES (1, 1, 20, 2006, 10, 4);
     INSERT INTO save_meta (save_id, manager_uid, save_year, fm_version, last_read_at, native_count,
                            reader_version, data_epoch, managed_club_id, managed_club_source, manager_roster)
       VALUES ('10', 77, 2026, '26.1.0', 1000, 1, '1.16.0', 12, 10, 'binding', '${ROSTER}');`,
  );
  browser = await launchChromium();
  page = await browser.newPage({ viewport: { width: 1280, height: 800 } });
  page.on('pageerror', (error) => pageErrors.push(error.message));
  await openStoredSave(page, backend.pageUrl, { fmt_last_save_stem: '10' });
});

afterAll(async () => {
  await browser?.close();
  await backend?.stop();
  if (folders) await rm(folders, { recursive: true, force: true });
});

describe("the game's save files in the settings page", () => {
  it('lists the save files of the Documents folder, newest first, nothing cut at 1280x800', async () => {
    await page.keyboard.press('Control+k');
    await page.getByTestId('command-palette').locator('input').fill('open settings');
    await page.locator('[data-item="settings"].on').waitFor();
    await page.keyboard.press('Enter');
    const settings = page.getByTestId('settings-page');
    await settings.waitFor();
    await settings.locator('[data-rail="data"]').click();

    const row = settings.locator('.settings-row', { hasText: 'Saves on this PC' });
    const files = row.locator('.settings-list-row');
    await files.first().waitFor({ timeout: 15_000 });
    await row.scrollIntoViewIfNeeded();
    expect(await files.locator('b').allTextContents()).toEqual(['Wrexham AFC', 'Broken']);
    const subs = await files.locator('.settings-sub').allTextContents();
    expect(subs[0]).toMatch(/^Alex Moor · Wrexham career · .+ · FM 26\.1\.3\+2486695$/);
    expect(subs[1]).toMatch(/^Broken · .+$/);
    expect(subs[1]).not.toContain('FM');

    const overflow = await files.evaluateAll((rows) =>
      rows.flatMap((element) => {
        const box = element.getBoundingClientRect();
        const cut = [...element.querySelectorAll<HTMLElement>('b, .settings-sub')].filter(
          (part) => part.scrollWidth > part.clientWidth,
        );
        return box.left < 0 || box.right > window.innerWidth || cut.length > 0 ? [element.textContent] : [];
      }),
    );
    expect(overflow).toEqual([]);
    expect(pageErrors).toEqual([]);
  });
});
