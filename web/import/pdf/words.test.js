// Real documents (tests/fixtures/import/words, sources in its README), a few
// pages each, read whole: every word kept and in its place. Each fixture
// shows one way words were lost or garbled, and what the page says instead.
import { test, before } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { pdfLinesToArticle, readPdfPageLines } from "./index.js";
import { FIXTURES } from "../../../tests/support/import/fixtures.js";
import { nodePdfLib } from "../../../tests/support/import/pdf-library.js";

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

test("a spacing accent set over the next letter is one letter with it", async () => {
  const a = await article("r-faq.pdf");
  assert.equal(containing(a, "WU (Wirtschaftsuniversität Wien) in Austria").length, 1);
  assert.ok(!a.paras.some((p) => /[\u00A8\u00B4\u00B8]/.test(p)));
});

test("web addresses: a line that is only an address stays, and one broken at a line's end is whole", async () => {
  const faq = await article("r-faq.pdf");
  const at = faq.paras.findIndex((p) => p.endsWith("can be found at the URL"));
  assert.equal(faq.paras[at + 1], "https://CRAN.R-project.org/");
  assert.equal(containing(faq, "See https://CRAN.R-project.org/mirrors.html for a complete list").length, 1);
  // Entries set in from the text, one broken inside its address after a full stop: each a paragraph, whole.
  const entry = faq.paras.findIndex((p) => p.startsWith("William N. Venables and Brian D. Ripley (2002)"));
  assert.ok(faq.paras[entry].endsWith("ISBN 0-387-95457-0, https://www.stats.ox.ac.uk/pub/MASS4/."), faq.paras[entry]);
  assert.ok(faq.paras[entry + 1].startsWith("Jose C. Pinheiro and Douglas M. Bates (2000)"), faq.paras[entry + 1]);
  // An address alone on a line near the top of a page is no page furniture.
  const policy = await article("debian-policy.pdf");
  assert.ok(policy.paras.includes("http://localhost/cgi-bin/.../cgi-bin-name"));
  const ref = await article("developers-reference.pdf");
  assert.equal(containing(ref, "which chroots are available via https://db.debian.org/machines.cgi.").length, 1);
});

test("a word broken by a hyphen is joined as the document writes it: never with a space after the hyphen", async () => {
  const faq = await article("r-faq.pdf");
  // Written "R-help" throughout: the hyphen of "R-" and "help" at a line's end stays.
  assert.equal(containing(faq, "to everyone on the R-help mailing list.").length, 1);
  const policy = await article("debian-policy.pdf");
  assert.equal(containing(policy, "will be unpacked. All package dependencies will at least be “Half-Installed”").length, 1);
  for (const a of [faq, policy]) assert.ok(!a.paras.some((p) => /\p{L}- \p{L}/u.test(p)), a.paras.find((p) => /\p{L}- \p{L}/u.test(p)));
});

test("words in a CID font without a map of its own are read through the library's character maps", async () => {
  const a = await article("xecjk-manual.pdf");
  assert.equal(containing(a, "全局设定当没有声明对应的粗体时，是否使用伪粗体；").length, 1);
  assert.equal(containing(a, "全局设定当没有声明对应的斜体时，是否使用伪斜体；").length, 1);
});

test("the fi and fl ligatures of old TeX fonts are letters", async () => {
  const a = await article("york-thesis.pdf");
  assert.equal(containing(a, "This document specifies completely the changes the class file makes").length, 1);
});

test("a Latin word broken at a line's end inside Chinese text is one word", async () => {
  const a = await article("exam-zh-doc.pdf");
  assert.equal(containing(a, "开发了模版前期的大框架和主要功能（exam-zh-choices.sty、exam-zh-question.sty、exam-zh-font.sty").length, 1);
});
