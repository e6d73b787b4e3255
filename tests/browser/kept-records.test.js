// Every kind of record that can be found damaged or unreadable, in Chromium,
// through the records module of its mode over the page's store and the fake
// desktop bridge (the table is tests/support/record-kinds.js): a damaged
// record is copied aside with its exact text, the person is told once where,
// and the record works again; a record whose read is refused is never written
// over, is named as not saved yet, and what was made meanwhile lands, merged
// into it, once it can be read.
import { test } from "node:test";
import assert from "node:assert/strict";
import { join } from "node:path";
import { ROOT, bundleScript } from "../../scripts/bundle.mjs";
import { appUnderTest, serveApp, openPage } from "../support/browser.js";

const app = appUnderTest({
  serve: async () => {
    const script = await bundleScript(join(ROOT, "tests/browser/kept-records-harness.js"), { minify: false });
    return serveApp({ "/kept.html": { type: "text/html", body: `<!doctype html><meta charset="utf-8"><body><script>${script}</script></body>` } });
  },
});

test("every record kind: damaged → copied aside and working again; unreadable → untouched, then merged", async (t) => {
  const page = await openPage(app.browser, app.url + "/kept.html", { bridge: true });
  await page.waitForFunction(() => window.__k);
  const { kinds, damagedTexts } = await page.evaluate(() => ({ kinds: window.__k.kinds, damagedTexts: window.__k.damagedTexts }));
  assert.ok(kinds.length >= 10);
  for (const [i, kind] of kinds.entries()) {
    await t.test(kind, async () => {
      for (const text of damagedTexts) {
        const got = await page.evaluate(([i, text]) => window.__k.damaged(i, text), [i, text]);
        assert.deepEqual(got.copies, [text], "one copy, holding exactly the damaged text");
        assert.equal(got.told.length, 1, "the person was told once");
        assert.match(got.told[0], new RegExp("^" + got.dir.replace(/[.]/g, "\\.") + "/.*\\.damaged-\\d{4}-\\d\\d-\\d\\dT\\d{4}\\.json$"), "with where the copy is");
        assert.deepEqual(got.holds, got.expected, "the work landed on an empty record");
      }
      const got = await page.evaluate((i) => window.__k.unreadable(i), i);
      assert.ok(got.untouched, "nothing written over the unreadable record");
      assert.ok(got.named, "named as not saved yet");
      assert.deepEqual(got.holds, got.expected, "the work made meanwhile landed, merged into the record as read");
      assert.ok(!got.stillNamed);
      assert.equal(got.newCopies, 0, "a refused read is no damage");
    });
  }
  assert.deepEqual(page.pageErrors, []);
  await page.context().close();
});
