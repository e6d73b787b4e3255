// Chinese, Japanese and Korean text set in fonts of a standard character
// collection, mapped through one of the predefined maps and carrying no
// Unicode table of their own: a real Japanese manual (dvipdfmx, the printer's
// resident Ryumin and Gothic fonts) and one small file for each collection and
// kind of map. The PDF library reads their words only with its character maps,
// each loaded once by a document that asks for it and by no other.
import { test } from "node:test";
import assert from "node:assert/strict";
import { readPdfPageLines, pdfLinesToArticle, pdfLinesToText } from "./index.js";
import { fixtureBytes } from "../../../tests/support/import/fixtures.js";
import { makeCidPdf, makePdf, utf16Hex } from "../../../tests/support/import/make-pdf.js";
import { nodePdfLib, readPdfAsset } from "../../../tests/support/import/pdf-library.js";

/** The PDF library as the tests set it up, with each file it asks for counted by name. */
async function countingLib() {
  const asked = {};
  const lib = await nodePdfLib({
    load: (url) => {
      const name = url.slice(url.lastIndexOf("/") + 1);
      asked[name] = (asked[name] || 0) + 1;
      return readPdfAsset(url);
    },
  });
  return { lib, asked };
}

const textOf = async (bytes, lib) => pdfLinesToText(await readPdfPageLines(bytes, lib)).text;

test("a Japanese manual whose fonts map through Adobe-Japan1 reads its Japanese words, its contents page whole", async () => {
  const { lib, asked } = await countingLib();
  const article = pdfLinesToArticle(await readPdfPageLines(fixtureBytes("cmaps/developers-reference-ja.pdf"), lib));
  // compared without white space: where a space falls between Latin and Japanese is the line rules' business
  const text = article.paras.join("\n");
  const bare = text.replace(/\s+/g, "");
  for (const words of [
    "第 1 章 この文書が扱う範囲について",
    "2.1 さあ、はじめよう",
    "2.2 Debian メンター (mentors) とスポンサー (sponsors) について",
    "また、このリファレンスで触れるリソースには、メーリングリスト",
    "初めに明らかにしておきたいのですが、",
  ]) {
    assert.ok(bare.includes(words.replace(/\s+/g, "")), `"${words}" in:\n${text.slice(0, 1500)}`);
  }
  // One map serves both fonts on every page: asked for once.
  assert.deepEqual(asked, { "Adobe-Japan1-UCS2.bcmap": 1 });
});

test("each collection's fonts read through their predefined maps, Unicode and legacy encodings alike", async () => {
  const cases = [
    { name: "Ryumin-Light", ordering: "Japan1", encoding: "UniJIS-UTF16-H", hex: utf16Hex("日本語の文書"), text: "日本語の文書" },
    { name: "Ryumin-Light", ordering: "Japan1", encoding: "90ms-RKSJ-H", hex: "93fa967b8cea82cc95b68f91", text: "日本語の文書" },
    { name: "Ryumin-Light", ordering: "Japan1", encoding: "EUC-H", hex: "c6fccbdcb8eca4cecab8bdf1", text: "日本語の文書" },
    { name: "STSong-Light", ordering: "GB1", encoding: "UniGB-UTF16-H", hex: utf16Hex("中文文档"), text: "中文文档" },
    { name: "STSong-Light", ordering: "GB1", encoding: "GBK-EUC-H", hex: "d6d0cec4cec4b5b5", text: "中文文档" },
    { name: "MSung-Light", ordering: "CNS1", encoding: "UniCNS-UTF16-H", hex: utf16Hex("中文文件"), text: "中文文件" },
    { name: "MSung-Light", ordering: "CNS1", encoding: "ETen-B5-H", hex: "a4a4a4e5a4e5a5f3", text: "中文文件" },
    { name: "HYSMyeongJo-Medium", ordering: "Korea1", encoding: "UniKS-UTF16-H", hex: utf16Hex("한국어 문서"), text: "한국어 문서" },
    { name: "HYSMyeongJo-Medium", ordering: "Korea1", encoding: "KSCms-UHC-H", hex: "c7d1b1b9beee20b9aebcad", text: "한국어 문서" },
  ];
  const lib = await nodePdfLib();
  for (const c of cases) {
    const bytes = makeCidPdf({ fonts: [c], pages: [[{ font: 0, hex: c.hex }]] });
    assert.equal(await textOf(bytes, lib), c.text, `${c.ordering} through ${c.encoding}`);
  }
});

test("a document loads each map it asks for once, across its fonts and pages read side by side; one that asks for none loads nothing", async () => {
  // Two Japanese fonts through the same maps, each first met on one of two
  // pages the reader asks for together (after a first page without text),
  // then both on every page.
  const fonts = [
    { name: "Ryumin-Light", ordering: "Japan1", encoding: "UniJIS-UTF16-H" },
    { name: "GothicBBB-Medium", ordering: "Japan1", encoding: "UniJIS-UTF16-H" },
  ];
  const line = (font, p) => ({ font, hex: utf16Hex(`日本語の文書、${"一二三四五六七八"[p]}ページ目。`) });
  const pages = [[], [line(0, 1)], [line(1, 2)], ...[3, 4, 5, 6, 7].map((p) => [{ font: p % 2, hex: utf16Hex(`第${p + 1}章`) }, line(1 - (p % 2), p)])];
  const { lib, asked } = await countingLib();
  const text = await textOf(makeCidPdf({ fonts, pages }), lib);
  for (const words of ["日本語の文書、二ページ目。", "日本語の文書、三ページ目。", "第8章", "日本語の文書、八ページ目。"]) assert.ok(text.includes(words), words);
  assert.deepEqual(asked, { "UniJIS-UTF16-H.bcmap": 1, "Adobe-Japan1-UCS2.bcmap": 1 });

  // Read again: a new document loads what it needs anew (nothing is kept between documents).
  await textOf(makeCidPdf({ fonts, pages }), lib);
  assert.deepEqual(asked, { "UniJIS-UTF16-H.bcmap": 2, "Adobe-Japan1-UCS2.bcmap": 2 });

  const latin = await countingLib();
  assert.match(await textOf(fixtureBytes("paper.pdf"), latin.lib), /^The Written Record and the Appeal/);
  assert.equal(await textOf(makePdf({ streams: ["BT /F1 12 Tf 72 700 Td (Plain Helvetica) Tj ET"] }), latin.lib), "Plain Helvetica");
  assert.deepEqual(latin.asked, {}, "no map and no font data for Latin text in embedded or standard fonts");
});
