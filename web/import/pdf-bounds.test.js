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
import { deflateSync } from "node:zlib";
import { makePdf, makeFontPdf, fontFace, repeatedBytes, pdfBombs, pdfBombVariants, lzwEncode } from "../../tests/support/import/make-pdf.js";
import { nodePdfLib } from "../../tests/support/import/pdf-library.js";
import { checkPdfStreams, pdfTextBudget, PDF_BOUNDS } from "./pdf-bounds.js";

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
  const { fileToPlainText } = await import("./any-file.js");
  const { importPdfFile } = await import("../read/import/import-files.js");
  const outs = [];
  for (const path of process.env.PDF_BOUNDS_CHILD.split("\n")) {
    const bytes = readFileSync(path);
    let message;
    let counted = null;
    try {
      message = "read " + (await fileToPlainText(new File([bytes], "x.pdf"), { pdfLib })).length + " chars";
    } catch (err) {
      message = err.message;
      counted = err.counted || null;
    }
    const read = await importPdfFile(new File([bytes], "x.pdf", { type: "application/pdf" }), pdfLib);
    outs.push({ message, counted, readMessage: read.error || "read " + read.text.length + " chars" });
  }
  process.stdout.write(JSON.stringify({ outs, peakMb: process.resourceUsage().maxRSS / 1024 }));
  process.exit(0);
}

