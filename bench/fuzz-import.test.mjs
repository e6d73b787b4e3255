// A short seeded slice of the import fuzzer (bench/fuzz-import.mjs): fixtures
// mutated a few dozen ways and the small hostile files, read in this process.
// Every failure must be one of the importer's own reasons, and no success may
// be out of all proportion to its file.
import { test, before } from "node:test";
import assert from "node:assert/strict";
import { mutations, bombs, importOne, installDomParser } from "./fuzz-core.mjs";
import { fileToPlainText } from "../web/import/any-file.js";
import { nodePdfLib } from "../tests/support/import/pdf-library.js";

let pdfLib;
before(async () => {
  globalThis.__penmoorQuietImport = true;
  installDomParser();
  pdfLib = await nodePdfLib();
});

test("mutated fixtures and small hostile files fail only with the importer's own reasons", async () => {
  const inputs = [...mutations(1216, 48), ...[...bombs({ small: true })].map((b) => ({ ...b, bytes: b.make() }))];
  const bad = [];
  for (const input of inputs) {
    const outcome = await importOne(input.name, input.bytes, fileToPlainText, { pdfLib });
    if (outcome.foreign || outcome.absurd) bad.push(`${input.name} [${input.how}]: ${outcome.ok ? outcome.chars + " chars" : outcome.message}`);
  }
  assert.deepEqual(bad, []);
});

test("the hostile files are refused for what they are", async () => {
  const expect = {
    "bomb-deep.docx": "the file is damaged.",
    "bomb-overlap.pptx": "the file is damaged.",
    "bomb-duplicate.docx": "the file is damaged.",
  };
  for (const b of bombs({ small: true })) {
    const outcome = await importOne(b.name, b.make(), fileToPlainText, { pdfLib });
    if (expect[b.name]) assert.equal(outcome.message, expect[b.name], b.name);
    else assert.ok(outcome.ok, `${b.name}: ${outcome.message}`);
  }
});
