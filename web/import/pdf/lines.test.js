import { test } from "node:test";
import assert from "node:assert/strict";
import { pdfItemsToLines } from "./lines.js";
import { run } from "../../../tests/support/import/made-lines.js";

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
  // A space before a CJK stop, in the run or by a gap, is the room a justified line gives out: none is kept.
  for (const runs of [[run("比较高度 。", 0, 100, { w: 72 })], [run("比较高度", 0, 100, { w: 48 }), run("。", 56, 100, { w: 12 })]]) {
    assert.equal(pdfItemsToLines(runs)[0].text, "比较高度。");
  }
  assert.equal(pdfItemsToLines([run("见 https://example.org 。", 0, 100, { w: 150 })])[0].text, "见 https://example.org 。");
  // A narrower gap between Chinese and a web address, on either side of it, is still a space; touching runs stay one word.
  const cases = [
    ["也可在", "https://example.org/zh", 2, "也可在 https://example.org/zh"],
    ["也可在", "www.example.org", 1.5, "也可在 www.example.org"],
    ["见 https://example.org/zh", "查阅", 2, "见 https://example.org/zh 查阅"],
    ["也可在", "https://example.org/zh", 0.5, "也可在https://example.org/zh"],
    ["电子", "证据", 2, "电子证据"], // no address: Chinese runs join tight
    ["电子", "Evidence", 2, "电子Evidence"],
  ];
  for (const [left, right, gap, want] of cases) {
    const w = left.length * 6;
    assert.equal(pdfItemsToLines([run(left, 0, 100, { w }), run(right, w + gap, 100)])[0].text, want, `${left} + ${right}`);
  }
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
    // The mark takes the space before punctuation with it.
    ["(drawn by A. Author", "1", ").", "(drawn by A. Author)."],
    ["the range k (a + b)", "2", ",", "the range k (a + b),"],
    ["as Marlow wrote", "4", "; and so on", "as Marlow wrote; and so on"],
    // A number in the digits of the text's own script: Arabic-Indic, Persian, Devanagari (after a vowel sign).
    ["في أرشيف المقاطعة", "١", "مع سائر", "في أرشيف المقاطعة مع سائر"],
    ["صفحاته مرتين،", "١٢", "قبل", "صفحاته مرتين، قبل"],
    ["در بایگانی شهرستان", "۳", "نگهداری", "در بایگانی شهرستان نگهداری"],
    ["अभिलेख सुरक्षित", "१", "रखे गए", "अभिलेख सुरक्षित रखे गए"],
    ["रखे गए हैं।", "२", "पुराने", "रखे गए हैं। पुराने"],
    ["عام ١٩٥٠", "٢", "بمقياس", "عام ١٩٥٠ ٢ بمقياس"], // after a number: an exponent
  ];
  for (const [before, mark, after, want] of cases) assert.equal(text(before, mark, after), want, before);
  // The mark left out is remembered with its place, to be put back where no note of its number is found.
  const [l] = pdfItemsToLines([run("the range k (a + b)", 70, 500, { h: 10.9, w: 95 }), run("2", 165, 503.7, { h: 8, w: 4 }), run(", where", 169, 500, { h: 10.9, w: 30 })]);
  assert.deepEqual([l.text, l.noteMarks], ["the range k (a + b), where", [{ mark: "2", at: 7, after: ")" }]]);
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

test("a font the library does not call monospaced is code when its every run advances alike, as a code font's", () => {
  const styles = { f: { fontFamily: "serif" } };
  const codeLines = (rows) =>
    pdfItemsToLines(rows.map(([str, advance], i) => ({ ...run(str, 72, 500 - 12 * i, { h: 8, w: str.length * 8 * advance }), fontName: "f" })), styles)
      .filter((l) => l.mono).length;
  const listing = ['for line in open("register.csv"):', 'day, hour, height = line.split(",")', "print(day, hour, height)"];
  const cases = [
    ["a listing in Latin Modern Mono", listing.map((s) => [s, 0.525]), 3],
    ["two lines are too few to tell", listing.slice(0, 2).map((s) => [s, 0.525]), 0],
    ["prose: each line advances its own share", [["The harbour master keeps", 0.47], ["a register of every tide", 0.49], ["written in ink each day", 0.52]], 0],
    ["alike, but wider than a code font", listing.map((s) => [s, 0.9]), 0],
  ];
  for (const [what, rows, want] of cases) assert.equal(codeLines(rows), want, what);
});

