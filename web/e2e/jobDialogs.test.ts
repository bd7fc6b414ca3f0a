import type { Browser, Locator, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { callCommand, launchChromium, startBackend, type Backend } from './backend';
import { startSyntheticGame, type SyntheticGame } from './syntheticGame';

// "Set your club" and the manual job, from the header's menu, on a save the synthetic game's read wrote: the
// dialog lists what the club directory answers and sets the managed club; the manual job is offered only while
// the roster lacks the kind of job it would add.

let backend: Backend;
let browser: Browser;
let page: Page;
let game: SyntheticGame | null = null;
const pageErrors: string[] = [];

function ipc<T>(command: string, args: object = {}): Promise<T> {
  return callCommand<T>(backend, command, args);
}

async function openMenuEntry(entry: string): Promise<Locator> {
  await page.locator('.header-main-menu button').first().click();
  await page.locator(`[data-menu-entry="${entry}"]`).click();
  const dialog = page.getByRole('dialog');
  await dialog.waitFor();
  return dialog;
}

/** Searches the dialog for a name, waits until only its rows are listed and picks the first. */
async function pickRow(dialog: Locator, name: string): Promise<void> {
  await dialog.getByRole('searchbox').fill(name);
  await page.waitForFunction(
    (wanted) =>
      [...document.querySelectorAll('[role="dialog"] .job-dialog-row strong')].every(
        (strong) => strong.textContent?.includes(wanted) ?? false,
      ),
    name,
    { timeout: 15_000 },
  );
  await dialog.locator('.job-dialog-row', { hasText: name }).first().click();
}

async function listedNames(dialog: Locator): Promise<string[]> {
  await dialog.locator('.job-dialog-row').first().waitFor({ timeout: 15_000 });
  return dialog.locator('.job-dialog-row strong').allTextContents();
}

beforeAll(async () => {
  backend = await startBackend();
  game = await startSyntheticGame(['--players', '3000']);
  browser = await launchChromium();
  page = await browser.newPage();
  page.on('pageerror', (error) => pageErrors.push(error.message));
  await page.addInitScript(() => {
    window.localStorage.setItem('fmt_lang_setup', '1');
    window.localStorage.setItem('fmt_discord_seen', '1');
  });
  await page.goto(backend.pageUrl);
}, 60_000);

afterAll(async () => {
  await game?.stop();
  await browser?.close();
  await backend?.stop();
});

describe('the job dialogs against the directories', () => {
  it('reads the running game into a save', async () => {
    await page.waitForSelector('[data-testid="connect-status"][data-live="true"]', { timeout: 20_000 });
    await page.getByTestId('connect-read').click();
    await page
      .locator('[data-lens="full"] button, button[data-lens="full"]')
      .first()
      .click({ timeout: 120_000 });
    await page.locator('.header-main-menu button').first().waitFor({ timeout: 15_000 });
  }, 150_000);

  it('lists the club directory in "Set your club" and sets the club picked', async () => {
    const dialog = await openMenuEntry('pickClub');
    const names = await listedNames(dialog);
    const directory = await ipc<{ id: number; name: string }[]>('db_query_club_directory', {
      q: null,
      sex: null,
      competition: null,
      scoutFog: false,
    });
    expect(names).toEqual(directory.map((club) => club.name));
    expect(names.length).toBeGreaterThan(1);

    const target = directory[directory.length - 1]!;
    await pickRow(dialog, target.name);
    await dialog.waitFor({ state: 'detached', timeout: 15_000 });

    const scope = await ipc<{ managed_club_id: number | null }>('db_query_human_managed', {});
    expect(scope.managed_club_id).toBe(target.id);
    await page.waitForFunction(
      (name) => document.querySelector('[data-yours="club"]')?.getAttribute('aria-label')?.includes(name),
      target.name,
      { timeout: 15_000 },
    );
  }, 60_000);

  it('offers no manual job while the roster holds a club and a national team, as the back end refuses both', async () => {
    // The synthetic manager's roster holds a club and a national team, but no managed nation is named: the
    // header decides from the roster, so it does not offer a dialog whose every pick would be refused.
    const scope = await ipc<{ roster: { club_id: number | null; nation_id: number | null }[] }>(
      'db_query_human_managed',
      {},
    );
    expect(scope.roster.some((job) => job.club_id !== null)).toBe(true);
    expect(scope.roster.some((job) => job.nation_id !== null)).toBe(true);

    await page.locator('.header-main-menu button').first().click();
    await page.locator('[data-menu-entry="pickClub"]').waitFor();
    expect(await page.locator('[data-menu-entry="manualJob"]').count()).toBe(0);
    await page.keyboard.press('Escape');

    const directory = await ipc<{ id: number; name: string }[]>('db_query_club_directory', {
      q: null,
      sex: null,
      competition: null,
      scoutFog: false,
    });
    await expect(
      ipc('db_add_manual_manager', { entityId: directory[0]!.id, isNation: false }),
    ).rejects.toThrow('this save already has a club; a manager cannot hold two');
    expect(pageErrors).toEqual([]);
  }, 60_000);
});
