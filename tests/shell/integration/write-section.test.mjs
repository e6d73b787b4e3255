// Naming a new section in Write mode, in the real desktop program under Xvfb:
// the test build's write-section page (tests/shell/page/write-section.page.js)
// adds a section and asks for a person's keys and a click, which the test
// gives with xdotool. However the naming ends (Enter, a click beside the
// field, Escape), the words typed next land in the new section's text and
// their spaces scroll nothing.
import { test, describe } from "node:test";
import assert from "node:assert/strict";
import { join } from "node:path";
import { sleep, SHOTS } from "./harness.mjs";
import { pageTestSuite } from "./page-suite.mjs";

const ready = process.env.PENMOOR_TESTSHELL && process.env.PENMOOR_XWIN && process.env.PENMOOR_TEST_CERTS;

describe("naming a new section in Write mode, in the desktop program", { skip: !ready && "run through ctest (make test)" }, () => {
  // The page's orders: keys to press or text to type, or a click at a place
  // of the page (below the window's menu bar).
  const onShot = async (name, msg) => {
    const win = await s.keysAsked(msg);
    if (msg.click) {
      const below = (await s.x.geometry(win)).HEIGHT - msg.click.innerHeight;
      await s.x.click(win, Math.round(msg.click.x), Math.round(below + msg.click.y));
      await sleep(300);
      await s.x.screenshot(join(SHOTS, "write-section-click.png"));
    }
  };
  const s = pageTestSuite({ onShot });

  test("after Enter, a click beside the field or Escape, the typing goes on into the new section and scrolls nothing", async () => {
    const got = await s.runPage("write-section.html");
    const cases = [
      // [how the naming ended, the title it kept]
      ["Return", "Methods"],
      ["click", "Methods"],
      ["Escape", "Untitled section — click to name it"],
    ];
    assert.deepEqual(got.cases.map((c) => c.how), cases.map(([how]) => how));
    for (const [how, title] of cases) {
      const c = got.cases.find((x) => x.how === how);
      if (how === "click") assert.equal(c.takesFocus, false, "the spot clicked takes no focus");
      assert.equal(c.focusIn, "the new section", how);
      assert.equal(c.text, "<p>The first words of it</p>", how);
      assert.equal(c.scrolled, false, how + ": the spaces scrolled the page");
      assert.equal(c.title, title, how);
    }
  });
});
