import { test } from "node:test";
import assert from "node:assert/strict";
import {
  pdfItemsToLines,
  linesToParaBlocks,
} from "./index.js";
import {
  furnitureKey,
  looksLikePageFurniture,
  findRepeatedEdgeLines,
  findRunningHeadPrefixes,
  pageEdgeIndexes,
  isFurnitureText,
  isPageFurniture,
  findPageFurniture,
  printedTitleFrom,
} from "./zones/furniture.js";
import { isTightNumberedHeading } from "./blocks/layout.js";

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

test("a raised note number after a word or a punctuation mark leaves the sentence; an exponent stays", () => {
  // As LaTeX sets them: the mark 3.7 above an 11-point line, in 8-point type.
  const text = (before, mark, after) =>
    pdfItemsToLines([
      run(before, 70, 500, { h: 10.9, w: before.length * 5 }),
      run(mark, 70 + before.length * 5, 503.7, { h: 8, w: 4 * mark.length }),
      run(after, 71 + before.length * 5 + 4 * mark.length, 500, { h: 10.9, w: 200 }),
    ])[0].text;
  const cases = [
    ["the configuration files.", "1", "Finally, every program", "the configuration files. Finally, every program"],
    ["threatened constantly", "2", "by software patents.", "threatened constantly by software patents."],
    ["as the notes say,", "12", "and so on.", "as the notes say, and so on."],
    ["检验结果。", "3", "本文以", "检验结果。本文以"],
    ["a margin of 10", "3", "units", "a margin of 10 3 units"], // an exponent after a digit
    ["the area x", "2", "grows", "the area x 2 grows"], // a one-letter name's power
    ["a floor of 40 m", "2", "in all", "a floor of 40 m 2 in all"],
    ["a plate of 12 cm", "2", "or less", "a plate of 12 cm 2 or less"], // a unit's power
    ["the object code by", "8", "offering access", "the object code by offering access"],
    ["in the year", "2024", "the court", "in the year 2024 the court"], // four digits: not a mark
  ];
  for (const [before, mark, after, want] of cases) assert.equal(text(before, mark, after), want, before);
});

test("text drawn twice a hair apart (bold by overprinting) is read once; two like letters side by side stay", () => {
  const text = (runs) => pdfItemsToLines(runs).map((l) => l.text);
  // Three copies of the word, as a poor man's bold sets it.
  assert.deepEqual(text([run("CHAPTER", 70, 700, { h: 24.8 }), run("CHAPTER", 70.4, 700, { h: 24.8 }), run("CHAPTER", 70, 700.4, { h: 24.8 })]), ["CHAPTER"]);
  // Glyph by glyph: each letter twice.
  const glyphs = [];
  [..."SAMPLE"].forEach((ch, i) => glyphs.push(run(ch, 70 + i * 8, 700, { h: 14, w: 8 }), run(ch, 70.5 + i * 8, 700, { h: 14, w: 8 })));
  assert.deepEqual(text(glyphs), ["SAMPLE"]);
  assert.deepEqual(text([run("fu", 70, 700, { h: 10, w: 10 }), run("l", 80, 700, { h: 10, w: 2.8 }), run("l", 82.8, 700, { h: 10, w: 2.8 })]), ["full"]);
  // Each glyph drawn again a hair to the right: every run but the first opens with a copy of the glyph before
  // (runs and widths as the library gives them for such a title).
  const chain = [["T", 156.77, 11], ["Ti", 157.17, 15.6], ["id", 168.17, 13.6], ["da", 173.17, 16.59], ["al", 182.17, 12.6], ["l R", 190.17, 21.11], ["Re", 199.67, 19.6], ["ec", 211.68, 15.58]];
  assert.deepEqual(text(chain.map(([s, x, w]) => run(s, x, 757, { h: 18, w }))), ["Tidal Rec"]);
  // One run alone drawn back over a like glyph is set tight against its twin, not a copy.
  assert.deepEqual(text([run("见（一）", 70, 700, { h: 10, w: 40 }), run("）", 106, 700, { h: 10, w: 10 }), run("。", 113, 700, { h: 10, w: 10 })]), ["见（一））。"]);
});

