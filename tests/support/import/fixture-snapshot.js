// What every committed import fixture reads as: each PDF's and Word file's
// article (paragraphs, styles, title) and every file's plain text, or the
// failure it gives. The stored snapshot (tests/fixtures/import/snapshot.json)
// guards the single-column files while the PDF reader learns new layouts.
//
//   node tests/support/import/fixture-snapshot.js --write   stores the snapshot anew
//
// Never imported by the page.
import { readdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { pdfLinesToArticle, readPdfPageLines } from "../../../web/import/pdf/index.js";
import { docxToArticle } from "../../../web/import/office/index.js";
import { fileToPlainText } from "../../../web/import/any-file.js";
import { FIXTURES, fixtureBytes, fixtureFile } from "./fixtures.js";
import { nodePdfLib } from "./pdf-library.js";

export const SNAPSHOT = join(FIXTURES, "snapshot.json");

/** The fixture files the snapshot covers: every file directly in the fixture folder but the generator and the snapshot. */
export function snapshotFixtures() {
  return readdirSync(FIXTURES, { withFileTypes: true })
    .filter((d) => d.isFile() && d.name.includes(".") && !/\.(py|json)$/.test(d.name))
    .map((d) => d.name)
    .sort();
}

/** `{ name: { article?, text | failure } }` for every fixture (a failure by its code when it has one). */
export async function readFixtures() {
  const pdfLib = await nodePdfLib();
  const out = {};
  for (const name of snapshotFixtures()) {
    const entry = {};
    const ext = name.split(".").pop();
    if (ext === "pdf") entry.article = pdfLinesToArticle(await readPdfPageLines(fixtureBytes(name), pdfLib));
    if (ext === "docx") entry.article = await docxToArticle(fixtureBytes(name));
    try {
      entry.text = await fileToPlainText(fixtureFile(name), { pdfLib });
    } catch (e) {
      // An import failure by its code, so rewording the reason shown leaves the snapshot alone.
      entry.failure = e.code || e.message;
    }
    out[name] = entry;
  }
  return out;
}

if (process.argv[1] && process.argv[1].endsWith("fixture-snapshot.js") && process.argv.includes("--write")) {
  writeFileSync(SNAPSHOT, JSON.stringify(await readFixtures(), null, 1) + "\n");
  console.log(`wrote ${SNAPSHOT}`);
}
