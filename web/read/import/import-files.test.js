// Read mode's file imports: what the box, its title and the error line
// become. A file that cannot be read shows the importer's own reason, never
// a library's words.
import { test } from "node:test";
import assert from "node:assert/strict";
import { importPdfFile, importDocxFile, importTxtFile } from "./import-files.js";
import { nodePdfLib } from "../../import/test-support.js";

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
