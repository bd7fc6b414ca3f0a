import type { Locator, Page, Request } from 'playwright-core';
import { mkdir } from 'node:fs/promises';
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';
import { callCommand } from './backend';
import { fullLensSession, rowSelector, type ReadSession } from './playerView';
import type { SyntheticGame } from './syntheticGame';

// The FM27 verdicts of the player list and of the profile, on an FM27 save the program read from the
// synthetic game. The game's module is no real build: the program's test switch lets the reference build's
// profile match it, and without the switch the build cannot be checked.

const RESULTS = fileURLToPath(new URL('../test-results/', import.meta.url));
const SWITCH = 'FMT_INTEREST27_ANY_BUILD';
// 2000 players, as the program's own FM27 read tests: with 1500 the read's data contract refuses the world.
const PLAYERS = 2000;
const GAME_ARGS = ['--edition', 'fm27'];

/** What the synthetic world's own players give: uid, class and the reason of an unknown class. */
interface WorldVerdict {
  uid: number;
  cls: 'interested' | 'notInterested' | 'unknown';
  reason: string | null;
}

/** The verdicts the synthetic game records for its world's players ("verdicts" answers them on one line). */
async function worldVerdicts(game: SyntheticGame): Promise<WorldVerdict[]> {
  const line = await game.ask('verdicts');
  if (!/^(\d+:\w+(:\w+)?( |$))+$/.test(line)) throw new Error(`the synthetic game answered "${line}"`);
  return line
    .split(' ')
    .filter((item) => item !== '')
    .map((item) => {
      const [uid, cls, reason] = item.split(':');
      return { uid: Number(uid), cls: cls as WorldVerdict['cls'], reason: reason ?? null };
    });
}

const CLASS_TEXT = { interested: 'Interested', notInterested: 'Not Interested', unknown: 'Unknown' } as const;

/** The interest column's words for a verdict: the class, and the reason in its tooltip. */
const cellOf = (verdict: WorldVerdict) => ({
  text: CLASS_TEXT[verdict.cls],
  title: verdict.reason ? `${CLASS_TEXT[verdict.cls]} — ${verdict.reason}` : CLASS_TEXT[verdict.cls],
});

/** Shows the list's "Will they join you? (FM27)" column, which starts the transfer check. */
async function showInterestColumn(page: Page): Promise<void> {
  await page
    .locator('[data-testid="player-view"]')
    .getByRole('button', { name: 'Columns', exact: true })
    .click();
  const overlay = page.getByRole('dialog', { name: 'Columns · Full' });
  await overlay.waitFor();
  await overlay.getByRole('checkbox', { name: /^Will they join you\? \(FM27\)/ }).check();
  await page.keyboard.press('Escape');
  await overlay.waitFor({ state: 'detached' });
}

const statusOf = (session: ReadSession) => session.page.getByTestId('transfer-status');

/** The transfer check's summary once it ended: how many of how many it checked. */
async function checkedSummary(session: ReadSession): Promise<{ checked: number; matching: number }> {
  const summary = /^Transfer interest: ([\d,]+) of ([\d,]+) checked/;
  await expect
    .poll(async () => summary.test((await statusOf(session).textContent()) ?? ''), {
      timeout: 120_000,
    })
    .toBe(true);
  const [, checked, matching] = summary.exec((await statusOf(session).textContent()) ?? '')!;
  return { checked: Number(checked!.replace(/,/g, '')), matching: Number(matching!.replace(/,/g, '')) };
}

const interestCell = (page: Page, uid: number) =>
  page.locator(`${rowSelector}[data-uid="${uid}"] td[data-col="interest27"] span`);

const searchBox = (session: ReadSession) => session.page.getByLabel('Search players…', { exact: true });

/** His interest cell once the list's search found him and the check ended: its class and tooltip. */
async function searchedCell(session: ReadSession, uid: number, name: string) {
  await searchBox(session).fill(name);
  const cell = interestCell(session.page, uid);
  await expect
    .poll(async () => ((await cell.count()) > 0 ? await cell.textContent() : null), { timeout: 60_000 })
    .toMatch(/^(Interested|Not Interested|Unknown)$/);
  const { checked, matching } = await checkedSummary(session);
  expect(checked).toBe(matching);
  return { text: await cell.textContent(), title: await cell.getAttribute('title') };
}

