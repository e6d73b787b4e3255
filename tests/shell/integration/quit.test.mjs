// The last words typed before quitting, in the release program under Xvfb: a
// new person's blank document, a line typed at 20 ms a key with Ctrl+Q (or
// the window's close button) right behind the last key. The program asks the
// page before it ends; the stored document then holds every key.
import { test, before, after, describe } from "node:test";
import assert from "node:assert/strict";
import { existsSync, readFileSync, mkdirSync } from "node:fs";
import { join } from "node:path";
import { startXvfb, makeHome, launch, xActions, waitFor, sleep, SHOTS } from "./harness.mjs";

const APP = process.env.PENMOOR_APP;
const ready = APP && process.env.PENMOOR_XWIN;

// The store's file of a key, as the page names it.
const fileOf = (dirs, key) => join(dirs.appData, key.replace(/[^A-Za-z0-9._-]/g, "_") + ".json");
const INDEX = "shared-document-index-v5";

function storedDocument(dirs) {
  const index = JSON.parse(readFileSync(fileOf(dirs, INDEX), "utf8"));
  const { docId, title } = index[0];
  const { doc } = JSON.parse(readFileSync(fileOf(dirs, "shared-document-v5:" + docId), "utf8"));
  const text = doc.sections.map((s) => s.text.replace(/<[^>]*>/g, "").replace(/&nbsp;/g, " ")).join("");
  return { title, text };
}

describe("nothing typed is lost at quit, in the desktop program", { skip: !ready && "run through ctest (make test)" }, () => {
  let xvfb, x, dirs;
  const apps = [];
  before(async () => {
    xvfb = await startXvfb();
    x = xActions(xvfb.display, process.env.PENMOOR_XWIN);
    dirs = makeHome();
    mkdirSync(SHOTS, { recursive: true });
  });
  after(async () => {
    for (const app of apps) await app.stop();
    xvfb && xvfb.stop();
    dirs && dirs.remove();
  });

  const startProgram = async () => {
    const app = launch(APP, dirs, { display: xvfb.display });
    apps.push(app);
    const ended = app.exited.then((e) => {
      throw new Error("the program ended before its window showed: " + JSON.stringify(e));
    });
    ended.catch(() => {});
    const win = await Promise.race([
      waitFor("the window", async () => (await x.windows("^Penmoor$"))[0], { timeout: 45000 }),
      ended,
    ]);
    // the page drawn: its mode bar below the menu bar
    await Promise.race([waitFor("the page drawn", () => x.painted(0, 30, 600, 30), { timeout: 60000 }), ended]);
    await sleep(2000);
    return { app, win };
  };
  const endsWithZero = async (app) => {
    const end = await Promise.race([app.exited, sleep(30000).then(() => null)]);
    assert.ok(end, "the program ended");
    assert.equal(end.code, 0, `exit status (stderr: ${end.stderr})`);
  };

  // Types `first` and waits until it is stored (the caret is in the page's
  // text), then types `rest` at 20 ms a key.
  const typeInto = async (first, rest, before) => {
    await x.xdo("type", "--delay", "20", first);
    await waitFor("the first keys stored", () => storedDocument(dirs).text === before + first, { timeout: 20000 });
    await x.xdo("type", "--delay", "20", rest);
  };

  test("a line typed with Ctrl+Q right behind it is stored whole, its title too", async () => {
    const { app, win } = await startProgram();
    await waitFor("the store's first file", () => existsSync(join(dirs.appData, "_migrated-from-localstorage.json")), { timeout: 60000 });
    // The first-run guide closes with Escape; "Blank document" opens a page.
    await x.focus(win);
    await x.key("Escape");
    await sleep(1000);
    await x.click(win, 449, 325);
    await waitFor("the new document", () => existsSync(fileOf(dirs, INDEX)), { timeout: 20000 });
    await sleep(1500);
    await x.click(win, 400, 205);
    await typeInto("Last", " words before quitting.", "");
    await x.xdo("key", "ctrl+q");
    await endsWithZero(app);
    const stored = storedDocument(dirs);
    assert.equal(stored.text, "Last words before quitting.", "the document's text");
    assert.equal(stored.title, "Last words before quitting.", "its title in the list of documents");
  });

  test("closing the window right behind the keys keeps them too", async () => {
    const { app, win } = await startProgram();
    // The guide shows again (no AI yet) over the document, opened again;
    // End puts the caret after its line.
    await x.focus(win);
    await x.key("Escape");
    await sleep(1000);
    await x.click(win, 400, 205);
    await sleep(300);
    await x.key("End");
    await typeInto(" And", " a few more after them.", "Last words before quitting.");
    await x.close("Penmoor");
    await endsWithZero(app);
    assert.equal(storedDocument(dirs).text, "Last words before quitting. And a few more after them.");
  });
});
