// The PDF export in the real desktop program under Xvfb: the test build's
// print page (tests/shell/page/print.page.js) exports a document as PDF; the
// shell's print dialog opens preset to a PDF file in Documents, Return writes
// it, and the PDF holds the title, the section titles in upper case and every
// line at least 2.5 cm from the paper's edge. Escape writes nothing and
// answers "cancelled". A page with script, outside loads and a redirect is
// printed with none of them run or fetched.
import { test, before, after, describe } from "node:test";
import assert from "node:assert/strict";
import { existsSync, mkdirSync, readFileSync, writeFileSync, readdirSync } from "node:fs";
import { createServer } from "node:http";
import { join } from "node:path";
import { waitFor, sleep, SHOTS } from "./harness.mjs";
import { pageTestSuite } from "./page-suite.mjs";
import { nodePdfLib } from "../../support/import/pdf-library.js";

const ready = process.env.PENMOOR_TESTSHELL && process.env.PENMOOR_XWIN && process.env.PENMOOR_TEST_CERTS;
const MARGIN = (2.5 / 2.54) * 72; // 2.5 cm in PDF points

/** Every text item of a PDF with its page's size: { str, x, y, w, h, pw, ph, page }, and the document's title. */
async function readPdf(file) {
  const pdfjs = await nodePdfLib();
  const pdf = await pdfjs.getDocument({ data: new Uint8Array(readFileSync(file)) }).promise;
  const { info } = await pdf.getMetadata();
  const items = [];
  for (let n = 1; n <= pdf.numPages; n++) {
    const page = await pdf.getPage(n);
    const [, , pw, ph] = page.view;
    for (const it of (await page.getTextContent()).items) {
      if (!it.str.trim()) continue;
      items.push({ str: it.str, x: it.transform[4], y: it.transform[5], w: it.width, h: it.height, pw, ph, page: n });
    }
  }
  return { title: info.Title, pages: pdf.numPages, items, text: items.map((i) => i.str).join(" ") };
}

describe("the PDF export, in the desktop program", { skip: !ready && "run through ctest (make test)" }, () => {
  let beacon;
  const dialogs = [];
  const beaconHits = [];

  // The page asks for a person's answer to the print dialog it just opened.
  const answer = async (name) => {
    const { x } = s;
    const dialog = await waitFor("the print dialog", async () => (await x.windows("^Print$"))[0], { timeout: 30000 });
    dialogs.push(name);
    await sleep(1200); // drawn before it is photographed
    await x.screenshot(join(SHOTS, `shell-print-dialog-${dialogs.length}.png`));
    await x.focus(dialog);
    await x.key(name === "print-escape" ? "Escape" : "Return");
    await waitFor("the dialog to close", async () => !(await x.windows("^Print$")).includes(dialog), { timeout: 10000 });
  };

  const s = pageTestSuite({ onShot: answer });
  before(async () => {
    beacon = createServer((req, res) => {
      beaconHits.push(req.url);
      res.end("");
    });
    beacon.on("connection", () => beaconHits.push("(connection)"));
    await new Promise((r) => beacon.listen(0, "127.0.0.1", r));
  });
  after(() => beacon && beacon.close());

  test("Return writes the PDF preset in the dialog; Escape writes nothing; the print view runs and loads nothing", async () => {
    const { dirs, server } = s;
    mkdirSync(dirs.appData, { recursive: true });
    writeFileSync(
      join(dirs.appData, "shell-test.json"),
      JSON.stringify({ port: server.port, beaconPort: beacon.address().port, page: "print.html" }),
    );
    s.launch();
    const got = await s.report(1, 240_000, () => ({ dialogs }));
    assert.ok(!got.exitedEarly, JSON.stringify(got.exitedEarly));
    assert.equal(got.error, undefined, got.error);
    assert.deepEqual(dialogs, ["print-return", "print-escape", "print-return"]);
    assert.deepEqual(got.alerts, []);

    // Return: the file named after the title, in Documents, as the dialog proposed it.
    assert.deepEqual(got.exported, { ok: true, value: "printed" });
    const pdf = await readPdf(join(dirs.documents, "rain-report.pdf"));
    assert.equal(pdf.title, "Rain Report");
    assert.ok(pdf.pages >= 2, `${pdf.pages} page(s)`);
    assert.match(pdf.text, /^Rain Report /);
    assert.ok(pdf.items.some((i) => i.str.includes("INTRODUCTION")), "section titles in upper case: " + pdf.text.slice(0, 200));
    assert.ok(pdf.items.some((i) => i.str.includes("METHOD")));
    assert.ok(pdf.text.includes("We measured every gauge."));
    // y is a line's baseline and h its font size: capitals rise about 0.7 of it, descenders drop about 0.25
    for (const i of pdf.items) {
      const where = `"${i.str}" on page ${i.page} at ${i.x.toFixed(1)},${i.y.toFixed(1)} (size ${i.h.toFixed(1)})`;
      assert.ok(i.x >= MARGIN - 0.5 && i.x + i.w <= i.pw - MARGIN + 0.5, "left and right: " + where);
      assert.ok(i.y - 0.25 * i.h >= MARGIN - 0.5 && i.y + 0.7 * i.h <= i.ph - MARGIN + 0.5, "top and bottom: " + where);
    }
    // the second page starts at its top margin, not at the paper's edge
    const highest = Math.max(...pdf.items.filter((i) => i.page === 2).map((i) => i.y + 0.7 * i.h));
    assert.ok(highest > pdf.items[0].ph - MARGIN - 20, `the second page starts ${(pdf.items[0].ph - highest).toFixed(1)} pt below the edge`);
    // the first page is filled down to its bottom margin, not to the paper's edge
    const lowest = Math.min(...pdf.items.filter((i) => i.page === 1).map((i) => i.y));
    assert.ok(lowest < MARGIN + 40, `the first page ends ${lowest.toFixed(1)} pt above the edge`);

    // Escape: nothing written, and the answer says so.
    assert.deepEqual(got.escaped, { ok: true, value: "cancelled" });
    assert.ok(!existsSync(join(dirs.documents, "left-alone.pdf")));

    // The hostile page: printed as plain words, under a plain name in Documents; nothing ran or was fetched.
    assert.deepEqual(got.hostile, { ok: true, value: "printed" });
    assert.deepEqual(readdirSync(dirs.documents).sort(), ["hostile.pdf", "rain-report.pdf"]);
    const hostile = await readPdf(join(dirs.documents, "hostile.pdf"));
    assert.match(hostile.text, /^Plain words\b/);
    assert.doesNotMatch(hostile.text, /RAN/, "a script or handler ran");
    assert.deepEqual(beaconHits, [], "the print view reached out");
  });
});
