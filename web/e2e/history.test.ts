import { describe, expect, it } from 'vitest';
import { formatGameDate } from '../src/data/gameDate';
import { callCommand } from './backend';
import { fullLensSession, rowSelector } from './playerView';

// The profile's history panels on a save the program read twice from the synthetic game: the Progression
// panel, scout notes added and deleted through the panel, the season's header line and, in the Moneyball
// arrangement, the efficiency ring.

const READ_TIMEOUT_MS = 120_000;
const profile = '[data-testid="tessary"]';

function ipc<T>(command: string, args: object = {}): Promise<T> {
  return callCommand<T>(session.backend, command, args);
}

interface Profile {
  uid: number;
  injury_type: string | null;
  is_player_coach?: boolean | null;
  condition?: number | null;
  value_native: number | null;
  stats: { apps: number | null; minutes: number | null; avg_rating: number | null } | null;
}

const session = fullLensSession(2000);

describe('the profile history panels', () => {
  let uid = 0;
  let gameDate: number | null = null;
  // The page's own read status: the second read happens behind its back.
  let pageDate: number | null = null;

  it('picks a player who played this season and shortlists him, so that the next read records his history', async () => {
    const uids = await session.page
      .locator(rowSelector)
      .evaluateAll((rows) => rows.map((r) => Number(r.getAttribute('data-uid'))));
    for (const candidate of uids.slice(0, 60)) {
      const record = await ipc<Profile>('db_query_player_tessary', { uid: candidate });
      const stats = record.stats;
      if (
        stats &&
        (stats.minutes ?? 0) > 0 &&
        stats.avg_rating !== null &&
        // A match day passes over the injured and the player-coaches.
        !record.injury_type &&
        !record.is_player_coach &&
        record.condition !== null &&
        record.value_native !== 300_000_000 &&
        record.value_native
      ) {
        uid = candidate;
        break;
      }
    }
    expect(uid).toBeGreaterThan(0);
    await session.page.locator(`${rowSelector}[data-uid="${uid}"]`).dblclick();
    await session.page.waitForSelector('[data-testid="progression-panel"]', { timeout: 15_000 });
    const before = await ipc<{ tracked: boolean }>('db_query_player_progression', { uid });
    if (!before.tracked) {
      await session.page.locator(`${profile} .dbar`).getByRole('button', { name: 'Shortlist' }).click();
      await expect
        .poll(async () => (await ipc<{ tracked: boolean }>('db_query_player_progression', { uid })).tracked, {
          timeout: 15_000,
        })
        .toBe(true);
    }
    await session.page.getByRole('button', { name: 'Results' }).click();
    await session.page.waitForSelector(rowSelector, { timeout: 15_000 });
  });

  it(
    'reads the save again a month later, after every player lost a point of ability',
    async () => {
      pageDate = (await ipc<{ game_date_packed: number | null }>('db_query_read_status')).game_date_packed;
      expect(await session.game!.ask('age 100000')).toBe('done');
      expect(await session.game!.ask('days 30')).toBe('done');
      await ipc('load_game', { activeHint: null });
      const status = await ipc<{ game_date_packed: number | null }>('db_query_read_status');
      gameDate = status.game_date_packed;
      expect(formatGameDate(gameDate)).toBeTruthy();
    },
    READ_TIMEOUT_MS,
  );

  it('shows the Progression panel with its dates and the ability lost as a recent change', async () => {
    await session.page.locator(`${rowSelector}[data-uid="${uid}"]`).dblclick();
    await session.page.waitForSelector('[data-testid="progression-panel"]', { timeout: 15_000 });
    const progression = await ipc<{
      tracked_since: number | null;
      scalars: Array<{ date_packed: number; ca: number }>;
    }>('db_query_player_progression', { uid });
    const since = formatGameDate(progression.tracked_since)!;
    expect(progression.scalars).toHaveLength(2);
    const panel = session.page.getByTestId('progression-panel');
    expect(await panel.textContent()).toContain(`tracked since ${since} · re-read the save to update`);
    const chart = (await panel.locator('svg').first().textContent()) ?? '';
    expect(chart).toContain(since);
    expect(chart).toContain(formatGameDate(gameDate));
    const [first, last] = progression.scalars;
    const row = (await panel.locator('.prog-recent .prog-row').first().textContent()) ?? '';
    expect(row).toContain('▼');
    expect(row).toContain(`Ability ${first!.ca} → ${last!.ca}`);
    expect(row).toContain(formatGameDate(gameDate));
  });

  it('adds a note through the panel and deletes it again', async () => {
    const notes = session.page.getByTestId('scout-notes');
    await notes.getByPlaceholder('Add a scouting note…').fill('  Reads the game early  ');
    await notes.getByRole('button', { name: 'Add', exact: true }).click();
    await notes.locator('.scoutnote-row').first().waitFor({ timeout: 15_000 });
    expect(await notes.locator('.scoutnote-text').first().textContent()).toBe('Reads the game early');
    expect(await notes.locator('.scoutnote-date').first().textContent()).toBe(formatGameDate(pageDate));
    expect(await notes.locator('.panel-head').textContent()).toContain('1 note');
    const stored = await ipc<Array<{ text: string; source: string }>>('db_list_scout_notes', { uid });
    expect(stored.map((n) => [n.text, n.source])).toEqual([['Reads the game early', 'user']]);
    await notes.getByRole('button', { name: 'Delete note' }).click();
    await notes
      .getByText('No notes yet — add scouting impressions, pros and cons.')
      .waitFor({ timeout: 15_000 });
    expect(await ipc<unknown[]>('db_list_scout_notes', { uid })).toEqual([]);
  });

  it('heads the season with appearances and minutes', async () => {
    const record = await ipc<Profile>('db_query_player_tessary', { uid });
    const sub = (await session.page.getByTestId('season-sub').textContent()) ?? '';
    const apps = record.stats!.apps ?? 0;
    expect(
      sub.startsWith(
        `${apps} ${apps === 1 ? 'app' : 'apps'} · ${record.stats!.minutes!.toLocaleString('en-GB')}′`,
      ),
    ).toBe(true);
  });

  it('draws the efficiency ring in the Moneyball arrangement', async () => {
    await session.page.locator('.app-header [data-lens="moneyball"]').first().click();
    await session.page.waitForSelector(
      `${profile}[data-layout="moneyball"] [data-testid="efficiency-panel"] .eff-ring`,
      {
        timeout: 15_000,
      },
    );
    const ring =
      (await session.page.locator('[data-testid="efficiency-panel"] .eff-ring').textContent()) ?? '';
    expect(ring).toMatch(/^\d+output eff\.$/);
    expect(session.pageErrors).toEqual([]);
  });
});
