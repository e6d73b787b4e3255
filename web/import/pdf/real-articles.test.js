// Real documents, a few pages each (tests/fixtures/import/articles, its README
// names every source): what their producers' own layouts must read as. Every
// word on a page stays, in its place; what is not the text (running heads and
// feet, page numbers, notes at a page's foot) leaves the sentences it cut.
import { test, before } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { pdfLinesToArticle, readPdfPageLines } from "./index.js";
import { FIXTURES } from "../../../tests/support/import/fixtures.js";
import { nodePdfLib } from "../../../tests/support/import/pdf-library.js";

const DIR = join(FIXTURES, "articles");
const FILES = ["docbook-reference", "amc-manual-ja", "developers-reference", "r-intro", "developers-reference-contents", "debian-policy", "amc-sample-draft", "r-intro-notes", "amc-package-listing", "r-exts-listing", "r-intro-matrix", "aip-sample-floats", "acm-sigconf-first-page", "r-admin-contents", "debian-edu-zh", "debian-reference-zh", "nwejm-contents"];
const read = {};
before(async () => {
  const pdfLib = await nodePdfLib();
  for (const name of FILES) {
    const lines = await readPdfPageLines(new Uint8Array(readFileSync(join(DIR, `${name}.pdf`))), pdfLib);
    read[name] = { lines, article: pdfLinesToArticle(lines) };
  }
});

const squeeze = (s) => s.replace(/\s+/g, "");
/**
 * The lines of the pages whose text (a hyphen at its end aside) is nowhere in
 * the article, as "page: text". A raised figure the article puts back (an
 * exponent, which the line left out as a note's mark could be) is no part of
 * the line's text.
 */
function linesLost(name) {
  const { lines, article } = read[name];
  const all = squeeze(article.paras.join("").replace(/[⁰¹²³⁴⁵⁶⁷⁸⁹]/g, ""));
  const lost = [];
  lines.forEach((page, p) => page.forEach((l) => all.includes(squeeze(l.text.replace(/-$/, ""))) || lost.push(`${p + 1}: ${l.text}`)));
  return lost;
}

test("no line of a page is lost but its furniture", () => {
  for (const [name, furniture] of [
    // A contents list run on for pages, holding "Common » Base Template Reference" in passing, is no breadcrumb.
    ["docbook-reference", []],
    ["amc-manual-ja", [1, 2, 3, 4].map((n) => `${n}: Auto Multiple Choice ${n} / 70`)],
    [
      "developers-reference",
      ["36 Chapter 5. Managing Packages", "5.8. Handling bugs 37", "38 Chapter 5. Managing Packages"].flatMap((foot, p) => [
        `${p + 1}: Debian Developer’s Reference, Release 12.18`,
        `${p + 1}: ${foot}`,
      ]),
    ],
    [
      "debian-policy",
      ["20 Chapter 4. Source packages", "4.4. Debian changelog: debian/changelog 21", "22 Chapter 4. Source packages"].flatMap((foot, p) => [
        `${p + 1}: Debian Policy Manual, Release 4.6.2.0`,
        `${p + 1}: ${foot}`,
      ]),
    ],
    ["amc-package-listing", ["1: 24"]],
    ["aip-sample-floats", []],
    ["acm-sigconf-first-page", []],
    ["r-admin-contents", ["2: ii", "3: iii"]],
    // A matrix printed in a listing: its column heads "[,1] [,2]" are no bar of links.
    ["r-intro-matrix", ["2: Chapter 5: Arrays and matrices 21", "3: Chapter 5: Arrays and matrices 22"]],
    ["r-exts-listing", ["1: 106", "2: Chapter 3: Tidying and profiling R code 107", "3: Chapter 3: Tidying and profiling R code 108"]],
    // Each page is one student's copy of a test: its head and foot repeat, drawn alike on every page.
    [
      "amc-sample-draft",
      [1, 2, 3].flatMap((p) => [
        `${p}: y +${p}/1/${61 - p}+ y`,
        `${p}: AMC SAMPLE TEST`,
        `${p}: y For your examination, preferably print documents compiled from auto-`,
        `${p}: multiple-choice.`,
      ]),
    ],
    ["r-intro-notes", [5, 6, 7].map((n, p) => `${p + 1}: Chapter 1: Introduction and preliminaries ${n}`)],
    ["r-intro", ["1: 92", "2: Appendix B: Invoking R 93", "3: Appendix B: Invoking R 94"]],
    // (The third page's "iv" is found inside words of the text.)
    ["developers-reference-contents", ["1: ii", "2: iii"]],
  ]) {
    assert.deepEqual(linesLost(name), furniture, name);
  }
});

