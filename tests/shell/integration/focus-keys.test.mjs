// The focus moved by the keyboard, in the real desktop program under Xvfb:
// the test build's focus-keys page (tests/shell/page/focus-keys.page.js)
// draws the application and asks for a person's keys, which the test presses
// with xdotool. Left to the web view, Tab past the last control gave the
// focus to the window, which had nothing to focus: every key after it was
// lost until a click. Escape in Write's find left the focus on nothing.
import { test, describe } from "node:test";
import assert from "node:assert/strict";
import { pageTestSuite } from "./page-suite.mjs";

const ready = process.env.PENMOOR_TESTSHELL && process.env.PENMOOR_XWIN && process.env.PENMOOR_TEST_CERTS;

describe("the focus by the keyboard, in the desktop program", { skip: !ready && "run through ctest (make test)" }, () => {
  const s = pageTestSuite({ onShot: (name, msg) => s.keysAsked(msg) });

  test("Tab and Shift+Tab past every control keep the focus in Think, Read and Write; Escape in find gives the section its caret back", async () => {
    const got = await s.runPage("focus-keys.html", {}, 240_000);
    assert.deepEqual(got.rounds.map((r) => r.mode), ["think", "read", "write"], JSON.stringify(got.rounds));
    for (const r of got.rounds) {
      for (const [way, at] of [["Tab", r.forward], ["Shift+Tab", r.back]]) assert.ok(!/^(body|html|nothing)/.test(at), `${r.mode}: after ${r.n} × ${way} the focus is on ${at}`);
      assert.ok(r.typed.includes("q"), `${r.mode}: the letter typed landed in the field: ${JSON.stringify(r.typed)}`);
    }
    assert.equal(got.afterFind, "div.wr-box");
    assert.match(got.findTyped, /HelloX world$/, "the letter typed after Escape went to the caret");
  });
});
