// What a few bytes of a PDF make the PDF library build and parse is counted
// where it is done, each time it is done, against bounds that grow with the
// document; and a document's time has an end that nothing but its pages read
// and its size puts off. Each case is small (bounds made small to match), and
// runs on both builds of the library's worker: the readable one the tests
// load and the minified one the page ships.
import { test, mock } from "node:test";
import assert from "node:assert/strict";
import { nodePdfLib } from "../../../../tests/support/import/pdf-library.js";
import { makePdf, lzwEncode } from "../../../../tests/support/import/make-pdf.js";
import { pagesPdf, toUnicodePdf, cmapText, cidFontPdf, type3Pdf, formPdf, repeated } from "../../../../tests/fixtures/import/hostile/make-hostile.js";
import { PDF_BOUNDS, PDF_WORK_MARK, deadlineWatch, pdfTimeAllowed } from "./bounds.js";
import { readPdfPageLines } from "../index.js";

const TOO_LARGE = "it holds more than can be read here — split it into smaller files first.";
const BUILDS = ["pdf.worker.mjs", "pdf.worker.min.mjs"];
// Bounds that grow with nothing but what a case sets.
const FLAT = { ...PDF_BOUNDS, streamsBytesPerPage: 0, streamsBytesPerFileByte: 0, parseBytesPerPage: 0, parseBytesPerFileByte: 0 };
const line = (text, y = 700) => `BT /F1 12 Tf 72 ${y} Td (${text}) Tj ET\n`;
const enc = new TextEncoder();

// The file's text, or the refusal's count.
async function read(bytes, bounds, build) {
  const lib = await nodePdfLib({ bounds, worker: build });
  try {
    const pages = await readPdfPageLines(bytes, lib, bounds);
    return { text: pages.flat().map((l) => l.text).join(" ") };
  } catch (err) {
    if (err.message !== TOO_LARGE) throw err;
    return { refused: err.counted };
  }
}

