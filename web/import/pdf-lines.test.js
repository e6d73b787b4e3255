import { test } from "node:test";
import assert from "node:assert/strict";
import {
  pdfItemsToLines,
  furnitureKey,
  looksLikePageFurniture,
  findRepeatedEdgeLines,
  isPageFurniture,
  printedTitleFrom,
  linesToParaBlocks,
} from "./pdf-lines.js";

/** A text run as the PDF library gives it. */
const run = (str, x, y, { h = 12, w = str.length * h * 0.5 } = {}) => ({ str, transform: [h, 0, 0, h, x, y], width: w, height: h });
const line = (text, y, { x0 = 72, height = 12, xEnd = x0 + 400 } = {}) => ({ text, y, x0, xEnd, height });

test("runs on one baseline make one line; the limit grows with the run's type", () => {
  const two = (dy, h) => pdfItemsToLines([run("Alpha", 0, 100, { h, w: 10 }), run("Beta", 12, 100 - dy, { h, w: 10 })]).length;
  assert.equal(two(1.4, 2), 1); // the floor of 1.5
  assert.equal(two(1.6, 2), 2);
  assert.equal(two(9, 20), 1);
  assert.equal(two(9.5, 20), 2);
});

test("a line keeps its first run's position, the last run's end and the tallest type", () => {
  const [l] = pdfItemsToLines([run("Big", 50, 200, { h: 14, w: 20 }), run("small", 71, 200.5, { h: 10, w: 30 })]);
  assert.deepEqual(l, { y: 200, x0: 50, xEnd: 101, height: 14, text: "Big small" });
});

test("a gap wider than 0.28 of the type height becomes a space; CJK runs otherwise join tight", () => {
  const cjk = (gap) => pdfItemsToLines([run("电子", 0, 100, { w: 24 }), run("证据", 24 + gap, 100, { w: 24 })])[0].text;
  assert.equal(cjk(3), "电子证据");
  assert.equal(cjk(4), "电子 证据");
});

test("blank runs, runs without a position and marked content are skipped", () => {
  const lines = pdfItemsToLines([
    run("Left", 0, 100, { w: 20 }),
    run("   ", 20, 100, { w: 60 }), // a wide space: the next gap is measured from "Left"
    { str: "", transform: [12, 0, 0, 12, 0, 0] },
    { type: "beginMarkedContent" },
    { str: "lost", width: 5 },
    run("Right", 90, 100, { w: 20 }),
  ]);
  assert.deepEqual(lines.map((l) => l.text), ["Left Right"]);
});

test("a run with neither a vertical scale nor a height counts as 12 high", () => {
  const [l] = pdfItemsToLines([{ str: "x", transform: [1, 0, 0, 0, 5, 5], width: 3 }]);
  assert.equal(l.height, 12);
});

test("a note mark raised above the line, or an index below it, stays on its line", () => {
  // As LibreOffice sets them: a superscript 5.3 above an 11-point line, a subscript 2 below.
  // (Latin runs still get their space from the join rule.)
  const lines = pdfItemsToLines([
    run("检验。", 400, 577.5, { h: 11, w: 33 }),
    run("①", 433, 582.8, { h: 6.4, w: 6.4 }),
    run("本文以", 440, 577.5, { h: 11, w: 33 }),
    run("H", 100, 560, { h: 11, w: 8 }),
    run("2", 108, 558, { h: 7, w: 4 }),
    run("O is water.", 112, 560, { h: 11, w: 50 }),
  ]);
  assert.deepEqual(lines.map((l) => l.text), ["检验。①本文以", "H 2 O is water."]);
});

test("page furniture: numbers, counters, print stamps, addresses", () => {
  const yes = [
    "12", "- 3 -", "— 14 —", "第 3 页", "第3页，共 12 页", "Page 3 of 16", "3 of 16", "3/16", "page 3 / 16",
    "Page 3 of 16 Printed for the court", "12/16/26, 11:50 AM Harlow v Minet", "2024年3月14日 14:05",
    "https://courts.example.org/ca/2021/17.html 1/2", "www.example.com",
  ];
  const no = ["Introduction", "12345", "Page three", "See https://example.org for more", "3 of the 16 cases"];
  for (const t of yes) assert.equal(looksLikePageFurniture(t), true, t);
  for (const t of no) assert.equal(looksLikePageFurniture(t), false, t);
  assert.equal(furnitureKey("  Journal of Law   Vol. 12, p. 345 "), "journal of law vol. #, p. #");
});

