// Typing fast in Settings, in the real desktop program under Xvfb: the test
// build's settings-typing page (tests/shell/page/settings-typing.page.js)
// opens the drawer over Write mode, and the test types at 20 ms a key with
// xdotool, clicking straight into the next field after each. Every letter
// lands in the field it was typed into and is saved there.
import { test, describe } from "node:test";
import assert from "node:assert/strict";
import { join } from "node:path";
import { waitFor, sleep, SHOTS } from "./harness.mjs";
import { pageTestSuite } from "./page-suite.mjs";

const ready = process.env.PENMOOR_TESTSHELL && process.env.PENMOOR_XWIN && process.env.PENMOOR_TEST_CERTS;

const TYPING = [
  [".st-name", "Marguerite Duras"],
  [".st-key", "sk-ant-api03-fast-typing-0123456789"],
  [".st-persona", "warm and a little dry, never unkind about a draft"],
];

describe("typing fast in Settings, in the desktop program", { skip: !ready && "run through ctest (make test)" }, () => {
  // The page's order: clicks (at places on the page, below the window's menu
  // bar) and text typed at 20 ms a key, one straight after the other.
  const onShot = async (name, msg) => {
    const { x } = s;
    const win = await waitFor("the window", async () => (await x.windows("^Penmoor$"))[0]);
    await x.focus(win);
    for (const step of msg.steps || []) {
      if (step.click) {
        const { left, top, width, height, innerHeight } = step.click;
        const below = (await x.geometry(win)).HEIGHT - innerHeight;
        await x.click(win, Math.round(left + width / 2), Math.round(below + top + height / 2));
      } else await x.xdo("type", "--delay", "20", step.type);
    }
    await sleep(1500);
    await x.screenshot(join(SHOTS, "settings-typing.png"));
  };
  const s = pageTestSuite({ onShot });

  test("at 20 ms a key with a click into the next field, nothing is lost or moved", async () => {
    const got = await s.runPage("settings-typing.html", { typing: TYPING });
    assert.ok(got.lateKeys > 0, "some keys arrived after the click that followed them");
    const want = Object.fromEntries(TYPING);
    if (JSON.stringify(got.fields) !== JSON.stringify(want)) console.log(got.log.join("\n"));
    assert.deepEqual(got.fields, want, "what the fields show");
    assert.deepEqual(got.stored, want, "what was saved");
  });
});