async function clearSearch(session: ReadSession): Promise<void> {
  await searchBox(session).fill('');
  await checkedSummary(session);
}

/** Opens his profile from his row at the window's first size, and waits for its verdict panel to answer. */
async function openJoinPanel(session: ReadSession, uid: number) {
  await session.page.setViewportSize({ width: 1280, height: 800 });
  await session.page.locator(`${rowSelector}[data-uid="${uid}"] td[data-col="player"]`).dblclick();
  const panel = session.page.getByTestId('join-panel');
  await panel.waitFor({ timeout: 15_000 });
  await expect
    .poll(() => panel.locator('.chip').allTextContents(), { timeout: 60_000 })
    .not.toContain('Checking…');
  return panel;
}

async function panelVerdict(panel: Locator, kind: 'transfer' | 'loan') {
  const chip = panel.locator(`.join-row[data-kind="${kind}"] .chip`).last();
  return { text: await chip.textContent(), title: await chip.getAttribute('title') };
}

/** Back on the list, once its check of the match set ended again. */
async function backToList(session: ReadSession): Promise<void> {
  await session.page.locator('.header-back').click();
  await session.page.waitForSelector(rowSelector, { timeout: 15_000 });
  await checkedSummary(session);
}

describe('with the test switch, the transfer verdicts', () => {
  const session = fullLensSession(PLAYERS, { env: { [SWITCH]: '1' } }, GAME_ARGS);
  let world: WorldVerdict[] = [];
  let names = new Map<number, string>();

  it('show nothing until the list asks for a verdict', async () => {
    await session.page.waitForSelector(rowSelector);
    expect(await session.page.getByTestId('verdict-bars').count()).toBe(0);
  });

  it('end the column’s check with "N of M checked", up to the cap, and run it once', async () => {
    let checks = 0;
    let checkAnswered = false;
    // The rows the page asks for once the check has answered: the refresh its end makes.
    const refreshes = new Set<Request>();
    session.page.on('request', (request) => {
      if (request.url().endsWith('/ipc/fm27_interest_check')) checks += 1;
      if (checkAnswered && /\/ipc\/db_query_players(_counted)?$/.test(request.url())) refreshes.add(request);
    });
    session.page.on('response', (response) => {
      if (response.url().endsWith('/ipc/fm27_interest_check')) checkAnswered = true;
    });
    const refreshed = session.page.waitForEvent('requestfinished', {
      predicate: (request) => refreshes.has(request),
      timeout: 120_000,
    });
    // Awaited below; a test that fails before then leaves no unhandled rejection behind.
    refreshed.catch(() => {});
    await showInterestColumn(session.page);
    const { checked, matching } = await checkedSummary(session);
    // The end refreshes the rows once; that refresh starts no further check. A check it started would be
    // asked for once the page has shown the refreshed rows: after the next frame and the effects it ran.
    await refreshed;
    await session.page.evaluate(
      () => new Promise<void>((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0))),
    );
    expect(checks).toBe(1);
    expect(matching).toBeGreaterThan(300);
    expect(checked).toBe(300);
    expect(await statusOf(session).textContent()).toContain('stopped at the cap of 300');
    // Every shown row the check reached holds its class.
    const first = session.page.locator(`${rowSelector} td[data-col="interest27"] span`).first();
    expect(await first.textContent()).toMatch(/^(Interested|Not Interested|Unknown)$/);
  });

  it('give each of the world’s players his class, its reason in the tooltip, when the search finds him', async () => {
    world = await worldVerdicts(session.game);
    // The world holds an interested player and others the column words differently.
    expect(world.map((verdict) => verdict.cls)).toContain('interested');
    expect(new Set(world.map((verdict) => cellOf(verdict).title)).size).toBeGreaterThan(1);
    const rows = await callCommand<Array<{ uid: number; common_name: string | null }>>(
      session.backend,
      'db_query_players',
      {
        filter: {
          attr_minimums: [],
          uids: world.map((v) => v.uid),
          limit: world.length,
          hide_retiring: false,
        },
      },
    );
    names = new Map(rows.map((row) => [row.uid, row.common_name ?? '']));
    expect([...names.keys()].sort()).toEqual(world.map((v) => v.uid).sort());
    for (const verdict of world) {
      const name = names.get(verdict.uid)!;
      expect(await searchedCell(session, verdict.uid, name), name).toEqual(cellOf(verdict));
    }
    await clearSearch(session);
  });

  it('give a player from elsewhere the same verdict on his profile as in his cell, nothing of it cut', async () => {
    // The best player of another club, found by his name in the list's search: the check then covers him.
    const best = await callCommand<
      Array<{ uid: number; common_name: string | null; is_ours?: boolean | null; club_id: number | null }>
    >(session.backend, 'db_query_players', {
      filter: { attr_minimums: [], sort_by: 'ca', sort_dir: 'desc', offset: 0, limit: 200 },
    });
    const other = best.find(
      (player) => player.is_ours !== true && player.club_id !== null && player.common_name,
    );
    expect(other).toBeDefined();
    const cell = await searchedCell(session, other!.uid, other!.common_name!);
    const panel = await openJoinPanel(session, other!.uid);
    expect(await panel.locator('h3').textContent()).toBe('Will they join you?');
    expect(await panel.locator('.join-row[data-kind="transfer"] .join-label').textContent()).toBe(
      'Transfer interest',
    );
    expect(await panelVerdict(panel, 'transfer')).toEqual(cell);
    // A player of a club, not on loan there: the loan verdict is not registered yet and stays unknown.
    expect((await panelVerdict(panel, 'loan')).text).toBe('Unknown');
    await panel.scrollIntoViewIfNeeded();
    await mkdir(RESULTS, { recursive: true });
    await session.page.screenshot({ path: `${RESULTS}verdicts-profile-1280x800.png` });
    const cut = await panel.evaluate((element) =>
      [element, ...element.querySelectorAll<HTMLElement>('*')]
        .filter(
          (part) =>
            part.scrollWidth > part.clientWidth + 1 || part.getBoundingClientRect().right > window.innerWidth,
        )
        .map((part) => part.outerHTML.slice(0, 80)),
    );
    expect(cut).toEqual([]);
    await backToList(session);
    await clearSearch(session);
    expect(session.pageErrors).toEqual([]);
  });

  it('list the interested player under the filter "Interested", and his profile says "Interested"', async () => {
    const interested = world.filter((verdict) => verdict.cls === 'interested').map((verdict) => verdict.uid);
    expect(interested.length).toBeGreaterThan(0);
    await session.page.getByTestId('filters-button').click();
    const dialog = session.page.getByRole('dialog', { name: 'Filter players' });
    await dialog.waitFor();
    await dialog
      .getByRole('group', { name: 'Transfer interest' })
      .getByRole('button', { name: 'Interested', exact: true })
      .click();
    await dialog.getByRole('button', { name: /^Show [\d,]+ players?$/ }).click();
    await dialog.waitFor({ state: 'detached' });
    const uids = async () =>
      (
        await session.page
          .locator(rowSelector)
          .evaluateAll((rows) => rows.map((row) => row.getAttribute('data-uid')))
      )
        .map(Number)
        .sort();
    await expect.poll(uids, { timeout: 30_000 }).toEqual([...interested].sort());

    const panel = await openJoinPanel(session, interested[0]!);
    expect(await panelVerdict(panel, 'transfer')).toEqual(
      cellOf(world.find((v) => v.uid === interested[0])!),
    );
    expect(session.pageErrors).toEqual([]);
  });
});

describe('without the test switch, the transfer check', () => {
  const session = fullLensSession(PLAYERS, { env: { [SWITCH]: '' } }, GAME_ARGS);

  it('says the game build cannot be checked', async () => {
    await session.page.waitForSelector(rowSelector);
    await showInterestColumn(session.page);
    await expect
      .poll(() => statusOf(session).textContent(), { timeout: 30_000 })
      .toBe('Transfer interest: this game build cannot be checked');
    // The interest cells say why they hold no answer.
    const cell = session.page.locator(`${rowSelector} td[data-col="interest27"] span`).first();
    expect(await cell.getAttribute('title')).toBe('this game build cannot be checked');
    expect(await session.page.getByTestId('transfer-sweep').count()).toBe(0);
    expect(session.pageErrors).toEqual([]);
  });
});