const styled = (a, style) => a.paras.filter((_, i) => a.styles[i] === style);

test("a body line that opens with the running head's words stays whole in its paragraph", () => {
  // DBLaTeX (xdvipdfmx), Japanese: the head "Auto Multiple Choice 1 / 70" stands above the first page's text.
  const a = read["amc-manual-ja"].article;
  assert.ok(a.paras.some((p) => p.startsWith("Auto Multiple Choice はフリーソフトウェアです。")), a.paras.slice(0, 3).join("\n"));
  assert.ok(!a.paras.some((p) => /^Auto Multiple Choice(?: \d+ \/ 70)?$/.test(p)));
  // Its first words in a Latin font beside Japanese are no run-in heading; a katakana heading is one,
  // and the first of the numbered chapters, in the largest type though it is, is no title.
  assert.deepEqual([a.paras[0], a.styles[0]], ["1 ライセンス", "h2"]);
  assert.deepEqual(styled(a, "h2").slice(0, 3), ["1 ライセンス", "2 必要条件", "2.1 オペレーティングシステム"]);
});

test("running heads and feet holding the page's number leave the text, and the sentence goes on across the break", () => {
  for (const [name, gone, sentence] of [
    // Sphinx through pdfTeX: the section and the page number at the foot of odd pages, the chapter at the foot of even ones.
    ["developers-reference", /^(?:5\.8\. Handling bugs 37|3[68] Chapter 5\. Managing Packages)$/, "debian-qa@lists.debian.org. If it's an upstream problem, you have to forward it"],
    // texinfo: the appendix's title and the page number at the top.
    ["r-intro", /^(?:Appendix B: Invoking R 9[34]|92)$/, null],
    // The roman page numbers of the contents at the foot.
    ["developers-reference-contents", /^(?:ii|iii|iv)$/, null],
  ]) {
    const a = read[name].article;
    assert.deepEqual(a.paras.filter((p) => gone.test(p)), [], name);
    if (sentence) assert.ok(a.paras.some((p) => p.includes(sentence)), `${name}: ${sentence}`);
  }
});

test("notes at a page's foot go to the notes, each on its own, under a running foot of body size, and the text runs on", () => {
  // texinfo: each note's mark at the text's edge, as its run-on lines are; a note numbered next opens a note.
  const texinfo = styled(read["r-intro-notes"].article, "note");
  assert.deepEqual(texinfo.map((n) => n.slice(0, 20)), ["1 For portable R cod", "2 not inside strings", "3 some of the consol", "4 of unlimited lengt", "5 The leading “dot” "]);
  // Sphinx through xdvipdfmx: notes in small type with their marks, then the foot "20 Chapter 4. Source packages".
  const a = read["debian-policy"].article;
  const notes = styled(a, "note");
  assert.deepEqual(notes.map((n) => n.split(" ")[0]), ["1", "2", "3", "4", "5", "6", "7"], notes.join("\n"));
  assert.ok(notes[0].startsWith("1 Rationale: • This allows maintaining the list separately"), notes[0]);
  assert.ok(!styled(a, "").some((p) => /^(?:[1-7] [A-Z]|• (?:This allows|Having a separate|The separate package))/.test(p)));
  // The section after the notes follows the paragraph before them.
  const at = a.paras.indexOf("4.4 Debian changelog: debian/changelog");
  assert.ok(a.paras[at - 1].startsWith("If you need to edit a Makefile where GNU-style configure scripts are used"), a.paras[at - 1]);
});

test("a watermark across every page is no title", () => {
  // LaTeX (pdfTeX): "DRAFT" in large type drawn first on each page, where a title would stand in the content.
  const a = read["amc-sample-draft"].article;
  assert.deepEqual(styled(a, "h1"), []);
  assert.ok(!a.paras.includes("DRAFT"));
  assert.ok(a.paras[0].startsWith("For this test, package automultiplechoice is used without any option."), a.paras[0]);
});

