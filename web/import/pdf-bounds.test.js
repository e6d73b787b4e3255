// PDFs that would make the reader work without end: each is refused with the
// importer's own reason, in a child process of its own so that its time and
// peak memory are its own (the files are made here, in this process).
import { test } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { mkdtempSync, writeFileSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { makePdf, repeatedBytes, pdfBombs, nodePdfLib } from "./test-support.js";
import { pdfStreamsOf, checkPdfStreams, pdfTextBudget, PDF_BOUNDS } from "./pdf-bounds.js";

const TOO_LARGE = "it holds more than can be read here — split it into smaller files first.";
const READ_TOO_LARGE = "Could not read that PDF: " + TOO_LARGE;
const LINE = "BT /F1 12 Tf 72 700 Td (All work and no play) Tj ET\n";
// A page's own words (numbers alone would make its lines look like running heads).
const wordOf = (i) => Array.from(i.toString(26), (d) => String.fromCharCode(97 + parseInt(d, 26))).join("");
const page = (i) => `BT /F1 12 Tf 72 700 Td (Page ${wordOf(i)} opens here) Tj ET\nBT /F1 12 Tf 72 680 Td (and goes on with ${wordOf(i + 7)}.) Tj ET\n`;

// ---- in a child process: one file through the importer, and what it cost ------------------

if (process.env.PDF_BOUNDS_CHILD) {
  globalThis.__penmoorQuietImport = true;
  const [path, how] = process.env.PDF_BOUNDS_CHILD.split("\n");
  const bytes = readFileSync(path);
  const pdfLib = await nodePdfLib();
  const started = performance.now();
  let message;
  if (how === "read") {
    const { importPdfFile } = await import("../read/import/import-files.js");
    const out = await importPdfFile(new File([bytes], "x.pdf", { type: "application/pdf" }), pdfLib);
    message = out.error || "read " + out.text.length + " chars";
  } else {
    const { fileToPlainText } = await import("./any-file.js");
    try {
      message = "read " + (await fileToPlainText(new File([bytes], "x.pdf"), { pdfLib })).length + " chars";
    } catch (err) {
      message = err.message;
    }
  }
  const ms = performance.now() - started;
  process.stdout.write(JSON.stringify({ message, ms, peakMb: process.resourceUsage().maxRSS / 1024 }));
  process.exit(0);
}

function readInChild(bytes, how = "any") {
  const dir = mkdtempSync(join(tmpdir(), "pdf-bounds-"));
  try {
    const path = join(dir, "x.pdf");
    writeFileSync(path, bytes);
    const r = spawnSync(process.execPath, [fileURLToPath(import.meta.url)], {
      env: { ...process.env, PDF_BOUNDS_CHILD: path + "\n" + how, NODE_TEST_CONTEXT: "" },
      encoding: "utf8",
      timeout: 120_000,
    });
    assert.equal(r.status, 0, r.stderr);
    return JSON.parse(r.stdout);
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

const HOSTILE = [
  ...pdfBombs(),
  { how: "2,000 pages sharing one 3 MB stream (each page's runs past a page's)", make: () => makePdf({ pages: 2000, streams: [repeatedBytes(LINE, 3e6)] }) },
  { how: "6,000 pages", make: () => makePdf({ pages: 6000, streams: [LINE] }) },
  { how: "an unpacked stream of 40 MB", make: () => makePdf({ streams: [repeatedBytes(LINE, 40e6)], pack: false }) },
];

test("hostile PDFs are refused with the importer's reason, within seconds and without gigabytes", { timeout: 600_000 }, (t) => {
  for (const h of HOSTILE) {
    const bytes = h.make();
    const out = readInChild(bytes);
    t.diagnostic(`${h.how} (${Math.round(bytes.length / 1024)} KB): ${Math.round(out.ms)} ms, peak ${Math.round(out.peakMb)} MB`);
    assert.equal(out.message, TOO_LARGE, h.how);
    assert.ok(out.ms < 10_000, `${h.how}: ${Math.round(out.ms)} ms`);
    assert.ok(out.peakMb < 512, `${h.how}: peak ${Math.round(out.peakMb)} MB`);
  }
});

test("Read's PDF import refuses them with the same reason", { timeout: 300_000 }, () => {
  for (const h of HOSTILE.slice(0, 3)) {
    const out = readInChild(h.make(), "read");
    assert.equal(out.message, READ_TOO_LARGE, h.how);
    assert.ok(out.peakMb < 512, `${h.how}: peak ${Math.round(out.peakMb)} MB`);
  }
});

test("a long ordinary PDF within the bounds is read whole", { timeout: 120_000 }, async () => {
  const streams = Array.from({ length: 300 }, (_, i) => page(i + 1));
  const out = readInChild(makePdf({ streams }));
  assert.match(out.message, /^read \d+ chars$/);
  const { fileToPlainText } = await import("./any-file.js");
  const text = await fileToPlainText(new File([makePdf({ streams: streams.slice(0, 3) })], "x.pdf"), { pdfLib: await nodePdfLib() });
  assert.match(text, /Page b opens here and goes on with i\./);
  assert.match(text, /Page d opens here/);
});

test("the streams a reader works through are found and measured; pictures, fonts and attachments are not", async () => {
  const enc = new TextEncoder();
  const file = (dict, body) => enc.encode(`%PDF-1.4\n1 0 obj\n<< ${dict} >>\nstream\n${body}\nendstream\nendobj\n`);
  assert.deepEqual(pdfStreamsOf(file("/Length 5", "abcde")).map((s) => [s.end - s.start, s.deflated, s.filtered]), [[5, false, false]]);
  // a wrong length: the data runs to "endstream"
  assert.equal(pdfStreamsOf(file("/Length 900", "abcde\n"))[0].end - pdfStreamsOf(file("/Length 900", "abcde\n"))[0].start, 7);
  assert.equal(pdfStreamsOf(file("/Length 5 /Filter [/FlateDecode]", "abcde"))[0].deflated, true);
  for (const dict of ["/Type /XObject /Subtype /Image /Length 5", "/Type /EmbeddedFile /Length 5", "/Length 5 /Length1 9", "/Subtype /Type1C /Length 5"]) {
    assert.deepEqual(pdfStreamsOf(file(dict, "abcde")), [], dict);
  }
  const small = { ...PDF_BOUNDS, streamBytes: 1000, streamsBytes: 1500 };
  await checkPdfStreams(file("/Length 900", "x".repeat(900)), small);
  await assert.rejects(checkPdfStreams(file("/Length 1001", "x".repeat(1001)), small), { message: TOO_LARGE });
  const two = new Uint8Array([...file("/Length 900", "x".repeat(900)), ...file("/Length 900", "x".repeat(900))]);
  await assert.rejects(checkPdfStreams(two, small), { message: TOO_LARGE });
  // a broken deflated stream counts what came out before the break
  await checkPdfStreams(file("/Length 5 /Filter /FlateDecode", "abcde"), small);
});

test("the text budget: pages, a page's runs and characters, and the whole file's", () => {
  const bounds = { ...PDF_BOUNDS, pages: 3, pageItems: 4, pageChars: 10, items: 6, chars: 15 };
  const run = (str) => ({ str });
  const b = pdfTextBudget(bounds);
  b.pages(3);
  assert.throws(() => b.pages(4), { message: TOO_LARGE });
  b.page();
  b.items([run("ab"), run("cd")]);
  b.items([run("ef"), run("gh")]);
  assert.throws(() => b.items([run("i")]), { message: TOO_LARGE }, "a page's runs");
  const c = pdfTextBudget(bounds);
  c.page();
  assert.throws(() => c.items([run("0123456789x")]), { message: TOO_LARGE }, "a page's characters");
  const d = pdfTextBudget(bounds);
  for (const s of ["0123456789", "01234"]) {
    d.page();
    d.items([run(s)]);
  }
  d.page();
  assert.throws(() => d.items([run("x")]), { message: TOO_LARGE }, "the file's characters");
  // Pages read side by side: each page's runs count against its own bound, all against the file's.
  const e = pdfTextBudget(bounds);
  const first = e.page();
  const second = e.page();
  first.items([run("a"), run("b"), run("c")]);
  second.items([run("d"), run("e"), run("f")]);
  assert.throws(() => first.items([run("g")]), { message: TOO_LARGE }, "the file's runs, over pages side by side");
  const f = pdfTextBudget({ ...bounds, items: 100, chars: 100 });
  const one = f.page();
  const two = f.page();
  one.items([run("a"), run("b")]);
  two.items([run("c"), run("d"), run("e"), run("f")]);
  one.items([run("g"), run("h")]);
  assert.throws(() => two.items([run("i")]), { message: TOO_LARGE }, "a page's runs, beside another page");
});
