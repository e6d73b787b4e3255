import { test, before } from "node:test";
import assert from "node:assert/strict";
import { pdfLinesToArticle, readableTextRatio, readPdfPageLines, pdfFileToText } from "./index.js";
import { articleOf, articleText } from "./article.js";
import { fixtureBytes, fixtureFile } from "../../../tests/support/import/fixtures.js";
import { nodePdfLib } from "../../../tests/support/import/pdf-library.js";

test("the readable share counts letters, digits and CJK among the other characters", () => {
  assert.equal(readableTextRatio("   \n "), 0);
  assert.equal(readableTextRatio("abc 123"), 1);
  assert.equal(readableTextRatio("电子，证据。"), 1);
  assert.equal(readableTextRatio("a.,;"), 0.25);
});

test("the article stage: the paragraphs with their styles, then the notes under their heading", () => {
  const para = (text, style = "") => ({ text, style, height: 12, page: 0, contents: false });
  const cases = [
    ["notes follow under Notes", { paras: [para("The Written Record", "h1"), para("The text.")], notes: ["1 A note."] }, "",
      { paras: ["The Written Record", "The text.", "Notes", "1 A note."], styles: ["h1", "", "h2", "note"], title: "" }],
    ["Chinese text's notes follow under 注释", { paras: [para("书面记录", "h1"), para("正文在这里。")], notes: ["1 注。"] }, "书面记录",
      { paras: ["书面记录", "正文在这里。", "注释", "1 注。"], styles: ["h1", "", "h2", "note"], title: "书面记录" }],
    ["no notes, no heading", { paras: [para("The text.")], notes: [] }, "", { paras: ["The text."], styles: [""], title: "" }],
  ];
  for (const [what, structure, title, want] of cases) assert.deepEqual(articleOf(structure, title), want, what);
  assert.deepEqual(articleText(articleOf({ paras: [para("The text.")], notes: ["1 A note."] }, "")), { text: "The text.\n\nNotes\n\n1 A note.", readable: 0.9 });
  assert.deepEqual(articleText({ paras: [], styles: [], title: "" }), { text: "", readable: 0 });
});

// ---- real files, read by the PDF library's Node build -----------------------------------

let pdfLib;
before(async () => {
  pdfLib = await nodePdfLib();
});

const readArticle = async (name) => pdfLinesToArticle(await readPdfPageLines(fixtureBytes(name), pdfLib));

test("a typeset paper (groff): headings, running heads and page numbers, references, notes", async () => {
  const a = await readArticle("paper.pdf");
  const styled = (style) => a.paras.filter((_, i) => a.styles[i] === style);
  assert.deepEqual(styled("h1"), ["The Written Record and the Appeal"]);
  assert.deepEqual(styled("h2").slice(0, 4), ["1. Introduction", "2. Section 2 of the argument", "2.1. A finer point in section 2", "3. Section 3 of the argument"]);
  assert.ok(styled("h2").includes("References"));
  assert.ok(!a.paras.some((p) => /Journal of Record Studies Vol|^- ?\d+ ?-$|^\d+$/.test(p)), "furniture left");
  const refs = a.paras.slice(a.paras.indexOf("References") + 1, a.paras.indexOf("Notes"));
  assert.equal(refs.length, 4);
  assert.equal(refs[0], "Castell, M. (2019). Reading the record: transcripts in appellate review. Journal of Record Studies, 8(2), 101-130.");
  const notes = styled("note");
  assert.equal(notes.length, 8);
  assert.equal(notes[0], "1 See the discussion of transcripts in Hale and Roux, who count the same effect in family courts.");
  assert.equal(notes[7], "8 Eighth and last, a caution about small samples in the smaller court.");
  // The raised note mark in the text leaves the sentence; the paragraph stays whole.
  assert.ok(a.paras.some((p) => p.includes("the only evidence that survives. Our approach is simple")));
});