test("a line repeated at the page edges is furniture once it is on enough pages", () => {
  const page = (n, withHead) => [
    ...(withHead ? [line(`Journal of Record Studies ${n}`, 800)] : [line(`Opening of page ${"abcdefghijklmnopqrst"[n]}`, 800)]),
    ...["a", "b", "c", "d", "e", "f"].map((s, i) => line(`Body line ${s} of page ${"abcdefghijklmnopqrst"[n]}`, 700 - i * 14)),
  ];
  const pages = (count, heads) => Array.from({ length: count }, (_, i) => page(i + 1, i < heads));
  assert.ok(findRepeatedEdgeLines(pages(10, 4)).has("journal of record studies #"));
  assert.equal(findRepeatedEdgeLines(pages(10, 3)).size, 0);
  assert.ok(findRepeatedEdgeLines(pages(5, 3)).has("journal of record studies #"));
  assert.equal(findRepeatedEdgeLines(pages(20, 7)).size, 0); // 20 pages need 8
  // A short page's line counts once; keys under four characters never count.
  const short = Array.from({ length: 3 }, () => [line("Abc", 800), line("Same line", 700)]);
  assert.deepEqual([...findRepeatedEdgeLines(short)], ["same line"]);
});

test("only the first and last three lines of a page can be furniture", () => {
  const counter = line("Page 3 of 16", 500);
  assert.equal(isPageFurniture(counter, 3, 10, new Set()), false);
  assert.equal(isPageFurniture(counter, 1, 10, new Set()), true);
  assert.equal(isPageFurniture(counter, 7, 10, new Set()), true);
  assert.equal(isPageFurniture(line("Law Review", 800), 0, 10, new Set(["law review"])), true);
});

test("a browser's print header gives the page title that follows its stamp", () => {
  const title = (first, second = "Body") => printedTitleFrom([[line(second, 800), line(first, 790)]]);
  assert.equal(title("3/14/24, 2:05 PM Court of Appeal Judgment"), "Court of Appeal Judgment");
  assert.equal(title("2024/3/14 14:05:09 判决书全文"), "判决书全文");
  assert.equal(title("3/14/24, 2:05 PM Law"), "");
  // The stamp ends at a word boundary after AM/PM: a title starting "Am…" keeps its letters.
  assert.equal(title("14.03.2024, 14:05 American Law Review"), "American Law Review");
  assert.equal(title("14.03.2024, 2:05 a.m. Pmk Holdings v Ross"), "Pmk Holdings v Ross");
  assert.equal(printedTitleFrom([[line("a", 3), line("b", 2), line("c", 1), line("3/14/24, 2:05 PM Late title", 0)]]), "");
  assert.equal(printedTitleFrom([]), "");
});

test("lines become paragraph blocks by spacing, indent and type size", () => {
  const even = (n, step = 14, from = 700) => Array.from({ length: n }, (_, i) => line(`line ${i} of the text`, from - i * step));
  assert.equal(linesToParaBlocks(even(4), { bodyHeight: 12 }).length, 1);
  const gap = [...even(2), ...even(2, 14, 700 - 14 - 21)];
  assert.equal(linesToParaBlocks(gap, { bodyHeight: 12 }).length, 2); // 21 > 1.45 × 14

  const indentAfter = (ending) => [
    line(`The first paragraph ends here${ending}`, 700),
    line("Next line, indented", 686, { x0: 90 }),
    line("and on", 672),
    line("and on", 658),
  ];
  assert.equal(linesToParaBlocks(indentAfter("."), { bodyHeight: 12 }).length, 2);
  assert.equal(linesToParaBlocks(indentAfter(","), { bodyHeight: 12 }).length, 1);

  const withHeading = [line("A Heading", 720, { height: 18 }), ...even(3)];
  const blocks = linesToParaBlocks(withHeading, { bodyHeight: 12 });
  assert.deepEqual(blocks.map((b) => [b.text, b.height, b.lines]), [
    ["A Heading", 18, 1],
    ["line 0 of the text line 1 of the text line 2 of the text", 12, 3],
  ]);
  // A jump back up the page is a new column.
  assert.equal(linesToParaBlocks([...even(2), ...even(2, 14, 700)], { bodyHeight: 12 }).length, 2);
  assert.deepEqual(linesToParaBlocks([], {}), []);
});

test("the tighter of the page's and the document's line step decides", () => {
  // Double-spaced page (28) in a document whose body step is 14: a drop of 28 breaks.
  const lines = [line("one two three", 700), line("four five six", 672)];
  assert.equal(linesToParaBlocks(lines, { bodyHeight: 12, lineStep: 14 }).length, 2);
  assert.equal(linesToParaBlocks(lines, { bodyHeight: 12 }).length, 1);
  // Without steps or document figures the step is 1.4 × body height.
  assert.equal(linesToParaBlocks([line("one", 700)], {}).length, 1);
});