// [what, bounds, file, what is read (a text it shows) or null (refused), what the refusal counted]
const glyph = (size) => concat("600 0 d0\n", repeated("0 0 m 1 1 l S\n", size));
// the operators of one such glyph of 2 KB: its width, then a move, a line and a stroke each 14 bytes
const GLYPH_OPS = 1 + 3 * Math.ceil(2000 / 14);
const nothing = (size) => concat(repeated("q Q\n", size), line("Drawn"));
function concat(...parts) {
  const bytes = parts.map((p) => (typeof p === "string" ? enc.encode(p) : p));
  const out = new Uint8Array(bytes.reduce((n, b) => n + b.length, 0));
  let at = 0;
  for (const b of bytes) {
    out.set(b, at);
    at += b.length;
  }
  return out;
}
// `n` codes from `at`, each mapped to the character of its own number
const hex = (n) => n.toString(16).padStart(4, "0");
const range = (n, at = 0) => [hex(at), hex(at + n - 1), hex(at)];
const CASES = [
  // a CMap's ranges: each code they map, however few bytes name them
  ["a ToUnicode range of 2,000 codes, past a map's 1,000", { ...FLAT, mapEntries: 1000 }, () => toUnicodePdf(cmapText([range(2000)])), null, (c) => c.single === 2000],
  ["four ranges of 300 codes", { ...FLAT, mapEntries: 1000 }, () => toUnicodePdf(cmapText([0, 1, 2, 3].map((i) => range(300, 300 * i)))), null, (c) => c.single === 1200],
  ["a range of 900 codes", { ...FLAT, mapEntries: 1000 }, () => toUnicodePdf(cmapText([range(900)])), "Mapped", null],
  ["an encoding's cidrange of 2,000 codes", { ...FLAT, mapEntries: 1000 }, () => cidFontPdf({ encoding: cmapText([["0000", "07cf", 0]], "cidrange") }), null, (c) => c.single === 2000],
  ["three fonts' maps of 500 codes each, each within a map's bound, past what the document keeps", { ...FLAT, mapEntries: 1000, keptBytes: 1200 * PDF_BOUNDS.mapEntryBytes }, () => toUnicodePdf(cmapText([range(500)]), "Mapped", 3), null, (c) => c.kept > 1200 * PDF_BOUNDS.mapEntryBytes],
  // a CID font's width ranges: each width they give
  ["/W [0 2000 500], past a font's 1,000 widths", { ...FLAT, widthEntries: 1000 }, () => cidFontPdf({ widths: "0 2000 500" }), null, (c) => c.single === 2001],
  ["/W [0 900 500]", { ...FLAT, widthEntries: 1000 }, () => cidFontPdf({ widths: "0 900 500" }), "AB", null],
  ["/W2 [0 2000 900 500 880], written vertically", { ...FLAT, widthEntries: 1000 }, () => cidFontPdf({ widths: "0 2000 900 500 880", key: "W2" }), null, (c) => c.single === 2001],
  // Type3 glyph procedures: parsed into lists the font keeps, each as often as it is named
  ["a Type3 font of 30 glyphs naming one 2 KB stream, past what the document keeps", { ...FLAT, keptBytes: 10 * GLYPH_OPS * PDF_BOUNDS.opBytes }, () => type3Pdf({ glyphs: 30, proc: glyph(2000) }), null, (c) => c.kept > 10 * GLYPH_OPS * PDF_BOUNDS.opBytes],
  ["the same stream packed", { ...FLAT, keptBytes: 10 * GLYPH_OPS * PDF_BOUNDS.opBytes }, () => type3Pdf({ glyphs: 30, proc: glyph(2000), pack: true }), null, (c) => c.kept > 10 * GLYPH_OPS * PDF_BOUNDS.opBytes],
  ["five pages each a font of 6 such glyphs", { ...FLAT, keptBytes: 10 * GLYPH_OPS * PDF_BOUNDS.opBytes }, () => type3Pdf({ pageCount: 5, glyphs: 6, proc: glyph(2000) }), null, (c) => c.kept > 10 * GLYPH_OPS * PDF_BOUNDS.opBytes],
  ["a Type3 font of 5 such glyphs", { ...FLAT, keptBytes: 10 * GLYPH_OPS * PDF_BOUNDS.opBytes }, () => type3Pdf({ glyphs: 5, proc: glyph(2000) }), "ABC", null],
  // forms: parsed each time they are drawn
  ["an unpacked 10 KB form drawn 20 times, past 100 KB parsed", { ...FLAT, parseBytes: 100_000 }, () => formPdf({ form: nothing(10_000), draws: 20 }), null, (c) => c.parsed > 100_000 && c.unpacked < 10_000],
  ["the same form packed", { ...FLAT, parseBytes: 100_000 }, () => formPdf({ form: nothing(10_000), draws: 20, pack: true }), null, (c) => c.parsed > 100_000],
  ["the form drawn 5 times", { ...FLAT, parseBytes: 100_000 }, () => formPdf({ form: nothing(10_000), draws: 5 }), "Drawn", null],
  // pages: parsed one after another, against a bound that grows with the pages read
  ["eleven pages of 30 KB, past 100 KB parsed", { ...FLAT, parseBytes: 100_000 }, () => pagesPdf(Array.from({ length: 11 }, (_, i) => ({ contents: concat(line(`Page ${i}`), repeated("q Q\n", 30_000)), pack: true }))), null, (c) => c.pages <= 3],
  ["the same pages, 32 KB more for each page read", { ...FLAT, parseBytes: 100_000, parseBytesPerPage: 32_000 }, () => pagesPdf(Array.from({ length: 11 }, (_, i) => ({ contents: concat(line(`Page ${i}`), repeated("q Q\n", 30_000)), pack: true }))), "Page 0", null],
  ["the same pages, 400 bytes more for each byte of the file", { ...FLAT, parseBytes: 100_000, parseBytesPerFileByte: 400 }, () => pagesPdf(Array.from({ length: 11 }, (_, i) => ({ contents: concat(line(`Page ${i}`), repeated("q Q\n", 30_000)), pack: true }))), "Page 0", null],
  // what is unpacked counts once; page contents stored unpacked are parsed, not made
  ["a page's packed contents of 20 KB, within 21 KB unpacked", { ...FLAT, streamsBytes: 21_000 }, () => makePdf({ streams: [concat(line("Counted once."), repeated("q Q\n", 20_000))] }), "Counted once.", null],
  ["the same, past 19 KB unpacked", { ...FLAT, streamsBytes: 19_000 }, () => makePdf({ streams: [concat(line("Counted once."), repeated("q Q\n", 20_000))] }), null, (c) => c.unpacked > 19_000 && c.unpacked <= 20_100],
  ["the same packed with LZW, within 21 KB", { ...FLAT, streamsBytes: 21_000 }, () => makePdf({ streams: [{ data: concat(line("Counted once."), repeated("q Q\n", 20_000)), encode: lzwEncode, filter: "/Filter /LZWDecode" }] }), "Counted once.", null],
  ["the same packed with LZW, past 19 KB", { ...FLAT, streamsBytes: 19_000 }, () => makePdf({ streams: [{ data: concat(line("Counted once."), repeated("q Q\n", 20_000)), encode: lzwEncode, filter: "/Filter /LZWDecode" }] }), null, (c) => c.unpacked > 19_000 && c.unpacked <= 20_100],
  ["a page's contents of 20 KB stored unpacked, within 10 KB unpacked", { ...FLAT, streamsBytes: 10_000 }, () => makePdf({ streams: [concat(line("Parsed, not made."), repeated("q Q\n", 20_000))], pack: false }), "Parsed, not made.", null],
];

