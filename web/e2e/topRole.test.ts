import { execFileSync } from 'node:child_process';
import type { Request } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { ROLE_RECORDS } from '../src/roles/catalogueData';
import { fullLensSession, rowSelector } from './playerView';
import { readSave } from './storedSave';

// The whole-save Top Role figures of a stored save come from the page's own catalogue with the user's weights:
// a save whose figures are gone, opened again with weights in local storage, is ranked by them.

const session = fullLensSession(3000);

/** Forgets every best-role figure of the stored save, as a save stored before the figures existed. */
function forgetTopRoleFigures(file: string): void {
  const columns = execFileSync('sqlite3', [file, "SELECT name FROM pragma_table_info('player')"], {
    encoding: 'utf8',
  })
    .split('\n')
    .filter((name) => name.startsWith('top_'));
  expect(columns).toEqual(expect.arrayContaining(['top_ip_pct', 'top_oop_pct']));
  const sql = `PRAGMA busy_timeout = 10000; UPDATE player SET ${columns.map((c) => `${c} = NULL`).join(', ')};`;
  execFileSync('sqlite3', [file, sql]);
}

// Every in-possession role but the poacher weighs nothing, and he only his finishing: the best in-possession
// role of anyone the poacher's slots reach is the poacher.
const USER_WEIGHTS = Object.fromEntries(
  ROLE_RECORDS.filter((role) => role.phase === 'IP').map((role) => [
    role.id,
    role.id === 'Poacher' ? { Finishing: 100 } : {},
  ]),
);

interface ListRow {
  uid: number;
  best_position_short?: string | null;
  top_ip_pct?: number | null;
}

function listRows(body: unknown): ListRow[] {
  if (Array.isArray(body)) return body as ListRow[];
  const rows = (body as { rows?: unknown } | null)?.rows;
  return Array.isArray(rows) ? (rows as ListRow[]) : [];
}

// The striker the list showed with the text of his in-possession role, and every row the list was answered.
let strikerShown: { uid: number; text: string } | null = null;
let listedRows: ListRow[] = [];

describe('the whole-save Top Role figures', () => {
  it('are asked of the page catalogue with the user weights when a stored save without them is opened', async () => {
    await session.game.stop();
    forgetTopRoleFigures(readSave(session.backend.dataDir));
    await session.page.evaluate((weights) => {
      window.localStorage.setItem('fmt_role_weights', JSON.stringify(weights));
    }, USER_WEIGHTS);

    const precomputed: Request[] = [];
    session.page.on('request', (request) => {
      if (request.url().endsWith('/ipc/db_precompute_top_role')) precomputed.push(request);
    });
    const rowsAnswers: ListRow[][] = [];
    session.page.on('response', (response) => {
      if (!/\/ipc\/db_query_players(_counted)?$/.test(response.url())) return;
      void response.json().then(
        (body: unknown) => rowsAnswers.push(listRows(body)),
        () => {},
      );
    });

    await session.page.reload();
    await session.page.waitForSelector('.lens-choice h1', { timeout: 60_000 });
    expect(precomputed.length).toBeGreaterThan(0);
    const { catalog } = precomputed[0]!.postDataJSON() as {
      catalog: { roles: Array<{ id: string; weights: Array<[string, number]> }>; roles_by_slot: object };
    };
    const weightsOf = (id: string) => catalog.roles.find((role) => role.id === id)?.weights;
    expect(weightsOf('Poacher')).toEqual([['Finishing', 100]]);
    expect(weightsOf('CentreForward')).toEqual([]);
    expect(weightsOf('OPCentreForward')!.length).toBeGreaterThan(0);
    expect(Object.keys(catalog.roles_by_slot)).toEqual(expect.arrayContaining(['WBL', 'WBR']));

    await session.page
      .locator('.lens-choice [data-lens="full"] button, .lens-choice button[data-lens="full"]')
      .first()
      .click();
    await session.page.waitForSelector(rowSelector, { timeout: 30_000 });
    await session.page.waitForFunction(() =>
      document.querySelector('[data-testid="player-table"] .role-line.ip'),
    );

    // The page rates a shown striker by the user's weights: the poacher is the one in-possession role his
    // slots reach that weighs anything.
    const rows = rowsAnswers.flat();
    const shown = new Set(
      await session.page
        .locator(rowSelector)
        .evaluateAll((trs) => trs.map((tr) => Number(tr.getAttribute('data-uid')))),
    );
    const striker = rows.find((row) => row.best_position_short === 'ST' && shown.has(row.uid));
    expect(striker).toBeDefined();
    const line = session.page.locator(`${rowSelector}[data-uid="${striker!.uid}"] .role-line.ip`);
    await line.waitFor({ timeout: 15_000 });
    expect(await line.locator('.role-name').textContent()).toBe('Poacher');
    strikerShown = { uid: striker!.uid, text: (await line.textContent()) ?? '' };
    listedRows = rows;
    expect(session.pageErrors).toEqual([]);
  }, 180_000);

  it('are stored by the back end as the page rates them', () => {
    // The latest answer for each player: the rows read after the figures were worked out.
    const latest = new Map(listedRows.map((row) => [row.uid, row]));
    expect([...latest.values()].some((row) => typeof row.top_ip_pct === 'number')).toBe(true);
    const striker = latest.get(strikerShown!.uid)!;
    expect(striker.top_ip_pct).toBeGreaterThan(0);
    expect(strikerShown!.text).toContain(`${striker.top_ip_pct!.toFixed(2)}%`);
  });
});
