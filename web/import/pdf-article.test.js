import { test, before } from "node:test";
import assert from "node:assert/strict";
import { pdfLinesToArticle, readableTextRatio, readPdfPageLines, pdfFileToText } from "./pdf-article.js";
import { fixtureBytes, fixtureFile } from "../../tests/support/import/fixtures.js";
import { nodePdfLib } from "../../tests/support/import/pdf-library.js";

/**
 * One page's lines, top down. Each row is its text or [text, options]:
 * `drop` from the line above (14), `h` type height (12), `x0` (72), `xEnd`.
 */
function page(rows, top = 780) {
  let y = top + 14;
  return rows.map((r) => {
    const [text, o = {}] = Array.isArray(r) ? r : [r, {}];
    y -= o.drop ?? 14;
    const x0 = o.x0 ?? 72;
    return { text, y, x0, xEnd: o.xEnd ?? x0 + Math.min(440, text.length * 6), height: o.h ?? 12 };
  });
}
const body = (n, tag) => Array.from({ length: n }, (_, i) => `Body text ${tag} line ${"abcdefghijklmnop"[i]} that runs on,`);

test("a database cover sheet is dropped and names the title", () => {
  const cover = page(["The Written Record", "Author(s): Mira Castell", "JSTOR is a not-for-profit service that helps scholars"]);
  const text = page([["The article itself begins on this page.", {}]]);
  const a = pdfLinesToArticle([cover, text]);
  assert.equal(a.title, "The Written Record");
  assert.deepEqual(a.paras, ["The article itself begins on this page."]);
  // Without the Author(s) line no title; a one-page file keeps the page.
  assert.equal(pdfLinesToArticle([cover.filter((_, i) => i !== 1), text]).title, "");
  assert.ok(pdfLinesToArticle([cover]).paras.join(" ").includes("JSTOR"));
});

test("paragraph numbers in the right margin go in front of their paragraphs when they rise", () => {
  const judgment = (numbers, at = [3, 5, 7]) => {
    const rows = [];
    for (let i = 0; i < 11; i++) rows.push([`Line ${i} of the reasons given for the judgment here,`, { xEnd: 520 }]);
    const lines = page(rows);
    // Each number follows its line in the content stream.
    [...at].reverse().forEach((k, j) =>
      lines.splice(k + 1, 0, { text: String(numbers[at.length - 1 - j]), y: lines[k].y, x0: 540, xEnd: 552, height: 12 }),
    );
    return lines;
  };
  const text = (lines) => pdfLinesToArticle([lines]).paras.join(" ");
  const rising = text(judgment([12, 13, 14]));
  assert.match(rising, /\[12\] Line 3 .*\[13\] Line 5 .*\[14\] Line 7 /);
  assert.doesNotMatch(text(judgment([14, 13, 12])), /\[1\d\]/);
  // A number beside one of the first three lines is not moved (there it reads as a page number); the others are.
  const edge = pdfLinesToArticle([judgment([12, 13, 14], [1, 5, 7])]).paras.join(" ");
  assert.match(edge, /here, Line 2 .*\[13\] Line 5 .*\[14\] Line 7 /);
});

test("footnotes leave the page flow; a paragraph cut by the page break is joined again", () => {
  const small = { h: 9.6, drop: 11 };
  const p1 = page([
    ...body(6, "one"),
    "and this paragraph is cut by the end of the page in the middle of a",
    ["1 A note that explains the first point in a few words.", { h: 9.6, drop: 11 + 19, x0: 82 }],
    ["and runs on to a second line of the note area.", small],
    ["2 The second note.", { ...small, x0: 82 }],
    ["- 1 -", { drop: 30, x0: 300 }],
  ]);
  const p2 = page([
    "sentence, which the next page completes.",
    ...body(6, "two"),
    ["3 A third note on the second page.", { h: 9.6, drop: 11 + 19 }],
  ]);
  const a = pdfLinesToArticle([p1, p2]);
  const joined = a.paras.find((p) => p.includes("in the middle of a sentence, which the next page completes."));
  assert.ok(joined, a.paras.join("\n"));
  const notesAt = a.paras.indexOf("Notes");
  assert.equal(a.styles[notesAt], "h2");
  assert.deepEqual(a.paras.slice(notesAt + 1), [
    "1 A note that explains the first point in a few words. and runs on to a second line of the note area.",
    "2 The second note.",
    "3 A third note on the second page.",
  ]);
  assert.deepEqual(a.styles.slice(notesAt + 1), ["note", "note", "note"]);
  assert.ok(!a.paras.some((p) => /- 1 -/.test(p)));
});

