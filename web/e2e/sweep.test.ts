import { execFileSync } from 'node:child_process';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { callCommand } from './backend';
import { fullLensSession, rowSelector } from './playerView';
import { readSave } from './storedSave';

// The background transfer check of the player list, on an FM27 save the program read from the synthetic
// game. The synthetic module is no real build: only the test switch lets the program check it.

// A world large enough that the sweep of the rest usually outlasts a progress report or two; the test asks
// only that the counts it shows never go down, whatever the machine's speed.
const PLAYERS = 8000;
const CAP = 300;
// The rows the list loads at first.
const PAGE = 200;
const session = fullLensSession(PLAYERS, { env: { FMT_INTEREST27_ANY_BUILD: '1' } }, ['--edition', 'fm27']);

const sweepBar = () => session.page.getByTestId('transfer-sweep');
const number = (n: number) => n.toLocaleString('en');
const figure = (text: string) => Number(text.replace(/,/g, ''));

/** One value per row of a query on the save the read stored. */
function savedValues(sql: string): string[] {
  const out = execFileSync('sqlite3', [readSave(join(session.backend.dataDir, 'editions', 'fm27')), sql], {
    encoding: 'utf8',
  });
  return out.split('\n').filter((line) => line !== '');
}

// The verdicts stored under the read the save holds now.
const OF_THE_READ =
  'FROM fm27_interest i JOIN save_meta m ON i.read_at = MAX(COALESCE(m.last_read_at, 0), ' +
  'COALESCE(m.last_fast_read_at, 0)) AND i.game_date_packed = m.game_date_packed AND i.club_id = m.managed_club_id';

/** Every text the transfer sweep bar shows from now on, in order, as the page renders it. */
async function recordSweepBar(): Promise<() => Promise<string[]>> {
  await session.page.evaluate(() => {
    const seen: string[] = [];
    (window as unknown as { sweepTexts: string[] }).sweepTexts = seen;
    const note = () => {
      const text = document.querySelector('[data-testid="transfer-sweep"]')?.textContent ?? '';
      if (text !== seen.at(-1)) seen.push(text);
    };
    new MutationObserver(note).observe(document.body, {
      subtree: true,
      childList: true,
      characterData: true,
    });
  });
  return () => session.page.evaluate(() => [...(window as unknown as { sweepTexts: string[] }).sweepTexts]);
}

describe('the background transfer check', () => {
  it('offers the players a capped check left, sweeps them and shows the interested players', async () => {
    await session.page.waitForSelector(rowSelector);
    await session.page
      .locator('[data-testid="player-view"]')
      .getByRole('button', { name: 'Columns', exact: true })
      .click();
    const overlay = session.page.getByRole('dialog', { name: 'Columns · Full' });
    await overlay.waitFor();
    await overlay.getByRole('checkbox', { name: /^Will they join you\? \(FM27\)/ }).check();
    await session.page.keyboard.press('Escape');
    await overlay.waitFor({ state: 'detached' });

    // The check stops at its cap and the bar offers the rest of the search (the list hides some players).
    const status = session.page.getByTestId('transfer-status');
    const capped = new RegExp(`^Transfer interest: ${CAP} of ([\\d,]+) checked`);
    await expect.poll(() => status.textContent(), { timeout: 30_000 }).toMatch(capped);
    const matching = figure(capped.exec((await status.textContent()) ?? '')![1]!);
    expect(matching).toBeGreaterThan(CAP);
    const rest = matching - CAP;
    expect(await sweepBar().textContent()).toBe(
      `${number(rest)} players not checked yet · check the rest in the background`,
    );

    // Confirming starts the sweep; the bar follows it to its end.
    const texts = await recordSweepBar();
    await sweepBar().getByRole('button', { name: 'check the rest in the background' }).click();
    const confirm = session.page.getByRole('dialog', { name: 'Check in the background' });
    await confirm.waitFor();
    expect(await confirm.textContent()).toContain(
      `This checks ${number(rest)} players while you keep working.`,
    );
    await confirm.getByRole('button', { name: 'Start' }).click();
    await expect
      .poll(() => sweepBar().textContent(), { timeout: 180_000, interval: 250 })
      .toContain('Background transfer check finished');

    const shown = await texts();
    const counts = shown.flatMap((text) => {
      const match = /^Background transfer check: ([\d,]+) of ([\d,]+)/.exec(text);
      return match ? [{ done: figure(match[1]!), total: figure(match[2]!) }] : [];
    });
    expect(counts[0], shown.join('\n')).toEqual({ done: 0, total: rest });
    counts.forEach(({ done, total }, i) => {
      expect(done, shown.join('\n')).toBeGreaterThanOrEqual(counts[i - 1]?.done ?? 0);
      expect(total).toBe(rest);
    });
    // Once it ends, the check runs again and finds every player of the search answered.
    await expect
      .poll(() => status.textContent(), { timeout: 30_000 })
      .toMatch(new RegExp(`^Transfer interest: ${number(matching)} of ${number(matching)} checked`));
    expect(savedValues(`SELECT COUNT(*) ${OF_THE_READ}`)).toEqual([String(matching)]);
    expect(await sweepBar().textContent()).not.toContain('not checked yet');

    // "show the interested players" filters the list by the stored answers.
    const interested = savedValues(`SELECT i.uid ${OF_THE_READ} WHERE i.class = 'interested' ORDER BY i.uid`);
    // The world's interested players are among them.
    expect(interested.length).toBeGreaterThan(0);
    const filtered = session.page.waitForRequest((request) => {
      if (!/\/ipc\/db_query_players(_counted)?$/.test(request.url())) return false;
      const body = request.postDataJSON() as { filter?: Record<string, unknown> } | null;
      return body?.filter?.['interest27'] === 'interested';
    });
    await sweepBar().getByRole('button', { name: 'show the interested players' }).click();
    await filtered;
    // The list's first page holds the interested players, and only them.
    const wanted = new Set(interested);
    await expect
      .poll(async () => {
        const uids = await session.page
          .locator(rowSelector)
          .evaluateAll((rows) => rows.map((row) => row.getAttribute('data-uid') ?? ''));
        return { shown: uids.length, others: uids.filter((uid) => !wanted.has(uid)) };
      })
      .toEqual({ shown: Math.min(interested.length, PAGE), others: [] });
    expect(session.pageErrors).toEqual([]);
  }, 240_000);

  it('leaves the staff list’s Within reach unavailable while the transfer check works', async () => {
    const support = await callCommand<{ enabled: boolean }>(session.backend, 'fm27_interest_support', {
      experimental: false,
    });
    expect(support.enabled).toBe(true);
    expect(await callCommand(session.backend, 'fm27_recruit_support')).toMatchObject({
      staffReserves: false,
      staffYouth: false,
    });
    await session.page.locator('.app-header button[data-view="staff"]').first().click();
    await session.page.waitForSelector('.staff-table tbody tr[data-uid]', { timeout: 30_000 });
    await session.page
      .locator('.staff-toolbar')
      .getByRole('button', { name: /^Filters/ })
      .click();
    const reach = session.page.locator('label', { hasText: 'Within reach' });
    await reach.waitFor();
    expect(await reach.textContent()).toContain(
      "Not available right now: FM27's staff interest is checked in the running game, on verified FM27 versions.",
    );
    expect(await reach.locator('input[type="checkbox"]').isDisabled()).toBe(true);
    expect(session.pageErrors).toEqual([]);
  });
});
