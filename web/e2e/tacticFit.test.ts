import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { afterAll, describe, expect, it } from 'vitest';
import { fullLensSession } from './playerView';
import { syntheticProgram } from './syntheticGame';

// A tactic imported through the open dialog into a save read from the synthetic game: the user's squad placed
// into its slots, and the signings within reach searched slot by slot.

const folder = mkdtempSync(join(tmpdir(), 'tessary-tactic-fit-'));
const tacticFile = join(folder, 'Fit 4-4-2.fmf');
execFileSync(join(dirname(syntheticProgram), 'tactic_file'), [tacticFile]);
const script = join(folder, 'dialogs.txt');
writeFileSync(script, `${tacticFile}\n`);

const session = fullLensSession(2000, { env: { TESSARY_DIALOG_SCRIPT: script } });
afterAll(() => rmSync(folder, { recursive: true, force: true }));

async function openTab(name: string) {
  const tab = session.page.locator('.tc-view [role="tab"]', { hasText: name });
  if ((await tab.count()) > 0) await tab.first().click();
}

describe("an imported tactic's squad fit and recruitment", () => {
  it('places the squad into every slot under a headline', async () => {
    const page = session.page;
    await page.locator('.app-header button[data-view="tactics"]').first().click();
    await page.waitForSelector('.tc-view', { timeout: 15_000 });
    await page.locator('.tc-view').getByRole('button', { name: 'Import tactic…' }).click();
    const row = page.locator('.tc-row-main', { hasText: 'Fit 4-4-2' });
    await row.waitFor({ timeout: 15_000 });
    await row.click();

    await openTab('Squad fit');
    const fit = page.getByTestId('squad-fit');
    await fit.waitFor({ timeout: 30_000 });
    expect(await fit.locator('.tc-fit-head').textContent()).toMatch(/^IP fit \d+% · OOP fit \d+%$/);
    expect(await fit.locator('tbody tr').count()).toBe(11);
    const positions = await fit.locator('tbody tr td:first-child').allTextContents();
    expect(positions).toEqual(['GK', 'DR', 'DCR', 'DCL', 'DL', 'MR', 'MCR', 'MCL', 'ML', 'STCR', 'STCL']);
    expect(await fit.locator('tbody tr[title="Open player"]').count()).toBeGreaterThan(0);
    expect(session.pageErrors).toEqual([]);
  });

  it('searches a section per slot with a known role', async () => {
    const page = session.page;
    await openTab('Recruit');
    const recruit = page.getByTestId('tactic-recruit');
    await recruit.waitFor({ timeout: 30_000 });
    expect(await recruit.locator('.tc-recruit-slot').count()).toBe(11);
    await expect.poll(() => recruit.locator('[role="status"]').count(), { timeout: 60_000 }).toBe(0);
    const sections = recruit.locator('.tc-recruit-slot');
    let searched = 0;
    for (let i = 0; i < 11; i++) {
      const section = sections.nth(i);
      const head = (await section.locator('h4').textContent()) ?? '';
      const tables = await section.locator('table').count();
      const none = await section.getByText('No within-reach signings found for this role.').count();
      if (head.includes('Role not recognized')) {
        expect(tables + none).toBe(0);
      } else {
        expect(tables + none).toBe(1);
        searched++;
      }
    }
    expect(searched).toBeGreaterThan(0);
    expect(session.pageErrors).toEqual([]);
  });

  it('shows the notice in the Moneyball lens', async () => {
    const page = session.page;
    await page.locator('.app-header [data-lens="moneyball"]').first().click();
    await page.waitForSelector('.tc-view .notice', { timeout: 15_000 });
    expect(await page.locator('.tc-view .notice').first().textContent()).toContain(
      "Moneyball mode doesn't show",
    );
    expect(await page.getByTestId('tactic-recruit').count()).toBe(0);
    expect(session.pageErrors).toEqual([]);
  });
});
