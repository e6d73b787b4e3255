// Quote marks and Korean lines in the reading view, in the real desktop
// program under Xvfb with only the fonts the program installs: the test
// build's read-marks page (tests/shell/page/read-marks.page.js) measures what
// WebKitGTK draws and asks for pictures of it. The article's font stack
// reached the CJK face before any Latin face with the marks, so English read
// "don’ t"; Hangul lines broke inside words.
import { test, describe } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { pageTestSuite } from "./page-suite.mjs";
import { installedFontsEnv } from "../../support/installed-fonts.js";

const ready = process.env.PENMOOR_TESTSHELL && process.env.PENMOOR_XWIN && process.env.PENMOOR_TEST_CERTS;

describe("quote marks and Korean lines in Read, in the desktop program", { skip: !ready && "run through ctest (make test)" }, () => {
  const s = pageTestSuite();

  test("’ ‘ “ ” of English at a Latin width, of Chinese at full width; Korean wraps at its spaces", async () => {
    mkdirSync(s.dirs.appData, { recursive: true });
    writeFileSync(join(s.dirs.appData, "shell-test.json"), JSON.stringify({ port: s.server.port, page: "read-marks.html" }));
    s.launch({ env: installedFontsEnv() });
    const got = await s.report(1, 180_000);
    assert.ok(!got.exitedEarly, JSON.stringify(got.exitedEarly));
    assert.equal(got.error, undefined, got.error);
    assert.deepEqual(got.langs, ["", "", "zh", "ko"]);
    const wrong = Object.entries(got.widths).filter(([k, w]) => (k.startsWith("2 ") ? !(w >= 0.95) : !(w < 0.7)));
    assert.deepEqual(wrong, [], JSON.stringify(got.widths));
    assert.ok(got.korean.lines >= 3, `the Korean paragraph runs over several lines (${got.korean.lines})`);
    assert.deepEqual(got.korean.broken, [], "no Korean word is broken between lines");
  });
});