test("a line set wholly in a bold face is marked bold, unless the page's text is set in one", () => {
  const page = (bodyFace, rows) => {
    const styles = {};
    const items = rows.flatMap(([parts], i) =>
      parts.map(([str, face], k) => {
        styles[face] = { fontFamily: "serif", baseFont: face };
        return { ...run(str, 72 + 200 * k, 700 - 14 * i), fontName: face };
      }),
    );
    styles.body = { fontFamily: "serif", baseFont: bodyFace };
    items.push({ ...run("The text of the page runs on in its own face, longer than its headings.", 72, 400), fontName: "body" });
    return pdfItemsToLines(items, styles).slice(0, rows.length).map((l) => [l.text, !!l.bold]);
  };
  const cases = [
    ["ABCDEF+Calibri-Bold", true], ["Times-Bold", true], ["NimbusRomNo9L-Medi", true], ["CMBX12", true], ["SFBX1200", true],
    ["LinLibertineTB", true], ["HiraKakuProN-W6", true], ["SourceHanSans-Heavy", true], ["Arial,Black", true], ["SimHei", true],
    ["GothicBBB-Medium", true], ["TeXGyreHeros-Semibold", true],
    ["ABCDEF+Calibri", false], ["CMR10", false], ["NimbusRomNo9L-Regu", false], ["HiraMinProN-W3", false], ["SimSun", false], ["CMBright", false],
  ];
  for (const [face, bold] of cases) assert.deepEqual(page("CMR10", [[[["Sources", face]]]]), [["Sources", bold]], face);
  // One run in a plain face makes the line no bold one; where the text itself is set in a heavy face, nothing is.
  assert.deepEqual(page("CMR10", [[[["Bold words", "CMBX10"], ["then plain", "CMR10"]]]]), [["Bold words then plain", false]]);
  assert.deepEqual(page("MicrosoftYaHei", [[[["潮汐表的阅读", "MicrosoftYaHei-Bold"]]]]), [["潮汐表的阅读", false]]);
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

test("letters drawn raised, lowered or turned within a word's width read as one word; a raised letter or mark set apart does not", () => {
  const text = (runs) => pdfItemsToLines(runs).map((l) => l.text);
  // Runs and places as pdfTeX draws the logos at 10 points: the A of LaTeX raised in 7-point type and kerned
  // back under the L, the ε of LaTeX2ε lowered, the E of XeTeX turned over (its matrix mirrored) and lowered.
  const mirrored = (str, x, y, w) => ({ str, transform: [-9.96, 0, 0, 9.96, x, y], width: w, height: 9.96 });
  const cases = [
    ["LaTeX", [run("The L", 148.71, 657.24, { h: 9.96, w: 25.63 }), run("A", 170.76, 659.01, { h: 6.97, w: 5.88 }), run("TEX system", 175.15, 657.24, { h: 9.96, w: 48 })],
      "The LATEX system"],
    ["LaTeX2ε", [run("TEX 2", 300.11, 657.24, { h: 9.96, w: 25.02 }), run("ε", 325.13, 655.74, { h: 9.96, w: 4.64 }), run("and", 332.53, 657.24, { h: 9.96, w: 15 })],
      "TEX 2ε and"],
    ["XeTeX", [run("and X", 332.56, 657.24, { h: 9.96, w: 25.79 }), mirrored("E TEX and X", 363.88, 655.09, 58.49), mirrored("E L", 414.34, 655.09, 18.54),
      run("A", 415.73, 659.28, { h: 6.97, w: 5.88 }), run("TEX.", 420.12, 657.24, { h: 9.96, w: 22 })], "and XETEX and XELATEX."],
    // A raised letter after a word with a space after it, or before a comma, is a mark: the join rule.
    ["a raised letter set apart", [run("Greyhaven", 50, 300, { h: 10, w: 45 }), run("a", 45 + 50, 304, { h: 7, w: 3.5 }), run("and that", 102, 300, { h: 10, w: 36 })],
      "Greyhaven a and that"],
    ["a raised letter before a comma", [run("Marlow", 50, 300, { h: 10, w: 30 }), run("b", 80, 304, { h: 7, w: 3.5 }), run(", Penrose", 83.5, 300, { h: 10, w: 40 })],
      "Marlow b , Penrose"],
    // A note's line opening with its raised number: the words after it are no part of it.
    ["a note's raised number", [run("1", 50, 303, { h: 7, w: 3.5 }), run("The note", 53.5, 300, { h: 10, w: 36 })], "1 The note"],
  ];
  for (const [what, runs, want] of cases) assert.deepEqual(text(runs), [want], what);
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

test("leaders of a contents line become one space and mark the line; dots and ellipses in prose stay", () => {
  const cases = [
    ["2.1 Copies and Changes . . . . . . . . . . . . 3", "2.1 Copies and Changes 3"],
    ["Appendix A Essential programs ..........", "Appendix A Essential programs"],
    ["一、潮汐表的阅读………………………………1", "一、潮汐表的阅读 1"],
    ["二、航道的测深⋯⋯⋯⋯⋯⋯ 12", "二、航道的测深 12"],
    ["三、夜间出港··························3", "三、夜间出港 3"],
    ["四、涌浪中的系泊．．．．．．．．．．．．4", "四、涌浪中的系泊 4"],
    ["五、验潮仪的维护・・・・・・・・5", "五、验潮仪的维护 5"],
    ["六、记录的保存 · · · · · · · 6", "六、记录的保存 6"],
    ["6 Tide tables for small harbours____________11", "6 Tide tables for small harbours 11"],
    ["Preface . . . . . . . . . . . . . . . ix", "Preface ix"], // a front matter's page, numbered in roman
    ["List of Tables . . . . . . . . . . . xiv", "List of Tables xiv"],
    ["and so on, and so forth.....xiv", null], // no page number without a space before it
    ["Name of the keeper: ____________", null], // a blank to fill in
    ["It ends so...", null],
    ["港长说：“潮水还没有退……", null], // the ellipsis of Chinese prose is two
    ["高度从1……3", null],
    ["卡尔·马克思的名字·", null],
    ["第 12345 . . . . . . 12345", null], // no page number of five digits
  ];
  const lines = pdfItemsToLines(cases.map(([text], i) => run(text, 56, 700 - 20 * i, { w: 480 })));
  cases.forEach(([text, want], i) => {
    assert.equal(lines[i].text, want ?? text, text);
    assert.equal(lines[i].contentsEntry, want === null ? undefined : true, text);
  });
});

test("letters set apart (letter spacing) read as words, a space only at the wider gaps; single letters with spaces stay", () => {
  const h = 12;
  // `text`'s letters one run each, `gap` apart, words `word` apart; each letter 0.6 of the type wide.
  const apart = (text, { gap = 6, word = 14, x = 50 } = {}) => {
    const runs = [];
    for (let i = 0; i < text.length; i++) {
      if (text[i] === " ") {
        x += word - gap;
        continue;
      }
      runs.push(run(text[i], x, 500, { h, w: 0.6 * h }));
      x += 0.6 * h + gap;
    }
    return runs;
  };
  // Runs the library has set apart itself ("G A U G E S"), `gap` between their letters, the runs `word` apart.
  const inRuns = (words, { gap = 5, word = 14, x = 50 } = {}) =>
    words.map((wd) => {
      const w = [...wd].reduce((s, ch) => s + (/\p{Lu}/u.test(ch) ? 0.7 : 0.5) * h, 0) + (wd.length - 1) * gap;
      const r = run([...wd].join(" "), x, 500, { h, w });
      x += w + word;
      return r;
    });
  const cases = [
    ["capitals a run each", apart("TIDE GAUGES"), "TIDE GAUGES", true],
    ["capitals set apart by the library, words a run each", inRuns(["TIDE", "GAUGES"]), "TIDE GAUGES", true],
    ["two short words", inRuns(["OF", "THE"]), "OF THE", true],
    ["small letters set apart", inRuns(["The", "Readings"], { gap: 3, word: 10 }), "The Readings", true],
    ["a name above a title, a letter a run", apart("HARBOUR BOARD", { gap: 5.5, word: 13.5 }), "HARBOUR BOARD", true],
    ["a letter-spaced word opening a line of text", [...apart("ABSTRACT"), run("Tide gauges are read", 50 + 8 * 13.2 + 10, 500)], "ABSTRACT Tide gauges are read", false],
    ["three letters: coordinates", apart("x y z", { gap: 4, word: 4 }), "x y z", false],
    ["small letters at a word space, on their own", apart("a b c d", { gap: 4, word: 4 }), "a b c d", false],
    ["small letters at a word space, words after", [...apart("a b c d", { gap: 4, word: 4 }), run("are the gauges", 50 + 4 * 11.2, 500)], "a b c d are the gauges", false],
    ["initials", [run("J.", 50, 500, { w: 8 }), run("R.", 61, 500, { w: 8 }), run("R.", 72, 500, { w: 8 }), run("Marlow", 83, 500)], "J. R. R. Marlow", false],
    ["spaced digits in a table", apart("1 2 3 4", { gap: 6, word: 6 }), "1 2 3 4", false],
    ["letters in the cells of a table", apart("A B C D", { gap: 20, word: 20 }), "A B C D", false],
    ["letters at uneven gaps", [...apart("AB"), ...apart("CDE", { gap: 8.5, x: 50 + 2 * 13.2 + 2 })], "A B C D E", false],
  ];
  for (const [what, runs, want, spaced] of cases) {
    const [l] = pdfItemsToLines(runs);
    assert.deepEqual([l.text, !!l.letterSpaced], [want, spaced], what);
  }
  // Chinese characters set at even gaps are no Latin letters set apart: they join as before.
  const zh = [..."潮汐表的"].map((ch, i) => run(ch, 50 + i * 14, 500, { h, w: 12 }));
  const [l] = pdfItemsToLines(zh);
  assert.deepEqual([l.text, !!l.letterSpaced], ["潮汐表的", false]);
});

/** An entry of three lines whose words run to the text's edge (x 400), `key` drawn in the margin beside its first line, after that line's words. */
const entry = (first, y, key) => [
  run(first, 72, y, { w: 328 }), ...(key ? [run(key, 410, y, { w: 36 })] : []),
  run("for the day with the date filled in,", 72, y - 14, { w: 328 }), run("and the reading left empty.", 72, y - 28, { w: 200 }),
];

test("a label drawn in the margin beside a line's start, after its words, or in the right margin beside a line whose words run to the text's edge, is read before them; runs of a script written leftwards keep their order", () => {
  const cases = [
    ["a year beside an entry", [run("The float gauge was set up in a well", 90, 700), run("1950", 60, 700, { w: 20 })], "1950 The float gauge was set up in a well"],
    ["a key beside its description", [run("正体的自然对数的底“e”。", 120, 700), run("\\eu", 60, 700, { w: 14 })], "\\eu 正体的自然对数的底“e”。"],
    ["a word drawn back close to the line's start is the line's", [run("gauge", 90, 700), run("The", 70, 700, { w: 18 })], "gauge The"],
    ["Hebrew runs going leftwards", [run("שלום", 200, 700, { w: 30 }), run("עולם", 120, 700, { w: 30 })], "שלום עולם"],
    // Keys set in the right margin beside the first lines of their entries, whose words run to the text's edge (400).
    ["keys beside their entries' first lines in the right margin", [
      ...entry("Opens a new page of the register", 700, "Ctrl-N"), ...entry("Reads the gauge once and writes", 658, "Ctrl-R"), ...entry("Prints the page", 616)],
    "Ctrl-N Opens a new page of the register | for the day with the date filled in, | and the reading left empty. | Ctrl-R Reads the gauge once and writes | for the day with the date filled in, | and the reading left empty. | Prints the page | for the day with the date filled in, | and the reading left empty."],
    ["a table's last cells after words short of the edge are its own", [
      ...entry("Opens a new page of the register", 700), run("Greyhaven 3.1", 72, 644, { w: 80 }), run("7.4", 420, 644, { w: 18 }),
      run("Saltmouth 2.6", 72, 630, { w: 80 }), run("6.9", 420, 630, { w: 18 })],
    "Opens a new page of the register | for the day with the date filled in, | and the reading left empty. | Greyhaven 3.1 7.4 | Saltmouth 2.6 6.9"],
  ];
  for (const [what, runs, want] of cases) assert.equal(pdfItemsToLines(runs).map((l) => l.text).join(" | "), want, what);
});
