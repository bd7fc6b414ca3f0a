// How soon the page is on screen in the browser mode: starts `tessary --serve`, opens the page in Debian's
// Chromium (headless) a few times, each in a fresh context, and prints the median first contentful paint
// and the time until the connect screen shows. Then fetches the page's files over HTTP with the
// Accept-Encoding header Chromium sent and with no compression asked, and prints last
// "ratio R": the first time over the second.
import { spawn } from "node:child_process";
import { mkdtemp, mkdir, rm } from "node:fs/promises";
import { request } from "node:http";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { createInterface } from "node:readline";
import { fileURLToPath } from "node:url";

const root = join(dirname(fileURLToPath(import.meta.url)), "..");
const { chromium } = createRequire(join(root, "web", "package.json"))(
  "playwright-core",
);
const program = process.argv[2] ?? join(root, "build", "native", "tessary");
const PAGE_RUNS = 5;
const FETCH_ROUNDS = 10;

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

async function startServer() {
  const home = await mkdtemp(join(tmpdir(), "tessary-first-paint-"));
  const env = {
    ...process.env,
    XDG_DATA_HOME: join(home, "data"),
    XDG_CACHE_HOME: join(home, "cache"),
    HOME: home,
  };
  await Promise.all([mkdir(env.XDG_DATA_HOME), mkdir(env.XDG_CACHE_HOME)]);
  const child = spawn(program, ["--serve", "127.0.0.1:0"], {
    env,
    stdio: ["ignore", "pipe", "inherit"],
  });
  const lines = createInterface({ input: child.stdout });
  const first = await new Promise((resolve, reject) => {
    child.once("error", reject);
    child.once("exit", (code) =>
      reject(new Error(`${program} ended (${code}) before serving`)),
    );
    lines.once("line", resolve);
  });
  lines.on("line", () => {}); // log lines keep flowing
  const match =
    /^serving (http:\/\/127\.0\.0\.1:(\d+))\/#token=([0-9a-f]{32})$/.exec(
      first,
    );
  if (!match) throw new Error(`unexpected first line: ${first}`);
  return {
    url: `${match[1]}/#token=${match[3]}`,
    origin: match[1],
    port: Number(match[2]),
    async stop() {
      child.kill("SIGTERM");
      await new Promise((resolve) =>
        child.exitCode !== null ? resolve() : child.once("exit", resolve),
      );
      await rm(home, { recursive: true, force: true });
    },
  };
}

// One GET; answers the bytes received (as sent, never decoded).
function fetchRaw(port, path, headers) {
  return new Promise((resolve, reject) => {
    const req = request({ host: "127.0.0.1", port, path, headers }, (res) => {
      let bytes = 0;
      res.on("data", (chunk) => (bytes += chunk.length));
      res.on("end", () =>
        res.statusCode === 200
          ? resolve(bytes)
          : reject(new Error(`${path}: ${res.statusCode}`)),
      );
      res.on("error", reject);
    });
    req.on("error", reject);
    req.end();
  });
}

async function timeFetches(port, paths, headers) {
  let bytes = 0;
  const started = performance.now();
  for (let round = 0; round < FETCH_ROUNDS; ++round)
    for (const path of paths) bytes += await fetchRaw(port, path, headers);
  return {
    ms: (performance.now() - started) / FETCH_ROUNDS,
    bytes: bytes / FETCH_ROUNDS,
  };
}

const server = await startServer();
const browser = await chromium.launch({
  executablePath: "/usr/bin/chromium",
  headless: true,
  args: [
    "--no-sandbox",
    "--disable-background-networking",
    "--disable-gpu",
    "--no-first-run",
  ],
});
try {
  const paints = [];
  const shown = [];
  let paths = [];
  let acceptEncoding = "";
  for (let run = 0; run < PAGE_RUNS; ++run) {
    const context = await browser.newContext();
    const page = await context.newPage();
    page.on("request", async (req) => {
      if (req.resourceType() === "script" && !acceptEncoding)
        acceptEncoding = (await req.allHeaders())["accept-encoding"] ?? "";
    });
    await page.goto(server.url, { waitUntil: "commit" });
    await page.waitForSelector('[data-testid="connect-status"]', {
      timeout: 30_000,
    });
    const figures = await page.evaluate(() => {
      const paint = performance.getEntriesByName("first-contentful-paint")[0];
      const files = performance
        .getEntriesByType("resource")
        .map((entry) => new URL(entry.name))
        .filter(
          (url) =>
            url.origin === location.origin && !url.pathname.startsWith("/ipc/"),
        )
        .map((url) => url.pathname);
      return {
        paint: paint ? paint.startTime : NaN,
        shown: performance.now(),
        files,
      };
    });
    paints.push(figures.paint);
    shown.push(figures.shown);
    paths = [
      "/",
      ...new Set(figures.files.filter((path) => path !== "/events")),
    ];
    await context.close();
  }
  console.log(
    `first contentful paint (median of ${PAGE_RUNS}): ${median(paints).toFixed(0)} ms`,
  );
  console.log(
    `connect screen shown (median of ${PAGE_RUNS}): ${median(shown).toFixed(0)} ms`,
  );

  const asBrowser = await timeFetches(server.port, paths, {
    "Accept-Encoding": acceptEncoding,
  });
  const plain = await timeFetches(server.port, paths, {});
  console.log(
    `the page's ${paths.length} files with "Accept-Encoding: ${acceptEncoding}": ` +
      `${asBrowser.ms.toFixed(1)} ms (${(asBrowser.bytes / 1024).toFixed(0)} KiB)`,
  );
  console.log(
    `the same with no compression asked: ${plain.ms.toFixed(1)} ms (${(plain.bytes / 1024).toFixed(0)} KiB)`,
  );
  console.log(`ratio ${(asBrowser.ms / plain.ms).toFixed(3)}`);
} finally {
  await browser.close();
  await server.stop();
}
