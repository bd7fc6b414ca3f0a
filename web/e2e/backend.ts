import { spawn, type ChildProcess } from 'node:child_process';
import { mkdir, mkdtemp, rm } from 'node:fs/promises';
import { request } from 'node:http';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { createInterface } from 'node:readline';
import { fileURLToPath } from 'node:url';
import { chromium, type Browser } from 'playwright-core';

const repoRoot = fileURLToPath(new URL('../..', import.meta.url));

/** The program under test: `TESSARY_PROGRAM`, or the one the native build leaves in the repository. */
export const program = process.env.TESSARY_PROGRAM ?? join(repoRoot, 'build', 'native', 'tessary');

const SERVING_LINE = /^serving (http:\/\/127\.0\.0\.1:(\d+))\/#token=([0-9a-f]{32})$/;
const START_TIMEOUT_MS = 30_000;
// The page checks for updates at start; a program under test asks a closed port on this machine instead of
// the maker's update service, so no test reaches off the machine. A test may name its own service.
const NO_UPDATE_SERVICE = {
  TESSARY_UPDATE_ENDPOINT: 'http://127.0.0.1:9/updates/{{target}}/{{arch}}/{{current_version}}',
};
const STOP_TIMEOUT_MS = 10_000;

export interface Backend {
  /** The page's address with the token in its fragment, as the program printed it. */
  pageUrl: string;
  /** `http://127.0.0.1:PORT`. */
  origin: string;
  port: number;
  token: string;
  /** Every line the program wrote to stdout so far, the serving line first. */
  output: string[];
  /** The program's application-data folder (its FM26 saves are in "saves" inside it). */
  dataDir: string;
  stop(): Promise<void>;
}

export interface BackendOptions {
  /** Variables set (or, when empty, blanked) in the program's environment over the test's own. */
  env?: Record<string, string>;
}

function exited(child: ChildProcess): Promise<void> {
  if (child.exitCode !== null || child.signalCode !== null) return Promise.resolve();
  return new Promise((resolve) => child.once('exit', () => resolve()));
}

/**
 * Starts `tessary --serve 127.0.0.1:0` with its data, cache and home folders in a fresh temporary folder and
 * waits for its first line. Its output keeps being read, so that log lines never fill the pipe.
 */
export async function startBackend({ env = {} }: BackendOptions = {}): Promise<Backend> {
  const home = await mkdtemp(join(tmpdir(), 'tessary-e2e-'));
  const folders = { XDG_DATA_HOME: join(home, 'data'), XDG_CACHE_HOME: join(home, 'cache'), HOME: home };
  await Promise.all([mkdir(folders.XDG_DATA_HOME), mkdir(folders.XDG_CACHE_HOME)]);

  const child = spawn(program, ['--serve', '127.0.0.1:0'], {
    env: { ...process.env, ...NO_UPDATE_SERVICE, ...env, ...folders },
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  const output: string[] = [];
  const errors: string[] = [];
  createInterface({ input: child.stderr! }).on('line', (line) => errors.push(line));
  const lines = createInterface({ input: child.stdout! });

  const stop = async () => {
    // No pid: the program never started, and there is nothing to end.
    if (child.pid !== undefined && child.exitCode === null && child.signalCode === null) {
      child.kill('SIGTERM');
      const timer = setTimeout(() => child.kill('SIGKILL'), STOP_TIMEOUT_MS);
      await exited(child);
      clearTimeout(timer);
    }
    await rm(home, { recursive: true, force: true });
  };

  try {
    const first = await new Promise<string>((resolve, reject) => {
      const timer = setTimeout(
        () => reject(new Error(`${program} printed nothing within ${START_TIMEOUT_MS} ms`)),
        START_TIMEOUT_MS,
      );
      child.once('error', (error) => {
        clearTimeout(timer);
        reject(new Error(`cannot start ${program} (build the native program first): ${error.message}`));
      });
      child.once('exit', (code, signal) => {
        clearTimeout(timer);
        reject(new Error(`${program} ended (${signal ?? code}) before serving:\n${errors.join('\n')}`));
      });
      lines.on('line', (line) => {
        output.push(line);
        if (output.length === 1) {
          clearTimeout(timer);
          resolve(line);
        }
      });
    });
    const match = SERVING_LINE.exec(first);
    if (!match) throw new Error(`unexpected first line from ${program}: ${first}`);
    const [, origin, port, token] = match as unknown as [string, string, string, string];
    const dataDir = join(folders.XDG_DATA_HOME, 'es.quorvel.rizedarer');
    return { pageUrl: `${origin}/#token=${token}`, origin, port: Number(port), token, output, dataDir, stop };
  } catch (error) {
    await stop();
    throw error;
  }
}

export interface RawAnswer {
  status: number;
  body: string;
}

/**
 * One plain HTTP request to the back end. Node's `fetch` replaces a `Host` header with the address's own, so
 * the checks of the server's gatekeeping go through `node:http`, which sends headers as given.
 */
export function send(
  backend: Backend,
  method: 'GET' | 'POST',
  path: string,
  headers: Record<string, string> = {},
  body?: string,
): Promise<RawAnswer> {
  return new Promise((resolve, reject) => {
    const req = request(
      { host: '127.0.0.1', port: backend.port, method, path, headers, timeout: 30_000 },
      (res) => {
        const chunks: Buffer[] = [];
        res.on('data', (chunk: Buffer) => chunks.push(chunk));
        res.on('end', () => resolve({ status: res.statusCode ?? 0, body: Buffer.concat(chunks).toString() }));
        res.on('error', reject);
      },
    );
    req.on('timeout', () => req.destroy(new Error(`${method} ${path} timed out`)));
    req.on('error', reject);
    req.end(body);
  });
}

/** Calls one of the program's commands as the page does and gives its answer; any status but 200 throws. */
export async function callCommand<T>(backend: Backend, command: string, args: object = {}): Promise<T> {
  const answer = await send(
    backend,
    'POST',
    `/ipc/${command}`,
    { Authorization: `Bearer ${backend.token}`, 'Content-Type': 'application/json' },
    JSON.stringify(args),
  );
  if (answer.status !== 200) throw new Error(`${command} answered ${answer.status}: ${answer.body}`);
  return JSON.parse(answer.body) as T;
}

/** Debian's Chromium, headless; the browser build of the test library is never downloaded. */
export function launchChromium(): Promise<Browser> {
  return chromium.launch({
    executablePath: '/usr/bin/chromium',
    headless: true,
    args: [
      '--no-sandbox',
      '--disable-background-networking',
      '--disable-gpu',
      '--disable-component-update',
      '--no-first-run',
      '--disable-sync',
    ],
  });
}
