// The zones stage on small made pages: each case's pages in, each page's
// columns out (the lines of each zone by their text), and the title the file
// names outside its text.
import { test } from "node:test";
import assert from "node:assert/strict";
import { pageZones } from "./index.js";
import { page, body } from "../../../../tests/support/import/made-lines.js";
import { workCounted } from "../../../../tests/support/import/work-count.js";

const texts = (lines) => lines.map((l) => l.text);
/** A column's zones, each by its lines' texts, empty zones left out. */
function zonesOf(c) {
  if (c.kind === "side") return { side: texts(c.lines) };
  const all = {
    body: texts(c.body),
    head: c.referencesHead && c.referencesHead.text,
    references: texts(c.references),
    notes: c.notes && texts(c.notes.lines),
    sides: c.sides && c.sides.map((s) => texts(s.lines)),
  };
  return Object.fromEntries(Object.entries(all).filter(([, v]) => v && (!Array.isArray(v) || v.length)));
}

const small = { h: 9.6, drop: 11 };
/**
 * `n` entries numbered from `from`, each a line in the type of a page of 9-pt
 * text set at 12 points, over its address and its source in smaller type.
 */
const registerEntries = (from, n) =>
  Array.from({ length: n }, (_, k) => [
    [`[${from + k}] Marlow A. The tide register of Greyhaven [EB/OL]. (2019-03-${from + k})`, { drop: 24 }],
    [`https://example.org/registers/${from + k}`, { h: 9, drop: 16, x0: 380 }],
    [`Source: registers/${from + k}.pdf`, { h: 10, drop: 16, x0: 330 }],
  ]).flat();
const judgment = Array.from({ length: 9 }, (_, i) => `Line ${i} of the reasons given for the judgment here,`);
const aside = { x0: 56, h: 9 };
const wide = { x0: 220, xEnd: 540 };

