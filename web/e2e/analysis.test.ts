import { describe, expect, it } from 'vitest';
import { callCommand } from './backend';
import { fullLensSession } from './playerView';

// The Analysis view on a save the program read from the synthetic game.

const session = fullLensSession(2000);

describe('the Analysis view', () => {
  it('shows the managed club dashboard with its division and the number of clubs in it', async () => {
    const scope = (await callCommand(session.backend, 'db_query_human_managed', {})) as {
      managed_club_id: number;
      managed_club_name: string;
    };
    const division = (await callCommand(session.backend, 'db_query_division_comparison', {
      seniorClubId: scope.managed_club_id,
    })) as { league_name: string | null; clubs: number };
    expect(division.clubs).toBeGreaterThan(0);

    await session.page.locator('.app-header button[data-view="analysis"]').first().click();
    await session.page.waitForSelector('.an-view .an-actions', { timeout: 30_000 });
    const view = session.page.locator('.an-view');
    expect(await view.locator('.an-head h2').textContent()).toBe(scope.managed_club_name);
    expect(await view.textContent()).toContain('What do I do first?');
    expect(await view.textContent()).toContain('Biggest gaps');
    expect(await view.textContent()).toContain('What is this club?');
    const club = view.locator('.an-club');
    if (division.league_name) expect(await club.textContent()).toContain(division.league_name);
    expect(await club.textContent()).toContain(`${division.clubs} clubs`);

    await view.locator('.an-tabs button', { hasText: 'Staff' }).click();
    await session.page.waitForSelector('.an-view .an-areas', { timeout: 15_000 });
    expect(await view.textContent()).toContain('Am I over- or understaffed?');
    expect(session.pageErrors).toEqual([]);
  });
});