test("a title over two lines in large type is one block; CHAPTER and its number are one", () => {
  const stats = { bodyHeight: 10.9, lineStep: 13.55 };
  const big = (text, y, height = 17.2) => line(text, y, { height, x0: 88.8 });
  const texts = (lines) => linesToParaBlocks(lines, stats).map((b) => b.text);
  assert.deepEqual(texts([big("A Guide to the Record Keeping Tools and Their Settings on", 716.3), big("Shared Workstations", 694.4), line("Mira Castell and Jonas Weber", 664.1)]), [
    "A Guide to the Record Keeping Tools and Their Settings on Shared Workstations",
    "Mira Castell and Jonas Weber",
  ]);
  // The same distance in body type is a paragraph break.
  assert.equal(texts([line("A short line of body text.", 716.3), line("Another paragraph", 694.4)]).length, 2);
  assert.deepEqual(texts([big("CHAPTER", 700, 17.2), big("ONE", 670, 24.8), line("The first paragraph of the chapter.", 630)]), ["CHAPTER ONE", "The first paragraph of the chapter."]);
});

test("a heading numbered tight against Chinese words stands apart by type or space; a sentence that opens with a number does not", () => {
  const block = (text, extra = {}) => ({ text, lines: 1, height: 10.5, x0: 56.7, ...extra });
  const cases = [
    [block("2.4文件", { spaceAbove: true }), true],
    [block("3选项", { height: 12 }), true], // a size larger
    [block("2.4文件"), false], // in the text's own type, without space above
    [block("3个月后，密码过期", { spaceAbove: true }), false],
    [block("2024年的版本", { spaceAbove: true }), false],
    [block("2.4文件", { spaceAbove: true, lines: 2 }), false],
  ];
  for (const [b, want] of cases) assert.equal(isTightNumberedHeading(b, 10.5), want, JSON.stringify(b));
});

test("a short line with space above it, heading the paragraph on the next line, is a subheading of its own", () => {
  const stats = { bodyHeight: 10, lineStep: 12 };
  const body = (text, y) => line(text, y, { x0: 56.7, xEnd: 292.7, height: 10 });
  const short = (text, y) => line(text, y, { x0: 56.7, xEnd: 176, height: 10 });
  const blocks = linesToParaBlocks(
    [body("agement of such entity, whether by contract or other-", 580), short("wise, as the terms say", 568), short("Nitrite determination", 540), body("Nitrite was measured by the method of the standard and", 528), body("read at the wave length the method gives for it.", 516)],
    stats,
  );
  assert.deepEqual(
    blocks.map((b) => [b.text, !!b.subheading]),
    [["agement of such entity, whether by contract or otherwise, as the terms say", false], ["Nitrite determination", true], ["Nitrite was measured by the method of the standard and read at the wave length the method gives for it.", false]],
  );
  // A short paragraph of its own (a sentence end, or nothing running on after it) is no subheading.
  for (const lines of [
    [body("The text before it ends here and", 580), short("then stops.", 568), short("See the table below.", 540), body("The table lists every licence and what it asks of a", 528)],
    [body("The text before it ends here and", 580), short("then stops.", 568), short("Nitrite determination", 540), body("nitrite was measured by the method of the standard and", 528)],
  ]) assert.ok(!linesToParaBlocks(lines, stats).some((b) => b.subheading));
});

