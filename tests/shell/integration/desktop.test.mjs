// The desktop program itself, under Xvfb with a session bus and a keyring:
// the release build with the application page, and the test build whose check
// page drives the bridge end to end (tests/shell/page/scenario.js).
import { test, before, after, describe } from "node:test";
import assert from "node:assert/strict";
import { existsSync, readFileSync, writeFileSync, mkdirSync, statSync, readdirSync, chmodSync } from "node:fs";
import { createServer as createHttpServer } from "node:http";
import { spawn } from "node:child_process";
import { createHash } from "node:crypto";
import { join } from "node:path";
import { startXvfb, makeHome, launch, xActions, startCheckServer, startTryAi, waitFor, sleep } from "./harness.mjs";
import { gate } from "../../support/fake-ai.js";

const APP = process.env.PENMOOR_APP;
const TESTSHELL = process.env.PENMOOR_TESTSHELL;
const TRY = process.env.PENMOOR_TRY;
const SHOTS = process.env.PENMOOR_SCREENSHOTS || "test-output/screenshots";
const ready = APP && TESTSHELL && process.env.PENMOOR_XWIN && process.env.PENMOOR_TEST_CERTS;

// Bytes in a fixed pseudo-random order, every value among them.
function seededBytes(length, seed = 1) {
  const out = Buffer.alloc(length);
  let x = seed >>> 0;
  for (let i = 0; i < length; i++) {
    x = (Math.imul(x, 1664525) + 1013904223) >>> 0;
    out[i] = i < 256 ? i : x >>> 24;
  }
  return out;
}
const sha256 = (bytes) => createHash("sha256").update(bytes).digest("hex");

