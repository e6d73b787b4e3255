// Read mode's file imports: what the box, its title and the error line
// become. A file that cannot be read shows the importer's own reason, never
// a library's words.
import { test } from "node:test";
import assert from "node:assert/strict";
import { importPdfFile, importDocxFile, importTxtFile } from "./import-files.js";
import { makeZip } from "../../../tests/support/import/make-zip.js";
import { nodePdfLib } from "../../../tests/support/import/pdf-library.js";
import { fixtureFile } from "../../../tests/support/import/fixtures.js";

globalThis.__penmoorQuietImport = true;

const file = (text, name) => new File([new TextEncoder().encode(text)], name);
/** A file whose bytes cannot be read (the disk failed under it). */
const unreadable = (name) => ({ name, size: 10, arrayBuffer: async () => { throw new Error("NotReadableError: the file could not be read"); } });

test("a file that cannot be read gives the importer's reason on every path", async () => {
  const lib = await nodePdfLib();
  const cases = [
    ["a PDF the library cannot open", await importPdfFile(file("%PDF-1.4\nnot a document at all", "x.pdf"), lib), "Could not read that PDF: the file is damaged."],
    ["a PDF whose bytes fail", await importPdfFile(unreadable("x.pdf"), lib), "Could not read that PDF: the file is damaged."],
    [
      "a Word file neither reader can open",
      await importDocxFile(file("PK not a zip", "x.docx"), { extractRawText: async () => { throw new Error("Can't find end of central directory : is this a zip file ?"); } }),
      "Could not read that Word document: the file is damaged.",
    ],
    ["a text file whose bytes fail", await importTxtFile(unreadable("x.txt")), "Could not read that file: the file is damaged."],
  ];
  for (const [what, got, error] of cases) {
    assert.equal(got.error, error, what);
    assert.equal(got.text, undefined, `${what}: the box keeps its text`);
  }
});

const W = 'xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"';
const docx = (body) => new File([makeZip([{ name: "word/document.xml", data: `<w:document ${W}><w:body>${body}</w:body></w:document>` }])], "x.docx");
const PNG = new Uint8Array([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 13, 0x49, 0x48, 0x44, 0x52, 0, 0, 0, 1, 0, 0, 0, 1, 8, 6, 0, 0, 0]);

test("a failed import changes nothing but the error line: no text, title or styles come back", async () => {
  const lib = await nodePdfLib();
  const noConverter = {};
  const cases = [
    ["a PDF the library cannot open", await importPdfFile(file("%PDF-1.4\nnot a document at all", "x.pdf"), lib)],
    ["a Word file with no text", await importDocxFile(docx("<w:p/>"), noConverter)],
    ["a Word file neither reader can open", await importDocxFile(file("PK not a zip", "x.docx"), { extractRawText: async () => { throw new Error("broken"); } })],
    ["a Word file, and no converter to fall back on", await importDocxFile(file("PK not a zip", "x.docx"), noConverter)],
    ["a Word file whose bytes fail", await importDocxFile(unreadable("x.docx"), noConverter)],
    ["an empty text file", await importTxtFile(file(" \n\n ", "x.txt"))],
    ["a picture named .txt", await importTxtFile(new File([PNG], "x.txt"))],
    ["a text file whose bytes fail", await importTxtFile(unreadable("x.txt"))],
  ];
  for (const [what, got] of cases) {
    assert.ok(got.error, what);
    assert.deepEqual(Object.keys(got), ["error"], what);
  }
  // a text that comes in clears the title and styles of the import before it
  const ok = await importTxtFile(file("One.\n\nTwo.", "x.txt"));
  assert.deepEqual(ok, { title: "", styles: null, error: "", text: "One.\n\nTwo.", paras: ["One.", "Two."] });
  const word = await importDocxFile(docx("<w:p><w:r><w:t>Only line.</w:t></w:r></w:p>"), noConverter);
  assert.equal(word.text, "Only line.");
  assert.deepEqual(Object.keys(word).sort(), ["error", "styles", "text", "title"]);
});

test("a Russian or Korean PDF comes in without the damaged-layer warning, its title and numbered heading styled", async () => {
  const lib = await nodePdfLib();
  for (const [name, title, heading] of [
    ["russian.pdf", "Электронные доказательства в гражданском процессе", "1. Введение"],
    ["korean.pdf", "민사 소송에서 전자 증거의 심사", "1. 서론"],
  ]) {
    const got = await importPdfFile(fixtureFile(name), lib);
    assert.equal(got.error, "", name);
    assert.equal(got.warning, undefined, name);
    assert.ok(got.text.startsWith(`${title}\n\n${heading}\n\n`), got.text);
    assert.equal(got.styles.get(title), "h1", name);
    assert.equal(got.styles.get(heading), "h2", name);
  }
});

test("a text file's paragraphs come with its text, and cutting the text again gives the same paragraphs", async () => {
  const { textToParagraphs } = await import("../../import/index.js");
  const { draftFromText, draftFromParagraphs } = await import("./draft.js");
  const texts = [
    "One.\n\nTwo.",
    "Title line\nwrapped line that goes on and on and on until it is long enough to be a body line of text.\nand its end.\n\n  indented start\n1. a list item\n- another",
    "\ufeffFirst paragraph.\r\n\r\nSecond, with a hyphen-\r\nated word.\r\n\r\n[www.example.com]\r\n\r\n第一条 规定\r\n中文句子。",
    "A line\nB line\nC line\n\n\n\nD after blanks",
  ];
  for (const text of texts) {
    const got = await importTxtFile(file(text, "x.txt"));
    assert.deepEqual(got.paras, textToParagraphs(text), text);
    assert.equal(got.text, got.paras.join("\n\n"), text);
    assert.deepEqual(textToParagraphs(got.text.trim()), got.paras, text);
    assert.deepEqual(draftFromParagraphs(got.paras), draftFromText(got.text.trim()), text);
  }
});