test("lines in a monospaced font are code, kept line by line, unless the whole text is set so", () => {
  const styles = { tt: { fontFamily: "monospace" }, rm: { fontFamily: "serif" } };
  const at = (str, y, fontName) => ({ ...run(str, 56.7, y, { h: 10 }), fontName });
  const lines = pdfItemsToLines(
    [at("static int has_notice(const struct work *w)", 500, "tt"), at("{", 488, "tt"), at("return text != NULL;", 476, "tt"), at("}", 464, "tt"), at("The listing above reads", 452, "rm")],
    styles,
  );
  assert.deepEqual(lines.map((l) => !!l.mono), [true, true, true, true, false]);
  const texts = (stats) => linesToParaBlocks(lines, { bodyHeight: 10, lineStep: 12, ...stats }).map((b) => b.text);
  assert.deepEqual(texts({}), ["static int has_notice(const struct work *w)", "{", "return text != NULL;", "}", "The listing above reads"]);
  // A plain text printed in a typewriter font is prose.
  assert.equal(texts({ monoBody: true }).length, 1);
});

test("a line is code only when half-width and advancing as a code font does", () => {
  // The PDF library calls a font monospace when all its widths are equal: so is every CJK font.
  const styles = { mono: { fontFamily: "monospace" } };
  const isCode = (str, advance) => !!pdfItemsToLines([{ ...run(str, 72, 500, { h: 10, w: str.length * 10 * advance }), fontName: "mono" }], styles)[0].mono;
  const cases = [
    ["$ debuild", 0.6, true], // Courier, Liberation Mono
    ["\\begin{document}", 0.525, true], // Latin Modern Mono
    ["如果跳过了对生成的配置文件的手工调整流程", 1, false],
    ["debmake命令设计", 0.8, false],
    ["ＡＢＣ", 1, false], // full-width Latin
    ["설정 파일", 1, false],
    ["Wide letters", 0.9, false], // equal widths, but no code font's
    ["iiii", 0.3, false],
  ];
  for (const [str, advance, code] of cases) assert.equal(isCode(str, advance), code, str);
});

test("a spacing accent drawn back over the next letter is one letter with it", () => {
  // As pdfTeX sets \\"a, \\c{c}, \\'e: the accent ends a run, the next run starts back over it.
  const text = (before, after, back) =>
    pdfItemsToLines([run(before, 100, 500, { h: 10.9, w: 100 }), run(after, 200 - back, 500, { h: 10.9, w: 60 })])[0].text;
  const cases = [
    ["Wirtschaftsuniversit\u00A8", "at Wien", 5.45, "Wirtschaftsuniversität Wien"],
    ["Fran\u00B8", "cois Pinard", 4.84, "François Pinard"],
    ["c(\"Jos\u00B4", "e\", \"C.\")", 5.7, "c(\"José\", \"C.\")"],
    ["Yucat\u00B4", "an", 5, "Yucatán"],
    ["a quote \u00B4", "is", -3, "a quote \u00B4 is"], // not drawn back: a mark of its own
    ["code `", "make`", -3, "code ` make`"],
  ];
  for (const [before, after, back, want] of cases) assert.equal(text(before, after, back), want, before);
});

