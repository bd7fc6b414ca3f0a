import { createServer, type IncomingMessage, type Server, type ServerResponse } from 'node:http';
import type { AddressInfo } from 'node:net';
import { join } from 'node:path';
import type { Browser, Locator, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { launchChromium, startBackend, type Backend } from './backend';
import { buildStoredSave, clubJob, openStoredSave } from './storedSave';

// The Assistant Manager in the browser over a stored save: the header's button and its side panel, the
// palette's way to the workspace, the built-in assistant's answer card, and a model server on this PC in
// Ollama's shape that is detected, checked for tool calling and streams an answer.

const MODEL = 'qwen3:8b';
/** The save's last full read, 5 August 2026 at noon (UTC), and its in-game date, 5 August 2026. */
const LAST_READ_AT = Date.UTC(2026, 7, 5, 12);
const GAME_DATE = 2026 * 131_072 + 217 * 256;

interface ChatBody {
  tools?: Array<{ function?: { name?: string } }>;
  messages?: Array<{ role: string }>;
}

/** Writes server-sent events of a chat stream, one per chunk, then the end marker. */
function writeChunks(res: ServerResponse, chunks: readonly object[]): void {
  for (const chunk of chunks) res.write(`data: ${JSON.stringify(chunk)}\n\n`);
}

/**
 * A model server on 127.0.0.1 answering as Ollama does: its model list, a model whose tool support it does not
 * state, a tool call when asked for the check, and an answer streamed in two parts, the second held back until
 * the test releases it.
 */
class FakeOllama {
  readonly paths: string[] = [];
  private readonly server: Server;
  private release: (() => void) | null = null;
  private released = new Promise<void>((resolve) => (this.release = resolve));

  constructor() {
    this.server = createServer((req, res) => {
      const chunks: Buffer[] = [];
      req.on('data', (chunk: Buffer) => chunks.push(chunk));
      req.on('end', () => this.answer(req, res, Buffer.concat(chunks).toString('utf8')));
    });
  }

  private answer(req: IncomingMessage, res: ServerResponse, text: string): void {
    this.paths.push(`${req.method} ${req.url}`);
    if (req.url === '/api/tags') {
      res
        .writeHead(200, { 'content-type': 'application/json' })
        .end(JSON.stringify({ models: [{ name: MODEL }] }));
      return;
    }
    if (req.url === '/api/show') {
      res.writeHead(200, { 'content-type': 'application/json' }).end('{"capabilities":["completion"]}');
      return;
    }
    if (req.url !== '/v1/chat/completions') {
      res.writeHead(404).end('not here');
      return;
    }
    const body = JSON.parse(text) as ChatBody;
    res.writeHead(200, { 'content-type': 'text/event-stream' });
    const checking = body.tools?.some((tool) => tool.function?.name === 'fmt_check') ?? false;
    if (checking && !body.messages?.some((message) => message.role === 'tool')) {
      writeChunks(res, [
        {
          model: MODEL,
          choices: [
            {
              delta: {
                tool_calls: [
                  {
                    index: 0,
                    id: 'call_1',
                    type: 'function',
                    function: { name: 'fmt_check', arguments: '{}' },
                  },
                ],
              },
            },
          ],
        },
        { choices: [{ delta: {}, finish_reason: 'tool_calls' }] },
      ]);
      res.end('data: [DONE]\n\n');
      return;
    }
    if (checking) {
      writeChunks(res, [{ model: MODEL, choices: [{ delta: { content: 'OK' }, finish_reason: 'stop' }] }]);
      res.end('data: [DONE]\n\n');
      return;
    }
    writeChunks(res, [{ model: MODEL, choices: [{ delta: { content: 'Your squad is thin ' } }] }]);
    void this.released.then(() => {
      writeChunks(res, [
        { model: MODEL, choices: [{ delta: { content: 'at left back.' }, finish_reason: 'stop' }] },
        { model: MODEL, choices: [], usage: { prompt_tokens: 120, completion_tokens: 9 } },
      ]);
      res.end('data: [DONE]\n\n');
    });
  }

  /** Lets the held-back part of the streamed answer go. */
  finishAnswer(): void {
    this.release?.();
  }

  async start(): Promise<string> {
    await new Promise<void>((resolve) => this.server.listen(0, '127.0.0.1', resolve));
    return `http://127.0.0.1:${(this.server.address() as AddressInfo).port}`;
  }

  stop(): Promise<void> {
    this.server.closeAllConnections();
    return new Promise((resolve) => this.server.close(() => resolve()));
  }
}

let backend: Backend;
let browser: Browser;
let page: Page;
let ollama: FakeOllama;
let ollamaBase: string;
const pageErrors: string[] = [];

beforeAll(async () => {
  // No keyring of the machine is ever asked: the program finds no session bus.
  backend = await startBackend({
    env: { DBUS_SESSION_BUS_ADDRESS: 'unix:path=/nonexistent/tessary-e2e-bus' },
  });
  ollama = new FakeOllama();
  ollamaBase = await ollama.start();
  const roster = JSON.stringify([clubJob(10)]);
  buildStoredSave(
    join(backend.dataDir, 'saves', '10.sqlite'),
    `INSERT INTO club (id, name) VALUES (10, 'Town'), (11, 'Rovers');
     INSERT INTO nation (id, name) VALUES (4, 'Wales');
     INSERT INTO player (uid, idx, age, dob_year, native_club_id, native_nation_id) VALUES
       (1, 1, 20, 2006, 10, 4), (2, 2, 21, 2005, 10, 4), (3, 3, 22, 2004, 11, 4);
     INSERT INTO save_meta (save_id, manager_uid, save_year, fm_version, last_read_at, native_count,
                            reader_version, data_epoch, managed_club_id, managed_club_source, manager_roster,
                            game_date_packed)
       VALUES ('10', 77, 2026, '26.1.0', ${LAST_READ_AT}, 3, '1.16.0', 12, 10, 'binding', '${roster}',
               ${GAME_DATE});`,
  );
  browser = await launchChromium();
  page = await browser.newPage({ viewport: { width: 1280, height: 800 } });
  page.on('pageerror', (error) => pageErrors.push(error.message));
  await openStoredSave(page, backend.pageUrl, { fmt_last_save_stem: '10' });
});

afterAll(async () => {
  await browser?.close();
  await ollama?.stop();
  await backend?.stop();
});

const panel = () => page.getByTestId('assistant-panel');
const workspace = () => page.getByTestId('assistant-workspace');
const card = () => page.getByTestId('aim-provider-card');
const turns = () => workspace().locator('.assistant-turn');

/** What is cut at this size: the document reaching beyond the window, parts scrolling sideways, buttons cut. */
function cutParts(root: Locator): Promise<string[]> {
  return root.evaluate((element) => {
    const cut: string[] = [];
    if (document.documentElement.scrollWidth > window.innerWidth) cut.push('document');
    for (const part of [element, ...element.querySelectorAll<HTMLElement>('*')]) {
      const style = getComputedStyle(part);
      const scrolls = style.overflowX === 'auto' || style.overflowX === 'scroll';
      if (scrolls && part.clientWidth > 0 && part.scrollWidth > part.clientWidth + 1)
        cut.push(`${part.className} scrolls sideways`);
    }
    for (const button of element.querySelectorAll<HTMLElement>('button, textarea, input, select')) {
      const box = button.getBoundingClientRect();
      if (box.width > 0 && (box.left < 0 || box.right > window.innerWidth + 0.5))
        cut.push(`${button.textContent || button.getAttribute('aria-label')} reaches past the window`);
    }
    return cut;
  });
}

describe('the Assistant Manager in the browser', () => {
  it("toggles the side panel from the header's Assistant button, nothing cut at 1280x800", async () => {
    const button = page.getByRole('button', { name: 'Open or close the Assistant Manager' });
    expect(await button.textContent()).toBe('Assistant');
    expect(await panel().count()).toBe(0);
    await button.click();
    await panel().waitFor();
    expect(await button.getAttribute('aria-pressed')).toBe('true');
    // At 1,280 pixels the panel sits beside the screen; only a window narrower than 1,180 floats it.
    expect(await panel().getAttribute('data-overlay')).toBe('false');
    expect(await panel().textContent()).toContain('Reads the same lens as the screen: Full');
    expect(await cutParts(panel())).toEqual([]);
    await page.screenshot({ path: 'test-results/assistant-panel-1280x800.png' });
    await button.click();
    await panel().waitFor({ state: 'detached' });
    expect(await button.getAttribute('aria-pressed')).toBe('false');
  });

  it('finds "Go to Assistant Manager" with Ctrl+K and opens the workspace', async () => {
    await page.keyboard.press('Control+k');
    const palette = page.getByTestId('command-palette');
    await palette.waitFor();
    await palette.locator('input').fill('assistant');
    const entry = palette.locator('[data-item="view-assistant"]');
    await entry.waitFor();
    expect(await entry.textContent()).toContain('Go to Assistant Manager');
    await entry.click();
    await workspace().waitFor();
    expect(await workspace().locator('.assistant-career-line').textContent()).toBe(
      'Town · FM26 · in-game 5 Aug 2026 · last full read 5 Aug 2026 · saved snapshot — the game is not connected · Reads the same lens as the screen: Full',
    );
    expect(await workspace().textContent()).toContain('Ask your Assistant Manager');
  });

  it('answers the "Career overview" chip with the built-in assistant and its result card', async () => {
    await workspace().getByRole('button', { name: 'Career overview' }).click();
    await turns().first().locator('.assistant-card').waitFor({ timeout: 20_000 });
    const turn = turns().first();
    expect(await turn.locator('.assistant-question').textContent()).toBe('Career overview');
    expect(await turn.locator('.assistant-card').textContent()).toContain('2 players at your club');
    expect(await turn.locator('.assistant-source').textContent()).toBe(
      'Based on the full read of 5 Aug 2026 · in-game 5 Aug 2026 (FM26) · answered on this PC — nothing was sent',
    );
    expect(await turn.getByRole('button', { name: 'Open Analysis' }).count()).toBe(1);
  });

  it('detects the model of a server on this PC and checks its tool calling', async () => {
    const ollamaChoice = card().getByRole('radio', { name: /^Ollama/ });
    expect(await ollamaChoice.count()).toBe(0);
    await card().getByRole('button', { name: 'Show experimental providers' }).click();
    await ollamaChoice.check();
    const address = card().getByLabel('Server address');
    await address.fill(ollamaBase);
    await card().getByRole('button', { name: 'Detect' }).click();
    const select = card().getByTestId('aim-model-picker').locator('select');
    await expect
      .poll(() => select.locator('option').allTextContents(), { timeout: 20_000 })
      .toContain(`${MODEL} — tool calling not checked yet`);
    await select.selectOption(MODEL);
    await card().getByRole('button', { name: 'Check tool calling' }).click();
    await expect
      .poll(() => card().getByTestId('aim-model-facts').textContent(), { timeout: 20_000 })
      .toContain('works with the assistant');
    expect(await card().getByRole('button', { name: 'Check tool calling' }).count()).toBe(0);
    expect(ollama.paths).toEqual(
      expect.arrayContaining(['GET /api/tags', 'POST /api/show', 'POST /v1/chat/completions']),
    );
  });

  it('streams a question’s answer into the workspace, answered on this PC', async () => {
    const composer = workspace().getByLabel('Your question');
    await composer.fill('  Where is my squad thin?  ');
    await composer.press('Enter');
    const pending = workspace().locator('.assistant-turn[data-pending="true"]');
    await pending.waitFor({ timeout: 20_000 });
    await expect.poll(() => pending.textContent(), { timeout: 20_000 }).toContain('Your squad is thin');
    expect(await pending.textContent()).toContain('Working it out…');
    ollama.finishAnswer();
    await pending.waitFor({ state: 'detached', timeout: 20_000 });
    const answered = turns().last();
    expect(await answered.locator('.assistant-question').textContent()).toBe('Where is my squad thin?');
    expect(await answered.locator('.assistant-paragraph').allTextContents()).toEqual([
      'Your squad is thin at left back.',
    ]);
    expect(await answered.locator('.assistant-source').textContent()).toBe(
      `answered on this PC — nothing was sent · ${MODEL} · 120 tokens in · 9 out`,
    );
    expect(await cutParts(workspace())).toEqual([]);
    await page.screenshot({ path: 'test-results/assistant-workspace-1280x800.png' });
    expect(pageErrors).toEqual([]);
  });
});
