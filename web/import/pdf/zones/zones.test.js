import { test } from "node:test";
import assert from "node:assert/strict";
import { pdfLinesToArticle } from "../index.js";
import { page, body } from "../../../../tests/support/import/made-lines.js";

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
  const p1 = page([...body(6, "one"), ["References", { drop: 28 }], "Castell, M. (2019). Reading the record. Journal of", ["Record Studies, 8, 101-130.", hang]]);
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

test("a browser's print header names the article", () => {
  const a = pdfLinesToArticle([page(["3/14/24, 2:05 PM Harlow v Minet", ["The appeal is dismissed.", { drop: 40 }]])]);
  assert.equal(a.title, "Harlow v Minet");
  assert.deepEqual(a.paras, ["The appeal is dismissed."]);
});
