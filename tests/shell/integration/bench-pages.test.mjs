// The benches' pages in the test build start in the desktop program: each one
// says that its script runs, as its bench waits for first, and then does its
// work on a small order. A bench page whose script never runs (it once ran
// before the UI library it loads) fails here, not after a bench's long wait.
import { test, describe } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { pageTestSuite } from "./page-suite.mjs";

const ready = process.env.PENMOOR_TESTSHELL && process.env.PENMOOR_XWIN && process.env.PENMOOR_TEST_CERTS;

describe("the benches' pages in the desktop program", { skip: !ready && "run through ctest (make test)" }, () => {
  const s = pageTestSuite();
  let reports = 0;

  // [page, orders, files put in the data folder, what its report must hold]
  const PAGES = [
    ["app-bench.html#start", {}, {}, (got) => assert.deepEqual(got, { section: true, guide: false })],
    ["store-bench.html", { bytes: 2000, singles: 1, keystrokes: 5 }, {}, (got) => assert.equal(got.landed, true)],
    [
      "backup-bench.html",
      { rounds: 1, local: { "pm:ui-lang": "en" } },
      { "read-session-v1_a.json": '{"id":"a","paras":["One \\"quoted\\" line\\nand 中文"]}', "kb-item-v1_b.json": '{"id":"b"}' },
      (got) => assert.equal(got.same, true),
    ],
  ];

  for (const [page, orders, files, check] of PAGES) {
    test(`${page} starts and reports`, async () => {
      if (s.app) await s.app.stop();
      mkdirSync(s.dirs.appData, { recursive: true });
      for (const [name, text] of Object.entries(files)) writeFileSync(join(s.dirs.appData, name), text);
      writeFileSync(join(s.dirs.appData, "shell-test.json"), JSON.stringify({ port: s.server.port, page, ...orders }));
      s.launch();
      // the first report within the minute a bench gives a page to start
      const first = await s.report(++reports, 60_000);
      assert.ok(!first.exitedEarly, JSON.stringify(first.exitedEarly));
      assert.equal(first.error, undefined, first.error);
      assert.ok(first.started !== undefined, "the page's first report is its start: " + JSON.stringify(first));
      let got;
      do {
        got = await s.report(++reports, 120_000);
        assert.ok(!got.exitedEarly, JSON.stringify(got.exitedEarly));
      } while (got.mark); // the backup bench's marks of each side
      assert.equal(got.error, undefined, got.error);
      check(got);
    });
  }
});
