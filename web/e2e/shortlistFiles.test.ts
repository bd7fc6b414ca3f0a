import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import type { Browser, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { launchChromium, startBackend, type Backend } from './backend';
import { buildStoredSave, openStoredSave } from './storedSave';

// The shortlist manager's game files in Chromium at 1280x800, on a stored save opened without the game: a list
// goes out as a shortlist file of the game and comes back in as a new list. The program's file dialogs answer
// from a script: the save dialog gets the file's path, the open dialog the same path.

const scriptDir = mkdtempSync(join(tmpdir(), 'tessary-dialogs-'));
const script = join(scriptDir, 'dialogs.txt');
const target = join(scriptDir, 'Wingers.fmf');
writeFileSync(script, `${target}\n${target}\n`);

const LISTS = { activeId: 'w', lists: [{ id: 'w', name: 'Wingers', uids: [1, 2] }] };

let backend: Backend;
let browser: Browser;
let page: Page;
const pageErrors: string[] = [];

beforeAll(async () => {
  backend = await startBackend({ env: { TESSARY_DIALOG_SCRIPT: script } });
  buildStoredSave(
    join(backend.dataDir, 'saves', '10.sqlite'),
    `INSERT INTO club (id, name) VALUES (10, 'Town');
     INSERT INTO player (uid, idx, age, dob_year, native_club_id) VALUES (1, 1, 20, 2006, 10), (2, 2, 21, 2005, 10);
     INSERT INTO save_meta (save_id, manager_uid, save_year, fm_version, last_read_at, native_count,
                            reader_version, data_epoch, managed_club_id, managed_club_source)
       VALUES ('10', 77, 2026, '26.1.0', 1000, 2, '1.16.0', 12, 10, 'binding');`,
  );
  browser = await launchChromium();
  page = await browser.newPage({ viewport: { width: 1280, height: 800 } });
  page.on('pageerror', (error) => pageErrors.push(error.message));
  await openStoredSave(page, backend.pageUrl, { 'fmt_shortlists.10': JSON.stringify(LISTS) });
}, 120_000);

afterAll(async () => {
  await browser?.close();
  await backend?.stop();
  rmSync(scriptDir, { recursive: true, force: true });
});

const manager = () => page.getByRole('dialog', { name: 'Manage shortlists' });
const toast = () => page.getByTestId('message-toast');

/** The part of a box outside the window, in pixels (0 when it fits). */
async function overflow(selector: string): Promise<number[]> {
  return page.locator(selector).evaluateAll((nodes) =>
    nodes.map((node) => {
      const box = node.getBoundingClientRect();
      return Math.max(0, -box.left, -box.top, box.right - window.innerWidth, box.bottom - window.innerHeight);
    }),
  );
}

describe('shortlists to and from the game', () => {
  it("opens the manager from the Player view's Manage button, every control within the window", async () => {
    await page.getByRole('button', { name: 'Manage', exact: true }).click();
    await manager().waitFor({ timeout: 15_000 });
    const dialog = '[role="dialog"]';
    expect(await overflow(dialog)).toEqual([0]);
    const buttons = await overflow(`${dialog} button`);
    expect(buttons.length).toBeGreaterThan(3);
    expect(buttons.every((px) => px === 0)).toBe(true);
    // The .fmf buttons wear the same shared button style as the dialog's other buttons, not the browser's own.
    const styles = await page
      .locator(`${dialog} .shortlist-line button, ${dialog} .shortlist-import button`)
      .evaluateAll((nodes) =>
        nodes.map((node) => {
          const style = getComputedStyle(node);
          return `${style.borderTopStyle} ${style.height} ${style.fontFamily}`;
        }),
      );
    expect(new Set(styles).size).toBe(1);
    expect(styles[0]).not.toMatch(/^outset /);
  });

  it('exports a list as the file the dialog names', async () => {
    await manager().locator('[data-list="w"]').getByRole('button', { name: 'Export .fmf' }).click();
    await toast()
      .filter({ hasText: /^Exported/ })
      .waitFor({ timeout: 15_000 });
    expect(await toast().textContent()).toBe('Exported "Wingers" (2) — load it in FM via Import Shortlist');
    expect(existsSync(target)).toBe(true);
    const requests = readFileSync(`${script}.log`, 'utf8')
      .trim()
      .split('\n')
      .map((line) => JSON.parse(line));
    expect(requests).toEqual([
      { dialog: 'save', filter: 'FM Shortlist', extensions: ['fmf'], folder: null, name: 'Wingers.fmf' },
    ]);
  });

  it('imports that file as a new list', async () => {
    await manager().getByRole('button', { name: '⇩ Import .fmf (from FM)' }).click();
    await toast()
      .filter({ hasText: /^Imported/ })
      .waitFor({ timeout: 15_000 });
    expect(await toast().textContent()).toBe('Imported "Wingers" — 2 players into a new list');
    const names = await manager().locator('.shortlist-name').allTextContents();
    expect(names).toEqual(['Wingers', 'Wingers']);
    const lines = readFileSync(`${script}.log`, 'utf8').trim().split('\n');
    expect(JSON.parse(lines[1]!)).toEqual({
      dialog: 'open',
      filter: 'FM Shortlist',
      extensions: ['fmf'],
      folder: null,
      name: null,
    });
    expect(pageErrors).toEqual([]);
  });
});
