import { execFile } from 'node:child_process';
import { readdir } from 'node:fs/promises';
import { join } from 'node:path';
import { promisify } from 'node:util';
import { describe, expect, it } from 'vitest';
import { FALLBACK_FOG_SALT, attributeDisplay, fogForRow, type FogRecord } from '../src/scout/fog';
import { callCommand } from './backend';
import { fullLensSession, rowSelector } from './playerView';

// The Scout lens on a save whose scouting knowledge is missing: the banner offers to store it from the running
// game, and the table's attribute cells then show the ranges the installation's salt places.

const run = promisify(execFile);
const ATTRIBUTES = ['Finishing', 'Passing', 'Heading', 'Tackling'];

function ipc<T>(command: string, args: object = {}): Promise<T> {
  return callCommand<T>(session.backend, command, args);
}

async function saveFiles(dir: string): Promise<string[]> {
  const found: string[] = [];
  for (const entry of await readdir(dir, { withFileTypes: true })) {
    const path = join(dir, entry.name);
    if (entry.isDirectory()) found.push(...(await saveFiles(path)));
    else if (entry.name.endsWith('.sqlite') && entry.name !== 'global.sqlite') found.push(path);
  }
  return found;
}

const session = fullLensSession(2000);

describe('the Scout lens', () => {
  it('offers to populate a save without knowledge and stores it from the running game', async () => {
    // The save as one read before knowledge was part of a read.
    const saves = await saveFiles(session.backend.dataDir);
    expect(saves).toHaveLength(1);
    await run('sqlite3', [
      saves[0]!,
      'UPDATE scout_meta SET populated = 0, player_count = 0, populated_at = NULL; ' +
        'UPDATE player SET knowledge_level = 0, scout_percentile = 0;',
    ]);
    const { page } = session;
    await page.evaluate(
      ([salt, columns]) => {
        localStorage.setItem('fmt_fog_salt', salt);
        localStorage.setItem('fmt_cols', columns);
      },
      [FALLBACK_FOG_SALT, JSON.stringify(ATTRIBUTES.map((key) => `a:${key}`))] as const,
    );
    await page.reload();
    await page.waitForSelector('.lens-choice h1', { timeout: 30_000 });
    await page
      .locator('.lens-choice [data-lens="scout"] button, .lens-choice button[data-lens="scout"]')
      .first()
      .click();
    const banner = page.getByRole('region', { name: 'Scouting knowledge' });
    await banner.waitFor({ timeout: 30_000 });
    expect(await banner.textContent()).toContain('every player shows as unscouted');

    await banner.getByRole('button', { name: 'Populate now' }).click();
    await banner.waitFor({ state: 'detached', timeout: 60_000 });
    const status = await ipc<{ populated: boolean; count: number; populated_at: string | null }>(
      'scout_status',
    );
    expect(status.populated).toBe(true);
    expect(status.count).toBeGreaterThan(0);
    expect(status.populated_at).toMatch(/^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ$/);
    expect(session.pageErrors).toEqual([]);
  });

  it('shows in the attribute cells the ranges the salt gives', async () => {
    const { page } = session;
    // A player the scouts have not reached, found by name in the list.
    const [unscouted] = await ipc<Array<{ uid: number; common_name: string | null }>>('db_query_players', {
      filter: {
        attr_minimums: [],
        scout_unknown_only: true,
        sort_by: 'name',
        sort_dir: 'asc',
        offset: 0,
        limit: 1,
      },
    });
    expect(unscouted?.common_name).toBeTruthy();
    await page.getByRole('searchbox', { name: 'Search players…' }).fill(unscouted!.common_name!);
    await page.waitForSelector(`${rowSelector}[data-uid="${unscouted!.uid}"]`, { timeout: 30_000 });
    await page.waitForFunction(
      (selector) =>
        ![...document.querySelectorAll(`${selector} td[data-col="a:Finishing"]`)].some(
          (td) => td.textContent === '…',
        ),
      rowSelector,
      { timeout: 30_000 },
    );
    const rows = await page.locator(rowSelector).evaluateAll(
      (trs, keys) =>
        trs.slice(0, 40).map((tr) => ({
          uid: Number(tr.getAttribute('data-uid')),
          cells: keys.map((key) => tr.querySelector(`td[data-col="a:${key}"]`)?.textContent ?? null),
        })),
      ATTRIBUTES,
    );
    expect(rows.length).toBeGreaterThan(0);
    let ranges = 0;
    for (const row of rows) {
      const profile = await ipc<FogRecord & { is_ours: boolean }>('db_query_player_tessary', {
        uid: row.uid,
      });
      const fog = profile.is_ours ? {} : fogForRow(profile);
      const truth = new Map(profile.attributes.map((entry) => [entry.attr_key, entry.true_value]));
      const expected = ATTRIBUTES.map((key) => {
        const value = truth.get(key);
        if (value === undefined) return '—';
        const shown = attributeDisplay(value, fog[key], 'scout').display;
        if (shown.includes('–')) ranges++;
        return shown === '-' ? '—' : shown;
      });
      expect(row.cells, `uid ${row.uid}`).toEqual(expected);
    }
    expect(ranges).toBeGreaterThan(0);
  });
});