const CASES = [
  ["running text is one body", [page(["A first line of the text that runs", "on to a second line and ends here."])], "", [
    [{ body: ["A first line of the text that runs", "on to a second line and ends here."] }],
  ]],
  ["small type set off at the foot, opening with a mark, is the footnote zone",
    [page([...body(4, "one"), ["1 A note that explains the first point.", { h: 9.6, drop: 30, x0: 82 }], ["and runs on to its second line.", small]])], "", [
    [{ body: body(4, "one"), notes: ["1 A note that explains the first point.", "and runs on to its second line."] }],
  ]],
  ["notes numbered 2) open the zone; a listing in small type over the notes stays in the text; a note broken off mid-sentence goes on at the next foot", [
    page([...body(4, "one"), ["1) 県の事務所には、戦後すぐの記録から保管されている。", { h: 8, drop: 20 }], ["2) 送付の方法は港によって異なり、郵便で送る港もあれば、港長が", { h: 8, drop: 9.5 }], ["自ら届ける港もある。なお、湾", { h: 8, drop: 9.5 }]]),
    page([...body(4, "two"), ['for line in open("register.csv"):', { h: 8, drop: 40, mono: true }], ["print(line)", { h: 8, drop: 9.5, mono: true, x0: 90 }], ["の奥の港の記録には、満潮の時刻が遅れて書かれている。", { h: 8, drop: 25 }]]),
  ], "", [
    [{ body: body(4, "one"), notes: ["1) 県の事務所には、戦後すぐの記録から保管されている。", "2) 送付の方法は港によって異なり、郵便で送る港もあれば、港長が", "自ら届ける港もある。なお、湾"] }],
    [{ body: [...body(4, "two"), 'for line in open("register.csv"):', "print(line)"], notes: ["の奥の港の記録には、満潮の時刻が遅れて書かれている。"] }],
  ]],
  ["a note that goes on at the next foot in lower case, in any script with case, opens the zone there though the page before ended its note with a stop", [
    page([...body(4, "one"), ["1 Подробнее см. отчёт конторы за 1950 г.", { h: 9.6, drop: 30, x0: 82 }]]),
    page([...body(4, "two"), ["и письма начальника порта за тот же год.", { h: 9.6, drop: 30 }]]),
  ], "", [
    [{ body: body(4, "one"), notes: ["1 Подробнее см. отчёт конторы за 1950 г."] }],
    [{ body: body(4, "two"), notes: ["и письма начальника порта за тот же год."] }],
  ]],
  ["a raised number is a note's mark only where its note stands at the page's foot, the first such mark taking it: a formula's exponent goes back into its line",
    [page([...body(2, "one"), ["(drawn by A. Marlow). The range is k (a + b), where", { noteMarks: [{ mark: "1", at: 32, after: "w" }, { mark: "2", at: 7, after: ")" }] }],
      ["the error grows as err, too, and (drawn by J. Penrose).", { noteMarks: [{ mark: "2", at: 33, after: "r" }, { mark: "3", at: 2, after: "e" }] }],
      ["1 Marlow kept the register.", { h: 9.6, drop: 30, x0: 82 }], ["3 Penrose drew the chart.", { h: 9.6, drop: 11, x0: 82 }]]),
    page([...body(4, "two"), ["and (drawn by A. Marlow), as s = (h − m), shows.", { noteMarks: [{ mark: "1", at: 25, after: "w" }, { mark: "3", at: 8, after: ")" }] }]]),
  ], "", [
    [{ body: [...body(2, "one"), "(drawn by A. Marlow). The range is k (a + b)², where", "the error grows as err², too, and (drawn by J. Penrose)."],
      notes: ["1 Marlow kept the register.", "3 Penrose drew the chart."] }],
    // No notes on this page: its raised numbers are no marks.
    [{ body: [...body(4, "two"), "and (drawn by A. Marlow¹), as s = (h − m)³, shows."] }],
  ]],
  ["a note in small type at the foot, not told apart from the text, still takes its mark",
    [page([...body(3, "one"), ["the pre-dependency failed. And the range is k (a + b), where", { noteMarks: [{ mark: "2", at: 33, after: "." }, { mark: "2", at: 7, after: ")" }] }],
      ...body(3, "two"), ["2 This can happen if the new version no longer pre-depends on it.", { h: 8, drop: 10, x0: 82 }]])], "", [
    [{ body: [...body(3, "one"), "the pre-dependency failed. And the range is k (a + b)², where", ...body(3, "two"), "2 This can happen if the new version no longer pre-depends on it."] }],
  ]],
  ["raised numbers whose notes stand under a Notes heading, on a later page, are marks; one without its note is put back",
    [page([...body(3, "one"), ["as the register says. The range is k (a + b), where", { noteMarks: [{ mark: "5", at: 31, after: "s" }, { mark: "2", at: 7, after: ")" }] }]]),
      page(["Notes", "5 The register of Greyhaven, 1950 to 1990.", "6 The chart of 1962."])], "", [
    [{ body: [...body(3, "one"), "as the register says. The range is k (a + b)², where"] }],
    [{ body: ["Notes", "5 The register of Greyhaven, 1950 to 1990.", "6 The chart of 1962."] }],
  ]],
  ["a slide shown a step at a time over pages in a row keeps its title and the lines it goes on with once, where first shown; the frame numbers go",
    [1, 2, 3, 4].map((k) => page([["Why the registers matter", { h: 14 }], ...["Every harbour keeps a register.", "The oldest go back to 1950.", "They show the channel.", "They are kept in ink."].slice(0, k), ["1 / 2", { drop: 120 }]]))
      .concat([page([["What we found", { h: 14 }], "The heights agree to within ten centimetres.", ["2 / 2", { drop: 120 }]])]), "", [
    [{ body: ["Why the registers matter", "Every harbour keeps a register."] }],
    [{ body: ["The oldest go back to 1950."] }],
    [{ body: ["They show the channel."] }],
    [{ body: ["They show the channel.", "They are kept in ink."] }],
    [{ body: ["What we found", "The heights agree to within ten centimetres."] }],
  ]],
  ["a table's cell wrapped at the hyphen of a compound the text prints whole keeps its hyphen in its row",
    [page([["Each gauge was read against the tide-gauge at the pier.", { xEnd: 400 }], ["Harbour Gauge", { drop: 28, cells: [[72, 120], [200, 240]] }],
      ["Greyhaven The tide-", { xEnd: 236, cells: [[72, 120], [200, 236]] }], ["gauge at the pier", { x0: 200, xEnd: 280 }]])], "", [
    [{ body: ["Each gauge was read against the tide-gauge at the pier.", "Harbour Gauge", "Greyhaven The tide-gauge at the pier"] }],
  ]],
  ["a graph's tick labels in small type at the foot open no notes",
    [page([...body(4, "one"), ["0 20 40 60 80", { h: 8, drop: 30, x0: 100 }], ["Figure 2: Readings of each hour.", { h: 8, drop: 10, x0: 100 }]])], "", [
    [{ body: [...body(4, "one"), "0 20 40 60 80", "Figure 2: Readings of each hour."] }],
  ]],
  ["a graph's upright axis drawn from the bottom up, each label a number, and the labels along its other axis are no column of their own",
    [page([...body(3, "one"), ["1950 1960 1970", { drop: 90, x0: 150 }], ["3", { drop: -8, x0: 140, xEnd: 146 }], ["3.5", { drop: -20, x0: 132, xEnd: 146 }],
      ["4", { drop: -20, x0: 140, xEnd: 146 }], ["4.5", { drop: -20, x0: 132, xEnd: 146 }], ["Figure 1: Highest tide of each decade.", { drop: 110 }], ...body(2, "two")])], "", [
    [{ body: [...body(3, "one"), "Figure 1: Highest tide of each decade.", ...body(2, "two")] }],
  ]],
  ["a table drawn column by column, its numbers rising evenly up the page, keeps them: each stands in a row",
    [page([...body(3, "one"), ["2", { drop: 90 }], ["4", { drop: -16 }], ["6", { drop: -16 }], ["Depth", { drop: -16 }],
      ["60", { drop: 48, x0: 160 }], ["52", { drop: -16, x0: 160 }], ["44", { drop: -16, x0: 160 }], ["Readings", { drop: -16, x0: 160 }],
      ["Body text two line a that runs on,", { drop: 80 }], ...body(4, "two").slice(1)])], "", [
    [{ body: [...body(3, "one"), "2"] }, { body: ["4"] }, { body: ["6"] }, { body: ["Depth", "60"] }, { body: ["52"] }, { body: ["44"] }, { body: ["Readings", ...body(4, "two")] }],
  ]],
  ["a line standing higher than the one before opens a column",
    [page([...body(3, "left"), ["Body text right line a at the top again,", { drop: -28, x0: 320 }], ["Body text right line b that runs on,", { x0: 320 }]])], "", [
    [{ body: body(3, "left") }, { body: ["Body text right line a at the top again,", "Body text right line b that runs on,"] }],
  ]],
  ["from the references heading on every line is references, without notes", [
    page([...body(3, "one"), ["References", { drop: 24 }], "Castell, M. (2019). The written record. Press.", ["of the appeal, second line of the entry.", { x0: 90 }]]),
    page(["Doe, J. (2020). Another entry.", ["1 Small type at the foot is no note here.", { h: 9.6, drop: 30 }]]),
  ], "", [
    [{ body: body(3, "one"), head: "References", references: ["Castell, M. (2019). The written record. Press.", "of the appeal, second line of the entry."] }],
    [{ references: ["Doe, J. (2020). Another entry.", "1 Small type at the foot is no note here."] }],
  ]],
  ["a line reading References set in bold in the body's type, at the text's step, starts the list",
    [page([...body(3, "one"), ["References", { bold: true }], "[1] M. Castell. The written record. Press, 2019.", "[2] A. Marlow. The tide register. Records, 1994."])], "", [
    [{ body: body(3, "one"), head: "References", references: ["[1] M. Castell. The written record. Press, 2019.", "[2] A. Marlow. The tide register. Records, 1994."] }],
  ]],
  ...["Literatura", "Literatur", "Literaturverzeichnis", "Bibliografia", "Bibliographie", "Références", "Referencias", "Riferimenti",
    "Список литературы", "참고문헌", "参考文献", "参 考 文 献"].map((head) => [
    `a heading reading ${head}, set off by space, starts the list`,
    [page([...body(3, "one"), [head, { drop: 28 }], "Castell, M. (2019). The written record. Press.", "Marlow, A. (1994). The tide register. Records."])], "", [
      [{ body: body(3, "one"), head, references: ["Castell, M. (2019). The written record. Press.", "Marlow, A. (1994). The tide register. Records."] }],
    ]]),
  ["a run of lines each opened by the next number in brackets, under no heading, is a references list; its lines go on in it",
    [page([...body(3, "one"), ["[1] A. Marlow. The tide register of Greyhaven. Records,", { h: 9.6, drop: 20 }], ["1994.", { h: 9.6, drop: 11, x0: 90 }],
      ["[2] J. Penrose. Gauges and their keepers. Studies 3, 2001.", { h: 9.6, drop: 11 }], ["[3] L. Fairweather. Kestrel Bay. Press, 2010.", { h: 9.6, drop: 11 }]]),
      page(["[4] T. Hale. Reading a float gauge. Practice 8, 1987.", "[5] R. Castell. The quarter-metre scale. Records 19, 2001."])], "", [
      [{ body: body(3, "one"), references: ["[1] A. Marlow. The tide register of Greyhaven. Records,", "1994.", "[2] J. Penrose. Gauges and their keepers. Studies 3, 2001.",
        "[3] L. Fairweather. Kestrel Bay. Press, 2010."] }],
      [{ references: ["[4] T. Hale. Reading a float gauge. Practice 8, 1987.", "[5] R. Castell. The quarter-metre scale. Records 19, 2001."] }],
    ]],
  ["a run of numbered entries under no heading, each opened by a line in type larger than the addresses under it, is one list: an entry's line ends none",
    [page([...body(3, "one").map((text) => [text, { h: 9, drop: 11 }]), ...registerEntries(10, 4)])], "", [
      [{ body: body(3, "one"), references: registerEntries(10, 4).map(([text]) => text) }],
    ]],
  ["two numbers in brackets opening lines are no list; nor are numbers that do not follow each other",
    [page([...body(3, "one"), "[1] A first remark on the records.", "[2] A second remark on them.", "[4] A remark out of turn.", "[3] And another one."])], "", [
      [{ body: [...body(3, "one"), "[1] A first remark on the records.", "[2] A second remark on them.", "[4] A remark out of turn.", "[3] And another one."] }],
    ]],
  ["a list ended by a heading in larger type, and another list under a heading after it on the same page, are two lists",
    [page([...body(3, "one"), ["Literatura", { drop: 28 }], "Marlow, A. (1994). The tide register. Records.", ["Pegelbücher dreier Häfen", { h: 16, drop: 30 }],
      "Body text of the next paper that runs on to its end.", ["Literaturverzeichnis", { drop: 28 }], "Hale, T. (1987). Einen Pegel ablesen. Practice."])], "", [
      [{ body: body(3, "one"), head: "Literatura", references: ["Marlow, A. (1994). The tide register. Records."] },
        { body: ["Pegelbücher dreier Häfen", "Body text of the next paper that runs on to its end."], head: "Literaturverzeichnis", references: ["Hale, T. (1987). Einen Pegel ablesen. Practice."] }],
    ]],
  ["a line reading References in a table's first cell, wrapped, joins its row and starts no list",
    [page([...body(3, "one"), "References", ["Number", { xEnd: 110 }], ["Harbour Years", { drop: -14, x0: 200, cells: [[200, 250], [300, 360]] }],
      ["1 Greyhaven 1950", { cells: [[72, 80], [200, 260], [300, 330]] }], "The text after the table goes on here."])], "", [
    [{ body: [...body(3, "one"), "References Number Harbour Years", "1 Greyhaven 1950", "The text after the table goes on here."] }],
  ]],
  ["a table row whose middle cell wraps over two lines, its later cells drawn after it on its baseline as a line of cells, is one line",
    [page([...body(3, "one"), ["Harbour Gauge Year Notes", { drop: 28, cells: [[72, 110], [150, 180], [210, 232], [260, 290]] }],
      ["Saltmouth Pressure", { cells: [[72, 118], [150, 190]] }], ["gauge", { x0: 150, xEnd: 176 }], ["1952 Read daily", { drop: -14, x0: 210, cells: [[210, 232], [260, 306]] }],
      ["Corran Float gauge 1953 Read daily", { drop: 28, cells: [[72, 104], [150, 204], [210, 232], [260, 306]] }]])], "", [
    [{ body: [...body(3, "one"), "Harbour Gauge Year Notes", "Saltmouth Pressure gauge 1952 Read daily", "Corran Float gauge 1953 Read daily"] }],
  ]],
  ["a contents entry wrapped under its number, its leaders on its last line, is no table row: its lines stay as set",
    [page([["Contents", { h: 16 }], ["1.3 The old registers kept at the county office, with the", { drop: 24, cells: [[72, 88], [100, 420]] }],
      ["readings of the three harbours and the names of their", { x0: 100, xEnd: 400 }], ["keepers 3", { x0: 100, xEnd: 440, contentsEntry: true, cells: [[100, 140], [434, 440]] }],
      ["1.4 Gauges 4", { xEnd: 440, contentsEntry: true, cells: [[72, 88], [100, 140], [434, 440]] }]])], "", [
    [{ body: ["Contents", "1.3 The old registers kept at the county office, with the", "readings of the three harbours and the names of their", "keepers 3", "1.4 Gauges 4"] }],
  ]],
  ["notes numbered in the digits of the text's script open the zone, and a raised number of such digits is a mark where its note is there",
    [page([...body(3, "one"), ["تحفظ سجلات المد في أرشيف المقاطعة مع سائر أوراق", { noteMarks: [{ mark: "١", at: 14, after: "ة" }, { mark: "٣", at: 6, after: "ر" }] }],
      ["١ الأرشيف مفتوح في أيام العمل من كل أسبوع.", { h: 9.6, drop: 30, x0: 82 }], ["٢ تحفظ النسخة الثانية في الميناء.", { h: 9.6, drop: 11, x0: 82 }]])], "", [
    [{ body: [...body(3, "one"), "تحفظ سجلات المد في أرشيف المقاطعة مع سائر٣ أوراق"],
      notes: ["١ الأرشيف مفتوح في أيام العمل من كل أسبوع.", "٢ تحفظ النسخة الثانية في الميناء."] }],
  ]],
  ["a copyright notice in small type at the first page's foot, set flush and without a mark, is with the notes; small type there without one stays in the text",
    [page([...body(4, "one"), ["© 2023 The Harbour Board. This work is licensed under a Creative", { h: 9.6, drop: 30 }], ["Commons licence. Permission to copy is granted.", { h: 9.6, drop: 10 }]]),
      page([...body(4, "two"), ["The harbour board keeps the registers of the coast in its", { h: 9.6, drop: 30 }], ["office at Greyhaven, where anyone may read them.", { h: 9.6, drop: 10 }]])], "", [
    [{ body: body(4, "one"), notes: ["© 2023 The Harbour Board. This work is licensed under a Creative", "Commons licence. Permission to copy is granted."] }],
    [{ body: [...body(4, "two"), "The harbour board keeps the registers of the coast in its", "office at Greyhaven, where anyone may read them."] }],
  ]],
  ["a line reading References in the text's own type, at the line step, starts no list",
    [page([...body(3, "one"), "References", "Body text after it runs on to its end."])], "", [
    [{ body: [...body(3, "one"), "References", "Body text after it runs on to its end."] }],
  ]],
  ["the list ends at a heading in larger type: an appendix after it is text again",
    [page([...body(3, "one"), ["References", { drop: 28 }], "Castell, M. (2019). The written record. Press.",
      ["A The survey form", { h: 16, drop: 30 }], "Body text of the appendix that runs on to its end."])], "", [
    [{ body: body(3, "one"), head: "References", references: ["Castell, M. (2019). The written record. Press."] },
      { body: ["A The survey form", "Body text of the appendix that runs on to its end."] }],
  ]],
  ["a list carried to the next page ends at a paragraph of prose, set in, running to the edge", [
    page([...body(3, "one"), ["References", { drop: 28 }], "Castell, M. (2019). The written record of the appeal courts of the northern circuit, Press."]),
    page(["Doe, J. (2020). Another entry that runs to the edge of the column as entries do here, on.",
      ...["Most forms came back within a month, and two harbours sent their registers themselves,",
        "instead of the form, and the readings in them were copied out by hand before the registers",
        "were returned to the harbour masters who had sent them to the office of the county in",
        "the same post."].map((t, i) => [t, { x0: i ? 72 : 90, xEnd: i < 3 ? 512 : 160 }])]),
  ], "", [
    [{ body: body(3, "one"), head: "References", references: ["Castell, M. (2019). The written record of the appeal courts of the northern circuit, Press."] }],
    [{ references: ["Doe, J. (2020). Another entry that runs to the edge of the column as entries do here, on."] },
      { body: ["Most forms came back within a month, and two harbours sent their registers themselves,", "instead of the form, and the readings in them were copied out by hand before the registers",
        "were returned to the harbour masters who had sent them to the office of the county in", "the same post."] }],
  ]],
  ["a running head and the page numbers go", ["one", "two", "three"].map((tag, n) =>
    page(["The Journal of Written Records", ...body(8, tag), [String(n + 1), { drop: 30, x0: 300 }]])), "", [
    [{ body: body(8, "one") }], [{ body: body(8, "two") }], [{ body: body(8, "three") }],
  ]],
  ["a narrow column drawn before the text beside it is a side column",
    [page([["Article info", aside], ["Received 1 May", aside], ["Accepted 2 June", aside],
      ["Abstract text that runs wide across the page beside the notes,", { ...wide, drop: -28 }],
      ["and on to a second line of the abstract beside them.", wide], ["A third line of the abstract that ends.", wide]])], "", [
    [{ side: ["Article info", "Received 1 May", "Accepted 2 June"] },
      { body: ["Abstract text that runs wide across the page beside the notes,", "and on to a second line of the abstract beside them.", "A third line of the abstract that ends."] }],
  ]],
  ["a paragraph number in the right margin goes in front of its line",
    [page(judgment.map((t) => [t, { xEnd: 520 }])).flatMap((l, i) => (i === 4 ? [l, { text: "12", y: l.y, x0: 540, xEnd: 552, height: 12 }] : [l]))], "", [
    [{ body: judgment.map((t, i) => (i === 4 ? "[12] " + t : t)) }],
  ]],
  ["a database's cover sheet goes and names the title",
    [page(["The Written Record", "Author(s): Mira Castell", "JSTOR is a not-for-profit service that helps scholars"]), page(["The article itself begins on this page."])], "The Written Record", [
    [{ body: ["The article itself begins on this page."] }],
  ]],
  ["a browser's print stamp goes and names the title",
    [page(["12/3/2024, 10:15 AM The Written Record", "The article itself begins on this page."])], "The Written Record", [
    [{ body: ["The article itself begins on this page."] }],
  ]],
];

