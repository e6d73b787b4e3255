import { test, before } from "node:test";
import assert from "node:assert/strict";
import { fileToPlainText, fileExt, READABLE_EXTS } from "./any-file.js";
import { fixtureFile } from "../../tests/support/import/fixtures.js";
import { makeZip } from "../../tests/support/import/make-zip.js";
import { nodePdfLib } from "../../tests/support/import/pdf-library.js";
import { unzipTextEntries } from "./office/zip.js";
import { setLang } from "../foundation/lang.js";

let pdfLib;
before(async () => {
  pdfLib = await nodePdfLib();
});

const text = (file, options = {}) => fileToPlainText(file, { pdfLib, ...options });

/** A stand-in PDF library whose one page holds these runs. */
const fakePdf = (strs) => ({
  getDocument: () => ({
    promise: Promise.resolve({
      numPages: 1,
      getPage: async () => ({
        getTextContent: async () => ({ items: strs.map((str, i) => ({ str, transform: [12, 0, 0, 12, 72, 700 - i * 14], width: 300, height: 12 })) }),
        cleanup() {},
      }),
    }),
    destroy: async () => {},
  }),
});

test("a file's extension: letters and digits after the last dot, lower case", () => {
  assert.equal(fileExt("Paper.Final.PDF"), "pdf");
  assert.equal(fileExt("README"), "");
  assert.equal(fileExt("notes.tar.gz2"), "gz2");
  assert.equal(fileExt("odd.name."), "");
  assert.equal(fileExt("weird.we-ird"), "");
  assert.deepEqual(READABLE_EXTS, ["pdf", "docx", "pptx", "txt", "md", "markdown", "csv", "json", "html", "htm"]);
});

test("each kind of file is read by its format, whatever the case of its extension", async () => {
  assert.match(await text(fixtureFile("paper.pdf", { as: "PAPER.PDF", type: "" })), /^The Written Record and the Appeal\n\nMira Castell/);
  assert.match(await text(fixtureFile("paper.pdf", { as: "download", type: "application/pdf" })), /^The Written Record/);
  assert.match(await text(fixtureFile("report.docx", { as: "REPORT.DOCX" })), /^Quarterly Review of the Records Office\n\nSummary\n\n/);
  assert.match(await text(fixtureFile("slides.pptx")), /^Slide 1\nReading the Record/);
  // Plain text: wrapped lines joined, paragraphs by blank lines; no extension reads as plain text.
  const wrapped = await text(fixtureFile("wrapped.txt", { as: "README" }));
  assert.equal(wrapped.split("\n\n").length, 3);
  assert.ok(wrapped.includes("Everything that reaches them"));
  assert.ok(!wrapped.includes("www.example-law.com"));
  assert.equal(await text(fixtureFile("gbk.txt")), "电子证据的审查\n\n近年来，电子证据在民事诉讼中的地位日益突出。法院在审查电子证据时，既要关注其真实性，也要关注其关联性。");
  // Markdown, CSV, JSON and other text keep their lines, only trimmed.
  assert.equal(await text(fixtureFile("notes.md")), "# Reading list\n\n- Castell 2019\n- Hale and Roux\n  (family courts)");
  assert.equal(await text(fixtureFile("figures.csv")), "court,requests\nNorthern,122\nSouthern,97");
  assert.equal(await text(new File(["  {\n \"a\": 1\n}\n"], "data.JSON")), "{\n \"a\": 1\n}");
  assert.equal(await text(new File(["{\\rtf1 Hello}\n"], "letter.rtf", { type: "text/rtf" })), "{\\rtf1 Hello}");
});

