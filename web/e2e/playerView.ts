import type { Browser, Page, Request } from 'playwright-core';
import { afterAll, beforeAll } from 'vitest';
import { launchChromium, startBackend, type Backend, type BackendOptions } from './backend';
import { startSyntheticGame, type SyntheticGame } from './syntheticGame';

// A page in Chromium on a save the program read from the synthetic game, and what the tests of the
// Player view ask of it.

const READ_TIMEOUT_MS = 120_000;

/** The rows of the player table. */
export const rowSelector = '[data-testid="player-table"] tbody tr[data-uid]';

export interface ReadSession {
  backend: Backend;
  browser: Browser;
  page: Page;
  game: SyntheticGame;
  /** The messages of every error the page threw. */
  pageErrors: string[];
  stop(): Promise<void>;
}

/**
 * Starts the program and Chromium on its page, then the synthetic game with `players` players, and reads it
 * through the page's connect button (`gameArgs` go to the game, such as its edition). Resolves at the lens choice
 * that follows the read.
 */
export async function startReadSession(
  players: number,
  options: BackendOptions = {},
  gameArgs: readonly string[] = [],
): Promise<ReadSession> {
  let backend: Backend | null = null;
  let browser: Browser | null = null;
  let game: SyntheticGame | null = null;
  const stop = async () => {
    await game?.stop();
    await browser?.close();
    await backend?.stop();
  };
  try {
    backend = await startBackend(options);
    browser = await launchChromium();
    const page = await browser.newPage({ viewport: { width: 1600, height: 900 } });
    const pageErrors: string[] = [];
    page.on('pageerror', (error) => pageErrors.push(error.message));
    await page.goto(backend.pageUrl);
    await page.getByTestId('connect-status').waitFor({ state: 'attached', timeout: 15_000 });
    game = await startSyntheticGame(['--players', String(players), ...gameArgs]);
    await page.waitForSelector('[data-testid="connect-status"][data-live="true"]', { timeout: 15_000 });
    await page.getByTestId('connect-read').click();
    await page.waitForSelector('.lens-choice h1', { timeout: READ_TIMEOUT_MS });
    return { backend, browser, page, game, pageErrors, stop };
  } catch (error) {
    await stop();
    throw error;
  }
}

/**
 * The read session of one test file, in the Full lens: started before the file's tests (and before its own
 * `beforeAll` hooks registered after this call) and stopped after them. Its fields can be read from then on.
 */
export function fullLensSession(
  players: number,
  options: BackendOptions = {},
  gameArgs: readonly string[] = [],
): ReadSession {
  let session: ReadSession | null = null;
  const current = (): ReadSession => {
    if (session === null) throw new Error('the read session has not started');
    return session;
  };
  beforeAll(async () => {
    session = await startReadSession(players, options, gameArgs);
    await enterFullLens(session.page);
  }, 240_000);
  afterAll(async () => {
    await session?.stop();
  });
  return {
    get backend() {
      return current().backend;
    },
    get browser() {
      return current().browser;
    },
    get page() {
      return current().page;
    },
    get game() {
      return current().game;
    },
    get pageErrors() {
      return current().pageErrors;
    },
    stop: () => current().stop(),
  };
}

/** Picks the Full lens at the lens choice, answers the first start's language question, waits for rows. */
export async function enterFullLens(page: Page): Promise<void> {
  await page
    .locator('.lens-choice [data-lens="full"] button, .lens-choice button[data-lens="full"]')
    .first()
    .click();
  await page.waitForSelector('.app-frame[data-phase="app"]', { timeout: 15_000 });
  // The first start asks for the language once.
  await page.getByRole('button', { name: 'Continue' }).click();
  await page.waitForSelector(rowSelector, { timeout: 30_000 });
}

/** The filter a player search sent, or null for another call. */
export function searchFilter(request: Request, command: string): Record<string, unknown> | null {
  if (!request.url().endsWith(`/ipc/${command}`)) return null;
  const body = request.postDataJSON() as { filter?: Record<string, unknown> } | null;
  return body?.filter ?? null;
}

/** The text of the player table's footer. */
export async function footerText(page: Page): Promise<string> {
  return (await page.locator('.fmt-dt-foot').textContent()) ?? '';
}
