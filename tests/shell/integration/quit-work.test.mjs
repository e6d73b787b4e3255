// Quitting while something is under way, in the real desktop program under
// Xvfb: the test build's quit-work page (tests/shell/page/quit-work.page.js)
// starts the application on records it stores, and the test acts as a
// person: pastes a long text (on the X clipboard) and closes the window, or
// presses Ctrl+Q, as soon as the paste first shows; types a name into a field
// at 20 ms a key with Ctrl+Q right behind it; clicks Read's guide "Sort
// again" and presses Ctrl+Q while the native question is open. Once the
// program has ended, the test reads what it stored.
import { test, describe } from "node:test";
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { readFileSync, writeFileSync, mkdirSync, rmSync } from "node:fs";
import { join } from "node:path";
import { waitFor, sleep, SHOTS } from "./harness.mjs";
import { pageTestSuite } from "./page-suite.mjs";

const ready = process.env.PENMOOR_TESTSHELL && process.env.PENMOOR_XWIN && process.env.PENMOOR_TEST_CERTS;

// The store's file of a key, as the page names it.
const fileOf = (dirs, key) => join(dirs.appData, key.replace(/[^A-Za-z0-9._-]/g, "_") + ".json");
const storedJson = (dirs, key) => JSON.parse(readFileSync(fileOf(dirs, key), "utf8"));
const paragraphsOf = (html) =>
  html
    .split("</p>")
    .filter(Boolean)
    .map((p) => p.replace(/<[^>]*>/g, "").replace(/&nbsp;/g, " "));

// A long article as plain text: 2 MB, a paragraph a line.
const LINES = [];
for (let i = 1, size = 0; size < 2_000_000; i++) {
  const line = `Paragraph ${i} of a long pasted article, which goes on for a while as prose in a real paper does before it ends.`;
  LINES.push(line);
  size += line.length + 1;
}

describe("quitting while something is under way, in the desktop program", { skip: !ready && "run through ctest (make test)" }, () => {
  let clip = null;
  // The page's orders: keys to press, text to type, a click (on Read's guide
  // "Sort again": the native question opens over the window, and the keys go
  // to it from then on); then the quit, as asked.
  let question = null;
  const onShot = async (name, msg) => {
    const { x } = s;
    // the program's window: the largest titled "Penmoor" (its question has the same title)
    const main = async () => {
      const all = await x.windows("^Penmoor$");
      const sized = await Promise.all(all.map(async (id) => ({ id, g: await x.geometry(id) })));
      return sized.sort((a, b) => b.g.WIDTH * b.g.HEIGHT - a.g.WIDTH * a.g.HEIGHT)[0].id;
    };
    const win = await waitFor("the window", main);
    await x.focus(msg.inQuestion ? question : win);
    if (msg.type) await x.xdo("type", "--delay", "20", msg.type);
    if (msg.keys) await x.key(...msg.keys);
    if (msg.click) {
      const { left, top, width, height, innerHeight } = msg.click;
      const below = (await x.geometry(win)).HEIGHT - innerHeight;
      await x.click(win, Math.round(left + width / 2), Math.round(below + top + height / 2));
      question = await waitFor("the question", async () => (await x.windows(".")).find((id) => id !== win), { timeout: 15000 });
      await sleep(500);
      await x.screenshot(join(SHOTS, "quit-work-question.png"));
    }
    if (msg.quit) {
      s.quitAt = Date.now();
      if (msg.quit === "close") await x.close("Penmoor");
      else await x.xdo("key", msg.quit);
    }
  };
  const s = pageTestSuite({ onShot });

  // Runs the page's case in a fresh data folder; resolves once the program has ended after the quit.
  let reports = 0;
  const runCase = async (orders) => {
    rmSync(s.dirs.appData, { recursive: true, force: true });
    mkdirSync(s.dirs.appData, { recursive: true });
    writeFileSync(join(s.dirs.appData, "shell-test.json"), JSON.stringify({ port: s.server.port, page: "quit-work.html", ...orders }));
    s.quitAt = null;
    const app = s.launch();
    const got = await s.report(++reports, 180_000);
    assert.ok(!got.exitedEarly, JSON.stringify(got.exitedEarly));
    assert.equal(got.error, undefined, got.error);
    const end = await Promise.race([app.exited, sleep(60_000).then(() => null)]);
    assert.ok(end, "the program ended");
    assert.equal(end.code, 0, `exit status (stderr: ${end.stderr})`);
    return { atQuit: got.atQuit, tookMs: Date.now() - s.quitAt };
  };

  for (const quit of ["close", "ctrl+q"]) {
    test(`a 2 MB paste, ${quit === "close" ? "the window closed" : "Ctrl+Q"} as soon as it shows: every pasted paragraph stored after the text before it`, async (t) => {
      clip = spawn("xclip", ["-quiet", "-selection", "clipboard", "-i"], { env: { ...process.env, DISPLAY: s.xvfb.display }, stdio: ["pipe", "ignore", "ignore"] });
      clip.stdin.end(LINES.join("\n"));
      t.after(() => clip.kill());
      const { atQuit } = await runCase({ case: "paste", quit, first: LINES[0], last: LINES[LINES.length - 1] });
      assert.equal(atQuit.pasteAllIn, false, "the paste was still going in when the program was asked to end");
      const { doc } = storedJson(s.dirs, "shared-document-v5:paste-doc");
      const stored = paragraphsOf(doc.sections[0].text);
      assert.equal(stored[0], "Text before." + LINES[0], "the text before, the paste's first line after it");
      assert.equal(stored.length, LINES.length, "a paragraph a pasted line");
      const wrong = stored.findIndex((p, i) => i > 0 && p !== LINES[i]);
      assert.equal(wrong, -1, `paragraph ${wrong + 1}: ${stored[wrong]}`);
    });
  }

  test("a name typed at 20 ms a key with Ctrl+Q right behind it: a new section's name, the document's title", async () => {
    for (const [field, name] of [
      ["section", "Methods and materials"],
      ["title", "Notes on the tenancy"],
    ]) {
      const { atQuit } = await runCase({ case: "names", field, name });
      assert.equal(atQuit.fieldOpen, true, field + ": the field was still open at the quit");
      const { doc } = storedJson(s.dirs, "shared-document-v5:names-doc");
      if (field === "section") {
        assert.deepEqual(
          doc.sections.map((x) => x.title),
          ["Introduction", name, "Conclusion"],
          "the new section named, and no other",
        );
      } else {
        assert.equal(doc.customTitle, name);
        assert.equal(storedJson(s.dirs, "shared-document-index-v5")[0].title, name, "the list of documents");
      }
    }
  });

  test("Ctrl+Q while Read's guide asks “Sort again”: the question answered Cancel, the place read up to saved, the program ended before its bound", async () => {
    const { atQuit, tookMs } = await runCase({ case: "guide" });
    assert.equal(atQuit.asked, true, "the question was asked");
    assert.equal(atQuit.answer, false, "the question was answered Cancel");
    // (the program's own bound, for a page that never answers, is 10 s)
    assert.ok(tookMs < 9000, `the program ended ${tookMs} ms after Ctrl+Q`);
    const pos = storedJson(s.dirs, "read-session-v1:r1:pos");
    const before = atQuit.posBefore;
    assert.ok(!before || pos.para > before.para || (pos.para === before.para && pos.offset > before.offset), `the place read up to at the quit stored: ${JSON.stringify({ before, pos })}`);
    assert.equal(storedJson(s.dirs, "read-session-v1:r1").guide.createdAt, 1000, "the guide as it was");
  });
});