test("the refusals, in both languages", async () => {
  const cases = [
    [fixtureFile("scan.pdf"), {}, "there is no text in it — it may be a scanned image.", "里面没有文字 —— 可能是扫描件。"],
    [new File(["x"], "bad.pdf"), { pdfLib: fakePdf([".,;:!? ...", "—— ,,, ;;;", "a"]) },
      "its text layer is damaged, so the words come out as punctuation only — it would need OCR first.",
      "它的文字层是坏的，读出来几乎只有标点 —— 要先做 OCR 才能用。"],
    [new File(["x"], "a.pdf"), { pdfLib: undefined }, "PDF support did not load correctly.", "PDF 支持没有正常加载。"],
    [new File(["x"], "old.doc"), {}, "old Office format — save it as .docx / .pptx first.", "老格式的 Office 文件读不了，另存成 .docx / .pptx 再放。"],
    [new File(["x"], "old.PPT", { type: "text/plain" }), {}, "old Office format — save it as .docx / .pptx first.", "老格式的 Office 文件读不了，另存成 .docx / .pptx 再放。"],
    [new File(["x"], "sheet.xlsx"), {}, "this kind of file can’t be read.", "这种格式读不了。"],
    [new File(["x"], "broken.docx"), { wordConverter: null }, "Word document support did not load correctly.", "Word 文档支持没有正常加载。"],
    [new File([new Uint8Array(40)], "broken.pptx"), {}, "the file is damaged.", "文件损坏了。"],
  ];
  for (const lang of ["en", "zh"]) {
    setLang(lang);
    try {
      for (const [file, options, en, zh] of cases)
        await assert.rejects(text(file, options), { message: lang === "en" ? en : zh }, `${file.name} (${lang})`);
    } finally {
      setLang("en");
    }
  }
});

test("a Word file the own reader cannot read falls back to the converter's raw text, read from a checked copy", async () => {
  let given = null;
  const wordConverter = {
    async extractRawText(input) {
      given = input;
      return { value: "\n  The raw text.  \n" };
    },
  };
  const noDocument = new File([makeZip([{ name: "word/other.xml", data: "<x/>" }, { name: "word/media/a.png", data: "png" }])], "odd.docx");
  assert.equal(await text(noDocument, { wordConverter }), "The raw text.");
  // The converter gets a copy with the text parts only, stored as inflated here.
  const copy = await unzipTextEntries(new Uint8Array(given.arrayBuffer), () => true);
  assert.deepEqual([...copy.keys()], ["word/other.xml"]);
  // The converter's own failure comes back as the importer's reason; its words go to the log.
  const failing = { extractRawText: async () => Promise.reject(new Error("Can't find end of central directory")) };
  const badXml = new File([makeZip([{ name: "word/document.xml", data: "<w:document>&nbsp;</w:document>" }])], "x.docx");
  await quietly(() => assert.rejects(text(badXml, { wordConverter: failing }), { message: "the file is damaged." }));
  // An archive the own reader refuses never reaches the converter.
  given = null;
  const bomb = new File([makeZip([{ name: "word/document.xml", data: new Uint8Array(16 * 1024 * 1024) }])], "bomb.docx");
  await assert.rejects(text(bomb, { wordConverter }), { message: "the file is damaged." });
  assert.equal(given, null);
});

test("whatever a library says, the person gets one of the importer's own reasons", async () => {
  const throwing = (err) => ({ getDocument: () => ({ promise: Promise.reject(err), destroy: async () => {} }) });
  const locked = Object.assign(new Error("No password given"), { name: "PasswordException" });
  const cases = [
    [new File(["%PDF-1.4 nonsense"], "a.pdf"), { pdfLib: throwing(new Error("Invalid PDF structure.")) }, "the file is damaged."],
    [new File(["%PDF-1.4"], "a.pdf"), { pdfLib: throwing(new RangeError("Maximum call stack size exceeded")) }, "the file is damaged."],
    [new File(["%PDF-1.4"], "a.pdf"), { pdfLib: throwing(locked) }, "it is locked with a password — save a copy without the password first."],
    [new File([makeZip([{ name: "word/document.xml", data: "<w:document><w:body>" + "<w:r>".repeat(5000) + "</w:body></w:document>" }])], "deep.docx"), {}, "the file is damaged."],
  ];
  for (const [file, options, message] of cases) await quietly(() => assert.rejects(text(file, options), { message }, file.name));
});

test("a small file that reads as a flood of text is refused", async () => {
  const flood = { extractRawText: async () => ({ value: "x".repeat(3 * 1024 * 1024) }) };
  const small = new File([makeZip([{ name: "word/document.xml", data: "<w:document>&nbsp;</w:document>" }])], "small.docx");
  await quietly(() => assert.rejects(text(small, { wordConverter: flood }), { message: "it holds more than can be read here — split it into smaller files first." }));
});

/** Runs `fn` with the importer's log lines kept out of the test output. */
async function quietly(fn) {
  globalThis.__penmoorQuietImport = true;
  try {
    return await fn();
  } finally {
    delete globalThis.__penmoorQuietImport;
  }
}
