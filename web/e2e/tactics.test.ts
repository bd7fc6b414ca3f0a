import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { afterAll, describe, expect, it } from 'vitest';
import { callCommand } from './backend';
import { fullLensSession } from './playerView';
import { syntheticProgram } from './syntheticGame';

// Tactics imported from the game's tactic files into a save the program read from the synthetic game: on the
// Tactics view and through the XI workbench, the open dialog answered by a script.

const folder = mkdtempSync(join(tmpdir(), 'tessary-tactics-'));
const tacticTool = join(dirname(syntheticProgram), 'tactic_file');
const viewFile = join(folder, '4-4-2 Test.fmf');
const benchFile = join(folder, 'Wide 4-4-2.fmf');
execFileSync(tacticTool, [viewFile]);
execFileSync(tacticTool, [benchFile]);
const script = join(folder, 'dialogs.txt');
// The first dialog opens from the Tactics view, the second from the workbench.
writeFileSync(script, `${viewFile}\n${benchFile}\n`);

const session = fullLensSession(2000, { env: { TESSARY_DIALOG_SCRIPT: script } });
afterAll(() => rmSync(folder, { recursive: true, force: true }));

const workbench = '[data-testid="xi-workbench"]';

interface Listed {
  name: string;
  slots: unknown[];
}

describe('imported tactics', () => {
  it('the header opens the Tactics view, which imports a tactic and draws its formation', async () => {
    const page = session.page;
    await page.locator('.app-header button[data-view="tactics"]').first().click();
    await page.waitForSelector('.tc-view', { timeout: 15_000 });
    await page.getByText('No tactics imported yet.', { exact: false }).waitFor({ timeout: 15_000 });

    await page.locator('.tc-view').getByRole('button', { name: 'Import tactic…' }).click();
    const row = page.locator('.tc-row-main', { hasText: '4-4-2 Test' });
    await row.waitFor({ timeout: 15_000 });
    expect(await row.textContent()).toContain('11 slots');
    await row.click();

    const pitch = page.getByTestId('tactic-pitch');
    await pitch.waitFor({ timeout: 15_000 });
    expect(await pitch.locator('.tc-slot').count()).toBe(11);
    const keeper = pitch.locator('.tc-slot[data-slot="0"]');
    expect(await keeper.locator('.tc-token').textContent()).toBe('NNGGK');
    expect(
      await keeper.evaluate((el) => [(el as HTMLElement).style.left, (el as HTMLElement).style.top]),
    ).toEqual(['50%', '92%']);
    expect(await keeper.locator('.tc-label').textContent()).toBe('No-Nonsense Goalkeeper');
    const cells = await page.locator('.tc-table tbody tr td:first-child').allTextContents();
    expect(cells).toEqual(['GK', 'DR', 'DCR', 'DCL', 'DL', 'MR', 'MCR', 'MCL', 'ML', 'STCR', 'STCL']);

    const asked = readFileSync(`${script}.log`, 'utf8').trim().split('\n');
    expect(JSON.parse(asked[0]!)).toMatchObject({ dialog: 'open', filter: 'FM tactic', extensions: ['fmf'] });
    expect(session.pageErrors).toEqual([]);
  });

  it('the Analysis view offers the imported tactic to analyse for', async () => {
    const page = session.page;
    await page.locator('.app-header button[data-view="analysis"]').first().click();
    const choice = page.locator('.an-shape select');
    await choice.waitFor({ timeout: 30_000 });
    expect(await choice.locator('option').allTextContents()).toContain('4-4-2 Test');
  });

  it("the managed club's workbench imports a tactic through the dialog and applies its shape", async () => {
    const page = session.page;
    await page.locator('.app-header button[data-view="player"]').first().click();
    await page.locator('.yours-chip.club').first().click();
    await page.waitForSelector(workbench, { timeout: 30_000 });
    const bench = page.locator(workbench);
    const importButton = bench.getByRole('button', { name: 'Import tactic…' });
    expect(await importButton.isDisabled()).toBe(false);
    await importButton.click();

    const ip = bench.locator('select[aria-label="IP"]');
    await expect.poll(() => ip.inputValue(), { timeout: 15_000 }).toBe('Wide 4-4-2');
    expect(await bench.locator('select[aria-label="OOP"]').inputValue()).toBe('Wide 4-4-2');
    expect(await bench.locator('.xi-slot').count()).toBe(11);
    expect(await bench.locator('[role="alert"]').count()).toBe(0);

    const listed = await callCommand<Listed[]>(session.backend, 'db_list_imported_tactics', {});
    expect(listed.map((tactic) => tactic.name).sort()).toEqual(['4-4-2 Test', 'Wide 4-4-2']);
    expect(listed.every((tactic) => tactic.slots.length === 11)).toBe(true);
    expect(session.pageErrors).toEqual([]);
  });
});
