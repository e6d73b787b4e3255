// The set-up shared by the tests that drive a test-build page in the desktop
// program (tests/shell/page/), kept apart from the harness, which scripts and
// benchmarks use outside the test runner.
import { before, after } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { startXvfb, makeHome, launch, xActions, startReportServer, giveUp, waitFor, sleep, SHOTS } from "./harness.mjs";

/**
 * What every test of a test-build page in the desktop program sets up, inside
 * its `describe`: Xvfb and its X actions, the report server (a "/shot" takes
 * a screenshot, or goes to `onShot(name)`), a home of its own; all taken down
 * after, the program too when a check failed while it ran. Returns
 * `s` with `s.x`, `s.server`, `s.dirs`, `s.app`, and
 *   s.launch(options): starts the test build (the program of PENMOOR_TESTSHELL);
 *   s.report(n, ms, more): the n-th report, or { exitedEarly } with how the
 *     program ended, or that `ms` passed (with `more()` and its error output);
 *   s.runPage(page, orders, ms): writes the test's orders for `page` into the
 *     data folder, starts the program and gives the page's first report,
 *     failing when the program ended first or the page reported an error;
 *   s.keysAsked(msg): focuses the program's window and types `msg.type` (20 ms
 *     a key) and presses `msg.keys`, as a page's "/shot" asks; gives the window;
 *   s.fileChosen(msg, shot): a person's click through X on the file button at
 *     `msg.at` (a page's `placeOf`, below the window's menu bar; the web view
 *     opens its file chooser only for a person's click), then `msg.file` typed
 *     into the chooser; `shot`, when given, names a screenshot of the chooser.
 */
export function pageTestSuite({ onShot } = {}) {
  const s = { xvfb: null, x: null, server: null, dirs: null, app: null };
  before(async () => {
    s.xvfb = await startXvfb();
    s.x = xActions(s.xvfb.display, process.env.PENMOOR_XWIN);
    mkdirSync(SHOTS, { recursive: true });
    s.server = await startReportServer(process.env.PENMOOR_TEST_CERTS, onShot || ((name) => s.x.screenshot(join(SHOTS, name + ".png"))));
    s.dirs = makeHome();
  });
  after(async () => {
    if (s.app) await s.app.stop();
    s.server && s.server.close();
    s.xvfb && s.xvfb.stop();
    s.dirs && s.dirs.remove();
  });
  s.launch = (options = {}) => (s.app = launch(process.env.PENMOOR_TESTSHELL, s.dirs, { display: s.xvfb.display, ...options }));
  s.report = (n, ms = 90_000, more = () => ({})) =>
    Promise.race([
      s.server.report(n),
      s.app.exited.then((e) => ({ exitedEarly: e })),
      giveUp(ms, () => ({ exitedEarly: { timedOut: true, ...more(), stderr: s.app.stderr() } })),
    ]);
  let win = null;
  s.keysAsked = async (msg) => {
    if (!win) win = await waitFor("the window", async () => (await s.x.windows("^Penmoor$"))[0]);
    await s.x.focus(win);
    if (msg.type) await s.x.xdo("type", "--delay", "20", msg.type);
    if (msg.keys) await s.x.key(...msg.keys);
    return win;
  };
  s.fileChosen = async (msg, shot) => {
    const main = (await s.x.windows("^Penmoor$"))[0];
    const below = (await s.x.geometry(main)).HEIGHT - msg.at.innerHeight;
    await s.x.focus(main);
    await s.x.click(main, msg.at.left + Math.round(msg.at.width / 2), below + msg.at.top + Math.round(msg.at.height / 2));
    const chooser = await waitFor("the file chooser", async () => (await s.x.windows(".")).find((id) => id !== main && id), { timeout: 30000 });
    await sleep(800);
    await s.x.focus(chooser);
    await s.x.key("ctrl+l");
    await s.x.type(msg.file);
    await sleep(400);
    if (shot) await s.x.screenshot(join(SHOTS, shot + ".png"));
    await s.x.key("Return");
  };
  s.runPage = async (page, orders = {}, ms = 180_000) => {
    mkdirSync(s.dirs.appData, { recursive: true });
    writeFileSync(join(s.dirs.appData, "shell-test.json"), JSON.stringify({ port: s.server.port, page, ...orders }));
    s.launch();
    const got = await s.report(1, ms);
    assert.ok(!got.exitedEarly, JSON.stringify(got.exitedEarly));
    assert.equal(got.error, undefined, got.error);
    return got;
  };
  return s;
}
