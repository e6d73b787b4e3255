import { test } from "node:test";
import assert from "node:assert/strict";
import { pdfItemsToLines } from "../lines.js";
import { linesToParaBlocks } from "../index.js";
import { isTightNumberedHeading } from "../headings/index.js";
import { run, line } from "../../../../tests/support/import/made-lines.js";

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

test("a heading numbered tight against its words stands apart by type or space; a sentence that opens with a number does not", () => {
  const block = (text, extra = {}) => ({ text, lines: 1, height: 10.5, x0: 56.7, ...extra });
  const cases = [
    [block("2.4文件", { spaceAbove: true }), true],
    [block("3选项", { height: 12 }), true], // a size larger
    [block("2.4文件"), false], // in the text's own type, without space above
    [block("3个月后，密码过期", { spaceAbove: true }), false],
    [block("2024年的版本", { spaceAbove: true }), false],
    [block("2.4文件", { spaceAbove: true, lines: 2 }), false],
    // Words of any script: Cyrillic, Hangul, Greek; Latin ones as a capitalised word, not a unit or a dimension.
    [block("2.4Файлы", { spaceAbove: true }), true],
    [block("3파일 목록", { spaceAbove: true }), true],
    [block("1Εισαγωγή", { spaceAbove: true }), true],
    [block("2.1Files", { spaceAbove: true }), true],
    [block("3D printing", { spaceAbove: true }), false],
    [block("5GHz band", { spaceAbove: true }), false],
    [block("2nd edition", { spaceAbove: true }), false],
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
    // a sentence ending in its script's stop
    [body("The text before it ends here and", 580), short("then stops.", 568), short("नीचे दी गई तालिका देखें।", 540), body("तालिका में हर बंदरगाह के रजिस्टर और उनके वर्ष दिए गए हैं और", 528)],
    [body("The text before it ends here and", 580), short("then stops.", 568), short("Տես ստորև բերված աղյուսակը։", 540), body("Աղյուսակում նշված են բոլոր նավահանգիստների մատյանները և", 528)],
    [body("The text before it ends here and", 580), short("then stops.", 568), short("انظر الجدول أدناه؛", 540), body("يضم الجدول سجلات كل الموانئ وسنواتها كما وردت في الأرشيف", 528)],
  ]) assert.ok(!linesToParaBlocks(lines, stats).some((b) => b.subheading), lines[2].text);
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

test("a web address set in a code font is the paragraph's where it goes on from the line before or opens a line at the edge; set in as a display, it stands apart", () => {
  const cases = [
    ["a line that is an address, broken after a hyphen before a capital",
      [["The build notes are at", {}], ["https://wiki.example.org/w/Building-on-", { mono: true }], ["Linux-(Debian) with the others.", {}]],
      ["The build notes are at https://wiki.example.org/w/Building-on-Linux-(Debian) with the others."]],
    ["an address over three lines, its middle a line of its own",
      [["and kept in the folder https:", {}], ["//files.example.org/offices/Harbour_", { mono: true }], ["Icon_Library/index.html beside the other", {}]],
      ["and kept in the folder https://files.example.org/offices/Harbour_Icon_Library/index.html beside the other"]],
    ["after a slash, the next line's first word an address's too",
      [["The scans of every register are listed at", {}], ["https://example.org/harbour/drawings/", { mono: true }], ["Project/Greyhaven/scans.html for anyone who", {}]],
      ["The scans of every register are listed at https://example.org/harbour/drawings/Project/Greyhaven/scans.html for anyone who"]],
    ["an address set in on a line of its own",
      [["can be found at the URL", {}], ["https://CRAN.R-project.org/", { mono: true, x0: 100 }], ["and is mirrored daily to many sites around the world.", {}]],
      ["can be found at the URL", "https://CRAN.R-project.org/", "and is mirrored daily to many sites around the world."]],
    ["code is still code", [["The listing reads", {}], ["make install", { mono: true }], ["and then it is done.", {}]], ["The listing reads", "make install", "and then it is done."]],
  ];
  for (const [what, rows, want] of cases) {
    const lines = rows.map(([text, o], k) => ({ ...line(text, 500 - 13.5 * k, { height: 10.9, x0: o.x0 ?? 72 }), ...(o.mono ? { mono: true } : {}) }));
    assert.deepEqual(linesToParaBlocks(lines, { bodyHeight: 10.9, lineStep: 13.5 }).map((b) => b.text), want, what);
  }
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

test("a head set letter-spaced over two lines is one head; two such heads apart stay two", () => {
  // Title lines in type 16 at its line step of 19, each word a run of letters the library set apart.
  const title = (words, y, x = 60) =>
    words.map((wd) => {
      const w = wd.length * 13;
      const r = { ...run([...wd].join(" "), x, y, { h: 16, w }), fontName: "bf" };
      x += w + 14;
      return r;
    });
  const text = (y) => ({ ...run("The gauges of the coast are read every day by the harbour master.", 56.7, y, { h: 10 }), fontName: "rm" });
  const blocksOf = (ys, second = ["NORTHERN", "COAST"]) => {
    const lines = pdfItemsToLines([...title(["TIDE", "GAUGES", "OF", "THE"], ys[0]), ...title(second, ys[1]), text(ys[2]), text(ys[2] - 12)]);
    return linesToParaBlocks(lines, { bodyHeight: 10, lineStep: 12 }).map((b) => b.text);
  };
  assert.deepEqual(blocksOf([700, 681, 650]), ["TIDE GAUGES OF THE NORTHERN COAST", "The gauges of the coast are read every day by the harbour master. The gauges of the coast are read every day by the harbour master."]);
  assert.deepEqual(blocksOf([700, 681, 650], ["NORTHERN", "COAST", "AND", "ITS", "HARBOURS"])[0], "TIDE GAUGES OF THE NORTHERN COAST AND ITS HARBOURS");
  assert.deepEqual(blocksOf([700, 640, 610]).slice(0, 2), ["TIDE GAUGES OF THE", "NORTHERN COAST"]);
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

test("a right-to-left column's paragraphs open at a line set in from the right edge, or after a last line that stops short of the left edge", () => {
  // Lines from x0 to xEnd, top down at a step of 14; the column's text runs from 100 to 500.
  const rows = (specs) => specs.map(([text, x0, xEnd], i) => line(text, 700 - 14 * i, { x0, xEnd }));
  const cases = [
    ["a first line set in from the right", rows([
      ["تحفظ سجلات المد في أرشيف المقاطعة مع سائر أوراق", 100, 482], ["الميناء في كل شهر.", 300, 500],
      ["يرسل السجل إلى المكتب في نهاية كل شهر، وتنسخ", 100, 482], ["صفحاته مرتين قبل أن تعاد إلى الميناء في", 100, 500], ["آخر الشهر.", 250, 500],
    ]), ["تحفظ سجلات المد في أرشيف المقاطعة مع سائر أوراق الميناء في كل شهر.", "يرسل السجل إلى المكتب في نهاية كل شهر، وتنسخ صفحاته مرتين قبل أن تعاد إلى الميناء في آخر الشهر."]],
    ["no indent: a last line that stops short of the left edge ends its paragraph", rows([
      ["היומנים של כל הנמלים נשמרים בארכיון המחוז", 100, 500], ["יחד עם שאר המסמכים.", 300, 500],
      ["בסוף כל חודש נשלח היומן למשרד, ושם", 100, 500], ["מעתיקים את דפיו פעמיים לפני שהוא", 100, 500], ["חוזר לנמל.", 320, 500],
    ]), ["היומנים של כל הנמלים נשמרים בארכיון המחוז יחד עם שאר המסמכים.", "בסוף כל חודש נשלח היומן למשרד, ושם מעתיקים את דפיו פעמיים לפני שהוא חוזר לנמל."]],
    ["a paragraph's last line, short at the left, goes on after a line that ends a sentence", rows([
      ["تحفظ سجلات المد في أرشيف المقاطعة مع سائر أوراق", 100, 482], ["الميناء. وتنسخ صفحاته مرتين قبل أن تعاد إلى المكتب.", 100, 500], ["ثم ترسل.", 300, 500],
    ]), ["تحفظ سجلات المد في أرشيف المقاطعة مع سائر أوراق الميناء. وتنسخ صفحاته مرتين قبل أن تعاد إلى المكتب. ثم ترسل."]],
  ];
  for (const [what, lines, want] of cases) {
    const blocks = linesToParaBlocks(lines, { bodyHeight: 12, lineStep: 14 });
    assert.deepEqual(blocks.map((b) => b.text), want, what);
    // Read mirrored, the blocks keep the page's places: the first line's start, the last line's end.
    assert.deepEqual(blocks.map((b) => [b.x0, b.xEnd]), blocks.map((b) => [lines[b.line].x0, lines[b.line + b.lines - 1].xEnd]), what);
  }
});

test("a page's step is that of its own running lines; with too few, the tighter of the page's and the document's", () => {
  // A double-spaced page (28) in a document whose body step is 14: its lines run on to the edge at 28, one paragraph.
  const spaced = (n, from = 700) => Array.from({ length: n }, (_, i) => line(`line ${i} of the text that runs on`, from - i * 28));
  assert.equal(linesToParaBlocks(spaced(5), { bodyHeight: 12, lineStep: 14 }).length, 1);
  // Space of a line and a half of its own step still parts its paragraphs.
  assert.equal(linesToParaBlocks([...spaced(4), ...spaced(4, 700 - 3 * 28 - 42)], { bodyHeight: 12, lineStep: 14 }).length, 2);
  // Two lines say nothing of the page's step: the document's decides, and a drop of 28 breaks.
  const lines = [line("one two three", 700), line("four five six", 672)];
  assert.equal(linesToParaBlocks(lines, { bodyHeight: 12, lineStep: 14 }).length, 2);
  assert.equal(linesToParaBlocks(lines, { bodyHeight: 12 }).length, 1);
  // Without steps or document figures the step is 1.4 × body height.
  assert.equal(linesToParaBlocks([line("one", 700)], {}).length, 1);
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
  // A lettered item opens a sentence in any script with case.
  assert.deepEqual(heading("2. Procedure", "a) the records are checked each month,"), ["came before it.", "2. Procedure", "a) the records are checked each month, and so on."]);
  assert.deepEqual(heading("2. Порядок работы", "а) записи сверяют каждый месяц,"), ["came before it.", "2. Порядок работы", "а) записи сверяют каждый месяц, and so on."]);
  assert.deepEqual(heading("2. Διαδικασία", "β) οι εγγραφές ελέγχονται κάθε μήνα,"), ["came before it.", "2. Διαδικασία", "β) οι εγγραφές ελέγχονται κάθε μήνα, and so on."]);
  // A list of short numbered lines is no heading.
  const list = linesToParaBlocks(
    [line("came before it.", 712, { xEnd: 322 }), line("1. One short item", 700, { xEnd: 160 }), line("2. Another short item", 688, { xEnd: 170 }), line("and a line of prose to the column's edge.", 676, { xEnd: 322 })],
    { bodyHeight: 10, lineStep: 12 },
  );
  assert.equal(list.length, 1);
});