// The files through `jobs` children, each taking its share one after another.
// Each file's peak memory is at most its child's (`peakMb`).
async function readInChildren(files, jobs = 3) {
  const dir = mkdtempSync(join(tmpdir(), "pdf-bounds-"));
  try {
    const paths = files.map((bytes, i) => {
      const path = join(dir, i + ".pdf");
      writeFileSync(path, bytes);
      return path;
    });
    const shares = Array.from({ length: Math.min(jobs, files.length) }, (_, j) => paths.map((_, i) => i).filter((i) => i % jobs === j));
    const results = new Array(files.length);
    await Promise.all(
      shares.map(
        (share) =>
          new Promise((resolve, reject) => {
            const env = { ...process.env, PDF_BOUNDS_CHILD: share.map((i) => paths[i]).join("\n"), NODE_TEST_CONTEXT: "" };
            const child = spawn(process.execPath, [fileURLToPath(import.meta.url)], { env });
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
          }),
      ),
    );
    return results;
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

// What each is refused by: the count of its streams, before the PDF library
// opens it (`streams`), or the count of the text read (`text`), with the
// work that count allows.
const byStreams = (c) => c && c.unpacked <= PDF_BOUNDS.streamsBytes + 1 && !("pages" in c);
const HOSTILE = [
  ...[...pdfBombs(), ...pdfBombVariants()].map((b) => ({ ...b, within: byStreams })),
  {
    how: "2,000 pages sharing one 3 MB stream (each page's runs past a page's)",
    make: () => makePdf({ pages: 2000, streams: [repeatedBytes(LINE, 3e6)] }),
    within: (c) => c && c.pages <= 4 && c.items <= 2 * PDF_BOUNDS.pageItems,
  },
  { how: "6,000 pages", make: () => makePdf({ pages: 6000, streams: [LINE] }), within: (c) => c && c.pages === 0 && c.items === 0 },
  { how: "an unpacked stream of 40 MB", make: () => makePdf({ streams: [repeatedBytes(LINE, 40e6)], pack: false }), within: byStreams },
  { how: "a stream of 60 MB named only as a font's program", make: () => makeFontPdf({ program: new Uint8Array(60e6), text: "中文" }), within: byStreams },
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

test("ordinary PDFs within the bounds are read whole: a long one, and pages drawing a large picture, also from pages packed in an object stream", { timeout: 120_000 }, async () => {
  const streams = Array.from({ length: 300 }, (_, i) => page(i + 1));
  const picture = { data: repeatedBytes("\x10\x80\xf0\x33", 18e6), width: 4500, height: 4000 };
  const pdfLib = await nodePdfLib();
  const { fileToPlainText } = await import("./any-file.js");
  const { importPdfFile } = await import("../read/import/import-files.js");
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

// ---- what the stream count unpacks, passes over and refuses -------------------------------

const enc = new TextEncoder();
const cat = (...parts) => {
  const bytes = parts.map((p) => (typeof p === "string" ? enc.encode(p) : p));
  const out = new Uint8Array(bytes.reduce((n, b) => n + b.length, 0));
  let at = 0;
  for (const b of bytes) {
    out.set(b, at);
    at += b.length;
  }
  return out;
};
// A file of stream object 1 (`dict`, `data`), then `more` (object texts, numbered from 2).
const fileWith = (dict, data, ...more) =>
  cat("%PDF-1.4\n1 0 obj\n<< ", dict.replace("LEN", String(data.length)), " >>\nstream\n", data, "\nendstream\nendobj\n", ...more.map((m, i) => `${i + 2} 0 obj\n${m}\nendobj\n`));
const z = (n) => new Uint8Array(deflateSync(repeatedBytes(LINE, n)));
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
const SMALL = { ...PDF_BOUNDS, streamBytes: 2000, fontProgramBytes: 2500, streamsBytes: 3000 };
const PAGE_ON_1 = "<< /Type /Page /Contents 1 0 R >>";
const PICTURE = "/Type /XObject /Subtype /Image /Width 10 /Height 10 /BitsPerComponent 8 /ColorSpace /DeviceGray /Length LEN";

test("every stream the library may decode is unpacked as it decodes it and counted; only pictures and attachments nothing reads are passed over", async () => {
  // [what, file, bytes counted, or "refused"]
  const cases = [
    ["plain data", fileWith("/Length LEN", repeatedBytes(LINE, 1500)), 1508],
    ["Flate", fileWith("/Length LEN /Filter /FlateDecode", z(1500)), 1508],
    ["Flate past the bound", fileWith("/Length LEN /Filter /FlateDecode", z(2100)), "refused"],
    ["hex then Flate", fileWith("/Length LEN /Filter [/ASCIIHexDecode /FlateDecode]", hexOf(z(2100))), "refused"],
    ["ASCII85 then Flate", fileWith("/Length LEN /Filter [/A85 /Fl]", a85Of(z(2100))), "refused"],
    ["LZW", fileWith("/Length LEN /Filter /LZWDecode", lzwEncode(repeatedBytes(" ", 2100))), "refused"],
    ["LZW within the bound", fileWith("/Length LEN /Filter /LZWDecode", lzwEncode(repeatedBytes(" ", 1900))), 1900],
    ["run-length", fileWith("/Length LEN /Filter /RunLengthDecode", new Uint8Array(Array(15).fill([129, 32]).flat().concat([128]))), 15 * 128],
    ["the filter's short name /F", fileWith("/Length LEN /F /Fl", z(2100)), "refused"],
    ["a name written with #", fileWith("/Length LEN /Filter /Fl#61teDecode", z(2100)), "refused"],
    ["the filter given by another object", fileWith("/Length LEN /Filter 2 0 R", z(2100), "/FlateDecode"), "refused"],
    ["each filter of the chain given by another object", fileWith("/Length LEN /Filter [2 0 R 3 0 R]", hexOf(z(2100)), "/AHx", "/Fl"), "refused"],
    ["a filter object defined twice, differently", cat(fileWith("/Length LEN /Filter 2 0 R", z(100), "/FlateDecode"), "2 0 obj\n/Crypt\nendobj\n"), "refused"],
    ["a filter object defined nowhere", fileWith("/Length LEN /Filter 9 0 R", z(100)), "refused"],
    ["a font program", fileWith("/Length LEN /Length1 0 /Filter /FlateDecode", z(2100)), "refused"],
    ["a picture nothing draws as contents", fileWith(PICTURE + " /Filter /FlateDecode", z(2100)), 0],
    ["a thumbnail (a size, no kind)", fileWith("/Width 10 /Height 10 /Length LEN /Filter /FlateDecode", z(2100)), 0],
    ["a picture that is a page's contents", fileWith(PICTURE + " /Filter /FlateDecode", z(2100), PAGE_ON_1), "refused"],
    ["a picture that is a font's program", fileWith(PICTURE + " /Filter /FlateDecode", z(2100), "<< /Type /FontDescriptor /FontFile2 1 0 R >>"), 2132],
    ["a picture among a page's contents given as an array", fileWith(PICTURE + " /Filter /FlateDecode", z(2100), "<< /Type /Page /Contents 3 0 R >>", "[1 0 R]"), "refused"],
    ["a picture whose kind is said twice, Form last", fileWith(PICTURE + " /Subtype /Form /Filter /FlateDecode", z(2100)), "refused"],
    ["a picture's codec on a page's contents", fileWith("/Length LEN /Filter /DCTDecode", z(100), PAGE_ON_1), "refused"],
    ["a broken Flate stream counts what came out before the break", fileWith("/Length LEN /Filter /FlateDecode", z(1500).subarray(0, 40)), "some"],
  ];
  for (const [what, file, want] of cases) {
    let got;
    try {
      got = (await checkPdfStreams(file, SMALL)).unpacked;
    } catch (err) {
      assert.equal(err.message, TOO_LARGE, what);
      got = "refused";
    }
    if (want === "some") assert.ok(got > 0 && got < 1508, `${what}: ${got}`);
    else assert.equal(got, want, what);
  }
});

test("a stream named only as a font's program is held to a font's larger bound; named or read as anything else too, to a page's contents'", async () => {
  // object 3: an object stream (`first`: its /First) holding a page whose contents are object 1
  const packedPage = (first) => {
    const packed = new Uint8Array(deflateSync(enc.encode("9 0 " + PAGE_ON_1)));
    return cat(`3 0 obj\n<< /Type /ObjStm /N 1 /First ${first} /Length ${packed.length} /Filter /FlateDecode >>\nstream\n`, packed, "\nendstream\nendobj\n");
  };
  // [what, file, bytes counted, or "refused"]
  const cases = [
    ["under /FontFile", fileWith("/Length LEN /Length1 0 /Length2 0 /Length3 0 /Filter /FlateDecode", z(2100), "<< /Type /FontDescriptor /FontFile 1 0 R >>"), 2132],
    ["under /FontFile2", fileWith("/Length LEN /Length1 0 /Filter /FlateDecode", z(2100), "<< /Type /FontDescriptor /FontFile2 1 0 R >>"), 2132],
    ["under /FontFile3", fileWith("/Length LEN /Subtype /OpenType /Filter /FlateDecode", z(2100), "<< /Type /FontDescriptor /FontFile3 1 0 R >>"), 2132],
    ["past a font's bound", fileWith("/Length LEN /Length1 0 /Filter /FlateDecode", z(2600), "<< /Type /FontDescriptor /FontFile2 1 0 R >>"), "refused"],
    ["a page's contents too", fileWith("/Length LEN /Length1 0 /Filter /FlateDecode", z(2100), "<< /Type /FontDescriptor /FontFile2 1 0 R >>", PAGE_ON_1), "refused"],
    ["among a page's contents given as an array too", fileWith("/Length LEN /Filter /FlateDecode", z(2100), "<< /FontFile2 1 0 R >>", "<< /Type /Page /Contents 4 0 R >>", "[1 0 R]"), "refused"],
    ["among a page's contents given as an array that is named as a font's program too", fileWith("/Length LEN /Filter /FlateDecode", z(2100), "<< /FontFile2 3 0 R >>", "[1 0 R]", "<< /Type /Page /Contents 3 0 R >>"), "refused"],
    ["a page's contents named in an object stream too", cat(fileWith("/Length LEN /Filter /FlateDecode", z(2100), "<< /FontFile2 1 0 R >>"), packedPage("4")), "refused"],
    ["a Type 3 glyph's procedure too", fileWith("/Length LEN /Filter /FlateDecode", z(2100), "<< /FontFile2 1 0 R >>", "<< /Type /Font /Subtype /Type3 /CharProcs << /a 1 0 R >> >>"), "refused"],
    ["a font's map too", fileWith("/Length LEN /Filter /FlateDecode", z(2100), "<< /FontFile3 1 0 R >>", "<< /Type /Font /ToUnicode 1 0 R >>"), "refused"],
    ["its dictionary making it a form", fileWith("/Length LEN /Subtype /Form /Filter /FlateDecode", z(2100), "<< /FontFile2 1 0 R >>"), "refused"],
    ["in a file whose object stream cannot be read", cat(fileWith("/Length LEN /Filter /FlateDecode", z(2100), "<< /FontFile2 1 0 R >>"), packedPage("(4)")), "refused"],
  ];
  for (const [what, file, want] of cases) {
    let got;
    try {
      got = (await checkPdfStreams(file, SMALL)).unpacked;
    } catch (err) {
      assert.equal(err.message, TOO_LARGE, what);
      got = "refused";
    }
    assert.equal(got, want, what);
  }
});

test("a PDF embedding a whole CJK font, not a subset, is read with its text by the importer and by Read", { timeout: 120_000 }, async () => {
  // one face of a font collection the setup installs: 24 MB unpacked, past a page's contents' bound
  const face = fontFace(new Uint8Array(readFileSync("/usr/share/fonts/opentype/noto/NotoSerifCJK-Regular.ttc")), 2);
  assert.ok(face.length > PDF_BOUNDS.streamBytes, `${face.length} bytes`);
  const bytes = makeFontPdf({ program: face, text: "全文嵌入的宋体字" });
  const counted = await checkPdfStreams(bytes);
  assert.ok(counted.unpacked > face.length, JSON.stringify(counted));
  const pdfLib = await nodePdfLib();
  const { fileToPlainText } = await import("./any-file.js");
  const { importPdfFile } = await import("../read/import/import-files.js");
  assert.equal((await fileToPlainText(new File([bytes], "x.pdf"), { pdfLib })).trim(), "全文嵌入的宋体字");
  const read = await importPdfFile(new File([bytes], "x.pdf", { type: "application/pdf" }), pdfLib);
  assert.equal(read.error, "");
  assert.equal(read.text.trim(), "全文嵌入的宋体字");
});

test("where a stream's data ends: its length where \"endstream\" follows it, else the first \"endstream\", else the file's end", async () => {
  const data = repeatedBytes(LINE, 1500);
  // a wrong length: the data runs to "endstream" (the line's end before it too)
  assert.equal((await checkPdfStreams(fileWith("/Length 9", data), SMALL)).unpacked, 1509);
  // a length given by another object, past an "endstream" inside the data
  const inside = cat(repeatedBytes(LINE, 500), "endstream", repeatedBytes(LINE, 1600));
  await assert.rejects(checkPdfStreams(fileWith("/Length 2 0 R", inside, String(inside.length)), SMALL), { message: TOO_LARGE });
  // a length that cannot be found: counted to the file's end
  await assert.rejects(checkPdfStreams(fileWith("/Length 7 0 R", inside), SMALL), { message: TOO_LARGE });
  // many streams each within the bound, together past the file's
  const three = cat(fileWith("/Length LEN /Filter /FlateDecode", z(1200)), fileWith("/Length LEN /Filter /FlateDecode", z(1200)), fileWith("/Length LEN /Filter /FlateDecode", z(1200)));
  await assert.rejects(checkPdfStreams(three, SMALL), (err) => err.message === TOO_LARGE && err.counted.unpacked === 3001);
});

test("the check's own reading is bounded by what the file holds: objects looked up, and bytes the filters take in", async () => {
  // keys naming what the library decodes, each followed by a value that never ends
  const unending = enc.encode("%PDF-1.4\n" + "/Contents [(".repeat(20000));
  const looked = await checkPdfStreams(unending);
  assert.ok(looked.looked <= 8 * unending.length + (1 << 22), `looked ${looked.looked}`);
  // streams of hex whose length cannot be known and whose data never ends, each read to the file's end
  const open = enc.encode("%PDF-1.4\n" + "1 0 obj << /Length 9 0 R /Filter [/AHx /Fl] >> stream\nzz".repeat(20000) + "z".repeat(1 << 20));
  await assert.rejects(checkPdfStreams(open), (err) => err.message === TOO_LARGE && err.counted.read <= 16 * open.length + (1 << 26) + open.length);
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
