import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import type { Browser, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { callCommand, launchChromium, send, startBackend, type Backend } from './backend';

// The user's graphics packs through the browser mode: a faces folder is set, a face is looked up and loaded
// through /asset as the page's address function writes it, files outside what was granted are refused, and
// the standard graphics folder is found in the Documents folder and in a Proton prefix of the Steam client.

interface FolderInfo {
  path: string;
  png_count: number;
  capped: boolean;
  flat: boolean;
}
interface Detection {
  faces: FolderInfo | null;
  club_logos: FolderInfo | null;
  comp_logos: FolderInfo | null;
}

const record = (from: string, to: string) => `<record from="${from}" to="${to}"/>`;
const config = (...records: string[]) =>
  `<record>\n<list id="maps">\n${records.join('\n')}\n</list>\n</record>\n`;

function write(file: string, content: string): void {
  mkdirSync(dirname(file), { recursive: true });
  writeFileSync(file, content);
}

/** A graphics folder with a mapped faces pack and a club logo pack. */
function graphicsFolder(graphics: string): void {
  write(
    join(graphics, 'faces', 'config.xml'),
    config(record('12345', 'graphics/pictures/person/12345/portrait')),
  );
  write(join(graphics, 'faces', '12345.png'), '');
  write(join(graphics, 'logos', 'clubs', 'normal', '7.png'), '');
}

const folders = mkdtempSync(join(tmpdir(), 'tessary-graphics-'));
afterAll(() => rmSync(folders, { recursive: true, force: true }));

describe('graphics folders in the browser mode', () => {
  let backend: Backend;
  let browser: Browser;
  let page: Page;
  const documents = join(folders, 'Documents');

  beforeAll(async () => {
    const configHome = join(folders, 'config');
    write(join(configHome, 'user-dirs.dirs'), `XDG_DOCUMENTS_DIR="${documents}"\n`);
    backend = await startBackend({ env: { XDG_CONFIG_HOME: configHome } });
    browser = await launchChromium();
    page = await browser.newPage();
    await page.goto(backend.pageUrl);
  }, 60_000);

  afterAll(async () => {
    await browser?.close();
    await backend?.stop();
  });

  /** The status and body of an /asset address fetched by the page itself. */
  function fetchInPage(path: string, token = backend.token): Promise<{ status: number; body: string }> {
    return page.evaluate(
      async ([file, key]) => {
        const answer = await fetch(`/asset/${encodeURIComponent(file)}?token=${encodeURIComponent(key)}`);
        return { status: answer.status, body: await answer.text() };
      },
      [path, token] as const,
    );
  }

  it('sets a faces folder, looks a face up and loads it through /asset', async () => {
    const faces = join(folders, 'packs', 'faces');
    write(join(faces, 'config.xml'), config(record('sub/face', 'graphics/pictures/person/42/portrait')));
    write(join(faces, '1.png'), 'flat picture');
    write(join(faces, 'sub', 'face.png'), 'mapped picture');
    write(join(folders, 'packs', 'secret.txt'), 'secret');

    const info = await callCommand<FolderInfo>(backend, 'gfx_set_faces_dir', { path: faces });
    expect(info).toEqual({ path: faces, png_count: 1, capped: false, flat: false });
    const found = await callCommand<[number, string][]>(backend, 'gfx_face_files', { uids: [42, 43] });
    expect(found).toEqual([[42, join(faces, 'sub', 'face.png')]]);

    expect(await fetchInPage(join(faces, '1.png'))).toEqual({ status: 200, body: 'flat picture' });
    // The looked-up face lies in a subfolder of a folder granted for its direct files only.
    expect((await fetchInPage(found[0]![1])).status).toBe(403);
    expect((await fetchInPage(`${faces}/../secret.txt`)).status).toBe(403);
    expect((await fetchInPage(join(folders, 'packs', 'secret.txt'))).status).toBe(403);
    expect((await fetchInPage(join(faces, 'missing.png'))).status).toBe(404);
    expect((await fetchInPage(join(faces, '1.png'), 'wrong')).status).toBe(401);
    const noToken = await send(backend, 'GET', `/asset/${encodeURIComponent(join(faces, '1.png'))}`, {
      Host: `127.0.0.1:${backend.port}`,
    });
    expect(noToken.status).toBe(401);
  });

  it('loads a regen pack’s picture from its whole tree', async () => {
    const base = join(folders, 'regen-base');
    const faces = join(base, 'faces');
    write(join(faces, '5.png'), '');
    write(
      join(base, 'regens', 'config.xml'),
      config(record('Africa/77', 'graphics/pictures/person/r-77/portrait')),
    );
    write(join(base, 'regens', 'Africa', '77.png'), 'regen picture');
    await callCommand<FolderInfo>(backend, 'gfx_set_faces_dir', { path: faces });
    const found = await callCommand<[number, string][]>(backend, 'gfx_face_files', { uids: [77] });
    expect(found).toEqual([[77, join(base, 'regens', 'Africa', '77.png')]]);
    expect(await fetchInPage(found[0]![1])).toEqual({ status: 200, body: 'regen picture' });
  });

  it('finds the graphics folder under the Documents folder, then under a Proton prefix', async () => {
    const none: Detection = { faces: null, club_logos: null, comp_logos: null };
    expect(await callCommand<Detection>(backend, 'gfx_detect_graphics')).toEqual(none);

    const graphics = join(documents, 'Sports Interactive', 'Football Manager 26', 'graphics');
    graphicsFolder(graphics);
    const found = await callCommand<Detection>(backend, 'gfx_detect_graphics');
    expect(found.faces?.path).toBe(join(graphics, 'faces'));
    expect(found.club_logos).toEqual({
      path: join(graphics, 'logos', 'clubs', 'normal'),
      png_count: 1,
      capped: false,
      flat: true,
    });
    expect(found.comp_logos).toBeNull();
    rmSync(join(documents, 'Sports Interactive'), { recursive: true });

    // The program's home is the Steam client's: its prefixes' Documents come after the user's own.
    const home = join(backend.dataDir, '..', '..');
    const user = join(
      home,
      '.steam',
      'steam',
      'steamapps',
      'compatdata',
      '3551340',
      'pfx',
      'drive_c',
      'users',
    );
    const prefixGraphics = join(
      user,
      'steamuser',
      'Documents',
      'Sports Interactive',
      'Football Manager 26',
      'graphics',
    );
    graphicsFolder(prefixGraphics);
    const inPrefix = await callCommand<Detection>(backend, 'gfx_detect_graphics');
    expect(inPrefix.faces?.path).toBe(join(prefixGraphics, 'faces'));
    expect(inPrefix.club_logos?.path).toBe(join(prefixGraphics, 'logos', 'clubs', 'normal'));
    expect((await fetchInPage(join(prefixGraphics, 'logos', 'clubs', 'normal', '7.png'))).status).toBe(200);
  });
});
