import { chmodSync, existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import type { Browser, Download, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { callCommand, launchChromium, startBackend, type Backend } from './backend';
import { fullLensSession, rowSelector } from './playerView';

// The page served to a browser: what the window does through the desktop of the machine it runs on (save
// dialogs, the system's browser, the window's buttons) the page does through the browser instead. An
// `xdg-open` that only notes its call stands first on the program's path, so a call to the machine's opener
// would show.

const fakeBin = mkdtempSync(join(tmpdir(), 'tessary-opener-'));
const openerCalls = join(fakeBin, 'calls');
writeFileSync(join(fakeBin, 'xdg-open'), `#!/bin/sh\necho "$@" >> '${openerCalls}'\n`);
chmodSync(join(fakeBin, 'xdg-open'), 0o755);
const withFakeOpener = { env: { PATH: `${fakeBin}:${process.env.PATH ?? ''}` } };

afterAll(() => rmSync(fakeBin, { recursive: true, force: true }));

/** Answers every address of the maker's site inside the browser, so that no test reaches off the machine. */
async function keepOffTheNetwork(page: Page): Promise<void> {
  await page
    .context()
    .route(/^https:\/\/[^/]*quorvel\.es\//, (route) =>
      route.fulfill({ status: 200, contentType: 'text/html', body: '<p>maker</p>' }),
    );
}

/**
 * Tracks the page's calls that act on the serving machine's desktop or window (the opener, the window and its
 * web view), and every refusal of a call to the shell or of the exports.
 */
function shellRequests(page: Page): string[] {
  const seen: string[] = [];
  page.on('request', (request) => {
    if (/\/ipc\/plugin:(opener|window|webview)\|/.test(request.url())) seen.push(request.url());
  });
  page.on('response', (response) => {
    if (
      /\/ipc\/(plugin:(opener|window|webview)|save_text_file|db_export_matching_uids|db_matching_uids_text)/.test(
        response.url(),
      ) &&
      response.status() >= 400
    )
      seen.push(`${response.status()} ${response.url()}`);
  });
  return seen;
}

/** Every command the back end refused, as "status command". */
function refusedCommands(page: Page): string[] {
  const refused: string[] = [];
  page.on('response', (response) => {
    const command = /\/ipc\/([^?]+)/.exec(response.url())?.[1];
    if (command !== undefined && response.status() >= 400)
      refused.push(`${response.status()} ${decodeURIComponent(command)}`);
  });
  return refused;
}

function expectNoOpenerRun(backend: Backend, requests: string[]): void {
  expect(requests).toEqual([]);
  expect(existsSync(openerCalls)).toBe(false);
  expect(backend.output.filter((line) => /xdg-open|open_url/.test(line))).toEqual([]);
}

async function downloadedText(download: Download): Promise<string> {
  const path = await download.path();
  return readFileSync(path, 'utf8');
}

describe('the connect screen in a browser', () => {
  let backend: Backend;
  let browser: Browser;
  let page: Page;
  let requests: string[];
  let refused: string[];

  beforeAll(async () => {
    backend = await startBackend(withFakeOpener);
    browser = await launchChromium();
    page = await browser.newPage();
    await keepOffTheNetwork(page);
    requests = shellRequests(page);
    refused = refusedCommands(page);
    await page.goto(backend.pageUrl);
    await page.getByTestId('connect-status').waitFor({ state: 'attached', timeout: 15_000 });
  });

  it('starts without a stored save and without a refused command', async () => {
    await page.waitForLoadState('networkidle');
    // The tests' update service is unreachable on purpose: its check fails like a machine off the network.
    expect(refused.filter((call) => !call.endsWith(' plugin:updater|check'))).toEqual([]);
  });

  afterAll(async () => {
    await browser?.close();
    await backend?.stop();
  });

  it('opens "How it works" in a new tab of the browser, not on the serving machine', async () => {
    const [tab] = await Promise.all([
      page.context().waitForEvent('page'),
      page.getByRole('button', { name: 'How it works' }).click(),
    ]);
    await tab.waitForLoadState();
    expect(tab.url()).toMatch(/\/how-it-works$/);
    await tab.close();
    expectNoOpenerRun(backend, requests);
  });

  it('draws no window buttons in the title bar', async () => {
    await page.getByTestId('title-bar').waitFor();
    expect(await page.locator('[data-testid="title-bar"] button').count()).toBe(0);
    expect(await page.getByRole('button', { name: 'Minimize' }).count()).toBe(0);
  });
});

describe('the app in a browser', () => {
  const session = fullLensSession(300, withFakeOpener);
  let requests: string[] = [];

  beforeAll(async () => {
    await keepOffTheNetwork(session.page);
    requests = shellRequests(session.page);
  });

  it('downloads the ids of every matching player through the browser', async () => {
    const page = session.page;
    const asked = page.waitForRequest((request) => request.url().endsWith('/ipc/db_matching_uids_text'));
    const [download] = await Promise.all([
      page.waitForEvent('download'),
      page.getByRole('button', { name: 'Export IDs' }).click(),
    ]);
    expect(download.suggestedFilename()).toBe('rizedarer-player-ids.txt');
    const text = await downloadedText(download);
    const filter = ((await asked).postDataJSON() as { filter: object }).filter;
    const expected = await callCommand<{ text: string; count: number }>(
      session.backend,
      'db_matching_uids_text',
      {
        filter,
      },
    );
    expect(text).toBe(expected.text);
    const lines = text.split('\n').filter(Boolean);
    expect(lines.length).toBe(expected.count);
    expect(lines.length).toBeGreaterThan(0);
    for (const line of lines) expect(line).toMatch(/^-?\d+\t/);
    const firstUid = await page.locator(rowSelector).first().getAttribute('data-uid');
    expect(lines.some((line) => line.startsWith(`${firstUid}\t`))).toBe(true);
    await page
      .getByRole('status')
      .filter({ hasText: `Wrote ${lines.length.toLocaleString('en-GB')} IDs` })
      .waitFor();
  });

  it('downloads the export for AI through the browser, as JSON and as Markdown', async () => {
    const page = session.page;
    await page.locator(rowSelector).first().dblclick();
    await page.waitForSelector('[data-testid="tessary"]', { timeout: 15_000 });
    await page
      .locator('[data-testid="tessary"] .nx-actions')
      .getByRole('button', { name: 'Export for AI' })
      .click();
    const dialog = page.getByRole('dialog', { name: 'Export for AI' });
    await dialog.waitFor();
    const preview = async () => (await dialog.getByTestId('ai-export-preview').textContent()) ?? '';
    const save = async () => {
      const [download] = await Promise.all([
        page.waitForEvent('download'),
        dialog.getByRole('button', { name: 'Save as…' }).click(),
      ]);
      return download;
    };
    try {
      for (const format of ['JSON', 'Markdown']) {
        await dialog.getByRole('button', { name: format, exact: true }).click();
        // The profile's later answers (the recommendation pass, grades) can still refine the document while
        // it is open: the file is compared with a preview that stood still around the download.
        let compared = false;
        for (let attempt = 0; attempt < 4 && !compared; attempt++) {
          const before = await preview();
          const download = await save();
          const after = await preview();
          expect(download.suggestedFilename()).toMatch(format === 'JSON' ? /\.json$/ : /\.md$/);
          const text = await downloadedText(download);
          if (format === 'JSON') expect(() => JSON.parse(text)).not.toThrow();
          await dialog.getByRole('button', { name: 'Saved' }).waitFor();
          if (before !== after) continue;
          // The preview is cut after 12,000 characters with a note; the file holds it all.
          expect(text.slice(0, 12_000)).toBe(before.slice(0, 12_000));
          compared = true;
        }
        expect(compared).toBe(true);
      }
      // The dialog stays open: the browser's download is not a step of it.
      expect(await dialog.isVisible()).toBe(true);
    } finally {
      await dialog.getByRole('button', { name: 'Close' }).last().click();
      await dialog.waitFor({ state: 'detached' });
    }
  });

  it('opens the community link in a new tab of the browser', async () => {
    const page = session.page;
    const menus = page.locator('.app-header button[aria-haspopup="menu"]');
    let opened = false;
    for (let index = 0; index < (await menus.count()) && !opened; index++) {
      await menus.nth(index).click();
      const discord = page.locator('[role="menu"] [data-menu-entry="discord"]');
      if ((await discord.count()) === 0) {
        await page.keyboard.press('Escape');
        continue;
      }
      const [tab] = await Promise.all([page.context().waitForEvent('page'), discord.click()]);
      await tab.waitForLoadState();
      expect(tab.url()).toMatch(/\/discord\?from=header$/);
      await tab.close();
      opened = true;
    }
    expect(opened).toBe(true);
  });

  it("draws no window buttons, offers no window zoom and never ran the machine's opener", async () => {
    const page = session.page;
    expect(await page.locator('[data-testid="title-bar"] button').count()).toBe(0);
    expect(await page.locator('[role="menu"] [data-menu-entry="logs"]').count()).toBe(0);
    expectNoOpenerRun(session.backend, requests);
    expect(session.pageErrors).toEqual([]);
  });
});