test("a note whose mark the typesetter raised onto a line of its own leaves the sentence it followed", () => {
  // As FOP sets a note: the mark "2" in small type, 3.6 above its note's first line, at the text's left edge.
  const mark = (n, drop) => [n, { h: 6, drop, xEnd: 77 }];
  const p1 = page([
    ...body(6, "one"),
    "and so it ends.",
    "No binaries may be located under /etc.",
    mark("2", 30),
    ["To be clear, /etc may contain executable scripts, such as command scripts.", { h: 8, drop: 3.6, x0: 77 }],
    mark("3", 10),
    ["Systems that use the shadow password suite will have more files.", { h: 8, drop: 3.6, x0: 77 }],
  ]);
  const a = pdfLinesToArticle([p1, page(body(6, "two"))]);
  assert.ok(a.paras.some((p) => p.endsWith("No binaries may be located under /etc.")), a.paras.join("\n"));
  assert.deepEqual(a.paras.filter((_, i) => a.styles[i] === "note"), [
    "2 To be clear, /etc may contain executable scripts, such as command scripts.",
    "3 Systems that use the shadow password suite will have more files.",
  ]);
});

test("a narrow side column beside the abstract is its own paragraphs, never joined to the text beside it", () => {
  const side = { x0: 56, h: 9 };
  const wide = (text, drop = 11) => [text, { x0: 210, xEnd: 540, h: 9, drop }];
  const p1 = page([
    ["A Title of Some Length for the Paper", { h: 17, x0: 150 }],
    ["Mira Castell, Jonas Weber", { h: 12, x0: 230, drop: 24 }],
    ["Article history:", { ...side, drop: 40 }],
    ["Received 12 March 2026", { ...side, drop: 11 }],
    ["Accepted 9 May 2026", { ...side, drop: 11 }],
    ["Keywords:", { ...side, drop: 22 }],
    ["Solar cell", { ...side, drop: 11 }],
    ["Conversion efficiency", { ...side, drop: 11 }],
    // The abstract beside it, drawn after it: up the page again.
    wide("The energy conversion efficiency of a thin film cell depends on the terms", -66),
    wide("under which its design may be copied, changed and shared by those who"),
    wide("make the cells, and we report which of its conditions bind a manual."),
    ["1 Introduction", { h: 12, drop: 60 }],
    ...body(4, "one"),
  ]);
  const a = pdfLinesToArticle([p1]);
  assert.ok(a.paras.includes("Keywords: Solar cell Conversion efficiency"), a.paras.join("\n"));
  assert.ok(a.paras.includes("Article history: Received 12 March 2026 Accepted 9 May 2026"), a.paras.join("\n"));
  assert.ok(a.paras.some((p) => p.startsWith("The energy conversion efficiency") && p.endsWith("bind a manual.")), a.paras.join("\n"));
  // Two columns of a two-column page are as wide as each other: the paragraph cut by the column break is joined.
  const left = page([...body(6, "left"), "and a paragraph that the column break cuts in the middle of a"]);
  const right = page(["sentence, which the right column completes.", ...body(6, "right")]).map((l) => ({ ...l, x0: l.x0 + 250, xEnd: l.xEnd + 250 }));
  const two = pdfLinesToArticle([[...left, ...right]]);
  assert.ok(two.paras.some((p) => p.includes("in the middle of a sentence, which the right column completes.")), two.paras.join("\n"));
});