test("the zones of small made pages", () => {
  for (const [what, pages, title, want] of CASES) {
    const zoned = pageZones(workCounted(pages).pages);
    assert.equal(zoned.title, title, what);
    assert.deepEqual(zoned.pages.map((columns) => columns.map(zonesOf)), want, what);
  }
});

test("the document's body type and line step are its prose's: a listing and the space between paragraphs left out", () => {
  const prose = (n, drop = 12) => Array.from({ length: n }, (_, i) => [`Prose line ${i} that runs on to the column's right edge`, { h: 10, drop, xEnd: 512 }]);
  const code = (n) => Array.from({ length: n }, (_, i) => [`x${i} = read(${i})`, { h: 8, drop: 9.5, mono: true, x0: 90 }]);
  const short = ["The paragraph ends here.", { h: 10, drop: 12, xEnd: 200 }];
  const CASES = [
    ["a listing in smaller code type, longer than the prose above it", [page([...prose(3), short, ...code(12), ...prose(3), short])], { bodyHeight: 10, lineStep: 12 }],
    ["a paragraph, then items of a line each set apart by space", [page([...prose(3), short, ...[1, 2, 3, 4, 5].map((n) => [`• Item ${n}`, { h: 10, drop: 18, xEnd: 200 }])])],
      { bodyHeight: 10, lineStep: 12 }],
  ];
  for (const [what, pages, want] of CASES) {
    const { bodyHeight, lineStep } = pageZones(pages).stats;
    assert.deepEqual({ bodyHeight, lineStep: Math.round(lineStep * 10) / 10 }, want, what);
  }
});
