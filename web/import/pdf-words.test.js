// Real documents (tests/fixtures/import/words, sources in its README), a few
// pages each, read whole: every word kept and in its place. Each fixture
// shows one way words were lost or garbled, and what the page says instead.
import { test, before } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { pdfLinesToArticle, readPdfPageLines } from "./pdf-article.js";
import { FIXTURES, nodePdfLib } from "./test-support.js";

const DIR = join(FIXTURES, "words");
const articles = {};
let pdfLib;
before(async () => {
  pdfLib = await nodePdfLib();
});
async function article(name) {
  if (!articles[name]) articles[name] = pdfLinesToArticle(await readPdfPageLines(new Uint8Array(readFileSync(join(DIR, name))), pdfLib));
  return articles[name];
}
const containing = (a, words) => a.paras.filter((p) => p.includes(words));

test("Chinese lines in a font of equal widths are prose beside English pages; the code lines stay apart", async () => {
  const a = await article("debmake-bilingual.pdf");
  for (const sentence of [
    "如果跳过了对生成的配置文件的手工调整流程，则最终生成的二进制软件包将缺少有意义的软件包描述信息，但是仍然能为dpkg命令所使用，在本地部署环境下正常工作。",
    "请先确立一个大致流程的印象。",
  ]) {
    assert.equal(containing(a, sentence).length, 1, sentence);
  }
  // The listing on both the English and the Chinese page: a line a paragraph.
  for (const code of ["$ tar -xvzf package-1.0.tar.gz", "$ cd package-1.0", "$ debmake", "$ debuild"]) {
    assert.equal(a.paras.filter((p) => p === code).length, 2, code);
  }
});
