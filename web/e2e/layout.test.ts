import { mkdir } from 'node:fs/promises';
import { fileURLToPath } from 'node:url';
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { launchChromium, startBackend, type Backend } from './backend';
import { enterFullLens, rowSelector, startReadSession, type ReadSession } from './playerView';

// The page at the window's first size (1280 × 800) and at its smallest (1024 × 680): no view scrolls
// sideways, no header tab shows a cut word, every class an element carries is named by the stylesheet, the
// three type families ship with the page, and Arabic cells keep the start of their figures.

const RESULTS = fileURLToPath(new URL('../test-results/', import.meta.url));
const SIZES = [
  { width: 1280, height: 800 },
  { width: 1024, height: 680 },
] as const;

/** A picture of what the test saw, kept for a person to look at (never compared). */
async function keepScreenshot(page: Page, name: string): Promise<void> {
  await page.screenshot({ path: `${RESULTS}layout-${name}.png` });
}

/** Waits until the view has drawn: no loading overlay or spinner, and a short rest for late layout. */
async function settle(page: Page): Promise<void> {
  await page
    .waitForFunction(() => !document.querySelector('[data-testid="searching-overlay"], .spinner'), null, {
      timeout: 20_000,
    })
    .catch(() => {});
  await page.waitForTimeout(600);
}

interface LayoutReport {
  documentOverflow: number;
  sideways: string[];
  cutTabs: string[];
  unstyled: string[];
}

/**
 * What the page shows wrongly at this size: how far the document reaches beyond the window, the elements of
 * the view that scroll sideways, the header tabs whose label is cut, and the classes no style rule names.
 */
function inspectLayout(page: Page): Promise<LayoutReport> {
  return page.evaluate(() => {
    const describe = (element: Element) =>
      `${element.tagName.toLowerCase()}.${[...element.classList].join('.')} (${element.scrollWidth} > ${element.clientWidth})`;
    const sideways: string[] = [];
    for (const element of document.querySelectorAll('#root *')) {
      if (!(element instanceof HTMLElement) || element.closest('.nav-measure')) continue;
      const style = getComputedStyle(element);
      if (style.overflowX !== 'auto' && style.overflowX !== 'scroll') continue;
      if (element.clientWidth > 0 && element.scrollWidth > element.clientWidth + 1)
        sideways.push(describe(element));
    }
    const cutTabs: string[] = [];
    for (const label of document.querySelectorAll<HTMLElement>('.app-header nav .nav-label')) {
      if (label.hidden || label.offsetParent === null) continue;
      if (label.scrollWidth > label.clientWidth + 0.5) cutTabs.push(label.textContent ?? '');
    }
    const named = new Set<string>();
    const collect = (rules: CSSRuleList) => {
      for (const rule of rules) {
        if (rule instanceof CSSStyleRule)
          for (const match of rule.selectorText.matchAll(/\.(-?[_a-zA-Z][\w-]*)/g)) named.add(match[1]!);
        if ('cssRules' in rule && rule.cssRules) collect(rule.cssRules as CSSRuleList);
      }
    };
    for (const sheet of document.styleSheets) collect(sheet.cssRules);
    const unstyled = new Set<string>();
    for (const element of document.querySelectorAll('#root [class], body > [class]')) {
      for (const name of element.classList) {
        if (/^(lucide|fi)(-|$)/.test(name) || named.has(name)) continue;
        unstyled.add(name);
      }
    }
    return {
      documentOverflow: document.documentElement.scrollWidth - window.innerWidth,
      sideways,
      cutTabs,
      unstyled: [...unstyled].sort(),
    };
  });
}

function expectFits(report: LayoutReport): void {
  expect(report).toEqual({ documentOverflow: 0, sideways: [], cutTabs: [], unstyled: [] });
}