test("names set in the margin beside a paragraph stand apart, and the paragraph after the text above is no column of its own", () => {
  // The typesetter draws the margin names first, then goes back up for the paragraph beside them.
  const lines = page([...body(5, "first"), "and the paragraph above ends here without a stop"]);
  const y = lines[lines.length - 1].y - 28;
  for (const [k, name] of ["\\iflinux", "\\ifmacosx", "\\ifcygwin"].entries()) lines.push({ text: name, y: y - 13 * k, x0: 22, xEnd: 65, height: 9 });
  lines.push(...page(["Now test for the others; directly test for Linux and the Mac,", "but what about the rest of them? Define it as uname gives it.", ...body(4, "after")], y));
  const a = pdfLinesToArticle([lines]);
  assert.ok(a.paras.some((p) => p.endsWith("and the paragraph above ends here without a stop")), a.paras.join("\n"));
  assert.ok(a.paras.some((p) => p.startsWith("Now test for the others")), a.paras.join("\n"));
  assert.ok(a.paras.includes("\\iflinux \\ifmacosx \\ifcygwin"), a.paras.join("\n"));
});

test("a line of code at the foot of a page is never joined to the text that opens the next", () => {
  const p1 = page([...body(6, "one"), ["78 \\def\\ip@only@six#1#2#3#4#5#6#7\\@nil{#1#2#3#4#5#6}", { x0: 90 }]]).map((l, i, all) => (i === all.length - 1 ? { ...l, mono: true } : l));
  const p2 = page(["Now test for the others; directly test for Linux and for the Mac.", ...body(6, "two")]);
  const a = pdfLinesToArticle([p1, p2]);
  assert.ok(a.paras.includes("Now test for the others; directly test for Linux and for the Mac. " + body(6, "two").join(" ")) || a.paras.some((p) => p.startsWith("Now test for the others")), a.paras.join("\n"));
  assert.ok(!a.paras.some((p) => p.includes("#6} Now test")), a.paras.join("\n"));
});

test("a table cell wrapped over lines stays in its row, with the cells drawn after it on the row's baseline", () => {
  // Drawn as a typesetter draws a row with a wrapped middle cell: the first line of cells, the cell's
  // further lines under it, then the last cell back up on the row's baseline.
  const cellRow = (cells, y) => ({ text: cells.map((c) => c[0]).join(" "), y, x0: cells[0][1], xEnd: cells[cells.length - 1][2], height: 11, cells: cells.map((c) => [c[1], c[2]]) });
  const at = (text, y, x0, xEnd) => ({ text, y, x0, xEnd, height: 11 });
  const lines = [
    ...page(body(4, "above").concat("The table below lists the terms."), 780).map((l) => ({ ...l, height: 11 })),
    cellRow([["Term", 142, 167], ["Meaning", 237, 278], ["Section", 419, 453]], 600),
    cellRow([["Contributor", 142, 198], ["each individual or legal entity that", 237, 407]], 583),
    at("creates or contributes to the cre-", 569.5, 237, 407),
    at("ation of the work", 556, 237, 319),
    at("1.1", 583, 419, 433),
    cellRow([["Larger Work", 142, 202], ["a work that combines covered soft-", 237, 407]], 542),
    at("ware with other material", 528.5, 237, 355),
    at("1.7", 542, 419, 433),
    at("Activities other than copying are not covered by this License.", 510, 72, 520),
  ];
  const a = pdfLinesToArticle([lines]);
  assert.ok(a.paras.includes("Contributor each individual or legal entity that creates or contributes to the creation of the work 1.1"), a.paras.join("\n"));
  assert.ok(a.paras.includes("Larger Work a work that combines covered software with other material 1.7"), a.paras.join("\n"));
  assert.ok(a.paras.includes("Term Meaning Section"));
  assert.ok(a.paras.includes("Activities other than copying are not covered by this License."), a.paras.join("\n"));
});

