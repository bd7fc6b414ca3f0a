import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { callCommand } from './backend';
import { enterFullLens, rowSelector, startReadSession, type ReadSession } from './playerView';

// The Nation view on a save the program read from the synthetic game, whose human manager also manages a
// national team.

let session: ReadSession;
let page: Page;

const header = '.nation-page .nation-head-figures';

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
    // The newer layout shows the header's facts as figures.
    const figure = async (id: string) =>
      (await page.locator(`${header} [data-figure="${id}"] dd`).textContent()) ?? '';
    const eligible = await figure('eligible');
    const called = await figure('called');
    expect(eligible).toMatch(/^\d+$/);
    expect(called).toMatch(/^\d+$/);
    expect(Number(eligible)).toBeGreaterThan(0);
    expect(await figure('strength')).toMatch(/^(\d+|Unknown)$/);
    const tabs = (await page.locator('.nation-pool [role="tablist"]').textContent()) ?? '';
    expect(tabs).toContain(`Eligibility pool · ${eligible}`);
    expect(tabs).toContain(`Called up · ${called}`);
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

  it('filters the pool through the player list’s dialog and shows the filter as a chip', async () => {
    await levelButton('Senior');
    const tab = page.locator('.nation-pool button[role="tab"]', { hasText: /^Eligibility pool/ });
    await tab.click();
    // The pool's count shows once its players are read, which takes a while on a loaded machine.
    await page
      .locator('.nation-pool button[role="tab"]', { hasText: /^Eligibility pool · [1-9]/ })
      .waitFor({ timeout: 30_000 });
    const total = Number(/Eligibility pool · (\d+)/.exec((await tab.textContent()) ?? '')![1]);
    expect(total).toBeGreaterThan(0);
    await page.locator('[data-testid="nation-filters-button"]').click();
    const dialog = page.locator('.fmt-filter-panel');
    await dialog.waitFor({ timeout: 15_000 });
    expect(await dialog.textContent()).not.toContain('Nationality — pick any');
    expect(await dialog.textContent()).not.toContain('Release clause');
    await dialog.locator('button.fmt-fp-section[data-section="physical"]').click();
    await dialog.locator('input[aria-label="Age from"]').fill('40');
    await dialog.getByRole('button', { name: 'Apply filters' }).click();
    await page.waitForSelector('.nation-pool [data-chip="age"]', { timeout: 15_000 });
    expect(await page.locator('.nation-pool [data-chip="age"]').textContent()).toContain('40–45');
    expect(await page.locator('[data-testid="nation-filters-button"]').textContent()).toBe('Filters · 1');
    const narrowed = /Eligibility pool · (\d+) of (\d+)/.exec((await tab.textContent()) ?? '');
    expect(narrowed).not.toBeNull();
    expect(Number(narrowed![2])).toBe(total);
    expect(Number(narrowed![1])).toBeLessThan(total);
    await page.locator('.nation-pool [aria-label="Clear Age"]').click();
    await page.waitForSelector('.nation-pool [data-chip="age"]', { state: 'detached' });
    expect(await tab.textContent()).toBe(`Eligibility pool · ${total}`);
  });

  it('lists the best eligible players per position with their call-up marks', async () => {
    const tab = page.locator('.nation-pool button[role="tab"]', { hasText: /^Best per position$/ });
    expect(await tab.getAttribute('title')).toBe(
      'The strongest eligible players at every position, ranked — for picking a squad position by position',
    );
    await tab.click();
    await page.locator('.nation-best').getByRole('button', { name: 'All positions' }).click();
    await page.waitForSelector('.nation-best .best-rows li .best-entry', { timeout: 15_000 });
    const rows = page.locator('.nation-best .best-rows li');
    expect(await rows.count()).toBeGreaterThan(1);
    for (const row of await rows.all())
      expect(await row.locator('.best-entry').count()).toBeLessThanOrEqual(10);
    const marks = await page.locator('.nation-best .best-entry .tag').allTextContents();
    expect(marks.length).toBeGreaterThan(0);
    for (const mark of marks) expect(mark).toMatch(/^(In squad|Not called up|2nd nationality)$/);
    const entries = await page.locator('.nation-best .best-entry').allTextContents();
    for (const entry of entries) expect(entry).toMatch(/ (In squad|Not called up)( 2nd nationality)?$/);
  });

  it('returns to the directory with "Find another nation"', async () => {
    await page.getByRole('button', { name: 'Find another nation' }).click();
    await page.waitForSelector('.nation-directory .natdir-card', { state: 'visible', timeout: 15_000 });
  });

  it('shows the call-up plan lanes once the header switches to the national job', async () => {
    type Scope = {
      managed_club_id: number | null;
      managed_nation_id: number | null;
      roster: { club_id: number | null; nation_name: string | null; nation_id: number | null }[];
    };
    const club = await callCommand<Scope>(session.backend, 'db_query_human_managed', {});
    // The manager holds a club job and a national-team job of the same career, both found in the game.
    expect(club.roster.filter((job) => job.club_id !== null)).toHaveLength(1);
    const national = club.roster.find((job) => job.nation_id !== null && job.club_id === null)!;
    expect(national.nation_name).not.toBeNull();
    expect(club.managed_nation_id).toBeNull();

    const switcher = page.getByRole('button', { name: 'Switch manager' });
    await switcher.click();
    // The switcher lists both jobs.
    expect(await page.locator('.manager-switcher [role="menuitem"]').count()).toBe(2);
    await page.locator('.manager-switcher').getByRole('menuitem', { name: national.nation_name! }).click();
    await page.waitForFunction(
      (stem) => window.localStorage.getItem('fmt_manager_pick') === stem,
      String(national.nation_id),
      { timeout: 30_000 },
    );
    // The switch ends on the player view with the new save's rows.
    await page.waitForSelector(rowSelector, { timeout: 60_000 });
    expect(await switcher.textContent()).toContain(national.nation_name);
    // The national job's own save: the nation is managed, no club is, and the roster still holds both.
    const nation = await callCommand<Scope>(session.backend, 'db_query_human_managed', {});
    expect(nation.managed_club_id).toBeNull();
    expect(nation.managed_nation_id).toBe(national.nation_id);
    expect(nation.roster).toEqual(club.roster);

    await page.locator('.app-header button[data-view="nation"]').first().click();
    const yours = page.locator('[data-section="yours"]');
    await expect
      .poll(async () => ((await yours.count()) > 0 ? await yours.textContent() : ''), { timeout: 30_000 })
      .toContain(national.nation_name!);
    await yours.locator('.natdir-card', { hasText: national.nation_name! }).click();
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
    // The lanes show before the pool has been read; the cards follow it.
    await page.waitForSelector('.callup-card', { timeout: 30_000 });
    expect(await page.locator('.callup-card').count()).toBeGreaterThan(0);
  }, 120_000);

  it('files the call-up plan cards under the depth chart with their fits', async () => {
    // The fits come once the working set's attributes are read; right after the switch the save may still be
    // busy with its precomputes.
    await page.waitForSelector('.callup-card .callup-fit', { timeout: 150_000 });
    const fits = await page.locator('.callup-card .callup-fit').allTextContents();
    for (const fit of fits) expect(fit.trim()).toMatch(/^\d{1,3}%$/);
    const reasons = await page.locator('.callup-card .callup-reasons').allTextContents();
    // Players are filed under the formation's positions (labels such as "D (C)" or "ST"), no longer by group.
    expect(reasons.some((reason) => /(next in line|-choice) (GK|D \(|DM|AM \(|ST)/.test(reason))).toBe(true);
  }, 180_000);

  it('shows the XI workbench and the depth chart on the Tactic tab', async () => {
    await page.locator('.nation-plan-tabs button', { hasText: 'Tactic' }).click();
    await page.waitForSelector('.nation-tactic .xi-workbench', { timeout: 15_000 });
    expect(await page.locator('.nation-tactic .xi-workbench .xi-slot').count()).toBeGreaterThan(0);
    const depth = page.locator('.nation-tactic .squad-depth');
    expect(await depth.locator('h3').textContent()).toBe('Pool depth');
    // The working set is filed under the formation's positions, the called-up players marked.
    expect(await depth.locator('li[data-position] > ol > li').count()).toBeGreaterThan(0);
    const poolMarks = await depth.locator('.mark').count();
    expect(poolMarks).toBeLessThan(await depth.locator('li > ol > li').count());
    expect(await page.locator('.nation-tactic .gaps-targets').count()).toBe(1);
    const called = Number((await page.locator(`${header} [data-figure="called"] dd`).textContent()) ?? '0');
    await depth.locator('.seg button', { hasText: 'Call-ups' }).click();
    expect(await depth.locator('h3').textContent()).toBe('Call-up depth');
    const chips = depth.locator('li[data-position] > ol > li, .depth-misfits > ol > li');
    if (called > 0) {
      // Over the call-up only: every chip is a called-up player and carries the mark.
      expect(await chips.count()).toBeGreaterThan(0);
      expect(await depth.locator('.mark').count()).toBe(await chips.count());
    } else expect(await chips.count()).toBe(0);
  });

  it('exports the managed nation shown list with its call-up plan for an AI', async () => {
    await page.locator('.nation-plan-tabs button', { hasText: /^Pool$/ }).click();
    await page.locator('.nation-pool button[role="tab"]', { hasText: /^Eligibility pool/ }).click();
    await page.waitForFunction(() =>
      /Eligibility pool · [1-9]/.test(
        document.querySelector('.nation-pool [role="tablist"]')?.textContent ?? '',
      ),
    );
    const shown = Number(
      /Eligibility pool · (\d+)/.exec(
        (await page.locator('.nation-pool [role="tablist"]').textContent()) ?? '',
      )![1],
    );
    const name = ((await page.locator('.nation-head h2').textContent()) ?? '').trim();
    // The preview is cut for long documents: the copied text is the whole document.
    await page.evaluate(() => {
      const copied = window as unknown as { copiedExport?: string };
      Object.defineProperty(navigator, 'clipboard', {
        configurable: true,
        value: { writeText: async (text: string) => void (copied.copiedExport = text) },
      });
    });
    await page.locator('.nation-head button', { hasText: 'Export for AI' }).click();
    const dialog = page.getByRole('dialog', { name: 'Export for AI' });
    await dialog.getByTestId('ai-export-preview').waitFor({ timeout: 60_000 });
    const label = `${name} eligibility pool (senior)`;
    expect(await dialog.textContent()).toContain(`${label} · full mode`);
    await dialog.getByRole('button', { name: 'Copy to clipboard' }).click();
    const text = await page.waitForFunction(
      () => (window as unknown as { copiedExport?: string }).copiedExport,
    );
    const exported = JSON.parse((await text.jsonValue()) as string) as {
      scope: { kind: string; label: string; players: number };
      players: unknown[];
      tactic: { formation: string; xi: { cell: string; player: string }[]; depth: unknown[] };
      callup_plan: { level: string; lanes: Record<string, { name: string; reasons: string[] }[]> };
    };
    expect(exported.scope).toEqual({ kind: 'nation', label, players: shown });
    expect(exported.players).toHaveLength(shown);
    // The tactic summary of the nation's own planning scope.
    expect(exported.tactic.formation).not.toBe('');
    expect(exported.tactic.xi).toHaveLength(11);
    expect(exported.tactic.depth.length).toBeGreaterThan(0);
    expect(exported.callup_plan.level).toBe('senior');
    expect(Object.keys(exported.callup_plan.lanes)).toEqual(['SQUAD', 'STANDBY', 'PHASE_OUT', 'BLOOD']);
    const entries = Object.values(exported.callup_plan.lanes).flat();
    for (const entry of entries) expect(entry.reasons.length).toBeGreaterThan(0);
    expect(entries.length).toBeGreaterThan(0);
    await dialog.getByRole('button', { name: 'Close' }).click();
  }, 120_000);
});