test("a numbered listing keeps its lines and its place", () => {
  // A LaTeX package's documented source (pdfTeX): each code line with its number, in a font the library does not call monospaced.
  const a = read["amc-package-listing"].article;
  const at = a.paras.indexOf("25 \\newcount\\AMCload@counter");
  assert.ok(at > 0, a.paras.slice(10, 16).join("\n"));
  assert.ok(a.paras[at - 1].startsWith("\\ifAMC@pdfform is true if the output is a PDF form."), a.paras[at - 1]);
  const numbers = a.paras.slice(at, at + 40).map((p) => Number(p.split(" ")[0]));
  assert.deepEqual(numbers, Array.from({ length: 40 }, (_, k) => 25 + k));
});

test("a console session or a listing set in from the text keeps its lines, and the paragraphs around it stand apart", () => {
  for (const [name, lines] of [
    // texinfo: an R session indented under the prose; its first line ends in a comment in the roman font.
    ["r-intro-matrix", [
      "In this case we need a 3 by 2 subscript array, as in the following example.",
      "> x <- array(1:20, dim=c(4,5)) # Generate a 4 by 5 array.",
      "> x",
      "[,1] [,2] [,3] [,4] [,5]",
    ]],
    // The page's first-line indents, measured from the prose's own edge, not the session's.
    ["r-intro-matrix", [
      "Negative indices are not allowed in index matrices. NA and zero values are allowed: rows in the index matrix containing a zero are ignored, and rows containing an NA produce an NA in the result.",
      "As a less trivial example, suppose we wish to generate an (unreduced) design matrix for a block design defined by factors blocks (b levels) and varieties (v levels). Further suppose there are n plots in the experiment. We could proceed as follows:",
      "> Xb <- matrix(0, n, b)",
    ]],
    // A documented source going on a line or two at a time between its comments, numbered on from its listing above.
    ["amc-package-listing", [
      "Text indicating draft exams:",
      "93 \\def\\AMC@loc@draft{DRAFT}",
      "Message at page bottom when compiled out of AMC gui:",
      "94 \\def\\AMC@loc@message{For your examination, preferably print",
      "95 documents compiled from auto-multiple-choice.}",
    ]],
  ]) {
    const a = read[name].article;
    const at = a.paras.indexOf(lines[0]);
    assert.deepEqual(a.paras.slice(at, at + lines.length), lines, `${name}\n${a.paras.find((p) => p.includes(lines[0].slice(0, 30)))}`);
  }
});

test("a listing in small type at a page's foot stays in its place, and is no footnote", () => {
  // texinfo: a console session set in at the foot of the page in a smaller code font, running on over the next page.
  const a = read["r-exts-listing"].article;
  const at = a.paras.indexOf("Having run this we can summarize the results by");
  assert.ok(at > 0, a.paras.join("\n"));
  assert.deepEqual(a.paras.slice(at + 1, at + 3), ["R CMD Rprof boot.out", "Each sample represents 0.02 seconds."]);
  assert.deepEqual(a.styles.slice(at + 1, at + 3), ["", ""]);
  assert.deepEqual(styled(a, "note").map((n) => n.slice(0, 12)), ["1 R has to b", "2 For Unix-a"]);
  // The sentence after the listing is a paragraph of its own, after it.
  const after = a.paras.findIndex((p) => p.startsWith("This often produces surprising results"));
  assert.ok(after > at + 3, String(after));
});

test("a figure or table drawn inside a paragraph's flow follows the paragraph", () => {
  // REVTeX (two columns): a table at the right column's top (its header row right-aligned in its last
  // column), and a figure's own words above its caption, each cutting a sentence at a column break.
  const a = read["aip-sample-floats"].article;
  for (const [sentence, float] of [
    ["The argument of the latter command should itself contain a \\label command", "Left a Centered b Right"],
    ["The heart of any table is the tabular environment, which represents the table content", "Test Figure"],
  ]) {
    const at = a.paras.findIndex((p) => p.includes(sentence));
    assert.ok(at >= 0, `${sentence}\n${a.paras.join("\n")}`);
    assert.ok(a.paras.indexOf(float) > at, float);
  }
  // A table's rows aligned on their decimal point are rows all the same.
  assert.ok(a.paras.includes("He 2 2.77234 45672. 0.69"));
});

