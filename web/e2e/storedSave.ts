import { execFileSync } from 'node:child_process';
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import type { Page } from 'playwright-core';
import { expect } from 'vitest';

// A stored save as the program would find it in its data folder, built without the game: the per-save
// migrations in order, the schema version they reach, then the rows a test puts in.

const migrationsDir = fileURLToPath(new URL('../../native/src/db/migrations/save', import.meta.url));

/** Writes a save at `path` with every per-save migration applied, then runs `rows` (SQL) in it. */
export function buildStoredSave(path: string, rows: string): void {
  const files = readdirSync(migrationsDir)
    .filter((name) => name.endsWith('.sql'))
    .sort();
  const script = [
    ...files.map((name) => readFileSync(join(migrationsDir, name), 'utf8')),
    `CREATE TABLE schema_version (component TEXT PRIMARY KEY, version INTEGER NOT NULL);
     INSERT INTO schema_version VALUES ('save', ${files.length});
     ${rows}`,
  ].join('\n;\n');
  execFileSync('sqlite3', [path], { input: script });
}

/** A manager's job at the club `clubId` as the save's roster (`save_meta.manager_roster`) stores it: his primary job. */
export function clubJob(clubId: number) {
  return {
    entity_id: clubId,
    club_id: clubId,
    club_name: null,
    nation_id: null,
    nation_name: null,
    primary: true,
    manual: false,
  };
}

/** The one save a read stored in the program's data folder `dataDir`. */
export function readSave(dataDir: string): string {
  const saves = join(dataDir, 'saves');
  const files = readdirSync(saves, { recursive: true, encoding: 'utf8' }).filter((file) =>
    file.endsWith('.sqlite'),
  );
  expect(files).toHaveLength(1);
  return join(saves, files[0]!);
}

/**
 * Opens the page at `url` on the stored save: the first start's questions answered and `storage` put in local
 * storage before the page loads, then the Full lens picked and the app shown.
 */
export async function openStoredSave(
  page: Page,
  url: string,
  storage: Record<string, string> = {},
): Promise<void> {
  await page.addInitScript((entries) => {
    window.localStorage.setItem('fmt_lang_setup', '1');
    window.localStorage.setItem('fmt_discord_seen', '1');
    for (const [key, value] of Object.entries(entries)) window.localStorage.setItem(key, value);
  }, storage);
  await page.goto(url);
  await page
    .locator('[data-lens="full"] button, button[data-lens="full"]')
    .first()
    .click({ timeout: 20_000 });
  await page.waitForSelector('.app-frame[data-phase="app"]', { timeout: 15_000 });
}
