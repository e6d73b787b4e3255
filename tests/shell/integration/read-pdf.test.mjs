// A PDF into Read mode in the real desktop program under Xvfb: the test build's
// read-pdf page (tests/shell/page/read-pdf.page.js) draws the application; the
// test presses "Choose a file…" and picks the file in the web view's chooser.
// A Japanese manual whose fonts map their text through a standard character
// collection reads its words, in the knowledge base's worker and on the page:
// the PDF library's character maps come from the program's own files.
import { test, describe } from "node:test";
import assert from "node:assert/strict";
import { copyFileSync, mkdirSync, statSync } from "node:fs";
import { join, dirname } from "node:path";
import { fileURLToPath } from "node:url";
import { SHOTS } from "./harness.mjs";
import { pageTestSuite } from "./page-suite.mjs";

const ready = process.env.PENMOOR_TESTSHELL && process.env.PENMOOR_XWIN && process.env.PENMOOR_TEST_CERTS;
const FIX = join(dirname(fileURLToPath(import.meta.url)), "../../fixtures/import");

describe("a PDF into Read mode, in the desktop program", { skip: !ready && "run through ctest (make test)" }, () => {
  // The page asks for the file button to be pressed and the file picked in the chooser.
  const onShot = async (name, msg) => (name === "choose" ? s.fileChosen(msg, "read-pdf-chooser") : s.x.screenshot(join(SHOTS, name + ".png")));
  const s = pageTestSuite({ onShot });

  test("a Japanese manual whose fonts map through Adobe-Japan1 reads its words, in the worker and on the page", async () => {
    const file = join(s.dirs.documents, "developers-reference-ja.pdf");
    mkdirSync(s.dirs.documents, { recursive: true });
    copyFileSync(join(FIX, "cmaps/developers-reference-ja.pdf"), file);
    const got = await s.runPage("read-pdf.html", { file });
    assert.equal(got.error, undefined, got.error);
    assert.deepEqual(got.reads.map((r) => [r.where, r.worker, r.openedOnPage]), [["worker", true, 0], ["page", false, 1]]);
    for (const read of got.reads) {
      assert.equal(read.error, null, read.where);
      const bare = read.text.replace(/\s+/g, "");
      for (const words of ["目次", "第1章この文書が扱う範囲について", "Debianメンター(mentors)とスポンサー(sponsors)について", "初めに明らかにしておきたいのですが、"]) {
        assert.ok(bare.includes(words), `${read.where}: ${words}`);
      }
    }
    assert.equal(got.reads[0].text, got.reads[1].text, "the same text either way");
    assert.equal(got.mapBytes, statSync(join(FIX, "../../../node_modules/pdfjs-dist/cmaps/Adobe-Japan1-UCS2.bcmap")).size);
    assert.equal(got.missingMap, "refused");
  });
});
