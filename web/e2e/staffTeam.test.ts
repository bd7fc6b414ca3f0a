import { describe, expect, it } from 'vitest';
import { fullLensSession } from './playerView';

// The Staff and Team views on a save the program read from the synthetic game.

const staffRows = '.staff-table tbody tr[data-uid]';

const session = fullLensSession(2000);

describe('the Staff view', () => {
  it('lists the staff, filters them by a job chip and opens a profile', async () => {
    await session.page.locator('.app-header button[data-view="staff"]').first().click();
    await session.page.waitForSelector(staffRows, { timeout: 30_000 });
    expect(await session.page.locator(staffRows).count()).toBeGreaterThan(0);
    expect(await session.page.locator('.staff-toolbar .count').textContent()).toMatch(/\d+ of \d+/);

    await session.page.locator('.job-chips button', { hasText: /^Coach$/ }).click();
    await session.page.waitForSelector('.active-chips', { timeout: 15_000 });
    await session.page.waitForFunction(
      () => !document.querySelector('.staff-toolbar .count')?.textContent?.includes('Searching'),
    );
    const jobs = await session.page.locator(`${staffRows} td:nth-child(2)`).allTextContents();
    for (const job of jobs) expect(job).toBe('Coach');

    const first = session.page.locator(staffRows).first();
    const name = ((await first.locator('td.name button.link').textContent()) ?? '').trim();
    await first.locator('td.name button.link').click();
    await session.page.waitForSelector('.staff-drawer .staff-profile', { timeout: 15_000 });
    expect(await session.page.locator('.staff-drawer').textContent()).toContain(name);
    expect(await session.page.locator('.staff-drawer').textContent()).toContain('Role fits');
    // The newer layout shows the profile as a side drawer.
    expect(await session.page.locator('.staff-drawer').getAttribute('class')).toContain('side-drawer');
    await session.page.keyboard.press('Escape');
    await session.page.locator('.active-chips button', { hasText: 'Clear all' }).click();
  });

  it('draws only the rows in view, sorts, moves and resizes columns, stars a person and shows the classic profile', async () => {
    await session.page.waitForFunction(
      () => !document.querySelector('.staff-toolbar .count')?.textContent?.includes('Searching'),
    );
    // On a short window the table draws the rows in view and a few beyond, a spacer standing for the rest, and
    // draws the last rows once scrolled to the end.
    await session.page.setViewportSize({ width: 1600, height: 420 });
    const total = Number(
      (((await session.page.locator('.staff-toolbar .count').textContent()) ?? '').match(/\d+/) ?? ['0'])[0],
    );
    expect(total).toBeGreaterThan(15);
    await session.page.waitForFunction(
      (all) => document.querySelectorAll('.staff-table tbody tr[data-uid]').length < all,
      total,
    );
    expect(await session.page.locator('.staff-table .staff-spacer').count()).toBeGreaterThan(0);
    const firstUid = await session.page.locator(staffRows).first().getAttribute('data-uid');
    await session.page.locator('.staff-table-wrap').evaluate((wrap) => {
      wrap.scrollTop = wrap.scrollHeight;
    });
    await session.page.waitForFunction(
      (uid) => document.querySelector(`.staff-table tbody tr[data-uid="${uid}"]`) === null,
      firstUid,
    );
    await session.page.waitForFunction(
      (all) =>
        document.querySelector('.fmt-dt-foot')?.textContent?.includes(`–${all} of ${all} loaded`) ?? false,
      total,
    );
    await session.page.locator('.staff-table-wrap').evaluate((wrap) => {
      wrap.scrollTop = 0;
    });
    await session.page.setViewportSize({ width: 1600, height: 900 });

    // A header click sorts (here by age, from the back end and on the page).
    await session.page.locator('.staff-table thead th[data-col="age"]').click();
    expect(
      await session.page.locator('.staff-table thead th[data-col="age"]').getAttribute('aria-sort'),
    ).toBe('descending');
    await session.page.waitForFunction(
      () => !document.querySelector('.staff-toolbar .count')?.textContent?.includes('Searching'),
    );
    const ages = (await session.page.locator(`${staffRows} td[data-col="age"]`).allTextContents()).map(
      Number,
    );
    expect(ages).toEqual([...ages].sort((a, b) => b - a));

    // Dragging a header onto another moves its column, and the order is kept.
    const headers = () =>
      session.page
        .locator('.staff-table thead th')
        .evaluateAll((cells) => cells.map((c) => c.getAttribute('data-col')));
    expect((await headers()).slice(0, 3)).toEqual(['name', 'job', 'club']);
    await session.page
      .locator('.staff-table thead th[data-col="rep"]')
      .dragTo(session.page.locator('.staff-table thead th[data-col="job"]'));
    expect((await headers()).slice(0, 3)).toEqual(['name', 'rep', 'job']);
    const order = await session.page.evaluate(() => JSON.parse(localStorage.getItem('fmt_colorder') ?? '{}'));
    expect(order.staff?.slice(0, 2)).toEqual(['rep', 'job']);

    // The grip resizes a column and the width is kept.
    const grip = session.page.locator('.staff-table thead th[data-col="club"] .th-grip');
    const box = (await grip.boundingBox())!;
    await session.page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    await session.page.mouse.down();
    await session.page.mouse.move(box.x + 80, box.y + box.height / 2, { steps: 4 });
    await session.page.mouse.up();
    const widths = await session.page.evaluate(() =>
      JSON.parse(localStorage.getItem('fmt_colw.staff') ?? '{}'),
    );
    expect(widths.club).toBeGreaterThan(100);

    // The star puts a person on the shortlist shared with players.
    const star = session.page.locator(`${staffRows} button.star`).first();
    await star.click();
    expect(await star.getAttribute('aria-pressed')).toBe('true');
    await star.click();
    expect(await star.getAttribute('aria-pressed')).toBe('false');

    // With the newer profiles switched off the profile is a centred dialog.
    await session.page.evaluate(() => localStorage.setItem('fmt_flag.ui.next.tessary', '0'));
    await session.page.locator(`${staffRows} td.name button.link`).first().click();
    await session.page.waitForSelector('.staff-drawer .staff-profile', { timeout: 15_000 });
    expect(await session.page.locator('.staff-drawer').getAttribute('class')).not.toContain('side-drawer');
    await session.page.keyboard.press('Escape');
    await session.page.evaluate(() => localStorage.removeItem('fmt_flag.ui.next.tessary'));
    expect(session.pageErrors).toEqual([]);
  });
});

