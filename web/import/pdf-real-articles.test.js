// Real documents, a few pages each (tests/fixtures/import/articles, its README
// names every source): what their producers' own layouts must read as. Every
// word on a page stays, in its place; what is not the text (running heads and
// feet, page numbers, notes at a page's foot) leaves the sentences it cut.
import { test, before } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { pdfLinesToArticle, readPdfPageLines } from "./pdf-article.js";
import { FIXTURES, nodePdfLib } from "./test-support.js";

const DIR = join(FIXTURES, "articles");
const FILES = ["docbook-reference"];
const read = {};
before(async () => {
  const pdfLib = await nodePdfLib();
  for (const name of FILES) {
    const lines = await readPdfPageLines(new Uint8Array(readFileSync(join(DIR, `${name}.pdf`))), pdfLib);
    read[name] = { lines, article: pdfLinesToArticle(lines) };
  }
});

const squeeze = (s) => s.replace(/\s+/g, "");
/** The lines of the pages whose text (a hyphen at its end aside) is nowhere in the article, as "page: text". */
function linesLost(name) {
  const { lines, article } = read[name];
  const all = squeeze(article.paras.join(""));
  const lost = [];
  lines.forEach((page, p) => page.forEach((l) => all.includes(squeeze(l.text.replace(/-$/, ""))) || lost.push(`${p + 1}: ${l.text}`)));
  return lost;
}

test("no line of a page is lost but its furniture", () => {
  for (const [name, furniture] of [
    // A contents list run on for pages, holding "Common » Base Template Reference" in passing, is no breadcrumb.
    ["docbook-reference", []],
  ]) {
    assert.deepEqual(linesLost(name), furniture, name);
  }
});
