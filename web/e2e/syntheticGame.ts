import { spawn, type ChildProcess } from 'node:child_process';
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { createInterface } from 'node:readline';
import { fileURLToPath } from 'node:url';

const repoRoot = fileURLToPath(new URL('../..', import.meta.url));

/** The test kit's stand-in for the game: `TESSARY_SYNTHETIC_GAME`, or the one the native build leaves. */
export const syntheticProgram =
  process.env.TESSARY_SYNTHETIC_GAME ?? join(repoRoot, 'build', 'native', 'synthetic_game');

const READY_TIMEOUT_MS = 30_000;

export interface SyntheticGame {
  pid: number;
  installDir: string;
  /** Sends one request line ("age N", "days N") and waits for the game's answer line. */
  ask(line: string): Promise<string>;
  stop(): Promise<void>;
}

/**
 * Runs the synthetic game with an install folder in a fresh folder: the program lays the install out and runs
 * from it as `fm.exe` (keeping its pid), so the back end's process list finds it as the running game. It lives
 * until `stop`, which also removes the folder. `args` are passed on (such as `--players N`).
 */
export async function startSyntheticGame(args: readonly string[] = []): Promise<SyntheticGame> {
  const root = await mkdtemp(join(tmpdir(), 'tessary-game-'));
  const installDir = join(root, 'Football Manager 26');

  // The game waits for its stdin to close: the pipe stays open until `stop`.
  const child: ChildProcess = spawn(syntheticProgram, ['--install-dir', installDir, ...args], {
    stdio: ['pipe', 'pipe', 'inherit'],
  });
  const stop = async () => {
    if (child.exitCode === null && child.signalCode === null) {
      const gone = new Promise<void>((resolve) => child.once('exit', () => resolve()));
      child.kill('SIGKILL');
      await gone;
    }
    await rm(root, { recursive: true, force: true });
  };
  const lines = createInterface({ input: child.stdout! });
  try {
    const pid = await new Promise<number>((resolve, reject) => {
      const timer = setTimeout(
        () => reject(new Error('the synthetic game did not report ready')),
        READY_TIMEOUT_MS,
      );
      child.once('error', (error) => {
        clearTimeout(timer);
        reject(
          new Error(`cannot start ${syntheticProgram} (build the native programs first): ${error.message}`),
        );
      });
      lines.once('line', (line) => {
        clearTimeout(timer);
        const match = /^ready (\d+)$/.exec(line);
        if (match) resolve(Number(match[1]));
        else reject(new Error(`unexpected first line from the synthetic game: ${line}`));
      });
    });
    const ask = (line: string) =>
      new Promise<string>((resolve) => {
        lines.once('line', resolve);
        child.stdin!.write(`${line}\n`);
      });
    return { pid, installDir, ask, stop };
  } catch (error) {
    await stop();
    throw error;
  }
}