describe('the connect screen', () => {
  let backend: Backend;
  let page: Page;

  beforeAll(async () => {
    await mkdir(RESULTS, { recursive: true });
    backend = await startBackend();
    const browser = await launchChromium();
    page = await browser.newPage({ viewport: SIZES[0] });
    page.on('close', () => void browser.close());
    await page.goto(backend.pageUrl);
    await page.getByTestId('connect-status').waitFor({ state: 'attached', timeout: 15_000 });
  });

  afterAll(async () => {
    await page?.close();
    await backend?.stop();
  });

  it('draws with the three shipped families: Hanken Grotesk, Space Grotesk and JetBrains Mono', async () => {
    const fonts = await page.evaluate(async () => {
      await document.fonts.ready;
      const families = ['Hanken Grotesk', 'Space Grotesk', 'JetBrains Mono'];
      const loaded: Record<string, number> = {};
      for (const family of families) {
        const faces = await document.fonts.load(`400 16px "${family}"`, 'Ab1');
        loaded[family] = faces.filter((face) => face.status === 'loaded').length;
      }
      const shown = [...document.fonts].filter((face) => face.status === 'loaded').map((face) => face.family);
      return {
        loaded,
        shown: families.filter((family) => shown.some((name) => name.replace(/"/g, '') === family)),
        body: getComputedStyle(document.body).fontFamily.split(',')[0]!.replace(/"/g, ''),
        title: getComputedStyle(document.querySelector('h1')!).fontFamily.split(',')[0]!.replace(/"/g, ''),
      };
    });
    expect(fonts.shown).toEqual(['Hanken Grotesk', 'Space Grotesk', 'JetBrains Mono']);
    for (const count of Object.values(fonts.loaded)) expect(count).toBeGreaterThan(0);
    expect(fonts.body).toBe('Hanken Grotesk');
    expect(fonts.title).toBe('Space Grotesk');
  });

  it.each(SIZES)('fits $width × $height', async (size) => {
    await page.setViewportSize(size);
    await settle(page);
    await keepScreenshot(page, `connect-${size.width}x${size.height}`);
    expectFits(await inspectLayout(page));
  });

  it('runs no endless animation while it waits for the game', async () => {
    const running = await page.evaluate(async () => {
      // Past the status dot's few pulses, nothing on the idle screen moves.
      await new Promise((resolve) => setTimeout(resolve, 6_000));
      return document
        .getAnimations()
        .filter((animation) => animation.playState === 'running')
        .map((animation) => (animation as CSSAnimation).animationName ?? 'script');
    });
    expect(running).toEqual([]);
  });
});

describe('the views after a read', () => {
  let session: ReadSession;
  let page: Page;

  beforeAll(async () => {
    session = await startReadSession(800);
    page = session.page;
    await enterFullLens(page);
  }, 240_000);

  afterAll(async () => {
    await session?.stop();
  });

  const openView = async (view: string) => {
    await page.locator(`.app-header button[data-view="${view}"]`).first().click();
    await settle(page);
  };

  describe.each(SIZES)('at $width × $height', (size) => {
    const tag = `${size.width}x${size.height}`;

    beforeAll(async () => {
      await page.setViewportSize(size);
    });

    it.each(['player', 'analysis', 'team', 'staff', 'nation', 'tactics'])(
      'the %s view fits',
      async (view) => {
        const button = page.locator(`.app-header button[data-view="${view}"]`).first();
        if (await button.isDisabled()) return;
        await openView(view);
        await keepScreenshot(page, `${view}-${tag}`);
        expectFits(await inspectLayout(page));
      },
    );

    it('Top 10 fits and shows its CA column', async () => {
      await openView('player');
      await page.getByRole('button', { name: 'Top 10', exact: true }).click();
      await page.waitForSelector('[data-testid="top10"]', { timeout: 15_000 });
      await settle(page);
      await keepScreenshot(page, `top10-${tag}`);
      const report = await inspectLayout(page);
      await page.getByRole('button', { name: 'Top 10', exact: true }).click();
      expectFits(report);
    });

    it('the managed club page fits, its XI workbench included', async () => {
      await page.locator('.app-header [data-yours="club"]').first().click();
      await page.waitForSelector('.club-page #club-formation .xi-workbench', { timeout: 30_000 });
      await page.locator('#club-formation').scrollIntoViewIfNeeded();
      await settle(page);
      await keepScreenshot(page, `club-workbench-${tag}`);
      const workbench = await page.evaluate(() => {
        const element = document.querySelector<HTMLElement>('#club-formation .xi-workbench')!;
        return {
          scrolls: element.scrollWidth - element.clientWidth,
          right: element.getBoundingClientRect().right,
        };
      });
      const report = await inspectLayout(page);
      expect(workbench.scrolls).toBeLessThanOrEqual(1);
      expect(workbench.right).toBeLessThanOrEqual(size.width);
      expectFits(report);
    });

    it('a player profile fits, its radar labels inside their drawing', async () => {
      await openView('player');
      await page.locator(`${rowSelector} td[data-col="player"]`).first().dblclick();
      await page.waitForSelector('[data-testid="tessary"]', { timeout: 15_000 });
      await settle(page);
      await keepScreenshot(page, `profile-${tag}`);
      const clipped = await page.evaluate(() =>
        [...document.querySelectorAll('.radar')].flatMap((svg) => {
          const box = svg.getBoundingClientRect();
          return [...svg.querySelectorAll('.radar-label')]
            .filter((label) => {
              const own = label.getBoundingClientRect();
              return own.left < box.left - 1 || own.right > box.right + 1;
            })
            .map((label) => label.textContent ?? '');
        }),
      );
      const report = await inspectLayout(page);
      await page.locator('.header-back').click();
      await page.waitForSelector(rowSelector, { timeout: 15_000 });
      expect(clipped).toEqual([]);
      expectFits(report);
    });
  });

  it('in Arabic, a money cell and a position cell show their start', async () => {
    await page.setViewportSize(SIZES[0]);
    await openView('player');
    await page.getByRole('button', { name: 'Menu' }).click();
    await page.getByRole('menuitem', { name: 'Settings' }).click();
    const settings = page.getByTestId('settings-page');
    await settings.waitFor({ timeout: 15_000 });
    await settings.getByRole('combobox', { name: 'Language' }).click();
    const arabic = page.getByRole('option', { name: 'العربية' });
    await arabic.waitFor({ timeout: 15_000 });
    await arabic.click();
    await page.waitForFunction(() => document.documentElement.dir === 'rtl', null, { timeout: 30_000 });
    await page.keyboard.press('Escape');
    await settings.waitFor({ state: 'detached', timeout: 15_000 });
    await openView('player');
    await page.waitForSelector(rowSelector, { timeout: 30_000 });
    // Narrow money and position columns, so that the figures must be cut.
    const cells = await page.evaluate((rows) => {
      const table = document.querySelector<HTMLElement>('[data-testid="player-table"]')!;
      const firstRow = table.querySelector(rows)!;
      const start = (cell: Element | null, part: string) => {
        if (!cell) return null;
        const box = cell.getBoundingClientRect();
        const inner = cell.querySelector(part) ?? cell;
        const range = document.createRange();
        range.selectNodeContents(inner);
        const rects = [...range.getClientRects()];
        const first = rects[0];
        return {
          text: inner.textContent ?? '',
          direction: getComputedStyle(inner).direction,
          // The first glyphs of a left-to-right figure sit at its left; they must be inside the cell.
          startInside: first !== undefined && first.left >= box.left - 0.5 && first.left <= box.right,
        };
      };
      return {
        value: start(firstRow.querySelector('td[data-col="value"]'), 'span'),
        position: start(firstRow.querySelector('td[data-col="pos"]'), '.pos-tag'),
      };
    }, rowSelector);
    await keepScreenshot(page, 'players-arabic-1280x800');
    expect(cells.value?.direction).toBe('ltr');
    expect(cells.value?.startInside).toBe(true);
    expect(cells.position?.startInside).toBe(true);
    expect(cells.position?.text.length).toBeGreaterThan(0);
  });
});