describe("the desktop program", { skip: !ready && "run through ctest (make test)" }, () => {
  let xvfb, x, server, leakServer;
  const leakHits = [];
  const homes = [];
  const apps = [];
  const start = (binary, dirs, options) => {
    const app = launch(binary, dirs, options);
    apps.push(app);
    return app;
  };

  before(async () => {
    xvfb = await startXvfb();
    x = xActions(xvfb.display, process.env.PENMOOR_XWIN);
    server = await startCheckServer(process.env.PENMOOR_TEST_CERTS);
    // A plain-http host on loopback that the page must never reach from the web view.
    leakServer = createHttpServer((req, res) => {
      leakHits.push(req.method + " " + req.url);
      res.end("leaked");
    });
    await new Promise((r) => leakServer.listen(0, "127.0.0.1", r));
    mkdirSync(SHOTS, { recursive: true });
  });
  after(async () => {
    for (const app of apps) await app.stop();
    server && server.close();
    leakServer && leakServer.close();
    xvfb && xvfb.stop();
    for (const h of homes) h.remove();
  });

  // A start under a loaded machine (the whole suite at once) may take a while;
  // a program that ended instead of showing its window says so at once.
  const mainWindow = async (app = null) => {
    const shown = waitFor("the window \"Penmoor\"", async () => (await x.windows("^Penmoor$"))[0], { timeout: 45000 });
    if (!app) return shown;
    const ended = app.exited.then((e) => {
      throw new Error("the program ended before its window showed: " + JSON.stringify(e));
    });
    ended.catch(() => {});
    return Promise.race([shown, ended]);
  };
  const closeAndExpectZero = async (app, how) => {
    await how();
    const end = await Promise.race([app.exited, sleep(15000).then(() => null)]);
    assert.ok(end, "the program ended");
    assert.equal(end.code, 0, `exit status (stderr: ${end.stderr})`);
  };

  // F10 opens the menu bar's first menu; Left from there wraps round to Help,
  // whose one item is About, and Return takes it. Each key waits until the one
  // before has shown its menu: on a loaded machine a key sent while the menu
  // before it is still opening goes elsewhere. The open Help menu and About
  // are photographed (`shot` names the pictures), then About, found by its
  // title, is closed with Escape. A menu is a window of the program's own
  // name; `main` is the program's window itself.
  const aboutByKeyboard = async (main, title, shot) => {
    const openMenu = async () => {
      const menus = (await x.windows("^Penmoor$")).filter((id) => id !== main);
      return menus.length === 1 && menus[0];
    };
    await x.key("F10");
    const first = await waitFor("the first menu to open", openMenu, { timeout: 20000 });
    await x.key("Left");
    await waitFor("the Help menu to open", async () => {
      const menu = await openMenu();
      return menu !== first && menu;
    }, { timeout: 20000 });
    await sleep(300); // drawn before it is photographed
    await x.screenshot(join(SHOTS, `shell-menu-help-${shot}.png`));
    await x.key("Return");
    const about = await waitFor(`the window "${title}"`, async () => (await x.windows(title))[0], { timeout: 20000 });
    await sleep(800);
    await x.screenshot(join(SHOTS, `shell-about-${shot}.png`));
    await x.focus(about);
    await x.key("Escape");
  };

  // The page is up once its root has asked for the update check (once per start).
  const pageUp = (ai, since = 0) =>
    waitFor("the page's update check at the stand-in", () => ai.requests.slice(since).some((r) => r.path === "/version.json"), { timeout: 90000 });

  test("the release program shows the application page, keeps its store in the data folder and ends with 0 when closed", async () => {
    const dirs = makeHome();
    homes.push(dirs);
    const app = start(APP, dirs, { display: xvfb.display });
    const id = await mainWindow(app);
    const geometry = await x.geometry(id);
    assert.equal(geometry.WIDTH, 1200);
    assert.equal(geometry.HEIGHT, 800);
    // The page's start-up prepares its file store, which carries local storage over once.
    await waitFor("the store's first file", () => existsSync(join(dirs.appData, "_migrated-from-localstorage.json")));
    assert.match(readFileSync(join(dirs.appData, "_migrated-from-localstorage.json"), "utf8"), /^\d{4}-\d\d-\d\dT/);
    await sleep(1500);
    await x.screenshot(join(SHOTS, "shell-release-window.png"));
    const early = await Promise.race([app.exited, sleep(10).then(() => null)]);
    assert.equal(early, null, "the program is still running: " + (early && early.stderr));
    await closeAndExpectZero(app, () => x.close("Penmoor"));
  });

  // Xvfb's only GL is Mesa's software renderer (llvmpipe), as on a machine
  // without a GPU driver: painting with it stalls frames for seconds while a
  // worker runs, so the web view paints on the CPU there. The web process has
  // it from the program's environment; a person's own setting is kept.
  test("on a software GL the web view paints on the CPU, unless the person set it", async () => {
    const webProcessEnv = async (app) => {
      await mainWindow(app);
      return waitFor("the web process", () => app.helperEnv("WebKitWebProcess"), { timeout: 45000 });
    };
    for (const [own, painting] of [[undefined, "1"], ["0", "0"]]) {
      const dirs = makeHome();
      homes.push(dirs);
      const app = start(APP, dirs, { display: xvfb.display, env: own === undefined ? {} : { WEBKIT_SKIA_ENABLE_CPU_RENDERING: own } });
      const env = await webProcessEnv(app);
      assert.equal(env.WEBKIT_SKIA_ENABLE_CPU_RENDERING, painting, `the person's own setting: ${own}`);
      await closeAndExpectZero(app, () => x.close("Penmoor"));
    }
  });

  describe("the test build, driven by its check page", () => {
    let dirs, report1, report2, steps, app1;

    before(async () => {
      dirs = makeHome();
      homes.push(dirs);
    });

    test("first start: every service answers, within its scope", async () => {
      mkdirSync(dirs.appData, { recursive: true });
      writeFileSync(join(dirs.appData, "shell-test.json"), JSON.stringify({ port: server.port, leakPort: leakServer.address().port, run: 1 }));
      // several megabytes holding every byte value, for the page to read through the bridge
      const big = seededBytes(6 * 1024 * 1024 + 7);
      writeFileSync(join(dirs.appData, "big.bin"), big);
      writeFileSync(join(dirs.appData, "big-replaced.bin"), seededBytes(5 * 1024 * 1024 + 1, 7));
      const outside = join(dirs.root, "outside");
      mkdirSync(outside);
      writeFileSync(join(outside, "f0.json"), "not the page's");
      let swapper = null;
      steps = [];
      const app = (app1 = start(TESTSHELL, dirs, { display: xvfb.display }));
      const main = await mainWindow(app);
      const known = new Set([main]);
      const newWindow = async (name) =>
        waitFor("a dialog", async () => (await x.windows(name)).find((w) => !known.has(w)));
      const answered = new Promise((resolve) => server.events.once("report", resolve));
      const onStep = async (name) => {
        steps.push(name);
        try {
          if (name === "confirm-ok" || name === "confirm-cancel") {
            const dialog = await newWindow("^Penmoor$");
            await sleep(400);
            await x.screenshot(join(SHOTS, `shell-${name}.png`));
            await x.focus(dialog);
            await x.key(name === "confirm-ok" ? "Return" : "Escape");
          } else if (name === "save-dialog") {
            const dialog = await newWindow(".");
            await sleep(500);
            await x.screenshot(join(SHOTS, "shell-save-dialog.png"));
            await x.focus(dialog);
            await x.key("ctrl+a");
            await x.type(join(dirs.documents, "picked.md"));
            await x.key("Return");
          } else if (name === "race-start") {
            // Swaps appData/race for a link to a folder outside, over and over, while the page writes.
            const race = join(dirs.appData, "race");
            swapper = spawn("sh", ["-c", `ln -s "$2" "$1.link"; while :; do mv "$1" "$1.real"; mv "$1.link" "$1"; mv "$1" "$1.link"; mv "$1.real" "$1"; done`, "sh", race, outside], { stdio: "ignore" });
          } else if (name === "race-stop") {
            swapper.kill();
            await new Promise((r) => swapper.once("exit", r));
          } else if (name === "click-copy") {
            await x.focus(main);
            await x.click(main, 600, 400);
          }
        } catch (e) {
          steps.push("failed " + name + ": " + e.message);
        }
      };
      server.events.on("step", onStep);
      report1 = await Promise.race([answered, app.exited.then((e) => ({ exitedEarly: e }))]);
      server.events.off("step", onStep);
      assert.ok(!report1.exitedEarly, "the program ran until it reported: " + JSON.stringify(report1.exitedEarly));
      assert.equal(report1.scenarioError, undefined, report1.scenarioError);
      await x.screenshot(join(SHOTS, "shell-check-page.png"));

      const r = report1;
      assert.deepEqual(r.firstScriptSaw, ["app", "core", "dialog", "event", "fs", "http", "keyring", "opener", "path"]);
      assert.equal(r.secureContext, true);
      assert.equal(r.origin, "penmoor://app");
      assert.deepEqual(r.identity, ["Penmoor", "com.penmoor.app", "0.4.1"]);
      assert.equal(r.appVersion, "0.4.1");
      assert.equal(r.paths.appData, dirs.appData);
      assert.equal(r.paths.home, dirs.home);
      assert.equal(r.paths.documents, dirs.documents);
      assert.equal(r.paths.cache, join(dirs.cache, "com.penmoor.app"));
      assert.equal(r.paths.joined, join(dirs.appData, "b.json"));
      assert.equal(r.innerWidth, 1200);

      // The page's file store on the real bridge.
      assert.equal(r.hasShellBridge, true);
      assert.deepEqual(r.storeGet, { key: "shell-test:note", value: "written by the page" });
      assert.equal(r.storeMissing, null);
      assert.equal(readFileSync(join(dirs.appData, "shell-test_note.json"), "utf8"), "written by the page");
      assert.equal(r.sessionStorage, "for this run");
      assert.equal(r.burst, 39, "the last of a burst of writes to one file wins");
      assert.deepEqual(r.bigFile, { length: big.length, sha256: sha256(big) }, "a large file's bytes came back as they are");
      const newText = Buffer.from("replaced while it was read");
      assert.deepEqual(r.bigReplaced, { length: newText.length, sha256: sha256(newText) }, "a file replaced while it was read came back as the new one alone");
      assert.equal(statSync(join(dirs.appData, "private.json")).mode & 0o777, 0o600);
      assert.equal(r.stat.isFile, true);
      assert.ok(r.readDir.includes("shell-test_note.json"));
      assert.ok(!r.readDir.some((n) => n.includes(".penmoor-")), "no half-written file is left beside");

      // Refused calls fail in the page, and nothing reaches the disk or the network.
      for (const [what, outcome] of Object.entries(r.refused)) {
        assert.equal(outcome.ok, false, what);
        assert.match(outcome.error, /not allowed/, what);
      }
      assert.equal(r.refused.etc.error, "not allowed: fs.writeTextFile /etc/penmoor-test");
      assert.ok(!existsSync(join(dirs.home, "outside.txt")));
      assert.ok(!existsSync(join(dirs.documents, "loose.md")));

      // Private by default: the folders and the files the program writes.
      const mode = (p) => statSync(p).mode & 0o7777;
      assert.equal(mode(dirs.appData), 0o700, "data folder");
      assert.equal(mode(join(dirs.cache, "com.penmoor.app")), 0o700, "cache folder");
      assert.equal(mode(join(dirs.documents, "Penmoor Backups")), 0o700, "backup folder");
      assert.equal(mode(join(dirs.appData, "shell-test_note.json")), 0o600, "a store file");
      assert.equal(mode(join(dirs.appData, "setuid.json")), 0o600, "no mode bits from the page beyond the owner's read and write");

      // Frames get nothing from the bridge.
      const f = r.frames;
      assert.equal(f.handlerInTop, true);
      assert.equal(f.sandboxedShows !== null && /sk-frame-secret/.test(JSON.stringify(f)), false, "no secret reached a frame");
      for (const heard of f.sandboxedHeard) for (const answer of heard.sandboxed) assert.doesNotMatch(String(answer), /"ok"/);
      for (const call of [...f.plain, f.topWithoutToken]) {
        assert.equal(call.ok, true, "the handler answers");
        assert.deepEqual(Object.keys(call.value), ["err"]);
        assert.match(call.value.err, /did not come from the application's page/);
      }
      assert.equal(f.frameWrote, false);
      assert.ok(!existsSync(join(dirs.appData, "from-a-frame.json")));

      // Nothing left the web view but through the HTTP service.
      assert.deepEqual(leakHits, [], "the plain-http host on loopback heard nothing");
      assert.equal(r.leaks.fetch.ok, false, "fetch");
      assert.equal(r.leaks.image, "refused", "image");
      assert.equal(r.leaks.httpsFetch.ok, false, "an allowed host, but not through the HTTP service");
      assert.equal(r.leaks.stillHere, "penmoor://app/index.html", "the form did not take the window away");

      // A racing link never let a write out.
      assert.equal(r.race.written + r.race.refused, 10000);
      assert.ok(r.race.written > 0, "writes went on while the link was swapped");
      assert.deepEqual(readdirSync(outside), ["f0.json"]);
      assert.equal(readFileSync(join(outside, "f0.json"), "utf8"), "not the page's");

      // The credential store (the Secret Service).
      assert.equal(r.keyringGet, "sk-test-123");
      assert.equal(r.keyringAfterDelete.ok, false);
      assert.equal(r.keyringDeleteMissing.ok, true);

      // HTTP: streamed, cancellable, with cookies and the service's own user agent.
      assert.deepEqual(r.streamHead, [200, "text/event-stream"]);
      assert.equal(r.stream, "chunk 1\nchunk 2\nchunk 3\nend\n");
      assert.deepEqual(server.state.streamedInStep, [true, true, true], "each chunk reached the page before the next was sent");
      assert.deepEqual(r.aiAnswer.answer, { ok: true, value: "Pieces arrive one by one." });
      assert.deepEqual(r.aiAnswer.shown, ["Pieces ", "Pieces arrive ", "Pieces arrive one by one."]);
      assert.deepEqual(server.state.answerAcked, [true, true, true], "each piece of the answer was shown before the next was sent");
      assert.equal(server.state.completionRequest.stream, true);
      assert.equal(r.hangFirst, "first");
      assert.equal(r.hangAborted.ok, false);
      assert.equal(r.hangAborted.name, "AbortError");
      assert.equal(r.hangClosedAtServer, true, "cancelling ends the transfer at the server");
      assert.equal(r.abortedBeforeSend.name, "AbortError");
      assert.equal(r.echo.ua, "penmoor-http/0.4.1");
      assert.equal(r.echo.cookie, "pm_check=kept-cookie");
      assert.equal(r.echo.xTest, "1");
      assert.deepEqual(r.postEcho, { hello: "wörld" });
      assert.equal(r.notFound, 404);

      // The page's own assets.
      assert.equal(r.workerType, "text/javascript");
      assert.equal(r.workerStarts, "ready");
      assert.equal(r.unknownPath, true);
      assert.deepEqual(r.event, { n: 1 });

      // Links go to the default browser; the window stays on the application.
      assert.equal(r.openExternal, true);
      const opened = await waitFor("the browser stand-in", () =>
        existsSync(dirs.opened) && readFileSync(dirs.opened, "utf8").split("\n").filter(Boolean).length >= 2
          ? readFileSync(dirs.opened, "utf8").split("\n").filter(Boolean)
          : null,
      );
      assert.deepEqual(opened.sort(), ["https://penmoor.app/#download", "https://penmoor.app/from-a-blank-link"]);
      assert.equal(r.stillHere, "penmoor://app/index.html");
      assert.equal(r.remoteFrame, "about:blank", "no frame of the page loads a remote address");

      // The native dialogs.
      assert.deepEqual(steps.filter((s) => s.startsWith("failed")), []);
      assert.equal(r.confirmOk, true);
      assert.equal(r.confirmCancel, false);
      assert.deepEqual(r.saved, { ok: true, value: true });
      assert.equal(readFileSync(join(dirs.documents, "picked.md"), "utf8"), "# Saved twice\n");
      assert.equal(r.writePickedAgain.ok, true);
      assert.equal(r.writeBeside.ok, false);

      // The clipboard works from a click.
      assert.deepEqual(r.clipboard, { ok: true });
      assert.equal(await x.clipboard(), "copied in the shell");

      await closeAndExpectZero(app, () => x.close("Penmoor"));
    });

    test("second start: the store, web storage, keyring entry and cookie are still there; Quit ends with 0", async (t) => {
      if (!report1) return t.skip("needs the first start");
      await app1.stop();  // still open when the first start's checks failed
      writeFileSync(join(dirs.appData, "shell-test.json"), JSON.stringify({ port: server.port, leakPort: leakServer.address().port, run: 2 }));
      // What a write cut short leaves, and what an older version left open to others.
      const backups = join(dirs.documents, "Penmoor Backups");
      for (const leftover of [join(dirs.appData, ".doc.json.penmoor-Ab12Cd"), join(backups, ".penmoor-backup-2026-01-02.json.penmoor-x9Y8z7")])
        writeFileSync(leftover, "half");
      writeFileSync(join(dirs.appData, ".someone-elses.tmp"), "kept");
      writeFileSync(join(dirs.appData, "old-record.json"), "{}", { mode: 0o644 });
      chmodSync(join(dirs.appData, "old-record.json"), 0o644);
      chmodSync(dirs.appData, 0o755);
      const answered = new Promise((resolve) => server.events.once("report", resolve));
      const app = start(TESTSHELL, dirs, { display: xvfb.display });
      const main = await mainWindow(app);
      report2 = await Promise.race([answered, app.exited.then((e) => ({ exitedEarly: e }))]);
      assert.ok(!report2.exitedEarly, JSON.stringify(report2.exitedEarly));
      const r = report2;
      assert.equal(r.scenarioError, undefined, r.scenarioError);
      assert.deepEqual(r.storeKept, { key: "shell-test:kept", value: "for the next run" });
      assert.equal(r.localStorageKept, "kept across runs");
      assert.equal(r.sessionStorageGone, null);
      assert.deepEqual(r.keyringKept, { ok: true, value: "sk-kept-456" });
      assert.equal(r.cookieKept.cookie, "pm_check=kept-cookie");
      // The web view's load filter, this time taken as compiled at the first start.
      assert.equal(r.leaksLater.fetch.ok, false);
      assert.equal(r.leaksLater.image, "refused");
      assert.deepEqual(leakHits, [], "the plain-http host on loopback heard nothing");
      assert.ok(readdirSync(join(dirs.cache, "com.penmoor.app/webkit/content-filters")).some((n) => n.includes("penmoor-own-loads-only-")));
      assert.equal(r.pickedAfterRestart.ok, false, "a path picked in the dialog is open for that run only");
      assert.ok(!r.afterSweep.some((n) => n.includes(".penmoor-")), "temporaries swept: " + r.afterSweep);
      assert.ok(r.afterSweep.includes(".someone-elses.tmp"), "only this program's pattern is swept");
      assert.deepEqual(readdirSync(join(dirs.documents, "Penmoor Backups")), []);
      assert.equal(statSync(dirs.appData).mode & 0o777, 0o700);
      assert.equal(statSync(join(dirs.appData, "old-record.json")).mode & 0o777, 0o600);
      assert.ok(existsSync(join(dirs.cache, "com.penmoor.app/.cookies")));
      await closeAndExpectZero(app, async () => {
        await x.focus(main);
        await x.key("ctrl+q");
      });
    });

    test("third start: web storage written just before Quit was kept", async (t) => {
      if (!report2) return t.skip("needs the second start");
      const answered = new Promise((resolve) => server.events.once("report", resolve));
      const app = start(TESTSHELL, dirs, { display: xvfb.display });
      await mainWindow(app);
      const r = await Promise.race([answered, app.exited.then((e) => ({ exitedEarly: e }))]);
      assert.equal(r.quitCheckBefore, "written just before Quit");
      await closeAndExpectZero(app, () => x.close("Penmoor"));
    });
  });

  test("closing or quitting with requests on their way ends with 0 and cancels them at the server, five times over", async () => {
    const dirs = makeHome();
    homes.push(dirs);
    mkdirSync(dirs.appData, { recursive: true });
    writeFileSync(join(dirs.appData, "shell-test.json"), JSON.stringify({ port: server.port, run: "close" }));
    // How each try ends: the close button or Ctrl+Q, and whether the server
    // answers the held requests just as the program goes away.
    const tries = [
      { quit: false, release: false },
      { quit: false, release: true },
      { quit: true, release: false },
      { quit: true, release: true },
      { quit: false, release: true },
    ];
    for (const [i, how] of tries.entries()) {
      server.state.held.clear();
      const inFlight = new Promise((resolve) => server.events.once("step", resolve));
      const app = start(TESTSHELL, dirs, { display: xvfb.display });
      const main = await mainWindow(app);
      const step = await Promise.race([inFlight, app.exited.then((e) => ({ exitedEarly: e }))]);
      assert.equal(step, "in-flight", `try ${i + 1}: ${JSON.stringify(step)}`);
      await waitFor("six held requests", () => server.state.held.size === 6);
      await sleep(1500);
      await closeAndExpectZero(app, async () => {
        if (how.quit) {
          await x.focus(main);
          await x.key("ctrl+q");
        } else {
          await x.close("Penmoor");
        }
        if (how.release) server.releaseHeld();
      });
      const held = [...server.state.held.entries()];
      await waitFor("the held requests closed at the server", () => held.every(([, h]) => h.closed), { timeout: 5000 });
    }
  });

  test("a new person's first run: the guide's test, Start, a first line in a blank document, the pause's call; every call that reaches a service is in the book, even when the window closes during it", { skip: !TRY && "needs penmoor-try" }, async () => {
    const dirs = makeHome();
    homes.push(dirs);
    const ai = await startTryAi(process.env.PENMOOR_TEST_CERTS);
    const held = gate();
    try {
      // The connection test is answered; the next call (the pause's) is held
      // until the program has gone.
      ai.replyFor("anthropic", { text: "OK", delay: 300 }, async () => {
        await held.promise;
        return { text: '{"action":"none"}' };
      });
      const app = start(TRY, dirs, { display: xvfb.display, env: ai.env });
      const id = await mainWindow(app);
      await pageUp(ai);
      await sleep(1500);
      // The first-run guide holds the focus on its provider picker: Tab to the
      // key page button, then the key field; type a key; Tab to "Test it".
      await x.focus(id);
      await x.key("Tab", "Tab");
      await x.type("sk-try-anything");
      await x.key("Tab", "Return");
      const aiCalls = () => ai.requests.filter((r) => r.format === "anthropic" || r.format === "openai");
      const req = await waitFor("the connection test at the stand-in", () => aiCalls()[0]);
      assert.ok(req.service, `a service host, not ${req.host}`);
      // Everything else the page asked for (the update check) went to the stand-in too.
      assert.ok(ai.requests.every((r) => r.service), JSON.stringify(ai.requests.map((r) => r.host)));
      assert.equal(req.headers.authorization || req.headers["x-api-key"], req.headers.authorization ? "Bearer sk-try-anything" : "sk-try-anything");
      assert.equal(req.system, "This is a connection test. Reply with just the word OK.");
      await waitFor("the test's result", () => existsSync(join(dirs.appData, "usage-v1.json")));
      await sleep(800);
      await x.screenshot(join(SHOTS, "shell-try-guide.png"));
      // "Start" closes the guide over Write mode's template picker. Nothing is
      // asked of any service while the person looks around.
      await x.key("Tab", "Return");
      await sleep(12000);
      assert.equal(aiCalls().length, 1, "only the connection test, with nobody writing");
      // "Blank document", a click on its first line, a line of text: ten
      // seconds after the last keystroke the collaborator judges the page.
      await x.click(id, 449, 325);
      await sleep(1500);
      await x.click(id, 400, 172);
      await x.type("A first line about rivers.");
      const typed = Date.now();
      await sleep(500);
      await x.screenshot(join(SHOTS, "shell-try-first-line.png"));
      const pause = await waitFor("the pause's call at the stand-in", () => aiCalls()[1], { timeout: 30000 });
      assert.ok(pause.time - typed >= 9000, `the pause's call came ${pause.time - typed} ms after the typing`);
      assert.match(pause.system, /Look at the document below and decide/);
      // The window closes while that call is on its way: it reached the
      // service, so it is in the book (estimated, as it never answered).
      await sleep(300);
      await closeAndExpectZero(app, () => x.close("Penmoor"));
      held.open();
      assert.equal(aiCalls().length, 2, JSON.stringify(aiCalls().map((r) => r.system.slice(0, 40))));
      const book = JSON.parse(readFileSync(join(dirs.appData, "usage-v1.json"), "utf8"));
      const booked = Object.values(book.months).flatMap((month) => Object.values(month));
      assert.deepEqual(
        booked.map((b) => ({ calls: b.calls, guessed: b.guessed, feats: Object.fromEntries(Object.entries(b.feats).map(([f, v]) => [f, v.calls])) })),
        [{ calls: 2, guessed: 1, feats: { test: 1, "write-auto": 1 } }],
      );
    } finally {
      held.open();
      ai.close();
    }
  });

  test("the menu bar follows the page's night look; Help holds About, reached from the keyboard", { skip: !TRY && "needs penmoor-try" }, async () => {
    const dirs = makeHome();
    homes.push(dirs);
    const ai = await startTryAi(process.env.PENMOOR_TEST_CERTS);
    try {
      // A desktop at night: the page settles on its night look and tells the program.
      const app = start(TRY, dirs, { display: xvfb.display, env: { ...ai.env, GTK_THEME: "Adwaita:dark" } });
      const id = await mainWindow(app);
      await pageUp(ai);
      await sleep(1000);
      await x.focus(id);
      await aboutByKeyboard(id, "^About Penmoor$", "dark");
      await closeAndExpectZero(app, () => x.close("Penmoor"));
    } finally {
      ai.close();
    }
  });

  test("on a Chinese desktop the page starts in Chinese, and the menu bar and About follow it", { skip: !TRY && "needs penmoor-try" }, async () => {
    const ai = await startTryAi(process.env.PENMOOR_TEST_CERTS);
    // The bar's labels, drawn at the window's top left. A bar counts once it
    // is drawn (a window shown but not yet painted is one colour) and stays
    // the same for half a second; `unlike` is a drawing it must differ from.
    const bar = () => x.digest(0, 0, 320, 20);
    const settledBar = async (what, unlike = null) => {
      let before = await bar();
      return waitFor(what, async () => {
        await sleep(500);
        const now = await bar();
        const same = now === before;
        before = now;
        return same && now !== unlike && (await x.painted(0, 0, 320, 20)) && now;
      }, { timeout: 30000 });
    };
    const startOn = async (language) => {
      const dirs = makeHome();
      homes.push(dirs);
      // The desktop names its language in LANGUAGE only, with no locale files
      // for it on this computer: the page must still hear it.
      const since = ai.requests.length;
      const app = start(TRY, dirs, { display: xvfb.display, env: { ...ai.env, LANGUAGE: language } });
      const id = await mainWindow(app);
      await pageUp(ai, since);
      await x.focus(id);
      return { app, id };
    };
    try {
      const en = await startOn("en_GB:en");
      const english = await settledBar("the menu bar in English");
      await closeAndExpectZero(en.app, () => x.close("Penmoor"));

      const zh = await startOn("zh_CN:zh");
      // The page settles on Chinese and tells the program, which relabels the bar it shows.
      await settledBar("the menu bar in Chinese", english);
      await sleep(500);
      await x.screenshot(join(SHOTS, "shell-menu-zh.png"));
      await aboutByKeyboard(zh.id, "^关于 Penmoor$", "zh");
      await closeAndExpectZero(zh.app, () => x.close("Penmoor"));
    } finally {
      ai.close();
    }
  });

  test("without a display the program stops with status 101 and says why", async () => {
    const dirs = makeHome();
    homes.push(dirs);
    const end = await start(APP, dirs, {}).exited;
    assert.equal(end.code, 101);
    assert.match(end.stderr, /^error while running Penmoor: cannot open a display/m);
  });
});
