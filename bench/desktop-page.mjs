// Starting a bench's page in the test build of the desktop program and waiting
// for its reports, shared by the benches that run in the program
// (webkit-pages.mjs, store-updates.mjs, backup.mjs). The page's first report
// says that its script runs (`pageStarted`, tests/shell/page/page-kit.js); a
// page that has not said so within a minute fails the bench then and there
// with the reason: the error its first script caught (page-start.js), the
// program's end, or no word at all, with what the program wrote and a
// screenshot of what it showed.
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { ROOT } from "../scripts/bundle.mjs";
import { startXvfb, makeHome, launch, startReportServer, xActions, giveUp } from "../tests/shell/integration/harness.mjs";

// PENMOOR_BENCH_BUILD: another build folder of the same layout (a copy of
// build/native made for a long run, while the tree is built again beside it)
export const BUILD = process.env.PENMOOR_BENCH_BUILD || join(ROOT, "build/native");
export const TESTSHELL = join(BUILD, "tests/shell/penmoor-testshell");
export const XWIN = join(BUILD, "tests/shell/penmoor-xwin");
export const CERTS = join(BUILD, "test-certs");
/** How long a page has to say that its script runs. */
export const START_LIMIT_MS = 60_000;

const tail = (text, n = 1500) => {
  const t = String(text || "").trim();
  return t ? "; the program wrote: " + (t.length > n ? "…" + t.slice(-n) : t) : "";
};

/** The X server, its X actions and the report server of one bench run; `close()` ends them. */
export async function benchDisplay() {
  const xvfb = await startXvfb();
  const server = await startReportServer(CERTS, async () => {});
  return { xvfb, server, x: xActions(xvfb.display, XWIN), reports: 0, close: () => (server.close(), xvfb.stop()) };
}

/**
 * Starts the test build on `page` in a fresh home, with `orders` as the
 * page's orders (`prepare(dirs)` runs before the start, to put files in the
 * data folder), and waits for the page's start. Resolves to
 *   { app, dirs, started, next(ms, what), fail(reason), close() }:
 * `next` gives the page's next report, or { error } saying why none came;
 * `fail` takes a screenshot, ends the program and throws with the reason;
 * `close` ends the program and removes the home.
 */
export async function startBenchPage(display, { page, orders = {}, env = {}, prepare, shot = "bench-failed" }) {
  const { server, xvfb, x } = display;
  const dirs = makeHome();
  let app = null;
  const close = async () => {
    if (app) await app.stop();
    dirs.remove();
  };
  const fail = async (reason) => {
    mkdirSync(join(ROOT, "test-output"), { recursive: true });
    const file = join("test-output", shot + ".png");
    await x.screenshot(join(ROOT, file)).catch(() => {});
    await close();
    throw new Error(`${page}: ${reason} (screen: ${file})`);
  };
  try {
    mkdirSync(dirs.appData, { recursive: true });
    writeFileSync(join(dirs.appData, "shell-test.json"), JSON.stringify({ port: server.port, page, ...orders }));
    if (prepare) await prepare(dirs);
    app = launch(TESTSHELL, dirs, { display: xvfb.display, env });
  } catch (err) {
    await close();
    throw err;
  }
  const next = (ms, what) =>
    Promise.race([
      server.report(++display.reports),
      app.exited.then((e) => ({ error: `the program ended (${e.signal || "status " + e.code}) while the bench waited for ${what}${tail(e.stderr)}` })),
      giveUp(ms, () => ({ error: `no word from the page in ${Math.round(ms / 1000)} s while the bench waited for ${what}${tail(app.stderr())}` })),
    ]);
  const started = await next(START_LIMIT_MS, "its script to start");
  if (!started.started) await fail(started.error || "its first report was not its start: " + JSON.stringify(started).slice(0, 300));
  return { app, dirs, started, next, fail, close };
}