test("a note running over the page break stays one note; a page all in small type has no notes", () => {
  const small = { h: 9.6, drop: 11 };
  const p1 = page([...body(6, "one"), ["1 A note that starts here and", { h: 9.6, drop: 30 }], ["goes on.", small]]);
  const p2 = page([...body(6, "two"), ["continues on the next page to its end.", { h: 9.6, drop: 30 }]]);
  const a = pdfLinesToArticle([p1, p2]);
  assert.deepEqual(a.paras.slice(a.paras.indexOf("Notes") + 1), [
    "1 A note that starts here and goes on. continues on the next page to its end.",
  ]);
  const allSmall = page(Array.from({ length: 8 }, (_, i) => [`${i + 1} Small entry number ${i + 1}.`, small]));
  assert.ok(!pdfLinesToArticle([allSmall]).styles.includes("note"));
});

test("after the References heading every line is an entry and no notes are taken", () => {
  const hang = { x0: 90 };
  const p1 = page([...body(6, "one"), "References", "Castell, M. (2019). Reading the record. Journal of", ["Record Studies, 8, 101-130.", hang]]);
  const p2 = page([
    ["Castell, M. (2021a). What the judge heard.", { h: 9.6 }],
    ["(2021b). What the judge said.", { h: 9.6, x0: 90, drop: 11 }],
    ["Hale, J. (2017). Transcripts in family courts.", { h: 9.6, drop: 11 }],
    ["1 Okafor, N. (2015). The appellate gaze.", { h: 9.6, drop: 11 }],
  ]);
  const a = pdfLinesToArticle([p1, p2]);
  const at = a.paras.indexOf("References");
  assert.equal(a.styles[at], "h2");
  assert.deepEqual(a.paras.slice(at + 1), [
    "Castell, M. (2019). Reading the record. Journal of Record Studies, 8, 101-130.",
    "Castell, M. (2021a). What the judge heard.",
    "(2021b). What the judge said.",
    "Hale, J. (2017). Transcripts in family courts.",
    "1 Okafor, N. (2015). The appellate gaze.",
  ]);
  assert.ok(a.styles.slice(at + 1).every((s) => s === ""));
});

test("a heading on three pages is a running header; on two it stays a heading", () => {
  const withHead = (n) =>
    Array.from({ length: n + 1 }, (_, i) =>
      page([...(i < n ? [["Judgment of the Court", { h: 14 }]] : []), ...body(5, `p${i}`).map((t) => [t, { drop: 14 }])]),
    );
  const count = (a) => a.paras.filter((p, i) => p === "Judgment of the Court" && a.styles[i] === "h2").length;
  assert.equal(count(pdfLinesToArticle(withHead(3))), 0);
  // On two pages it stays a heading (the first also becomes the title).
  const two = pdfLinesToArticle(withHead(2));
  assert.deepEqual(two.styles.filter((s, i) => two.paras[i] === "Judgment of the Court"), ["h1", "h2"]);
});

test("the title is the largest early paragraph that reads like a title, never a masthead of numbers", () => {
  const a = pdfLinesToArticle([
    page([
      ["Vol. 12, No. 3 (2021), pp. 101-130", { h: 16 }],
      ["The Written Record and the Appeal", { h: 18, drop: 30 }],
      ["A Study of Appeals", { h: 15, drop: 30 }],
      ...body(12, "x").map((t, i) => [t, { drop: i ? 14 : 30 }]),
    ]),
  ]);
  assert.equal(a.styles[a.paras.indexOf("The Written Record and the Appeal")], "h1");
  assert.equal(a.styles.filter((s) => s === "h1").length, 1);
  assert.equal(a.title, ""); // the title field comes from outside the text only
  // In body type, the first paragraph becomes the title when it reads like one.
  const plain = pdfLinesToArticle([page(["A Short Note on Costs", ...body(4, "y").map((t, i) => [t, { drop: i ? 14 : 30 }])])]);
  assert.deepEqual(plain.styles, ["h1", ""]);
  // A contents list is no title: its heading in large type, nor its first entry ending in a page number.
  const entries = ["About 2", "Getting started 3", "Reading a file 5", "Notes and sources 9"].map((t) => [t, { drop: 24 }]);
  for (const rows of [[["Contents", { h: 18 }], ...entries], entries]) {
    const a = pdfLinesToArticle([page([...rows, ...body(6, "z").map((t, i) => [t, { drop: i ? 14 : 30 }])])]);
    assert.ok(!a.styles.includes("h1"), a.paras[a.styles.indexOf("h1")]);
  }
});