describe('the Team view', () => {
  it('shows the managed club under "Your club", browses nation, competition and clubs and opens a club with its staff tab', async () => {
    await session.page.locator('.app-header button[data-view="team"]').first().click();
    await session.page.waitForSelector('.club-finder .nation-card', { timeout: 30_000 });
    await session.page.waitForSelector('.finder-yours .club-card.yours', { timeout: 15_000 });
    // The newer header; the classic one, with the team icon, when the clubs layout is switched off.
    expect(await session.page.locator('.club-finder .finder-head.next').count()).toBe(1);
    await session.page.evaluate(() => {
      localStorage.setItem('fmt_flag.ui.next.clubs', '0');
      window.dispatchEvent(new CustomEvent('fmt:pref', { detail: { key: 'fmt_flag.ui.next.clubs' } }));
    });
    await session.page.waitForSelector('.club-finder .finder-head.classic svg', { timeout: 30_000 });
    await session.page.evaluate(() => {
      localStorage.removeItem('fmt_flag.ui.next.clubs');
      window.dispatchEvent(new CustomEvent('fmt:pref', { detail: { key: 'fmt_flag.ui.next.clubs' } }));
    });
    await session.page.waitForSelector('.club-finder .finder-head.next', { timeout: 30_000 });
    expect(await session.page.locator('.finder-yours').textContent()).toContain('Your club');
    expect(await session.page.locator('.finder-yours').textContent()).toContain('★ Yours');
    await session.page.locator('.club-finder .nation-card').first().click();
    await session.page.waitForSelector('.club-finder .comp-card', { timeout: 15_000 });
    await session.page.locator('.club-finder .comp-card').first().click();
    await session.page.waitForSelector('.club-finder .club-card', { timeout: 15_000 });
    const clubName = (
      (await session.page.locator('.club-finder .club-card .name').first().textContent()) ?? ''
    ).trim();
    await session.page.locator('.club-finder .club-card').first().click();
    await session.page.waitForSelector('.club-page .club-tabs', { timeout: 30_000 });
    // The card and the heading each add their own mark for the user's club after the name.
    expect((await session.page.locator('.club-page h1').textContent()) ?? '').toContain(
      clubName.split('★')[0]!.trim(),
    );
    await session.page.locator('.club-tabs button', { hasText: 'Staff' }).click();
    await session.page.waitForFunction(
      () => !document.querySelector('.club-staff-tab')?.textContent?.includes('Loading'),
      undefined,
      { timeout: 15_000 },
    );
    expect(await session.page.locator('.club-staff-tab').textContent()).toContain('Backroom staff');
    expect(await session.page.locator('.club-staff-tab').textContent()).toContain('Board & medical');
    // The tab's lists sort by their headers.
    const tabTable = session.page.locator('.club-staff-tab .staff-table').first();
    if ((await tabTable.count()) > 0) {
      await tabTable.locator('thead th[data-col="age"]').click();
      expect(await tabTable.locator('thead th[data-col="age"]').getAttribute('aria-sort')).toBe('descending');
      const ages = (await tabTable.locator('tbody tr[data-uid] td[data-col="age"]').allTextContents()).map(
        Number,
      );
      expect(ages).toEqual([...ages].sort((a, b) => b - a));
      await tabTable.locator('thead th[data-col="age"]').click();
      const rising = (await tabTable.locator('tbody tr[data-uid] td[data-col="age"]').allTextContents()).map(
        Number,
      );
      expect(rising).toEqual([...rising].sort((a, b) => a - b));
    }
    await session.page.getByRole('button', { name: 'Find another club' }).click();
    await session.page.waitForSelector('.club-finder .club-card', { state: 'visible', timeout: 15_000 });
  });

  it('searches with a finance limit', async () => {
    await session.page.getByRole('button', { name: /Finances & facilities/ }).click();
    await session.page.getByLabel('Balance: minimum').fill('0');
    await session.page.waitForSelector('.finder-results', { timeout: 15_000 });
    await session.page.waitForFunction(
      () =>
        /Showing \d+ of|No clubs found/.test(document.querySelector('.finder-results')?.textContent ?? ''),
      undefined,
      { timeout: 15_000 },
    );
    expect(session.pageErrors).toEqual([]);
  });
});
