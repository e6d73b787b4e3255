// PDFs that would make the reader work without end: each is refused with the
// importer's own reason, by the bound it passes, having done no more work
// than that bound allows (what the check counted), in a child process of its
// own so that its peak memory is its own (the files are made here).
import { test } from "node:test";
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { mkdtempSync, writeFileSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { deflateSync, brotliCompressSync } from "node:zlib";
import { makePdf, makeFontPdf, fontFace, repeatedBytes, pdfBombs, pdfBombVariants, pdfHostileSet, lzwEncode } from "../../../../tests/support/import/make-pdf.js";
import { nodePdfLib } from "../../../../tests/support/import/pdf-library.js";
import { libraryWorkSet } from "../../../../tests/fixtures/import/hostile/make-hostile.js";
import { pdfTextBudget, PDF_BOUNDS } from "./bounds.js";
import { readPdfPageLines } from "../index.js";

const TOO_LARGE = "it holds more than can be read here — split it into smaller files first.";
const READ_TOO_LARGE = "Could not read that PDF: " + TOO_LARGE;
const LINE = "BT /F1 12 Tf 72 700 Td (All work and no play) Tj ET\n";
// A page's own words (numbers alone would make its lines look like running heads).
const wordOf = (i) => Array.from(i.toString(26), (d) => String.fromCharCode(97 + parseInt(d, 26))).join("");
const page = (i) => `BT /F1 12 Tf 72 700 Td (Page ${wordOf(i)} opens here) Tj ET\nBT /F1 12 Tf 72 680 Td (and goes on with ${wordOf(i + 7)}.) Tj ET\n`;

// ---- in a child process: files through the importer and through Read's import ------------

if (process.env.PDF_BOUNDS_CHILD) {
  globalThis.__penmoorQuietImport = true;
  const pdfLib = await nodePdfLib();
  const { fileToPlainText } = await import("../../any-file.js");
  const { importPdfFile } = await import("../../../read/import/import-files.js");
  const outs = [];
  // what one call left behind is let go before the next (the peak is a call's
  // own): the library lets a document go a few turns after it is ended
  const letGo = async () => {
    for (let i = 0; i < 4; i++) {
      globalThis.gc();
      await new Promise((resolve) => setImmediate(resolve));
    }
  };
  for (const path of process.env.PDF_BOUNDS_CHILD.split("\n")) {
    const bytes = readFileSync(path);
    let message;
    let text = "";
    let counted = null;
    try {
      text = await fileToPlainText(new File([bytes], "x.pdf"), { pdfLib });
      message = "read " + text.length + " chars";
    } catch (err) {
      message = err.message;
      counted = err.counted || null;
    }
    await letGo();
    const read = await importPdfFile(new File([bytes], "x.pdf", { type: "application/pdf" }), pdfLib);
    outs.push({ message, text, counted, readMessage: read.error || "read " + read.text.length + " chars", readText: read.text || "" });
    await letGo();
  }
  process.stdout.write(JSON.stringify({ outs, peakMb: process.resourceUsage().maxRSS / 1024 }));
  process.exit(0);
}

// The files through `jobs` children, each taking its share one after another
// (or, `alone`, each file in a child of its own, `jobs` at a time). Each
// file's peak memory is at most its child's (`peakMb`).
async function readInChildren(files, { jobs = 3, alone = false } = {}) {
  const dir = mkdtempSync(join(tmpdir(), "pdf-bounds-"));
  try {
    const paths = files.map((bytes, i) => {
      const path = join(dir, i + ".pdf");
      writeFileSync(path, bytes);
      return path;
    });
    const shares = alone ? paths.map((_, i) => [i]) : Array.from({ length: Math.min(jobs, files.length) }, (_, j) => paths.map((_, i) => i).filter((i) => i % jobs === j));
    const results = new Array(files.length);
    const runShare = (share) =>
      new Promise((resolve, reject) => {
        const env = { ...process.env, PDF_BOUNDS_CHILD: share.map((i) => paths[i]).join("\n"), NODE_TEST_CONTEXT: "" };
        const child = spawn(process.execPath, ["--expose-gc", fileURLToPath(import.meta.url)], { env });
        let out = "";
        let err = "";
        child.stdout.on("data", (d) => (out += d));
        child.stderr.on("data", (d) => (err += d));
        child.on("error", reject);
        child.on("close", (code) => {
          if (code !== 0) return reject(new Error(`child ${code}: ${err}`));
          const { outs, peakMb } = JSON.parse(out);
          share.forEach((i, k) => (results[i] = { ...outs[k], peakMb }));
          resolve();
        });
      });
    let next = 0;
    await Promise.all(
      Array.from({ length: Math.min(jobs, shares.length) }, async () => {
        while (next < shares.length) await runShare(shares[next++]);
      }),
    );
    return results;
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

// What each is refused by: the PDF library's count of what it builds and
// parses (`unpacked`, `parsed`, `single`), or the count of the text read
// (`pages`, `items`), with the work that count allows.
const byStreams = (c) => c && "unpacked" in c && c.unpacked + c.parsed + c.single > 0;
// or, on a machine too busy for the library to count that far, by the document's time
const byLibrary = (c) => byStreams(c) || (c && c.ms > 0 && !("items" in c));
const HOSTILE = [
  ...[...pdfBombs(), ...pdfBombVariants()].map((b) => ({ ...b, within: byLibrary })),
  {
    how: "2,000 pages sharing one 3 MB stream (each page's runs past a page's)",
    make: () => makePdf({ pages: 2000, streams: [repeatedBytes(LINE, 3e6)] }),
    within: (c) => c && c.pages <= 4 && c.items <= 2 * PDF_BOUNDS.pageItems,
  },
  { how: "6,000 pages", make: () => makePdf({ pages: 6000, streams: [LINE] }), within: (c) => c && c.pages === 0 && c.items === 0 },
  { how: "an unpacked stream of 40 MB", make: () => makePdf({ streams: [repeatedBytes(LINE, 40e6)], pack: false }), within: byLibrary },
  { how: "a stream of 60 MB named only as a font's program", make: () => makeFontPdf({ program: new Uint8Array(60e6), text: "中文" }), within: byLibrary },
];

test("hostile PDFs are refused with the importer's reason by the bound they pass, in the importer and in Read, without gigabytes", { timeout: 600_000 }, async (t) => {
  const outs = await readInChildren(HOSTILE.map((h) => h.make()));
  HOSTILE.forEach((h, i) => {
    const out = outs[i];
    t.diagnostic(`${h.how}: ${JSON.stringify(out.counted)}, peak ${Math.round(out.peakMb)} MB`);
    assert.equal(out.message, TOO_LARGE, h.how);
    assert.equal(out.readMessage, READ_TOO_LARGE, h.how);
    assert.ok(h.within(out.counted), `${h.how}: counted ${JSON.stringify(out.counted)}`);
    assert.ok(out.peakMb < 512, `${h.how}: peak ${Math.round(out.peakMb)} MB`);
  });
});

test("files made where a count beside the library would differ from it are read with their text whole or refused with the importer's reason, in the importer and in Read, without gigabytes", { timeout: 600_000 }, async (t) => {
  const set = pdfHostileSet();
  const outs = await readInChildren(set.map((h) => h.make()));
  set.forEach((h, i) => {
    const out = outs[i];
    t.diagnostic(`${h.how}: ${out.message}, peak ${Math.round(out.peakMb)} MB`);
    if (h.shows) {
      assert.equal(out.text.trim(), h.shows, h.how);
      assert.equal(out.readText.trim(), h.shows, h.how);
    } else {
      assert.equal(out.message, TOO_LARGE, h.how);
      assert.equal(out.readMessage, READ_TOO_LARGE, h.how);
      assert.ok(byLibrary(out.counted), `${h.how}: counted ${JSON.stringify(out.counted)}`);
    }
    assert.ok(out.peakMb < 512, `${h.how}: peak ${Math.round(out.peakMb)} MB`);
  });
});

test("PDFs of a few bytes that would make the library build far more (a CMap's ranges of 2^24 codes, a width range of 50 million, Type3 glyph procedures naming one 1 MB stream) are refused with the importer's reason, in the importer and in Read, without gigabytes", { timeout: 600_000 }, async (t) => {
  // the shapes refused only after seconds of parsing are the fuzz bench's (bench/fuzz-import.mjs), and small here (library-work.test.js)
  const set = libraryWorkSet().filter((h) => !h.long);
  const outs = await readInChildren(set.map((h) => h.make()), { alone: true });
  set.forEach((h, i) => {
    const out = outs[i];
    t.diagnostic(`${h.how}: ${JSON.stringify(out.counted)}, peak ${Math.round(out.peakMb)} MB`);
    assert.equal(out.message, TOO_LARGE, h.how);
    assert.equal(out.readMessage, READ_TOO_LARGE, h.how);
    assert.ok(byLibrary(out.counted), `${h.how}: counted ${JSON.stringify(out.counted)}`);
    assert.ok(out.peakMb < 512, `${h.how}: peak ${Math.round(out.peakMb)} MB`);
  });
});

test("ordinary PDFs within the bounds are read whole: a long one, and pages drawing a large picture, also from pages packed in an object stream", { timeout: 120_000 }, async () => {
  const streams = Array.from({ length: 300 }, (_, i) => page(i + 1));
  const picture = { data: repeatedBytes("\x10\x80\xf0\x33", 18e6), width: 4500, height: 4000 };
  const pdfLib = await nodePdfLib();
  const { fileToPlainText } = await import("../../any-file.js");
  const { importPdfFile } = await import("../../../read/import/import-files.js");
  for (const [what, bytes, pages] of [
    ["300 pages", makePdf({ streams }), 300],
    ["a picture", makePdf({ streams: streams.slice(0, 2), pictures: [picture] }), 2],
    ["a picture, the pages packed", makePdf({ streams: streams.slice(0, 2), pictures: [picture], packPages: true }), 2],
  ]) {
    const text = await fileToPlainText(new File([bytes], "x.pdf"), { pdfLib });
    assert.match(text, /^Page b opens here and goes on with i\./, what);
    assert.equal(text.match(/opens here/g).length, pages, what);
    const read = await importPdfFile(new File([bytes], "x.pdf", { type: "application/pdf" }), pdfLib);
    assert.equal(read.error, "", what);
    assert.match(read.text, /Page c opens here/, what);
  }
});

// ---- what the library's count takes in and refuses ---------------------------------------

const SMALL = { ...PDF_BOUNDS, streamBytes: 2000, fontProgramBytes: 2500, streamsBytes: 8000, streamsBytesPerPage: 0, streamsBytesPerFileByte: 0 };
const enc = new TextEncoder();
const hexOf = (b) => enc.encode(Buffer.from(b).toString("hex") + ">");
const a85Of = (b) => {
  let out = "";
  for (let i = 0; i < b.length; i += 4) {
    const chunk = [...b.subarray(i, i + 4)];
    const n = chunk.length;
    while (chunk.length < 4) chunk.push(0);
    let v = ((chunk[0] << 24) | (chunk[1] << 16) | (chunk[2] << 8) | chunk[3]) >>> 0;
    const digits = [];
    for (let k = 0; k < 5; k++) {
      digits.unshift(String.fromCharCode(33 + (v % 85)));
      v = Math.floor(v / 85);
    }
    out += digits.slice(0, n + 1).join("");
  }
  return enc.encode(out + "~>");
};
// Page contents of about `n` bytes showing one line, then operators that draw nothing.
const contents = (n) => {
  const shown = "BT /F1 12 Tf 72 700 Td (Counted where it is made.) Tj ET\n";
  return shown + "q Q\n".repeat(Math.max(0, Math.ceil((n - shown.length) / 4)));
};
const flate = (b) => new Uint8Array(deflateSync(typeof b === "string" ? enc.encode(b) : b));
const rl = (n) => new Uint8Array([...Array.from(enc.encode(contents(0))).flatMap((c) => [0, c]), ...Array(Math.ceil(n / 128)).fill([129, 32]).flat(), 128]);
const one = (stream, more = {}) => makePdf({ streams: [stream], ...more });

test("the bytes every filter makes are counted where the library makes them, and page contents stored unpacked where a page reads them", async () => {
  const lib = await nodePdfLib({ bounds: SMALL });
  // [what, file, read (true) or refused (false)]
  const cases = [
    ["unpacked contents", one(contents(1500), { pack: false }), true],
    ["unpacked contents past a stream's bound", one(contents(2100), { pack: false }), false],
    ["Flate", one(contents(1500)), true],
    ["Flate past the bound", one(contents(2100)), false],
    ["hex then Flate", one({ data: flate(contents(2100)), encode: hexOf, filter: "/Filter [/ASCIIHexDecode /FlateDecode]" }), false],
    ["ASCII85 then Flate", one({ data: flate(contents(2100)), encode: a85Of, filter: "/Filter [/A85 /Fl]" }), false],
    ["LZW", one({ data: contents(1500), encode: lzwEncode, filter: "/Filter /LZWDecode" }), true],
    ["LZW past the bound", one({ data: contents(2100), encode: lzwEncode, filter: "/Filter /LZWDecode" }), false],
    ["Brotli", one({ data: contents(1500), encode: (b) => new Uint8Array(brotliCompressSync(b)), filter: "/Filter /BrotliDecode" }), true],
    ["Brotli past the bound", one({ data: contents(2100), encode: (b) => new Uint8Array(brotliCompressSync(b)), filter: "/Filter /BrotliDecode" }), false],
    ["run-length past the bound", one({ data: rl(2100), encode: (b) => b, filter: "/Filter /RunLengthDecode" }), false],
    ["the filter's short name /F", one({ data: contents(2100), filter: "/F /Fl" }), false],
    ["a name written with #", one({ data: contents(2100), filter: "/Filter /Fl#61teDecode" }), false],
    ["the filter given by another object", one({ data: contents(2100), filter: "/Filter 4 0 R" }, { objects: ["/FlateDecode"] }), false],
    ["each filter of the chain given by another object", one({ data: flate(contents(2100)), encode: hexOf, filter: "/Filter [4 0 R 5 0 R]" }, { objects: ["/AHx", "/Fl"] }), false],
    ["a predictor's rows wider than the bound", one({ data: Uint8Array.from([2, 0]), encode: flate, filter: "/Filter /FlateDecode /DecodeParms << /Predictor 12 /Columns 100000 >>" }), false],
    ["a page's contents given as an array, each within the bounds, past the document's together", makePdf({ pages: 1, oneContents: true, streams: Array(5).fill(contents(1500)) }), false],
    ["pages each within the bounds, past the document's together", makePdf({ streams: Array(5).fill(contents(1900)) }), false],
    ["a picture the page draws (never unpacked for its text)", makePdf({ streams: [contents(100)], pictures: [{ data: new Uint8Array(10000), width: 100, height: 100 }] }), true],
    ["a font's program within a font's bound", makeFontPdf({ program: new Uint8Array(2300), text: "中文" }), true],
    ["a font's program past a font's bound", makeFontPdf({ program: new Uint8Array(2600), text: "中文" }), false],
  ];
  for (const [what, file, read] of cases) {
    let got;
    try {
      const pages = await readPdfPageLines(file, lib, SMALL);
      got = pages.flat().map((l) => l.text).join(" ");
      assert.ok(read, `${what}: read ${JSON.stringify(got.slice(0, 60))}`);
      assert.ok(/Counted where it is made\.|中文/.test(got), `${what}: ${got.slice(0, 60)}`);
    } catch (err) {
      if (err instanceof assert.AssertionError) throw err;
      assert.equal(err.message, TOO_LARGE, what);
      assert.ok(!read, `${what}: refused, counted ${JSON.stringify(err.counted)}`);
      assert.ok(byStreams(err.counted), what);
    }
  }
});

test("a library that is not done by the document's time is given up, its work ended, with the importer's reason", async () => {
  const hanging = new Promise(() => {});
  // [what, the library's document]
  const cases = [
    ["it never opens the document", hanging],
    ["it never gives a page", Promise.resolve({ numPages: 1, getPage: () => hanging })],
    [
      "it never ends a page's text",
      Promise.resolve({ numPages: 1, getPage: async () => ({ cleanup() {}, streamTextContent: () => ({ getReader: () => ({ read: () => hanging, cancel: async () => {} }) }) }) }),
    ],
  ];
  for (const [what, doc] of cases) {
    let destroyed = 0;
    const lib = { getDocument: () => ({ promise: doc, destroy: async () => void destroyed++ }) };
    await assert.rejects(readPdfPageLines(new Uint8Array(8), lib, { ...PDF_BOUNDS, timeMs: 30, mbMs: 0 }), (err) => err.message === TOO_LARGE && err.counted.ms >= 30, what);
    assert.ok(destroyed > 0, what);
  }
});

test("the library's correction is made once, for the library it was written for; each set of bounds reads with a build of its own", async () => {
  const { fixPdfWorker } = await import("../../../../scripts/pdf-library-fix.mjs");
  const source = readFileSync(fileURLToPath(new URL("legacy/build/pdf.worker.min.mjs", (await import("../../../../tests/support/import/pdf-library.js")).PDF_PACKAGE_DIR)), "utf8");
  const fixed = fixPdfWorker(source);
  assert.equal(fixed.match(/penmoorMade\(/g).length, 4);
  assert.equal(fixed.match(/penmoorWrite\(/g).length, 2);
  assert.equal(fixed.match(/baseFont:/g).length, 1);
  assert.throws(() => fixPdfWorker(fixed), /not the one this correction was written for/);
  assert.throws(() => fixPdfWorker(source.replace("ensureBuffer(e){", "ensureBuffer(e,f){")), /not the one this correction was written for/);
  // the page's bounds read what small ones refuse, in the same process
  const file = one(contents(2100));
  const [small, full] = [await nodePdfLib({ bounds: SMALL }), await nodePdfLib()];
  await assert.rejects(readPdfPageLines(file.slice(), small, SMALL), { message: TOO_LARGE });
  assert.match((await readPdfPageLines(file.slice(), full)).flat()[0].text, /Counted where it is made/);
});

test("a PDF embedding a whole CJK font, not a subset, is read with its text by the importer and by Read", { timeout: 120_000 }, async () => {
  // one face of a font collection the setup installs: 24 MB unpacked, past a page's contents' bound
  const face = fontFace(new Uint8Array(readFileSync("/usr/share/fonts/opentype/noto/NotoSerifCJK-Regular.ttc")), 2);
  assert.ok(face.length > PDF_BOUNDS.streamBytes, `${face.length} bytes`);
  const bytes = makeFontPdf({ program: face, text: "全文嵌入的宋体字" });
  const pdfLib = await nodePdfLib();
  const { fileToPlainText } = await import("../../any-file.js");
  const { importPdfFile } = await import("../../../read/import/import-files.js");
  assert.equal((await fileToPlainText(new File([bytes], "x.pdf"), { pdfLib })).trim(), "全文嵌入的宋体字");
  const read = await importPdfFile(new File([bytes], "x.pdf", { type: "application/pdf" }), pdfLib);
  assert.equal(read.error, "");
  assert.equal(read.text.trim(), "全文嵌入的宋体字");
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
