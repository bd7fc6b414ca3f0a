import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { callCommand } from './backend';
import { enterFullLens, startReadSession, type ReadSession } from './playerView';

// The Nation view on a save the program read from the synthetic game, whose human manager also manages a
// national team.

let session: ReadSession;
let page: Page;

const header = '.nation-page .nation-head-line';

async function levelButton(label: string) {
  await page.locator('.nation-levels button', { hasText: new RegExp(`^${label}$`) }).click();
  await page.waitForFunction(
    () => !document.querySelector('.nation-pool')?.textContent?.includes('Loading pool'),
  );
}

beforeAll(async () => {
  session = await startReadSession(2000);
  ({ page } = session);
  await enterFullLens(page);
}, 240_000);

afterAll(async () => {
  await session?.stop();
});

describe('the Nation view', () => {
  it('pins the user nation above all nations', async () => {
    await page.locator('.app-header button[data-view="nation"]').first().click();
    await page.waitForSelector('.nation-directory .natdir-card', { timeout: 30_000 });
    await page.waitForSelector('[data-section="yours"] .natdir-card', { timeout: 15_000 });
    expect(await page.locator('.nation-directory').textContent()).toContain('Your nation');
    expect(await page.locator('.nation-directory').textContent()).toContain('All nations');
    expect(await page.locator('[data-section="yours"]').textContent()).toContain('★ Yours');
  });

  it('shows a pinned nation header counts and its table tags', async () => {
    await page.locator('[data-section="yours"] .natdir-card').first().click();
    await page.waitForSelector(header, { timeout: 15_000 });
    await levelButton('Senior');
    const line = (await page.locator(header).textContent()) ?? '';
    const counts = /National team · (\d+) eligible · (\d+) called up/.exec(line);
    expect(counts).not.toBeNull();
    expect(Number(counts![1])).toBeGreaterThan(0);
    const tabs = (await page.locator('.nation-pool [role="tablist"]').textContent()) ?? '';
    expect(tabs).toContain(`Eligibility pool · ${counts![1]}`);
    expect(tabs).toContain(`Called up · ${counts![2]}`);
    await page.locator('.nation-pool button[role="tab"]', { hasText: /^Eligibility pool/ }).click();
    await page.waitForSelector('.nation-pool td .tag', { timeout: 15_000 });
    // The extra column: verdict tags when the nation has no directory strength, the measure against it otherwise.
    const tags = await page.locator('.nation-pool td .tag').allTextContents();
    expect(tags.length).toBeGreaterThan(0);
    for (const tag of tags)
      expect(tag).toMatch(
        /^(Capped|Eligible now|Potential|Not eligible|Unverified)( · verify)?$|^(above|at level|below)$/,
      );
    // The synthetic manager's national job is detected, not added by hand, and the save names no managed
    // nation: the nation is pinned as the user's but offers no planning tabs.
    const scope = await page.evaluate(() => document.querySelector('.nation-plan-tabs') !== null);
    expect(scope).toBe(false);
  });

  it('offers "Load from FM now" on a level without a call-up and reads the squads again', async () => {
    let empty: string | null = null;
    for (const level of ['U17', 'U19', 'U21', 'Senior']) {
      await levelButton(level);
      await page.locator('.nation-pool button[role="tab"]', { hasText: /^Called up/ }).click();
      if ((await page.locator('.nation-empty button', { hasText: 'Load from FM now' }).count()) > 0) {
        empty = level;
        break;
      }
    }
    expect(empty, 'a level of the managed nation without a call-up').not.toBeNull();
    expect(await page.locator('.nation-empty').textContent()).toContain("call-up isn't loaded yet");
    await page.locator('.nation-empty button', { hasText: 'Load from FM now' }).click();
    // The button reads the squads from the game and comes back when the squad is read again.
    await page.waitForFunction(
      () => !document.querySelector('.nation-pool')?.textContent?.includes('Reading squads from FM'),
      undefined,
      { timeout: 30_000 },
    );
    expect(await page.locator('.nation-pool').textContent()).toMatch(/Called up · \d+/);
  });

  it('returns to the directory with "Find another nation"', async () => {
    await page.getByRole('button', { name: 'Find another nation' }).click();
    await page.waitForSelector('.nation-directory .natdir-card', { state: 'visible', timeout: 15_000 });
  });

  it('shows the call-up plan lanes once the save names the nation as managed', async () => {
    const human = await callCommand<{ roster: { nation_id: number | null }[] }>(
      session.backend,
      'db_query_human_managed',
      {},
    );
    const nationId = human.roster.find((job) => job.nation_id !== null)!.nation_id!;
    await callCommand(session.backend, 'db_set_managed_nation', { nationId });
    await page.reload();
    // The page reopens the save and asks for the lens again (the language was chosen before).
    await page
      .locator('.lens-choice [data-lens="full"] button, .lens-choice button[data-lens="full"]')
      .first()
      .click({ timeout: 30_000 });
    await page.waitForSelector('.app-frame[data-phase="app"]', { timeout: 15_000 });
    await page.locator('.app-header button[data-view="nation"]').first().click();
    await page.waitForSelector('[data-section="yours"] .natdir-card', { timeout: 30_000 });
    await page.locator('[data-section="yours"] .natdir-card').first().click();
    await page.waitForSelector('.nation-plan-tabs', { timeout: 15_000 });
    expect(await page.locator('.nation-page').textContent()).toContain('★ Your nation');
    await page.locator('.nation-plan-tabs button', { hasText: 'Call-up plan' }).click();
    await page.waitForSelector('.callup-lanes', { timeout: 15_000 });
    const lanes = await page.locator('.callup-lane h4').allTextContents();
    expect(lanes.map((lane) => lane.replace(/ · \d+$/, ''))).toEqual([
      'Squad',
      'Standby',
      'Phase out',
      'Blood',
    ]);
    expect(await page.locator('.callup-card').count()).toBeGreaterThan(0);
  }, 120_000);
});