test("a browser's print header names the article", () => {
  const a = pdfLinesToArticle([page(["3/14/24, 2:05 PM Harlow v Minet", ["The appeal is dismissed.", { drop: 40 }]])]);
  assert.equal(a.title, "Harlow v Minet");
  assert.deepEqual(a.paras, ["The appeal is dismissed."]);
});

test("the readable share counts letters, digits and CJK among the other characters", () => {
  assert.equal(readableTextRatio("   \n "), 0);
  assert.equal(readableTextRatio("abc 123"), 1);
  assert.equal(readableTextRatio("电子，证据。"), 1);
  assert.equal(readableTextRatio("a.,;"), 0.25);
});

// ---- real files, read by the PDF library's Node build -----------------------------------

let pdfLib;
before(async () => {
  pdfLib = await nodePdfLib();
});

const articleOf = async (name) => pdfLinesToArticle(await readPdfPageLines(fixtureBytes(name), pdfLib));

test("a typeset paper (groff): headings, running heads and page numbers, references, notes", async () => {
  const a = await articleOf("paper.pdf");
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
  const a = await articleOf("chinese.pdf");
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

test("a web page printed by the browser: link bars, breadcrumbs, addresses and footer menus go", async () => {
  const a = await articleOf("judgment.pdf");
  assert.equal(a.paras[0], "Cite as: [2021] CA 17");
  assert.equal(a.paras[1], "Harlow v Minet");
  assert.equal(a.styles[1], "h1");
  assert.equal(a.paras.length, 8);
  assert.ok(a.paras[3].endsWith("why he preferred the respondent's version of what was said."));
  assert.equal(a.paras[7], "The appeal is dismissed.");
  const all = a.paras.join("\n");
  for (const gone of ["[Home]", "URL", "https://", "Copyright", "Back to Top", "AM ", "127.0.0.1", "1/2"]) assert.ok(!all.includes(gone), gone);
});

test("a PDF's plain text, and one without text", async () => {
  const { text, readable } = await pdfFileToText(fixtureFile("paper.pdf"), { pdfLib });
  assert.ok(text.startsWith("The Written Record and the Appeal\n\nMira Castell\n\n"));
  assert.ok(text.includes("\n\nNotes\n\n1 See the discussion"));
  assert.ok(readable > 0.95);
  assert.deepEqual(await pdfFileToText(fixtureFile("scan.pdf"), { pdfLib }), { text: "", readable: 0 });
});

test("a lettered item opening a page is a paragraph of its own, even after a colon or in lower case", () => {
  const p1 = page([...body(6, "one"), "You may convey such code, provided that you do both of the following:"]);
  for (const item of ["a) Give prominent notice with each copy of the work.", "(b) Accompany it with a copy of this License.", "c. Keep every notice intact."]) {
    const a = pdfLinesToArticle([p1, page([item, ...body(6, "two")])]);
    assert.ok(a.paras.some((p) => p.startsWith(item)), `${item}\n${a.paras.join("\n")}`);
  }
  // A lower-case word still carries the sentence on.
  const a = pdfLinesToArticle([p1, page(["and so the sentence ends here.", ...body(6, "two")])]);
  assert.ok(a.paras.some((p) => p.includes("the following: and so the sentence ends here.")), a.paras.join("\n"));
});
