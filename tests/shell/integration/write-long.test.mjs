// A long section in Write mode, in the real desktop program under Xvfb: the
// test build's write-long page (tests/shell/page/write-long.page.js) opens a
// document of 1,000 paragraphs, which its box keeps in groups, and asks for a
// person's keys, which the test types with xdotool: what the store then holds
// is the paragraphs alone, every typed and pasted word in its place.
import { test, describe } from "node:test";
import assert from "node:assert/strict";
import { join } from "node:path";
import { pageTestSuite } from "./page-suite.mjs";

const ready = process.env.PENMOOR_TESTSHELL && process.env.PENMOOR_XWIN && process.env.PENMOOR_TEST_CERTS;

describe("a long section in Write mode, in the desktop program", { skip: !ready && "run through ctest (make test)" }, () => {
  const onShot = (name, msg) => s.keysAsked(msg);
  const s = pageTestSuite({ onShot });

  test("typing, a join and a new line across the groups' edges, and a paste of lines copied across them, stored as the paragraphs alone", async () => {
    const got = await s.runPage("write-long.html");
    assert.ok(got.groups >= 10, `the box holds ${got.groups} groups`);
    assert.equal(got.sameAfterTyping, true, got.stored);
    assert.equal(got.groupStored, false, "no group is stored");
    assert.equal(got.atEnd, true, "Ctrl+End: " + got.ends);
    assert.equal(got.atStart, true, "Ctrl+Home: " + got.ends);
    assert.match(got.pasted, /^Line 700.*ne 598.*Line 599.*Line 600.*Line\|.*Line 701/, got.pasted);
  });
});
