import { describe, expect, it } from 'vitest';
import { callCommand } from './backend';
import { fullLensSession, rowSelector } from './playerView';

// The player profile, opened from the Player view on a save the program read from the synthetic game.

const session = fullLensSession(2000);

const profile = '[data-testid="tessary"]';

describe('the player profile', () => {
  let uid = '';
  let name = '';
  let similarName = '';

  it('opens from the search with his name, FM ID, tiles and facts in Full', async () => {
    // A player of another club who is not ours (nor of the manager's nation), so that the Scout lens fogs him
    // later: the best of them, found by his name in the header's search.
    const best = await callCommand<
      Array<{ uid: number; common_name: string | null; is_ours?: boolean | null; club_id: number | null }>
    >(session.backend, 'db_query_players', {
      filter: { attr_minimums: [], sort_by: 'ca', sort_dir: 'desc', offset: 0, limit: 200 },
    });
    const other = best.find(
      (player) => player.is_ours !== true && player.club_id !== null && player.common_name,
    );
    expect(other).toBeDefined();
    await session.page.getByLabel('search', { exact: true }).fill(other!.common_name!);
    const found = session.page.locator(`.typeahead-player[data-uid="${other!.uid}"]`);
    await found.waitFor({ timeout: 30_000 });
    uid = String(other!.uid);
    name = other!.common_name!;
    await found.click();
    await session.page.waitForSelector(profile, { timeout: 15_000 });
    expect((await session.page.locator(`${profile} h1`).textContent())?.trim()).toBe(name);
    expect(await session.page.locator(profile).textContent()).toContain(`FM ID ${uid}`);
    const tiles = (await session.page.locator(`${profile} .tiles`).textContent()) ?? '';
    expect(tiles).toContain('Ability');
    expect(tiles).toMatch(/Ability\d+/);
    expect(tiles).toContain('Value');
    const details = (await session.page.locator(`${profile} .details-panel`).textContent()) ?? '';
    expect(details).toMatch(/Age\s*\d+/);
    expect(details).toContain('Foot');
    expect(details).toContain('Fitness');
    expect(await session.page.locator(`${profile} [data-attr]`).count()).toBeGreaterThan(20);
  });

  it('in Scout shows what the scouts know and the reveal control', async () => {
    await session.page.locator('.app-header [data-lens="scout"]').first().click();
    await session.page.waitForFunction(
      () =>
        document.querySelector('[data-testid="tessary"] .tiles')?.textContent?.includes('Scouting') ?? false,
    );
    expect(await session.page.locator(`${profile} [data-attr]`).count()).toBeGreaterThan(20);
    expect(await session.page.locator(`${profile} .idline`).textContent()).toMatch(/scouted \d+%/);
    await session.page.locator(`${profile} .reveal-control`).click();
    await session.page.getByRole('button', { name: 'Reveal', exact: true }).click();
    await session.page.waitForFunction(
      () => document.querySelector('.reveal-control')?.textContent === 'Hide again',
    );
    const stored = await session.page.evaluate(() =>
      Object.keys(localStorage)
        .filter((key) => key.startsWith('fmt_reveal_attrs.'))
        .map((key) => localStorage.getItem(key)),
    );
    expect(stored).toEqual([`[${uid}]`]);
    await session.page.locator(`${profile} .reveal-control`).click();
    await session.page.waitForFunction(
      () => document.querySelector('.reveal-control')?.textContent === 'Reveal attributes',
    );
  });

  it('writes the layout choice to fmt_layout', async () => {
    await session.page
      .getByRole('group', { name: 'Tessary layout' })
      .getByRole('button', { name: 'Focus' })
      .click();
    expect(await session.page.evaluate(() => localStorage.getItem('fmt_layout'))).toBe('B');
    expect(await session.page.locator(profile).getAttribute('data-layout')).toBe('B');
    await session.page
      .getByRole('group', { name: 'Tessary layout' })
      .getByRole('button', { name: 'Columns' })
      .click();
    expect(await session.page.evaluate(() => localStorage.getItem('fmt_layout'))).toBe('A');
  });

  it('draws the fingerprint, banded in Scout, the personality panel and similar players', async () => {
    const fingerprint = session.page.getByTestId('fingerprint-panel');
    await fingerprint.waitFor({ timeout: 15_000 });
    expect(await fingerprint.textContent()).toMatch(/Player fingerprint(GK profile|8-axis profile)/);
    expect(await fingerprint.locator('svg[aria-label="Attribute radar"]').getAttribute('data-mode')).toBe(
      'band',
    );
    expect(await fingerprint.locator('.radar-label').count()).toBe(8);
    const persona = session.page.getByTestId('persona-panel');
    expect(await persona.textContent()).toContain('Personality & traits');
    // Hidden values are for the Full lens only.
    expect(await persona.locator('.hidden-row').count()).toBe(0);
    const similar = session.page.getByTestId('similar-panel');
    await similar.waitFor({ timeout: 30_000 });
    const rows = similar.locator('.similar-row');
    expect(await rows.count()).toBeGreaterThan(0);
    expect(await rows.count()).toBeLessThanOrEqual(4);
    expect(await similar.textContent()).toContain('Find more like this in Player Search');
    similarName = ((await rows.first().getAttribute('title')) ?? '').replace(/^Open /, '');
  });

  it('exports what the lens shows for an AI, as JSON and as Markdown', async () => {
    const exportOnce = async () => {
      await session.page
        .locator(`${profile} .nx-actions`)
        .getByRole('button', { name: 'Export for AI' })
        .click();
      const dialog = session.page.getByRole('dialog', { name: 'Export for AI' });
      await dialog.waitFor();
      const json = JSON.parse((await dialog.getByTestId('ai-export-preview').textContent()) ?? '') as Record<
        string,
        unknown
      >;
      await dialog.getByRole('button', { name: 'Markdown' }).click();
      const markdown = (await dialog.getByTestId('ai-export-preview').textContent()) ?? '';
      await dialog.getByRole('button', { name: 'Close' }).last().click();
      await dialog.waitFor({ state: 'detached' });
      return { json, markdown };
    };
    const scout = await exportOnce();
    expect(scout.json.mode).toBe('scout');
    expect((scout.json.identity as { uid: number }).uid).toBe(Number(uid));
    expect(scout.json).toHaveProperty('attributes_as_scouted');
    expect(scout.json).not.toHaveProperty('ability');
    expect(scout.markdown.startsWith(`# ${name} — FM Tessary (scout)\n\n\`\`\`json\n{`)).toBe(true);

    await session.page.locator('.app-header [data-lens="full"]').first().click();
    // Leaving Scout for Full asks first.
    await session.page.getByRole('button', { name: 'Reveal true values' }).click();
    await session.page.waitForFunction(
      () =>
        document.querySelector('[data-testid="tessary"] .tiles')?.textContent?.includes('Ability') ?? false,
    );
    const full = await exportOnce();
    expect(full.json.mode).toBe('full');
    expect(full.json.ability).toEqual({ current: expect.any(Number), potential: expect.any(Number) });
    expect(Object.keys(full.json.attributes as object).length).toBeGreaterThan(20);
    expect(full.markdown).toContain('"mode": "full"');
  });

  /** Loads the page again (the save stays open), enters Full and opens the player through the header search. */
  const reopenAfterReload = async () => {
    await session.page.reload();
    await session.page.waitForSelector('.lens-choice h1', { timeout: 30_000 });
    await session.page
      .locator('.lens-choice [data-lens="full"] button, .lens-choice button[data-lens="full"]')
      .first()
      .click();
    await session.page.waitForSelector(rowSelector, { timeout: 30_000 });
    await session.page.getByLabel('search', { exact: true }).fill(name);
    await session.page.locator('.typeahead-player', { hasText: name }).first().click();
    await session.page.waitForSelector(profile, { timeout: 15_000 });
    expect(await session.page.locator(profile).textContent()).toContain(`FM ID ${uid}`);
  };

  it('exports without ability while the user hides it', async () => {
    // No control of the page turns this preference on yet: it is stored where the page reads it at start-up
    // ("fmt_hide_ability" = "1") and the page is loaded again.
    await session.page.evaluate(() => localStorage.setItem('fmt_hide_ability', '1'));
    await reopenAfterReload();

    await session.page
      .locator(`${profile} .nx-actions`)
      .getByRole('button', { name: 'Export for AI' })
      .click();
    const dialog = session.page.getByRole('dialog', { name: 'Export for AI' });
    await dialog.waitFor();
    const json = JSON.parse((await dialog.getByTestId('ai-export-preview').textContent()) ?? '') as Record<
      string,
      unknown
    >;
    expect(json.mode).toBe('full');
    expect(json).not.toHaveProperty('ability');
    expect(Object.keys(json).at(-1)).toBe('ability_hidden');
    expect(JSON.stringify(json)).not.toMatch(/"(ca|pa|current_ability|potential_ability)"/);
    expect(Object.keys(json.attributes as object).length).toBeGreaterThan(20);
    await dialog.getByRole('button', { name: 'Markdown' }).click();
    expect(await dialog.getByTestId('ai-export-preview').textContent()).toContain('"ability_hidden"');
    await dialog.getByRole('button', { name: 'Close' }).last().click();
    await dialog.waitFor({ state: 'detached' });
    await session.page.evaluate(() => localStorage.removeItem('fmt_hide_ability'));
    await reopenAfterReload();
  });

  it('compares two players side by side', async () => {
    await session.page.locator(`${profile} .nx-actions`).getByRole('button', { name: 'Compare' }).click();
    const tray = session.page.getByRole('region', { name: 'Compare' });
    await tray.waitFor();
    await tray.getByRole('button', { name: 'Add player' }).click();
    await tray.getByLabel('Add player to comparison').fill(similarName);
    await tray.locator('.compare-result').first().waitFor({ timeout: 15_000 });
    await tray.getByLabel('Add player to comparison').press('Enter');
    await tray.getByRole('button', { name: 'Compare 2' }).click();
    const dialog = session.page.getByRole('dialog', { name: 'Compare players' });
    await dialog.waitFor();
    expect(await dialog.textContent()).toContain('2 selected');
    expect(await dialog.locator('thead th[data-uid]').count()).toBe(2);
    expect(await dialog.textContent()).toContain('Identity & money');
    await dialog.locator('svg.radar').waitFor({ timeout: 15_000 });
    expect(await dialog.locator('svg.radar .radar-series').count()).toBe(2);
    // The third place is the add column, holding the add box.
    expect(
      await dialog.locator('thead .compare-add-col').getByRole('button', { name: 'Add player' }).count(),
    ).toBe(1);
    await session.page.keyboard.press('Escape');
    await dialog.waitFor({ state: 'detached' });
  });

  it('compares them in the classic styling, and a double-click on a card opens that player', async () => {
    await session.page.evaluate(() => localStorage.setItem('fmt_flag.ui.next.tessary', '0'));
    const tray = session.page.getByRole('region', { name: 'Compare' });
    await tray.getByRole('button', { name: 'Compare 2' }).click();
    const dialog = session.page.getByRole('dialog', { name: 'Compare players' });
    await dialog.waitFor();
    expect(await dialog.textContent()).toContain('2 selected');
    const cards = dialog.locator('.compare-card[data-uid]');
    expect(await cards.count()).toBe(2);
    expect(await cards.first().textContent()).toMatch(/Ability\d+/);
    expect(await dialog.locator('.compare-cards .compare-add-col').textContent()).toContain('Add player');
    expect(await dialog.locator('.compare-table').textContent()).toContain('This season');
    expect(await dialog.locator('.compare-table').textContent()).toContain('Asking');
    // The asking row marks the dearer player (values that print alike may still differ underneath).
    const values = await cards.evaluateAll((all) =>
      all.map((card) => card.querySelector('.compare-figure:last-child strong')?.textContent ?? ''),
    );
    const asking = dialog.locator('.compare-table tr', {
      has: session.page.locator('th', { hasText: /^Asking$/ }),
    });
    const marked = await asking.locator('td.win').count();
    if (values[0] !== values[1]) expect(marked).toBe(1);
    else expect(marked).toBeLessThanOrEqual(1);
    expect(await dialog.textContent()).toContain('Double-click a card to open the full tessary');

    const other = cards.nth(1);
    const otherName = (await other.locator('.compare-card-name').textContent()) ?? '';
    await other.dblclick();
    await dialog.waitFor({ state: 'detached' });
    await session.page.waitForFunction((wanted) => {
      const shown = document.querySelector('[data-testid="tessary"] h1')?.textContent?.trim();
      return shown !== undefined && shown !== '' && wanted.includes(shown);
    }, otherName);
    expect(otherName).not.toContain(name);
    // Back to the newer styling for the tests that follow.
    await session.page.evaluate(() => {
      localStorage.removeItem('fmt_flag.ui.next.tessary');
      window.dispatchEvent(new CustomEvent('fmt:pref', { detail: { key: 'fmt_flag.ui.next.tessary' } }));
    });
  });

  it('returns to the results', async () => {
    await session.page.getByRole('button', { name: 'Results' }).click();
    await session.page.waitForSelector(rowSelector, { timeout: 15_000 });
    expect(await session.page.locator(profile).count()).toBe(0);
    expect(session.pageErrors).toEqual([]);
  });
});
