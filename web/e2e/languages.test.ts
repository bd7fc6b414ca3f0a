import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startBackend, type Backend } from './backend';
import { startReadSession, type ReadSession } from './playerView';

// The page in other languages: the first start's language choice, the switch on the settings page, right to
// left for Arabic, and English in place of a table that cannot be loaded.

let session: ReadSession;
let empty: Backend;

beforeAll(async () => {
  session = await startReadSession(200);
  // A second program with no save shows the connect screen.
  empty = await startBackend();
}, 240_000);

afterAll(async () => {
  await session?.stop();
  await empty?.stop();
});

async function documentLanguage(page: Page): Promise<{ lang: string | null; dir: string | null }> {
  return page.evaluate(() => ({
    lang: document.documentElement.getAttribute('lang'),
    dir: document.documentElement.getAttribute('dir'),
  }));
}

/** A page on the program without a save, with the language already chosen and stored as given. */
async function connectPage(language: string): Promise<{ page: Page; pageErrors: string[] }> {
  const page = await session.browser.newPage({ viewport: { width: 1280, height: 800 } });
  const pageErrors: string[] = [];
  page.on('pageerror', (error) => pageErrors.push(error.message));
  await page.addInitScript((tag) => {
    window.localStorage.setItem('fmt_language', tag);
    window.localStorage.setItem('fmt_lang_setup', '1');
  }, language);
  return { page, pageErrors };
}

describe('languages', () => {
  it('asks for the language on the first start, and picking Deutsch shows the page in German', async () => {
    const { page } = session;
    await page
      .locator('.lens-choice [data-lens="full"] button, .lens-choice button[data-lens="full"]')
      .first()
      .click();
    await page.waitForSelector('.app-frame[data-phase="app"]', { timeout: 15_000 });
    const dialog = page.getByRole('dialog', { name: 'Choose your language' });
    await dialog.getByRole('option', { name: 'Deutsch' }).click();
    await dialog.getByRole('button', { name: 'Continue' }).click();
    await page.waitForFunction(() => document.documentElement.lang === 'de', null, { timeout: 15_000 });
    expect(await documentLanguage(page)).toEqual({ lang: 'de', dir: 'ltr' });
    await expect(page.getByRole('navigation', { name: 'Ansichten' }).textContent()).resolves.toContain(
      'Spieler',
    );
    expect(await dialog.count()).toBe(0);
  });

  it('shows the settings page in German', async () => {
    const { page } = session;
    await page.getByRole('button', { name: 'Menü' }).click();
    await page.getByRole('menuitem', { name: 'Einstellungen' }).click();
    const settings = page.getByTestId('settings-page');
    await settings.waitFor({ timeout: 15_000 });
    await expect(settings.textContent()).resolves.toContain('Einstellungen');
    await expect(settings.getByRole('combobox', { name: 'Sprache' }).textContent()).resolves.toContain(
      'Deutsch',
    );
  });

  it('switches to Arabic from the settings page: right to left, Arabic texts', async () => {
    const { page } = session;
    await page.getByTestId('settings-page').getByRole('combobox', { name: 'Sprache' }).click();
    await page.getByRole('option', { name: 'العربية' }).click();
    await page.waitForFunction(() => document.documentElement.dir === 'rtl', null, { timeout: 15_000 });
    expect(await documentLanguage(page)).toEqual({ lang: 'ar', dir: 'rtl' });
    const settings = page.getByTestId('settings-page');
    await expect(settings.textContent()).resolves.toContain('الإعدادات');
    await expect(settings.getByRole('combobox', { name: 'اللغة' }).textContent()).resolves.toContain(
      'العربية',
    );
  });

  it('switches to 日本語: left to right again, Japanese texts', async () => {
    const { page } = session;
    await page.getByTestId('settings-page').getByRole('combobox', { name: 'اللغة' }).click();
    await page.getByRole('option', { name: '日本語' }).click();
    await page.waitForFunction(() => document.documentElement.lang === 'ja', null, { timeout: 15_000 });
    expect(await documentLanguage(page)).toEqual({ lang: 'ja', dir: 'ltr' });
    await expect(page.getByTestId('settings-page').textContent()).resolves.toContain('設定');
    await page.keyboard.press('Escape');
    await expect(page.getByRole('navigation', { name: 'ビュー' }).textContent()).resolves.toContain('選手');
    // The player table built its headers before the switch, and follows it.
    await expect(page.getByTestId('player-table').locator('thead').textContent()).resolves.toContain('年齢');
    expect(session.pageErrors).toEqual([]);
  });

  it('shows the connect screen in the chosen language', async () => {
    const { page, pageErrors } = await connectPage('de');
    await page.goto(empty.pageUrl);
    await page.getByTestId('connect-status').waitFor({ state: 'attached', timeout: 15_000 });
    // The synthetic game of the read above may still be found: either state of the button is German.
    expect(await page.getByTestId('connect-read').textContent()).toMatch(
      /^(Diesen Spielstand einlesen|Verbindung erneut versuchen)$/,
    );
    await expect(page.locator('body').textContent()).resolves.toContain(
      'Verbinde dich mit deinem laufenden Spielstand',
    );
    expect(await documentLanguage(page)).toEqual({ lang: 'de', dir: 'ltr' });
    expect(pageErrors).toEqual([]);
    await page.close();
  });

  it('falls back to English, without a page error, when a language table cannot be loaded', async () => {
    const { page, pageErrors } = await connectPage('de');
    const refused: string[] = [];
    await page.route(/\/assets\/(chrome|fmterms)-[^/]*\.js$/, (route) => {
      refused.push(route.request().url());
      return route.abort();
    });
    await page.goto(empty.pageUrl);
    await page.getByTestId('connect-status').waitFor({ state: 'attached', timeout: 15_000 });
    expect(await page.getByTestId('connect-read').textContent()).toMatch(
      /^(Read this save|Retry connection)$/,
    );
    await expect(page.locator('body').textContent()).resolves.toContain('Connect to your live save');
    expect(refused.length).toBeGreaterThan(0);
    expect(pageErrors).toEqual([]);
    await page.close();
  });
});