test("a first page's boxes go to the notes, and headings in type a size larger stand apart from their paragraphs", () => {
  // ACM (two columns): the authors' note and the copyright box at the left column's foot, in small type.
  const a = read["acm-sigconf-first-page"].article;
  assert.ok(a.paras.includes("• Computer systems organization → Embedded systems; Redundancy; Robotics; • Networks → Network reliability."));
  assert.deepEqual(styled(a, "note").map((n) => n.slice(0, 30)), ["∗ Both authors contributed equ", "Permission to make digital or "]);
  for (const [heading, next] of [
    ["CCS CONCEPTS", "• Computer systems organization"],
    ["KEYWORDS", "datasets, neural networks"],
    ["1 INTRODUCTION", "ACM’s consolidated article template"],
    ["2 TEMPLATE OVERVIEW", "As noted in the introduction"],
  ]) {
    const at = a.paras.indexOf(heading);
    assert.equal(a.styles[at], "h2", heading);
    assert.ok(a.paras[at + 1].startsWith(next), a.paras[at + 1]);
  }
});

test("a contents entry wrapped over two lines is one entry, never a heading", () => {
  // texinfo: an appendix's entry in larger type, its first line without the dot leaders and page number.
  const a = read["r-admin-contents"].article;
  const entry = "Appendix A Essential and useful other programs under a Unix-alike 41";
  assert.equal(a.styles[a.paras.indexOf(entry)], "", a.paras.filter((p) => p.startsWith("Appendix A")).join("\n"));
  assert.ok(!a.paras.includes("programs under a Unix-alike 41"));
});

test("a Chinese section heading at body size stands apart from what follows it", () => {
  // DBLaTeX (xdvipdfmx): headings in the body's size, bold, each over the first line of what it heads.
  const a = read["debian-edu-zh"].article;
  for (const [heading, next] of [
    // Chinese has no capitals: the paragraph opens with a name in lower case.
    ["6.2.1 amd64 或 i386", "amd64 和 i386 是两个 Debian 的 x86 CPU 架构名称"],
    // The section's number over a list numbered with letters.
    ["6.3.1 主要服务器安装", "A. 通过提供 DHCP 的路由器访问互联网的典型学校或家庭网络："],
    ["6.3.3 模块化安装", "• 安装配置文件为工作站（Workstation）的系统时"],
  ]) {
    const at = a.paras.indexOf(heading);
    assert.ok(at >= 0, a.paras.find((p) => p.startsWith(heading)));
    assert.equal(a.styles[at], "h2", heading);
    assert.ok(a.paras[at + 1].startsWith(next), a.paras[at + 1]);
  }
});

test("Chinese lines set in about two characters under a line set in as far are one text, not a paragraph each", () => {
  // DBLaTeX (xdvipdfmx): a list item's lines hang under its dash, two characters in from the text's edge.
  const a = read["debian-reference-zh"].article;
  const item = "我们由我们的用户及自由软件社群的需要所导向。我们将优先考虑他们的利益。我们将在多种计算环境中支持我们的用户的操作需要。";
  const at = a.paras.findIndex((p) => p.includes(item));
  assert.ok(at >= 0, a.paras.join("\n"));
  assert.ok(a.paras[at].includes("我们将提供集成的、高质量的、100%自由的软件，而不附加任何可能阻止在这些方面使用的法律限制。"), a.paras[at]);
  assert.ok(!a.paras.some((p) => p === "制。" || p.startsWith("们的用户的操作需要")));
});

test("a contents list is never the title", () => {
  // A journal issue opening with its contents: "Contents" in large type, then entries ending in their page numbers.
  const a = read["nwejm-contents"].article;
  assert.ok(!a.styles.includes("h1"), a.paras[a.styles.indexOf("h1")]);
  assert.equal(a.styles[a.paras.indexOf("Contents")], "h2");
  assert.ok(a.paras.includes("Introduction 2"));
});