for (const build of BUILDS) {
  test(`what the library builds and parses is counted where it is done, each time, against its bounds (${build})`, async () => {
    for (const [what, bounds, make, shows, counted] of CASES) {
      const got = await read(make(), bounds, build);
      if (shows) {
        assert.equal(got.refused, undefined, `${what}: refused, counted ${JSON.stringify(got.refused)}`);
        assert.ok(got.text.startsWith(shows), `${what}: ${got.text.slice(0, 80)}`);
      } else {
        assert.ok(got.refused, `${what}: read ${JSON.stringify((got.text || "").slice(0, 60))}`);
        assert.ok(counted(got.refused), `${what}: counted ${JSON.stringify(got.refused)}`);
      }
    }
  });

  test(`past its time the library stops by itself, where it runs on the reader's own thread (${build})`, async () => {
    // No timer can fire while the library holds this thread: the library looks at the time itself.
    const bounds = { ...PDF_BOUNDS, timeMs: -1, pageMs: 0, mbMs: 0 };
    const lib = await nodePdfLib({ bounds, worker: build });
    const task = lib.getDocument({ data: makePdf({ streams: [line("Too late.")] }) });
    try {
      const page = await (await task.promise).getPage(1);
      await assert.rejects(page.getTextContent(), (err) => err.message.startsWith(PDF_WORK_MARK) && JSON.parse(err.message.slice(PDF_WORK_MARK.length)).ms >= 0);
    } finally {
      await task.destroy();
    }
    // and with its time, the same file is read
    const got = await read(makePdf({ streams: [line("In time.")] }), PDF_BOUNDS, build);
    assert.equal(got.text, "In time.");
  });
}

// A library of pages, each handing its text over in `pieces` pieces, one a
// turn, or `hold` ms of this thread's time before each answer.
function fakeLibrary({ pages = 1, pieces = 1, hold = 0 }) {
  const busy = () => {
    for (const until = Date.now() + hold; Date.now() < until; );
  };
  const answer = async (value) => {
    await new Promise((resolve) => setTimeout(resolve, 1));
    busy();
    return value;
  };
  let destroyed = 0;
  const page = () => ({
    view: [0, 0, 612, 792],
    cleanup() {},
    streamTextContent: () => {
      let left = pieces;
      return {
        getReader: () => ({
          read: () => answer(left-- > 0 ? { done: false, value: { items: [{ str: "a", transform: [12, 0, 0, 12, 72, 700], width: 6, height: 12 }], styles: {} } } : { done: true }),
          cancel: async () => {},
        }),
      };
    },
  });
  const doc = { numPages: pages, getPage: () => answer(page()) };
  return { lib: { getDocument: () => ({ promise: answer(doc), destroy: async () => void destroyed++ }) }, destroyed: () => destroyed };
}

test("the reader gives a document its time and no more: what the library hands over does not put it off, a stretch the library holds this thread for does not escape it", async () => {
  const bounds = { ...PDF_BOUNDS, timeMs: 100, pageMs: 0, mbMs: 0 };
  // [what, the library]
  const cases = [
    ["a page's text handed over a piece at a time, for longer than the document's time", fakeLibrary({ pieces: 400 })],
    ["a library that holds this thread 150 ms before its answer", fakeLibrary({ hold: 150 })],
  ];
  for (const [what, fake] of cases) {
    await assert.rejects(readPdfPageLines(new Uint8Array(8), fake.lib, bounds), (err) => err.message === TOO_LARGE && err.counted.ms >= 100, what);
    assert.ok(fake.destroyed() > 0, what);
  }
});

test("a document's time: so much to open it, more for each page read and for each MB of its file, and nothing else puts its end off", () => {
  assert.equal(pdfTimeAllowed({ timeMs: 8000, pageMs: 500, mbMs: 1000 }, 3 * 1024 * 1024, 10), 8000 + 5000 + 3000);
  mock.timers.enable({ apis: ["setTimeout", "Date"] });
  try {
    let late = 0;
    const watch = deadlineWatch({ timeMs: 100, pageMs: 50, mbMs: 1000 }, 0.1 * 1024 * 1024, () => late++);
    // 300 ms: 100, a tenth of a MB's 1,000, and two pages' 50 each
    const pending = watch.guard(new Promise(() => {}));
    pending.catch(() => {});
    mock.timers.tick(150);
    watch.page();
    watch.page();
    mock.timers.tick(149);
    assert.equal(late, 0, "within its time");
    mock.timers.tick(2);
    assert.equal(late, 1, "past it");
    return assert.rejects(pending, (err) => err.message === TOO_LARGE && err.counted.pages === 2 && err.counted.ms === 301);
  } finally {
    mock.timers.reset();
  }
});
