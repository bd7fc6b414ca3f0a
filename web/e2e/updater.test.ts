import { createHash, generateKeyPairSync, randomBytes, sign, type KeyObject } from 'node:crypto';
import { createServer, type Server } from 'node:http';
import type { AddressInfo } from 'node:net';
import type { Browser, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { launchChromium, startBackend, type Backend } from './backend';

// The update service is stood in for by a local HTTP server the program is pointed at (its test allowance),
// with packages signed in minisign's pre-hashed form by a key pair made here.

const b64 = (bytes: Buffer | string) => Buffer.from(bytes).toString('base64');

/** A minisign key pair: the public key as the 152-character text the program takes, and a signer. */
function minisignKeys(): { publicKeyText: string; signFile: (data: Buffer, comment: string) => string } {
  const { publicKey, privateKey } = generateKeyPairSync('ed25519');
  const keyId = randomBytes(8);
  const raw = (publicKey as KeyObject).export({ format: 'der', type: 'spki' }).subarray(-32);
  const keyIdHex = Buffer.from(keyId).reverse().toString('hex').toUpperCase();
  const publicFile =
    `untrusted comment: minisign public key ${keyIdHex}\n` +
    `${b64(Buffer.concat([Buffer.from('Ed'), keyId, raw]))}\n`;
  const signFile = (data: Buffer, comment: string) => {
    const digest = createHash('blake2b512').update(data).digest();
    const signature = sign(null, digest, privateKey);
    const global = sign(null, Buffer.concat([signature, Buffer.from(comment)]), privateKey);
    return (
      'untrusted comment: signature from the release script\n' +
      `${b64(Buffer.concat([Buffer.from('ED'), keyId, signature]))}\n` +
      `trusted comment: ${comment}\n${b64(global)}\n`
    );
  };
  return { publicKeyText: b64(publicFile), signFile };
}

interface UpdateServer {
  base: string;
  /** Which package the manifest points at: the signed one, or one changed after signing. */
  serve: 'good' | 'tampered';
  manifestRequests: string[];
  close(): Promise<void>;
}

const PACKAGE = randomBytes(3 * 1_048_576 + 12_345);

async function startUpdateServer(signFile: (data: Buffer, comment: string) => string): Promise<UpdateServer> {
  const signature = b64(signFile(PACKAGE, 'timestamp:1767225600\tfile:tessary-1.17.0.zst'));
  const tampered = Buffer.from(PACKAGE);
  tampered[1000] = tampered[1000]! ^ 0xff;
  const state = { serve: 'good' as 'good' | 'tampered', manifestRequests: [] as string[] };
  const server: Server = createServer((req, res) => {
    const path = req.url ?? '';
    if (path.startsWith('/updates/')) {
      state.manifestRequests.push(path);
      const { port } = server.address() as AddressInfo;
      res.writeHead(200, { 'Content-Type': 'application/json' }).end(
        JSON.stringify({
          version: '1.17.0',
          notes: '## Fixes\n- The staff table keeps its sort\n- Faster reads',
          pub_date: '2026-12-01T10:00:00Z',
          url: `http://127.0.0.1:${port}/packages/${state.serve}`,
          signature,
        }),
      );
      return;
    }
    const body = path === '/packages/good' ? PACKAGE : path === '/packages/tampered' ? tampered : null;
    if (body === null) {
      res.writeHead(404).end();
      return;
    }
    res.writeHead(200, { 'Content-Type': 'application/octet-stream', 'Content-Length': body.length });
    // In pieces, so the page sees the download move.
    let offset = 0;
    const next = () => {
      if (offset >= body.length) {
        res.end();
        return;
      }
      const piece = body.subarray(offset, offset + 262_144);
      offset += piece.length;
      res.write(piece, () => setTimeout(next, 5));
    };
    next();
  });
  await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve));
  const base = `http://127.0.0.1:${(server.address() as AddressInfo).port}`;
  return {
    base,
    get serve() {
      return state.serve;
    },
    set serve(which) {
      state.serve = which;
    },
    manifestRequests: state.manifestRequests,
    close: () =>
      new Promise<void>((resolve) => {
        server.closeAllConnections();
        server.close(() => resolve());
      }),
  };
}

let updates: UpdateServer;
let backend: Backend;
let browser: Browser;
let page: Page;
const pageErrors: string[] = [];

beforeAll(async () => {
  const keys = minisignKeys();
  updates = await startUpdateServer(keys.signFile);
  backend = await startBackend({
    env: {
      TESSARY_UPDATE_ENDPOINT: `${updates.base}/updates/{{target}}/{{arch}}/{{current_version}}`,
      TESSARY_UPDATE_PUBKEY: keys.publicKeyText,
    },
  });
  browser = await launchChromium();
  page = await browser.newPage();
  page.on('pageerror', (error) => pageErrors.push(error.message));
});

afterAll(async () => {
  await browser?.close();
  await backend?.stop();
  await updates?.close();
});

const dialogTitle = () => page.locator('[data-testid="update-dialog"] h2');

describe('updates in the browser mode', () => {
  it('shows the update the server offers as the page opens', async () => {
    await page.goto(backend.pageUrl);
    await dialogTitle().filter({ hasText: 'Update available — v1.17.0' }).waitFor({ timeout: 20_000 });
    expect(updates.manifestRequests).toEqual(['/updates/linux/x86_64/1.16.0']);
    const notes = page.getByTestId('update-notes');
    expect(await notes.locator('h3').textContent()).toBe('Fixes');
    expect(await notes.locator('li').allTextContents()).toEqual([
      'The staff table keeps its sort',
      'Faster reads',
    ]);
  });

  it('downloads and verifies it, to "Update ready"', async () => {
    await page.getByRole('button', { name: 'Download update' }).click();
    await dialogTitle().filter({ hasText: 'Update ready — v1.17.0' }).waitFor({ timeout: 30_000 });
    expect(await page.getByTestId('update-dialog').textContent()).toContain(
      'Downloaded and verified. FM Tessary will close, install the update and reopen.',
    );
    expect(await page.getByRole('button', { name: 'Install & restart' }).isVisible()).toBe(true);
    // Later: the dialog goes, and the page underneath is the connect screen.
    await page.getByRole('button', { name: 'Later' }).click();
    await page.getByTestId('update-dialog').waitFor({ state: 'detached' });
  });

  it('refuses a package changed after signing', async () => {
    updates.serve = 'tampered';
    await page.reload();
    await dialogTitle().filter({ hasText: 'Update available — v1.17.0' }).waitFor({ timeout: 20_000 });
    await page.getByRole('button', { name: 'Download update' }).click();
    await dialogTitle().filter({ hasText: 'Update failed' }).waitFor({ timeout: 30_000 });
    expect(await page.getByTestId('update-error').textContent()).toBe(
      'The downloaded update failed its signature check and was not installed.',
    );
    expect(await page.getByRole('button', { name: 'Try again' }).isVisible()).toBe(true);
    await page.getByRole('button', { name: 'Dismiss', exact: true }).click();
    await page.getByTestId('update-dialog').waitFor({ state: 'detached' });
    expect(pageErrors).toEqual([]);
  });
});