test("a Chinese article (LibreOffice): spaced stock heading, circled notes, a paragraph over a page break", async () => {
  const a = await readArticle("chinese.pdf");
  assert.equal(a.paras[0], "电子证据的审查与裁判说理");
  assert.equal(a.styles[0], "h1");
  assert.equal(a.styles[a.paras.indexOf("摘 要")], "h2");
  for (const h of ["一、引言", "五、结语", "（一）第二部分的要点"]) assert.equal(a.styles[a.paras.indexOf(h)], "h2", h);
  assert.ok(!a.paras.some((p) => p.includes("法学研究评论") || /^第\s*\d+\s*页$/.test(p)));
  const notesAt = a.paras.indexOf("注释");
  assert.equal(a.styles[notesAt], "h2");
  const notes = a.paras.slice(notesAt + 1);
  assert.deepEqual(notes.map((n) => n[0]), ["①", "②", "③", "④", "⑤"]);
  assert.equal(notes[0], "①参见最高人民法院关于民事诉讼证据的若干规定第十四条。");
  // Every body paragraph is whole: one of the source's paragraphs, none cut at a page or a note mark.
  const source = [
    "近年来，电子证据在民事诉讼中的地位日益突出。法院在审查电子证据时，既要关注其真实性，也要关注其与待证事实之间的关联性，这两个问题往往交织在一起，难以截然分开。",
    "从审判实践来看，当事人提交的聊天记录、电子邮件和交易数据，大多以截图或打印件的形式出现。此类材料能否作为定案依据，取决于其形成过程是否可以被还原和检验。",
    "本文以三个基层法院五年间审结的四百余件案件为样本，考察法官在裁判文书中如何说明对电子证据的采信理由，并尝试归纳其中的规律与问题。",
    "研究发现，裁判文书越是详细地记载电子证据的来源和提取过程，上诉审改判的比例就越低。这一结论与既有研究大体一致，但差异的幅度超出了我们的预期。",
    "当然，说理详细并不等于说理充分。部分文书虽然篇幅较长，却只是重复当事人的陈述，并未说明法官自己的判断过程，这类文书在上诉审中同样容易被推翻。",
  ];
  const bodyParas = a.paras.slice(0, notesAt).filter((_, i) => !a.styles[i]);
  for (const p of bodyParas) {
    const plain = p.replace(/[①-⑳]/g, "");
    assert.ok(source.includes(plain) || plain === source[1] + source[2], p);
  }
  assert.ok(bodyParas.length >= 25);
});

test("a web page printed by the browser: link bars, breadcrumbs, the browser's address lines and footer menus go; the page's own address stays", async () => {
  const a = await readArticle("judgment.pdf");
  assert.equal(a.paras[0], "Cite as: [2021] CA 17");
  assert.equal(a.paras[1], "Harlow v Minet");
  assert.equal(a.styles[1], "h1");
  assert.equal(a.paras.length, 8);
  // The address the page gives after its last sentence is part of what it says.
  assert.ok(a.paras[3].endsWith("why he preferred the respondent's version of what was said. URL: https://courts.example.org/ca/2021/17.html"));
  assert.equal(a.paras[7], "The appeal is dismissed.");
  const all = a.paras.join("\n");
  for (const gone of ["[Home]", "Copyright", "Back to Top", "AM ", "127.0.0.1", "1/2"]) assert.ok(!all.includes(gone), gone);
});

test("a PDF's plain text, and one without text", async () => {
  const { text, readable } = await pdfFileToText(fixtureFile("paper.pdf"), { pdfLib });
  assert.ok(text.startsWith("The Written Record and the Appeal\n\nMira Castell\n\n"));
  assert.ok(text.includes("\n\nNotes\n\n1 See the discussion"));
  assert.ok(readable > 0.95);
  assert.deepEqual(await pdfFileToText(fixtureFile("scan.pdf"), { pdfLib }), { text: "", readable: 0 });
});