test("a run-in subheading in another font opens a paragraph as a heading of its own; a label, a caption or Latin beside Chinese does not", () => {
  const stats = { bodyHeight: 10, lineStep: 12 };
  // Runs of a line, each [text, font]; the line is at `y`, the fonts "bf" (bold) and "rm" (the page's body).
  const at = (y, ...runs) => {
    let x = 56.7;
    return runs.map(([str, fontName]) => {
      const r = { ...run(str, x, y, { h: 10 }), fontName };
      x += r.width + 3;
      return r;
    });
  };
  const filler = (y) => at(y, ["and the rest of the paragraph runs on over the whole line of the column to its end.", "rm"]);
  const read = (...first) => {
    const lines = pdfItemsToLines([...at(600, ["The paragraph before ends with a full stop here.", "rm"]), ...at(588, ...first), ...filler(576), ...filler(564)]);
    return linesToParaBlocks(lines, stats).map((b) => [b.text.slice(0, 30), !!b.subheading]);
  };
  assert.deepEqual(read(["Nitrite determination", "bf"], ["Nitrite was measured by the method", "rm"]), [
    ["The paragraph before ends with", false],
    ["Nitrite determination", true],
    ["Nitrite was measured by the me", false],
  ]);
  // A label that introduces the rest, an emphasis that opens a sentence, a caption, a head in the body's font: one paragraph.
  for (const first of [
    [["Keywords:", "bf"], ["Solar cell, thin film", "rm"]],
    [["In vitro", "bf"], ["experiments showed that it", "rm"]],
    [["Fig. 2.", "bf"], ["The cell under load", "rm"]],
    [["BOOK", "sc"], ["(in these cases, the entry is a single volume", "rm"]],
    [["Nitrite determination", "rm"], ["Nitrite was measured", "rm"]],
  ]) assert.ok(!read(...first).some((b) => b[1]), first[0][0]);
  // After a line that runs on, the words in another font are inside the sentence.
  const lines = pdfItemsToLines([...at(600, ["The paragraph before runs on as described in", "rm"]), ...at(588, ["The Second Book", "bf"], ["Of the Work, and on.", "rm"]), ...filler(576), ...filler(564)]);
  assert.equal(linesToParaBlocks(lines, stats).length, 1);
  // Terms whose descriptions hang indented under them are a description list.
  const hanging = (y) => at(y, ["and the description runs on under its term, set in from the left.", "rm"]).map((r) => ({ ...r, transform: [10, 0, 0, 10, 81.7, y] }));
  const list = pdfItemsToLines([
    ...at(600, ["The commands are these.", "rm"]),
    ...at(588, ["ENTRY", "bf"], ["Declares the fields and entry variables of the style", "rm"]),
    ...hanging(576),
    ...at(564, ["EXECUTE", "bf"], ["Executes a single function.", "rm"]),
  ]);
  assert.ok(!linesToParaBlocks(list, stats).some((b) => b.subheading));
  // Latin words in their own font at the head of a Chinese line are no head.
  const zh = pdfItemsToLines([...at(600, ["前一段到这里结束。", "song"]), ...at(588, ["Linux", "rm"], ["系统中的用户账户由管理员创建，并由管理员统一管理和维护。", "song"]), ...at(576, ["后面的文字接着写下去，一直写到这一行的末尾为止，没有别的。", "song"])]);
  assert.equal(zh[1].lead, "Linux");
  assert.ok(!linesToParaBlocks(zh, stats).some((b) => b.subheading));
  // Chinese words whose font changes inside the text, with no space between, are no head either.
  const tight = [...at(600, ["前一段到这里结束。", "song"]), { ...run("理器", 56.7, 588, { h: 10, w: 20 }), fontName: "kai" }, { ...run("来安装宏包，然后再把其余的文字一直写到这一行的末尾。", 76.7, 588, { h: 10 }), fontName: "song" }];
  assert.ok(!pdfItemsToLines(tight).some((l) => l.lead));
});

test("letter-spaced words read closed up, and a line of them is a head of its own", () => {
  const spaced = [
    { ...run("a r t i c l e", 56.7, 680, { h: 9 }), fontName: "rm" },
    { ...run("i n f o", 97, 680, { h: 9 }), fontName: "rm" },
    { ...run("Article history: received in May and accepted in June", 56.7, 668, { h: 9 }), fontName: "rm" },
    { ...run("Keywords: solar cell, thin film and so on to the end", 56.7, 657, { h: 9 }), fontName: "rm" },
  ];
  const lines = pdfItemsToLines(spaced);
  assert.deepEqual(lines.map((l) => [l.text, !!l.letterSpaced]), [["article info", true], ["Article history: received in May and accepted in June", false], ["Keywords: solar cell, thin film and so on to the end", false]]);
  const blocks = linesToParaBlocks(lines, { bodyHeight: 9, lineStep: 11 });
  assert.deepEqual(blocks.map((b) => [b.text.slice(0, 15), !!b.subheading]), [["article info", true], ["Article history", false]]);
  // Single letters spaced inside running text stay as set.
  assert.equal(pdfItemsToLines([run("the points", 0, 100, { w: 50 }), run("a b c d", 60, 100, { w: 30 })])[0].text, "the points a b c d");
});

