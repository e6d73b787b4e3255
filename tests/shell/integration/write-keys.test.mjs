// Keys in Write mode, in the real desktop program under Xvfb: the test build's
// write-keys page (tests/shell/page/write-keys.page.js) draws the application
// and asks for a person's keys, which the test types with xdotool. Ctrl+Z and
// Shift+Ctrl+Z undo and redo the typing in a section, as the menu's Undo and
// Redo do, while a page's own Ctrl+Z stays its own; the find's paint follows
// the current match, and Escape in the field leaves the section drawn as it
// was before the find.
import { test, describe } from "node:test";
import assert from "node:assert/strict";
import { join } from "node:path";
import { sleep, SHOTS } from "./harness.mjs";
import { pageTestSuite } from "./page-suite.mjs";

const ready = process.env.PENMOOR_TESTSHELL && process.env.PENMOOR_XWIN && process.env.PENMOOR_TEST_CERTS;

describe("keys in Write mode, in the desktop program", { skip: !ready && "run through ctest (make test)" }, () => {
  const looks = {};
  // The page's orders: keys to press or text to type (20 ms a key), or a look
  // at the pixels of a place on the page (below the window's menu bar).
  const onShot = async (name, msg) => {
    const { x } = s;
    const win = await s.keysAsked(msg);
    if (msg.look) {
      const { left, top, width, height, innerHeight } = msg.at;
      const below = (await x.geometry(win)).HEIGHT - innerHeight;
      await sleep(300);
      looks[msg.look] = await x.digest(left, below + top, width, height);
      await x.screenshot(join(SHOTS, `write-keys-${msg.look}.png`));
    }
  };
  const s = pageTestSuite({ onShot });

  test("Ctrl+Z and Shift+Ctrl+Z in a section; a page's own Ctrl+Z; Escape in the find field clears its paint", async () => {
    const got = await s.runPage("write-keys.html");
    assert.equal(got.afterUndo, "", "Ctrl+Z undid the typing");
    assert.equal(got.afterRedo, "Hello rain world", "Shift+Ctrl+Z did it again");
    assert.equal(got.ownUndo, 1, "the page heard its Ctrl+Z");
    assert.equal(got.afterOwnUndo, "Hello rain world", "a Ctrl+Z the page kept undid nothing more");
    assert.equal(got.paintedWhileFinding, 2);
    assert.deepEqual(got.highlightsAfterEscape, []);
    assert.notEqual(looks.first, looks.before, "the matches were painted");
    assert.notEqual(looks.second, looks.first, "the current match moved");
    assert.equal(looks.round, looks.first, "back on the first match, the second one lost the current match's paint");
    assert.equal(looks.after, looks.before, "after Escape the section looks as it did before the find");
  });
});