test("page furniture: numbers, counters, print stamps, addresses", () => {
  const yes = [
    "12", "- 3 -", "— 14 —", "第 3 页", "第3页，共 12 页", "Page 3 of 16", "3 of 16", "3/16", "page 3 / 16",
    "Page 3 of 16 Printed for the court", "12/16/26, 11:50 AM Harlow v Minet", "2024年3月14日 14:05",
    "https://courts.example.org/ca/2021/17.html 1/2",
  ];
  const no = ["Introduction", "12345", "Page three", "See https://example.org for more", "3 of the 16 cases", "www.example.com"];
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

const WORDS = ["Apple", "Birch", "Cedar", "Daisy", "Elder", "Fern", "Gorse", "Hazel", "Iris", "Juniper", "Kale"];

test("a running head whose words change with the chapter is furniture; a body line that opens alike is not", () => {
  const chapters = ["Installing", "Graphics", "Printing", "Records"];
  // Ten pages, each chapter's head on two or three of them (never the four that a repeated line needs).
  const pages = Array.from({ length: 10 }, (_, n) => [
    line(`User Guide Chapter ${Math.floor(n / 3) + 1} ${chapters[Math.floor(n / 3)]} ${n + 1}`, 798),
    ...["a", "b", "c", "d"].map((s, i) => line(`${WORDS[(n * 4 + i) % WORDS.length]} words ${s} of page ${"abcdefghij"[n]}`, 760 - i * 14)),
  ]);
  assert.equal(findRepeatedEdgeLines(pages).size, 0);
  assert.deepEqual([...findRunningHeadPrefixes(pages)].map(([prefix, slots]) => [prefix, [...slots]]), [["user guide", [399]]]);
  // Three pages that open "User Guide" at the head's height are not yet four.
  assert.equal(findRunningHeadPrefixes(pages.slice(0, 3).concat(pages.slice(3).map((p) => p.slice(1)))).size, 0);
  // Lines of the text that open alike at the page's foot are sentences, not heads; nor are heads looked for in a short file.
  const sentences = Array.from({ length: 6 }, (_, n) => [line(`${WORDS[n]} opens page ${n}`, 700), line(`and goes on with ${WORDS[n + 1]}.`, 680)]);
  assert.equal(findRunningHeadPrefixes(sentences).size, 0);
  assert.equal(findRunningHeadPrefixes(pages.slice(0, 3)).size, 0);
  // The same words lower down, on their own line, are a line of the text.
  assert.deepEqual([...pageEdgeIndexes(pages[0])].sort(), [0, 1, 2, 3, 4]);
  // A head drawn in the middle of the page's content (after its first column) is an edge line all the same.
  const midway = Array.from({ length: 10 }, (_, i) => line(`Body ${i}`, i === 5 ? 798 : 700 - i * 14));
  assert.deepEqual([...pageEdgeIndexes(midway)].sort((a, b) => a - b), [0, 1, 2, 5, 7, 8, 9]);
  const heads = findRunningHeadPrefixes(pages);
  assert.ok(isFurnitureText("User Guide Chapter 9 Index 33", new Set(), heads, 798));
  assert.ok(!isFurnitureText("Users guided by the chapter", new Set(), heads, 798));
  // A line of the text lower down that opens with the head's words is the text's.
  assert.ok(!isFurnitureText("User Guide readers will find the index at the end", new Set(), heads, 746));
});

test("a head or foot holding the page's number, or repeated over a stretch of pages, is furniture; the text beside it is not", () => {
  const body = (n) => ["a", "b", "c", "d"].map((s, i) => line(`${WORDS[(n * 4 + i) % WORDS.length]} words ${s} of page ${n} run on as the text does`, 700 - i * 14));
  const doc = (head, foot, count = 5) => Array.from({ length: count }, (_, n) => [...(head(n) ? [line(head(n), 760)] : []), ...body(n), ...(foot(n) ? [line(foot(n), 40)] : [])]);
  const sections = ["Handling bugs", "Handling bugs", "Porting", "Porting", "Porting"];
  const furnitureOf = (pages) => pages.map((p) => p.filter((l) => findPageFurniture(pages).has(l)).map((l) => l.text));
  for (const [what, pages, want] of [
    ["a foot with the section and the number, printed from 36", doc(() => "", (n) => `5.${n}. ${sections[n]} ${n + 36}`), sections.map((s, n) => [`5.${n}. ${s} ${n + 36}`])],
    ["a head opening with the number", doc((n) => `${n + 30} Chapter 5. Managing Packages`, () => ""), sections.map((_, n) => [`${n + 30} Chapter 5. Managing Packages`])],
    ["roman numbers of the front matter", doc(() => "", (n) => ["ii", "iii", "iv", "v", "vi"][n]), [["ii"], ["iii"], ["iv"], ["v"], ["vi"]]],
    ["a Chinese head", doc((n) => `第3节 用户手册 ${n + 4}`, () => ""), sections.map((_, n) => [`第3节 用户手册 ${n + 4}`])],
    ["a chapter's title alone on most of its pages", doc((n) => (n === 2 ? "" : n < 4 ? "The Root Filesystem" : "Memory Management"), () => ""), [["The Root Filesystem"], ["The Root Filesystem"], [], ["The Root Filesystem"], []]],
    // Numbers that do not follow the pages, and a title on two pages only, are the text's.
    ["numbers out of step", doc(() => "", (n) => `${WORDS[n]} as in table ${[3, 9, 4, 12, 5][n]}`), [[], [], [], [], []]],
    ["a title on two pages", doc((n) => (n < 2 ? "Installing the system" : ""), () => ""), [[], [], [], [], []]],
  ]) {
    assert.deepEqual(furnitureOf(pages), want, what);
  }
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

// ---- typeset papers: small capitals, drop caps, tables, captions, columns -----------------

test("runs that touch on the baseline join without a space; a raised or lowered run keeps the join rule", () => {
  const text = (runs) => pdfItemsToLines(runs).map((l) => l.text);
  // Small capitals: "I. I" at 10 points, "NTRODUCTION" at 8 right against it.
  assert.deepEqual(text([run("I. I", 135.6, 518.4, { h: 10, w: 15.1 }), run("NTRODUCTION", 151.2, 518.4, { h: 8, w: 62 })]), ["I. INTRODUCTION"]);
  // A bold label and its dash; a hyphenated word set in two fonts keeps its hyphen.
  assert.deepEqual(text([run("Abstract", 58.9, 643.9, { h: 9, w: 30.9 }), run("—The licenses", 89.8, 643.9, { h: 9, w: 60 })]), ["Abstract—The licenses"]);
  assert.deepEqual(text([run("non-", 50, 300, { w: 24 }), run("free", 74, 300, { w: 24 })]), ["non-free"]);
  // A word gap stays a space.
  assert.deepEqual(text([run("two", 50, 300, { w: 18 }), run("words", 71, 300, { w: 30 })]), ["two words"]);
});

test("a drop cap joins the word it begins, and the line takes the text's baseline and type", () => {
  const lines = pdfItemsToLines([
    run("W", 49, 488.8, { h: 28.5, w: 28.5 }),
    run("HEN we speak of free software, we are referring to", 79, 501.9, { h: 10, w: 221 }),
    run("freedom, not price. Our General Public Licenses are", 79, 490, { h: 10, w: 221 }),
  ]);
  assert.deepEqual(
    lines.map((l) => [l.text, l.y, l.x0, l.height]),
    [
      ["WHEN we speak of free software, we are referring to", 501.9, 49, 10],
      ["freedom, not price. Our General Public Licenses are", 490, 79, 10],
    ],
  );
  // A capital in the same type as its neighbours is no drop cap, nor is a large "A" standing apart.
  assert.equal(pdfItemsToLines([run("A", 49, 500, { h: 10, w: 7 }), run("word", 58, 500, { h: 10, w: 20 })])[0].text, "A word");
  assert.equal(pdfItemsToLines([run("A", 49, 480, { h: 28, w: 20 }), run("far away", 200, 490, { h: 10, w: 40 })])[0].text, "A far away");
});

test("dot leaders of a contents line become one space and mark the line", () => {
  const [entry, prose] = pdfItemsToLines([
    run("2.1 Copies and Changes . . . . . . . . . . . . 3", 56, 700, { w: 480 }),
    run("It ends so...", 56, 680, { w: 80 }),
  ]);
  assert.equal(entry.text, "2.1 Copies and Changes 3");
  assert.equal(entry.contentsEntry, true);
  assert.equal(prose.text, "It ends so...");
  assert.equal(prose.contentsEntry, undefined);
});

test("Chinese text: a two-character indent opens a paragraph, description items stand apart", () => {
  const zh = (text, y, x0 = 56.7) => line(text, y, { x0, height: 10.5, xEnd: 292.6 });
  const blocks = linesToParaBlocks(
    [
      zh("标准匹配规则允许匹配手册页名称和手册页描", 632, 77.7),
      zh("述中的单词边界，详见 RFC 2616", 615.6),
      zh("如果用户密码过期，则强制用户修改密码。换", 599.2, 77.7), // after a line that does not end a sentence
      zh("能的更多信息。", 582.8),
      zh("-v, –verbose：打印详细的警告消息。", 566.4),
      zh("-q, –quiet：不打印任何消息，也不打印", 550),
      zh("任何警告。", 533.6), // an item's description wrapped onto a second line
      zh("/var/run/utmp：当前登录会话的列表。", 517.2),
      zh("注意：这些文件只有管理员可以改动。", 500.8, 77.7), // set in: a paragraph, not an item
    ],
    { bodyHeight: 10.5, lineStep: 16.4 },
  );
  assert.deepEqual(
    blocks.map((b) => b.text),
    [
      "标准匹配规则允许匹配手册页名称和手册页描述中的单词边界，详见 RFC 2616",
      "如果用户密码过期，则强制用户修改密码。换能的更多信息。",
      "-v, –verbose：打印详细的警告消息。",
      "-q, –quiet：不打印任何消息，也不打印任何警告。",
      "/var/run/utmp：当前登录会话的列表。",
      "注意：这些文件只有管理员可以改动。",
    ],
  );
  // One line of a running paragraph that happens to hold a colon is no item.
  const prose = linesToParaBlocks([zh("配置文件的格式如下所述，其中", 632), zh("字段：名称和值之间用冒号隔开，", 615.6), zh("每行一项。", 599.2)], { bodyHeight: 10.5, lineStep: 16.4 });
  assert.equal(prose.length, 1);
});

test("blocks of a typeset column: margin per column, table rows, captions, headings in body type", () => {
  const col = (x0, rows, top = 700) => rows.map(([text, o = {}], i) => line(text, top - 12 * i - (o.drop || 0), { x0: x0 + (o.indent || 0), xEnd: o.xEnd ?? x0 + 250, height: o.h ?? 10, ...o }));
  // Left column indented paragraphs at 49 (indent 59), right column at 312 (indent 322): one page-wide median would miss
  // every indent in the right column.
  const left = col(49, [["The first paragraph runs on and"], ["ends here."], ["A second paragraph.", { indent: 10 }], ["and its end."]]);
  const right = col(312, [["A third paragraph begins"], ["and ends."], ["The fourth starts indented.", { indent: 10 }], ["and runs on.", {}]]);
  const blocks = linesToParaBlocks([...left, ...right], { bodyHeight: 10, lineStep: 12 });
  assert.deepEqual(blocks.map((b) => b.text), [
    "The first paragraph runs on and ends here.",
    "A second paragraph. and its end.",
    "A third paragraph begins and ends.",
    "The fourth starts indented. and runs on.",
  ]);
  assert.deepEqual(blocks.map((b) => !!b.columnStart), [false, false, true, false]);

  // A table: caption, then rows whose cells stand a type height or more apart.
  // Cells left-aligned at 230, 290 and 340 (the last row's third cell empty).
  const rowLine = (text, y, ends) => ({ ...line(text, y, { x0: 230, xEnd: 380, height: 8 }), cells: [[230, ends[0]], [290, ends[1]], ...(ends[2] ? [[340, ends[2]]] : [])] });
  const table = linesToParaBlocks(
    [
      line("TABLE I", 727.6, { x0: 290, xEnd: 321, height: 8 }),
      line("LICENCES AND WHAT THEY ASK OF A COPY", 718.6, { x0: 231, xEnd: 380, height: 8 }),
      rowLine("Licence Notice Source", 701.4, [260, 315, 370]),
      rowLine("GPL-3 kept offered", 692, [250, 305, 368]),
      rowLine("MPL-2.0 kept", 683, [262, 305]),
      line("the case of interfaces specified for a particular programming", 640.5, { x0: 49, xEnd: 300, height: 10 }),
    ],
    { bodyHeight: 10, lineStep: 12 },
  );
  assert.deepEqual(table.map((b) => [b.text, b.float || ""]), [
    ["TABLE I LICENCES AND WHAT THEY ASK OF A COPY", "caption"],
    ["Licence Notice Source", "table"],
    ["GPL-3 kept offered", "table"],
    ["MPL-2.0 kept", "table"],
    ["the case of interfaces specified for a particular programming", ""],
  ]);

  // Two lines of prose, each with one wide word gap at a different place, are no table.
  const prose = linesToParaBlocks(
    [
      { ...line("A narrow column stretches", 700, { x0: 49, xEnd: 300 }), cells: [[49, 120], [135, 300]] },
      { ...line("its spaces now and then", 688, { x0: 49, xEnd: 300 }), cells: [[49, 180], [198, 300]] },
    ],
    { bodyHeight: 10, lineStep: 12 },
  );
  assert.deepEqual(prose.map((b) => b.text), ["A narrow column stretches its spaces now and then"]);

  // A short numbered line, or a stock heading word, followed by a new sentence, stands alone; a full line does not.
  const heading = (first, next = "You may make and give out copies of the work,") =>
    linesToParaBlocks(
      [line("came before it.", 712, { xEnd: 150 }), line(first, 700, { xEnd: 160 }), line(next, 688, { xEnd: 322 }), line("and so on.", 676, { xEnd: 120 })],
      { bodyHeight: 10, lineStep: 12 },
    ).map((b) => b.text);
  assert.deepEqual(heading("A. Copies and Changes"), ["came before it.", "A. Copies and Changes", "You may make and give out copies of the work, and so on."]);
  assert.deepEqual(heading("1.1 密码更改", "如果有旧密码，首先提示用户输入旧密码。"), ["came before it.", "1.1 密码更改", "如果有旧密码，首先提示用户输入旧密码。and so on."]);
  assert.deepEqual(heading("Abstract"), ["came before it.", "Abstract", "You may make and give out copies of the work, and so on."]);
  assert.equal(heading("A. Copies and Changes", "and the sentence runs on here").length, 1); // no new sentence
  // A list of short numbered lines is no heading.
  const list = linesToParaBlocks(
    [line("came before it.", 712, { xEnd: 322 }), line("1. One short item", 700, { xEnd: 160 }), line("2. Another short item", 688, { xEnd: 170 }), line("and a line of prose to the column's edge.", 676, { xEnd: 322 })],
    { bodyHeight: 10, lineStep: 12 },
  );
  assert.equal(list.length, 1);
});
