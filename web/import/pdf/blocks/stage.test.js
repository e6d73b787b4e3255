// The blocks stage on small made columns: each case's columns in (as the
// zones stage gives them), each column's blocks out, each by its text and
// its kind: a heading, a float ("table", "caption", "box", "side"), code, a
// contents entry, a references entry, or running text ("").
import { test } from "node:test";
import assert from "node:assert/strict";
import { zoneBlocks } from "./index.js";
import { page } from "../../../../tests/support/import/made-lines.js";
import { documentWords } from "../../shared/index.js";

const stats = { bodyHeight: 12, lineStep: 14, monoBody: false, words: new Set(), edges: { left: 72, right: 512 } };
const column = (lines, more = {}) => ({ kind: "column", body: lines, referencesHead: null, references: [], sides: undefined, notes: null, ...more });
const kindOf = (b) => (b.heading ? "heading" : b.float || (b.code ? "code" : b.contentsEntry ? "contents" : b.page === undefined ? "entry" : ""));
const cells = (...xs) => ({ cells: xs.map((x) => [x, x + 28]) });
const code = { mono: true, x0: 90 };

const CASES = [
  ["lines running on make one block", [column(page(["A first line of the text that runs", "on to a second line and ends here."]))], [
    [["A first line of the text that runs on to a second line and ends here.", ""]],
  ]],
  ["space above opens a block", [column(page(["A first paragraph that ends here.", ["A second paragraph after a gap.", { drop: 28 }]]))], [
    [["A first paragraph that ends here.", ""], ["A second paragraph after a gap.", ""]],
  ]],
  ["a numbered heading in body type stands alone above its paragraph",
    [column(page(["The text before it ends here.", ["2. Methods", { drop: 28, xEnd: 160 }],
      ["The text begins here and runs on to the edge of the column,", { xEnd: 512 }], ["and ends on its second line.", { xEnd: 300 }]]))], [
    [["The text before it ends here.", ""], ["2. Methods", "heading"], ["The text begins here and runs on to the edge of the column, and ends on its second line.", ""]],
  ]],
  ["a line in larger type is a heading", [column(page([["The Written Record", { h: 18, drop: 28 }], "The text begins here and runs on."]))], [
    [["The Written Record", "heading"], ["The text begins here and runs on.", ""]],
  ]],
  ["a caption is a float of its own",
    [column(page(["The text ends before the figure.", ["Figure 1: The record as it was kept.", { drop: 28 }], ["The text goes on after it.", { drop: 28 }]]))], [
    [["The text ends before the figure.", ""], ["Figure 1: The record as it was kept.", "caption"], ["The text goes on after it.", ""]],
  ]],
  ["rows of cells that line up are a table, a block a row",
    [column(page([["Name Value Error", cells(72, 200, 300)], ["Alpha 0.51 0.73", cells(72, 200, 300)], ["Beta 0.62 0.84", cells(72, 200, 300)]]))], [
    [["Name Value Error", "table"], ["Alpha 0.51 0.73", "table"], ["Beta 0.62 0.84", "table"]],
  ]],
  ["a table whose numbers are set flush right, at the text's step, is its rows: the paragraph after it opens after its last row",
    [column(page([["The registers hold so many readings.", { xEnd: 300 }], ["Harbour Readings", { xEnd: 190, cells: [[72, 120], [142, 190]] }],
      ["Greyhaven 3,652", { xEnd: 190, cells: [[72, 128], [164, 190]] }], ["Kestrel Bay 912", { xEnd: 190, cells: [[72, 132], [172, 190]] }],
      ["Saltmouth 1,460", { xEnd: 190, cells: [[72, 126], [164, 190]] }], ["This report compares the registers of three harbours", { x0: 90, xEnd: 512 }],
      ["over ten years, each read twice.", { xEnd: 260 }], ["Where two readings differed the page was read again.", { x0: 90, xEnd: 500 }]]))], [
    [["The registers hold so many readings.", ""], ["Harbour Readings", "table"], ["Greyhaven 3,652", "table"], ["Kestrel Bay 912", "table"], ["Saltmouth 1,460", "table"],
      ["This report compares the registers of three harbours over ten years, each read twice.", ""], ["Where two readings differed the page was read again.", ""]],
  ]],
  ["a row whose cells the text layer ran together, each of its cells starting where one of the heading row's does, is a row of the table",
    [column(page(["The text ends before the table.", ["Harbour Gauge Year Notes", { drop: 28, cells: [[72, 110], [150, 180], [210, 232], [260, 290]] }],
      ["Greyhaven Float gauge 1950 Read twice a day", { cells: [[72, 118], [150, 232], [260, 340]] }], ["Kestrel Bay Tide staff 1951 Read daily", { cells: [[72, 124], [150, 190], [210, 232], [260, 306]] }],
      ["The text goes on after it.", { drop: 28 }]]))], [
    [["The text ends before the table.", ""], ["Harbour Gauge Year Notes", "table"], ["Greyhaven Float gauge 1950 Read twice a day", "table"],
      ["Kestrel Bay Tide staff 1951 Read daily", "table"], ["The text goes on after it.", ""]],
  ]],
  ["two lines of justified prose with a wide word gap, both ending at the column's edge, are no table",
    [column(page([["A narrow column sets its words wide apart", { xEnd: 512, cells: [[72, 300], [330, 512]] }],
      ["where a long word would not fit on the line", { xEnd: 512, cells: [[72, 320], [345, 512]] }], ["and then it ends.", { xEnd: 200 }]]))], [
    [["A narrow column sets its words wide apart where a long word would not fit on the line and then it ends.", ""]],
  ]],
  ["a graph's tick labels above its caption are no paragraphs, below running text too",
    [column(page(["The text ends before the graph.", ["4", { drop: 28, x0: 120 }], ["2", { drop: 28, x0: 120 }], ["0", { drop: 28, x0: 120 }],
      ["1950 1960 1970", { x0: 130, ...cells(130, 200, 270) }], ["Figure 1: Highest tide of each decade.", { drop: 24, x0: 100 }], ["The text goes on after it.", { drop: 28 }]]))], [
    [["The text ends before the graph.", ""], ["Figure 1: Highest tide of each decade.", "caption"], ["The text goes on after it.", ""]],
  ]],
  ["a table set in from the text's edge leaves the margin where the text starts: an indent after it opens a paragraph",
    [column(page([["Table 1: Readings of each month.", { x0: 100 }], ["Month Readings Missing", { x0: 130, ...cells(130, 220, 300) }],
      ["January 62 0", { x0: 130, ...cells(130, 220, 300) }], ["February 56 1", { x0: 130, ...cells(130, 220, 300) }], ["March 62 2", { x0: 130, ...cells(130, 220, 300) }],
      ["A reading was missing only when the gauge", { drop: 28, x0: 90 }], "was under repair or when the harbour", "was closed by a storm.", ["The graph shows that the highest tide", { x0: 90 }], "rose a little, then held."]))], [
    [["Table 1: Readings of each month.", "caption"], ["Month Readings Missing", "table"], ["January 62 0", "table"], ["February 56 1", "table"], ["March 62 2", "table"],
      ["A reading was missing only when the gauge was under repair or when the harbour was closed by a storm.", ""], ["The graph shows that the highest tide rose a little, then held.", ""]],
  ]],
  ["table rows numbered like sections are rows, no headings",
    [column(page(["The text ends before the table.", ["2.1 Greyhaven 0.51 0.73", { drop: 28, x0: 120, ...cells(120, 240, 300) }],
      ["2.2 Saltmouth 0.48 0.70", { x0: 120, ...cells(120, 240, 300) }], ["The text goes on after it.", { drop: 28 }]]))], [
    [["The text ends before the table.", ""], ["2.1 Greyhaven 0.51 0.73", "table"], ["2.2 Saltmouth 0.48 0.70", "table"], ["The text goes on after it.", ""]],
  ]],
  ["a section's number and name over its first subsection's, in two sizes, are two headings, no table",
    [column(page([["3.4 Commands", { h: 16, drop: 28, ...cells(72, 110) }], ["3.4.1 Constants", { h: 14, drop: 24, ...cells(72, 110) }],
      ["The text begins here and runs on to the edge.", { drop: 22 }]]))], [
    [["3.4 Commands", "heading"], ["3.4.1 Constants", "heading"], ["The text begins here and runs on to the edge.", ""]],
  ]],
  ["the items of a numbered list after its lead-in are no headings; a heading after the list is",
    [column(page(["To read a gauge:", ["1. Wipe the glass.", { x0: 90, drop: 24 }], ["2. Read the scale.", { x0: 90, drop: 24 }], ["3. Write the hour", { x0: 90, drop: 24 }],
      ["2 Readings", { h: 16, drop: 28 }], "The readings of the year are given below."]))], [
    [["To read a gauge:", ""], ["1. Wipe the glass.", ""], ["2. Read the scale.", ""], ["3. Write the hour", ""], ["2 Readings", "heading"], ["The readings of the year are given below.", ""]],
  ]],
  ["items opening with a number in brackets or a circled one, after a lead-in, are an item a paragraph, each line running to the edge",
    [column(page([["读潮汐表时，表中每行各栏的含义如下：", { xEnd: 512 }], ["（1）日期栏按公历记日，农历日子另用小字注在日期右侧；", { xEnd: 512 }],
      ["（2）时刻栏记高潮和低潮的时刻，每天通常有两次高潮，也有", { xEnd: 512 }], ["只出现一次的日子，表中另一格留空；", { xEnd: 512 }],
      ["（3）高度栏的读数以米为单位，从海图基准面起算。", { xEnd: 512 }], ["①日期栏按公历记日，农历日子另用小字注在日期的右侧；", { xEnd: 512 }],
      ["②高度栏的读数以米为单位，从海图的基准面起算。", { xEnd: 512 }]])),
    column(page([["The gauge is read in two steps, each of them done with care:", { xEnd: 512 }],
      ["(1) Wipe the glass of the gauge and wait for the water to be still.", { xEnd: 512 }],
      ["(2) Read the scale where the water meets it, to the nearest centimetre.", { xEnd: 512 }]]))], [
    [["读潮汐表时，表中每行各栏的含义如下：", ""], ["（1）日期栏按公历记日，农历日子另用小字注在日期右侧；", ""],
      ["（2）时刻栏记高潮和低潮的时刻，每天通常有两次高潮，也有只出现一次的日子，表中另一格留空；", ""], ["（3）高度栏的读数以米为单位，从海图基准面起算。", ""],
      ["①日期栏按公历记日，农历日子另用小字注在日期的右侧；", ""], ["②高度栏的读数以米为单位，从海图的基准面起算。", ""]],
    [["The gauge is read in two steps, each of them done with care:", ""], ["(1) Wipe the glass of the gauge and wait for the water to be still.", ""],
      ["(2) Read the scale where the water meets it, to the nearest centimetre.", ""]],
  ]],
  ["a list run into its sentence stays one paragraph where a line opens with one of its items",
    [column(page([["表中各栏依次记有以下几项：（1）日期；（2）时刻；", { xEnd: 512 }], ["（3）高度；（4）备注。各栏之间用细线分开，读时应逐行核对。", { xEnd: 400 }]]))], [
    [["表中各栏依次记有以下几项：（1）日期；（2）时刻；（3）高度；（4）备注。各栏之间用细线分开，读时应逐行核对。", ""]],
  ]],
  ["the heads of an empty section and the next, numbered in a row, stay headings",
    [column(page(["The text ends here.", ["2. (Deleted)", { drop: 28 }], ["3. Access to images", { drop: 28 }], ["The images of a package are kept in one place.", { drop: 28 }]]))], [
    [["The text ends here.", ""], ["2. (Deleted)", "heading"], ["3. Access to images", "heading"], ["The images of a package are kept in one place.", ""]],
  ]],
  ["a line in larger type set in under a line that introduces it is a sample on display, no heading",
    [column(page(["The scales of the harbours are printed", "in three sizes:", ["Large print for the wall", { h: 16, drop: 18, x0: 120 }], ["Normal print for the office", { x0: 120 }],
      ["The scales of the office are kept dry", { drop: 28 }], "and clean."]))], [
    [["The scales of the harbours are printed in three sizes:", ""], ["Large print for the wall", ""], ["Normal print for the office", ""], ["The scales of the office are kept dry and clean.", ""]],
  ]],
  ["a run-in head in a font of its own is a heading in any script",
    [column(page(["The text before it ends here.", ["Методы измерения Уровень воды читали каждый час по рейке.", { lead: "Методы измерения", drop: 28 }],
      ["Μέθοδοι μέτρησης Η στάθμη διαβάστηκε κάθε ώρα.", { lead: "Μέθοδοι μέτρησης", drop: 28 }]]))], [
    [["The text before it ends here.", ""], ["Методы измерения", "heading"], ["Уровень воды читали каждый час по рейке.", ""],
      ["Μέθοδοι μέτρησης", "heading"], ["Η στάθμη διαβάστηκε κάθε ώρα.", ""]],
  ]],
  ["a short line with space above, heading the paragraph under it, is a subheading in any script",
    [column(page(["The text before it ends here and goes on to the edge of the column,", "then stops.",
      ["Измерение уровня", { drop: 28 }], ["Уровень воды читали каждый час по рейке у причала, и записывали", { xEnd: 512 }], ["в журнал.", { xEnd: 140 }]]))], [
    [["The text before it ends here and goes on to the edge of the column, then stops.", ""], ["Измерение уровня", "heading"],
      ["Уровень воды читали каждый час по рейке у причала, и записывали в журнал.", ""]],
  ]],
  ["a heading and its first subheading in one type, one under the other, are two headings; a title over two lines is one",
    [column(page([["Tide Gauges on the", { h: 18 }], ["Northern Coast", { h: 18, drop: 22 }], ["2 Readings", { h: 15, drop: 28 }], ["2.1 Monthly means", { h: 15, drop: 16 }],
      ["The readings of each month are summed.", { drop: 17 }]]))], [
    [["Tide Gauges on the Northern Coast", "heading"], ["2 Readings", "heading"], ["2.1 Monthly means", "heading"], ["The readings of each month are summed.", ""]],
  ]],
  ["lines in a code font are kept line by line",
    [column(page(["The listing below reads so:", ["int main(void)", code], ["{", code], ["return 0;", code], ["}", code]]))], [
    [["The listing below reads so:", ""], ["int main(void)", "code"], ["{", "code"], ["return 0;", "code"], ["}", "code"]],
  ]],
  ["small type inside the text is a box",
    [column(page(["The text runs on to a full stop.", ["A framed notice in small type, set apart.", { h: 9, drop: 24 }], ["The text goes on.", { drop: 24 }]]))], [
    [["The text runs on to a full stop.", ""], ["A framed notice in small type, set apart.", "box"], ["The text goes on.", ""]],
  ]],
  ["contents entries stand alone and are never headings",
    [column(page([["Contents", { h: 16, drop: 28 }], ["1 Introduction 1", { contentsEntry: true }], ["2 Methods 3", { contentsEntry: true }]]))], [
    [["Contents", "heading"], ["1 Introduction 1", "contents"], ["2 Methods 3", "contents"]],
  ]],
  ["a references list is its heading and one entry per hanging indent",
    [column(page(["The text ends here."]), {
      referencesHead: page([["References", { drop: 28 }]])[0],
      references: page(["Castell, M. (2019). The written record.", ["Press, of the appeal.", { x0: 90 }], "Doe, J. (2020). Another entry."]),
    })], [
    [["The text ends here.", ""], ["References", "heading"], ["Castell, M. (2019). The written record. Press, of the appeal.", "entry"], ["Doe, J. (2020). Another entry.", "entry"]],
  ]],
  ["a double-spaced column keeps its paragraphs whole, told by their indent",
    [column(page([["A declaration set double spaced, whose lines run on to the edge of the", { xEnd: 512, x0: 90 }],
      ["column at twice the body's step, and end with its full stop here.", { drop: 28, xEnd: 300 }],
      ["A second paragraph opens with its indent, and its lines run on to the", { drop: 28, x0: 90, xEnd: 512 }],
      ["edge as well, at the same step as the first, to its end here and on to", { drop: 28, xEnd: 512 }],
      ["its last line.", { drop: 28 }]]))], [
    [["A declaration set double spaced, whose lines run on to the edge of the column at twice the body's step, and end with its full stop here.", ""],
      ["A second paragraph opens with its indent, and its lines run on to the edge as well, at the same step as the first, to its end here and on to its last line.", ""]],
  ]],
  ["a short line at a column's top over a paragraph set in is a heading",
    [column(page([["Declaration", { xEnd: 140 }], ["We declare that the readings were copied from the registers as they", { x0: 90, xEnd: 512 }],
      ["stand, and that no reading was changed.", { xEnd: 300 }]]))], [
    [["Declaration", "heading"], ["We declare that the readings were copied from the registers as they stand, and that no reading was changed.", ""]],
  ]],
  ["justified block paragraphs at the line step: a line short of the edge ends one, a short line after it is a heading",
    [column(page([
      ["Every harbour keeps a register of its tides, written by the master and", { xEnd: 512 }],
      ["sent to the county office at the end of each month, by the first post.", { xEnd: 496 }],
      ["The oldest registers are written by hand, and many of their pages are", { xEnd: 512 }],
      ["hard to read.", { xEnd: 150 }],
      ["Findings", { xEnd: 120 }],
      ["The hours of high water agree closely between the harbours, and the", { xEnd: 512 }],
      ["heights do not, as the older gauges were read to a quarter of a metre.", { xEnd: 511.5 }]]))], [
    [["Every harbour keeps a register of its tides, written by the master and sent to the county office at the end of each month, by the first post.", ""],
      ["The oldest registers are written by hand, and many of their pages are hard to read.", ""], ["Findings", "heading"],
      ["The hours of high water agree closely between the harbours, and the heights do not, as the older gauges were read to a quarter of a metre.", ""]],
  ]],
  ["a ragged line that would have held the next line's first word ends its paragraph; one that would not goes on",
    [column(page([
      ["The register was kept by hand until the office bought its printer.", { xEnd: 400 }],
      ["Its pages are now held in the county archive, where anyone may", { xEnd: 480 }],
      ["read them. Extraordinarily many people have asked to see them.", { xEnd: 470 }],
      ["Extraordinarily, none of the pages has been lost in a century.", { xEnd: 440 }],
      ["The first ledger ends in the year of the great storm, at its foot.", { xEnd: 478 }]]))], [
    [["The register was kept by hand until the office bought its printer.", ""],
      ["Its pages are now held in the county archive, where anyone may read them. Extraordinarily many people have asked to see them. Extraordinarily, none of the pages has been lost in a century.", ""],
      ["The first ledger ends in the year of the great storm, at its foot.", ""]],
  ]],
  ["entries by author and year set flush, one running to the edge, are an entry a paragraph",
    [column(page([["Marlow, A. (1994). The tide register of Greyhaven, 1950 to 1990. Northern", { xEnd: 512 }],
      ["Coast Records, 12, 33–58.", { xEnd: 200 }],
      ["Fairweather, L. (2010). Kestrel Bay in the age of sail. Coastal History Press.", { xEnd: 512 }],
      ["Quayle, R., & Penrose, J. (1987). Notes on the dredging of northern channels.", { xEnd: 512 }]]))], [
    [["Marlow, A. (1994). The tide register of Greyhaven, 1950 to 1990. Northern Coast Records, 12, 33–58.", ""],
      ["Fairweather, L. (2010). Kestrel Bay in the age of sail. Coastal History Press.", ""],
      ["Quayle, R., & Penrose, J. (1987). Notes on the dredging of northern channels.", ""]],
  ]],
  ["terms in another font opening three items in a row, each of a line, are a description list: no headings",
    [column(page([["The words are these.", { xEnd: 200 }],
      ...[["Bar", "A bank of sand across the mouth of a harbour."], ["Berth", "The place at a quay where a boat lies."], ["Ebb", "The falling tide, from high to low water."]]
        .map(([term, words]) => [`${term} ${words}`, { lead: term, drop: 24, xEnd: 400 }])]))], [
    [["The words are these.", ""], ["Bar A bank of sand across the mouth of a harbour.", ""], ["Berth The place at a quay where a boat lies.", ""],
      ["Ebb The falling tide, from high to low water.", ""]],
  ]],
  ["a heading set in bold in the body's type, over two lines at the text's step, stands alone as a heading between its paragraphs",
    [column(page([["The oldest registers are written by hand, and many of their pages are hard", { xEnd: 505 }],
      ["to read, so each page of them was read twice, by two people each time.", { xEnd: 500 }],
      ["Differences between the oldest registers of Greyhaven, Kestrel Bay and", { bold: true, xEnd: 440 }], ["Saltmouth and the newest gauges", { bold: true, xEnd: 250 }],
      ["The hours of high water agree closely between the three harbours, and the", { xEnd: 512 }], ["heights do not.", { xEnd: 160 }]]))], [
    [["The oldest registers are written by hand, and many of their pages are hard to read, so each page of them was read twice, by two people each time.", ""],
      ["Differences between the oldest registers of Greyhaven, Kestrel Bay and Saltmouth and the newest gauges", "heading"],
      ["The hours of high water agree closely between the three harbours, and the heights do not.", ""]],
  ]],
  ["a term in bold over its description set in under it is no heading; nor are bold words over a line that is no running text",
    [column(page([["The script may be called in the following ways.", { xEnd: 330 }], ["new-prerm failed-upgrade old-version", { bold: true, drop: 28, xEnd: 290 }],
      ["Called during error handling when prerm upgrade fails. The new package will", { x0: 96, xEnd: 512 }], ["not yet be unpacked.", { x0: 96, xEnd: 200 }],
      ["Depth and readings", { bold: true, drop: 28, xEnd: 200 }], ["8 31 6 44", { xEnd: 150 }]]))], [
    [["The script may be called in the following ways.", ""],
      ["new-prerm failed-upgrade old-version Called during error handling when prerm upgrade fails. The new package will not yet be unpacked.", ""],
      ["Depth and readings", ""], ["8 31 6 44", ""]],
  ]],
  ["a references list set flush, its entries numbered, reads one entry a paragraph",
    [column(page([]), { referencesHead: page([["References", { bold: true }]])[0],
      references: page(["[1] A. Marlow. The tide register of Greyhaven, 1950 to 1990. Northern", "Coast Records 12, 1994.",
        "[2] J. Penrose and K. Dunmore. Gauges and their keepers. Harbour", "Studies 3, 2001."]) })], [
    [["References", "heading"], ["[1] A. Marlow. The tide register of Greyhaven, 1950 to 1990. Northern Coast Records 12, 1994.", "entry"],
      ["[2] J. Penrose and K. Dunmore. Gauges and their keepers. Harbour Studies 3, 2001.", "entry"]],
  ]],
  ["entries whose labels are set flush right, [8] and [9] standing in by a digit's width (wider than a body height's 0.6) from [10], hanging under them, read one entry a paragraph",
    [column(page([]), { referencesHead: page([["References", { bold: true }]])[0],
      references: page([["[8] D. Okafor. Registers lost to the flood of 1953. Harbour", { x0: 80 }], ["Studies 7, 2008.", { x0: 96 }],
        ["[9] E. Varga. Gauges, keepers and the county office. Northern", { x0: 80 }], ["Coast Records 23, 2011.", { x0: 96 }],
        "[10] H. Brandt. The first survey of the northern harbours.", ["County Press, 1962.", { x0: 96 }], "[11] K. Dunmore. Soundings at the outer buoy.", ["Tidal Notes 1, 1981.", { x0: 96 }]]) })], [
    [["References", "heading"], ["[8] D. Okafor. Registers lost to the flood of 1953. Harbour Studies 7, 2008.", "entry"],
      ["[9] E. Varga. Gauges, keepers and the county office. Northern Coast Records 23, 2011.", "entry"],
      ["[10] H. Brandt. The first survey of the northern harbours. County Press, 1962.", "entry"], ["[11] K. Dunmore. Soundings at the outer buoy. Tidal Notes 1, 1981.", "entry"]],
  ]],
  ["items opening with a number in brackets, or with a dash, one a line, are an item a paragraph whatever the line before ends with; an item's short line ends it",
    [column(page([["기록을 정리할 때에는 다음을 먼저 확인한다", { xEnd: 300 }], ["(1) 기록한 사람의 이름", { xEnd: 200 }], ["(2) 기록한 날짜와 시각", { xEnd: 200 }],
      ["(3) 검조기의 종류와 눈금", { xEnd: 210 }], ["이 세 가지가 빠진 기록은 따로 모아 두었다가 원본과 다시 대조한다. 대조가", { xEnd: 512 }], ["끝난 기록만 비교에 쓴다.", { xEnd: 250 }],
      ["Pour relever la marée, le gardien suit cet ordre", { xEnd: 330, drop: 28 }], ["— Placer la règle contre le quai ;", { xEnd: 260 }], ["— Noter la hauteur à chaque heure.", { xEnd: 270 }],
      ["Les relevés sont ensuite recopiés dans le registre du port, qui est", { xEnd: 512 }], ["envoyé au bureau du comté.", { xEnd: 230 }]]))], [
    [["기록을 정리할 때에는 다음을 먼저 확인한다", ""], ["(1) 기록한 사람의 이름", ""], ["(2) 기록한 날짜와 시각", ""], ["(3) 검조기의 종류와 눈금", ""],
      ["이 세 가지가 빠진 기록은 따로 모아 두었다가 원본과 다시 대조한다. 대조가 끝난 기록만 비교에 쓴다.", ""], ["Pour relever la marée, le gardien suit cet ordre", ""],
      ["— Placer la règle contre le quai ;", ""], ["— Noter la hauteur à chaque heure.", ""], ["Les relevés sont ensuite recopiés dans le registre du port, qui est envoyé au bureau du comté.", ""]],
  ]],
  ["a numbered head ending in a colon on a line of its own, after a paragraph whose last line runs to the edge, is a block of its own, no heading",
    [column(page([["为便于汇总和比较，各港口整理记录时，须遵守统一的格式，并", { x0: 93, xEnd: 512 }], ["按下列各项逐条核对，不得遗漏。具体要求如下。", { xEnd: 512 }],
      ["3．格式要求：", { xEnd: 160 }], ["记录一律用表格填写，每行记一天的潮汐，各栏依次为", { x0: 93, xEnd: 512 }], ["日期、时刻和高度。", { xEnd: 200 }]]))], [
    [["为便于汇总和比较，各港口整理记录时，须遵守统一的格式，并按下列各项逐条核对，不得遗漏。具体要求如下。", ""], ["3．格式要求：", ""],
      ["记录一律用表格填写，每行记一天的潮汐，各栏依次为日期、时刻和高度。", ""]],
  ]],
  ["a figure that opens a page, its labels read as columns of their own before its caption, is the figure's: labels and caption are floats",
    [column(page([["newest page", { x0: 120 }], ["second page", { x0: 120, drop: 17 }], ["oldest page", { x0: 120, drop: 17 }]])),
      column(page([["disk", { x0: 220 }], ["Figure 1: The cache of the reader.", { drop: 49 }], ["plemented explains why the program is fast.", { drop: 33 }]], 763))], [
    [["newest page second page oldest page", "figure"]],
    [["disk", "figure"], ["Figure 1: The cache of the reader.", "caption"], ["plemented explains why the program is fast.", ""]],
  ]],
  ["a page that opens with a heading and its paragraph before a caption keeps them",
    [column(page([["3 Results", { h: 18 }], ["The readings agree.", { drop: 20 }]])), column(page([["Figure 2: The readings.", { drop: 28 }]], 790))], [
    [["3 Results", "heading"], ["The readings agree.", ""]], [["Figure 2: The readings.", "caption"]],
  ]],
  ["a page set in a larger type than the body's, double-spaced, keeps its paragraphs whole: its step is its own",
    [column(page([["本人郑重声明：本报告所列的潮汐读数均照港口登记簿", { h: 14, x0: 100, xEnd: 512 }], ["原样抄录，没有改动或遗漏任何读数。每一份抄件", { h: 14, drop: 28, xEnd: 512 }],
      ["都经调查组另一名成员逐页核对。", { h: 14, drop: 28, xEnd: 300 }], ["本人同时声明：核对的结果已逐条记入调查记录簿，", { h: 14, drop: 28, x0: 100, xEnd: 512 }],
      ["记录簿与各港口的登记簿一并保存，以备日后查阅，", { h: 14, drop: 28, xEnd: 512 }], ["如有不实之处，本人愿意承担责任。", { h: 14, drop: 28, xEnd: 320 }]]))], [
    [["本人郑重声明：本报告所列的潮汐读数均照港口登记簿原样抄录，没有改动或遗漏任何读数。每一份抄件都经调查组另一名成员逐页核对。", ""],
      ["本人同时声明：核对的结果已逐条记入调查记录簿，记录簿与各港口的登记簿一并保存，以备日后查阅，如有不实之处，本人愿意承担责任。", ""]],
  ]],
  ["a Chinese part's numbered heading at the text's edge, under a line that ends a sentence at the column's edge, opens a block",
    [column(page([["读数不清或者漏记的地方，应在备注中写明原因，不得事后补写。记录", { x0: 96, xEnd: 512 }],
      ["簿用完之后，由港长签字，寄送县里的办公室。县里的办公室收到后登记。", { xEnd: 512 }], ["四、保存期限：", { xEnd: 156 }],
      ["县里的办公室收到的记录簿和读数单，应按港口和年份分别装订成册，存", { x0: 96, xEnd: 512 }], ["入档案室，永久保存。", { xEnd: 192 }]]))], [
    [["读数不清或者漏记的地方，应在备注中写明原因，不得事后补写。记录簿用完之后，由港长签字，寄送县里的办公室。县里的办公室收到后登记。", ""], ["四、保存期限：", ""],
      ["县里的办公室收到的记录簿和读数单，应按港口和年份分别装订成册，存入档案室，永久保存。", ""]],
  ]],
  ["a line opening the page's text, centred on the text's edges in bold or in type a little larger, is a title over it; one set at an edge is not",
    [column(page([["附件一 港口潮汐记录表", { x0: 232, xEnd: 352, bold: true }], ["日期 时刻 高度 读数人", { drop: 30, ...cells(72, 140, 210, 280) }],
      ["1950 03:10 3.1 港长", cells(72, 140, 210, 280)], ["1951 04:20 2.9 港长", cells(72, 140, 210, 280)]]))], [
    [["附件一 港口潮汐记录表", "heading"], ["日期 时刻 高度 读数人", "table"], ["1950 03:10 3.1 港长", "table"], ["1951 04:20 2.9 港长", "table"]],
  ]],
  ["a bold line at the right edge opening the page's text is no title (a running head)",
    [column(page([["Tide Registers of the Northern Coast", { x0: 300, xEnd: 512, bold: true }], ["Year Harbour Readings", { drop: 30, ...cells(72, 200, 300) }],
      ["1950 Greyhaven 3,652", cells(72, 200, 300)], ["1951 Saltmouth 1,460", cells(72, 200, 300)]]))], [
    [["Tide Registers of the Northern Coast", ""], ["Year Harbour Readings", "table"], ["1950 Greyhaven 3,652", "table"], ["1951 Saltmouth 1,460", "table"]],
  ]],
  ["a page set loose throughout, its two paragraphs of two lines running on at its wide step over a table, keeps them whole",
    [column(page([["本单位申请使用县里的办公室保存的港口潮汐", { x0: 92, xEnd: 512, drop: 40 }], ["记录，用于研究港口航道的变化，不转给他人。", { drop: 26, xEnd: 480 }],
      ["使用期满后，本单位将交回全部复印件，并向县", { x0: 92, drop: 26, xEnd: 512 }], ["里的办公室报告研究的结果，数据只用于研究。", { drop: 26, xEnd: 480 }],
      ["申请单位 县港务局 联系人 港长", { drop: 26, ...cells(78, 160, 240, 320) }], ["使用期限 一年 份数 三份", { drop: 26, ...cells(78, 160, 240, 320) }]]))], [
    [["本单位申请使用县里的办公室保存的港口潮汐记录，用于研究港口航道的变化，不转给他人。", ""], ["使用期满后，本单位将交回全部复印件，并向县里的办公室报告研究的结果，数据只用于研究。", ""],
      ["申请单位 县港务局 联系人 港长", "table"], ["使用期限 一年 份数 三份", "table"]],
  ]],
  ["under a contents heading, a line ending in a page number at the edge ends an entry, leaders or none; an entry's first lines wrapped over two lines join it; the text after the list is text",
    [column(page([["Contents", { h: 16 }], ["1 Reading the tables 1", { drop: 24, xEnd: 440, bold: true }],
      ["1.1 The old registers kept at the county office, with the", { x0: 90, xEnd: 400 }], ["readings of the three harbours and the names of their", { x0: 110, xEnd: 400 }],
      ["keepers 1", { x0: 110, xEnd: 440, contentsEntry: true }], ["1.2 Gauges 2", { x0: 90, xEnd: 440, contentsEntry: true }],
      ["2 The registers of the northern harbours 3", { xEnd: 440, bold: true, cells: [[72, 300], [434, 440]] }],
      ["The tables are printed once a year and pinned beside the door of the harbour", { drop: 30, xEnd: 440 }], ["office in 1952", { xEnd: 160 }]]))], [
    [["Contents", "heading"], ["1 Reading the tables 1", "contents"],
      ["1.1 The old registers kept at the county office, with the readings of the three harbours and the names of their keepers 1", "contents"],
      ["1.2 Gauges 2", "contents"], ["2 The registers of the northern harbours 3", "contents"],
      ["The tables are printed once a year and pinned beside the door of the harbour office in 1952", ""]],
  ]],
  ["a contents heading in the entries' type, right over the first entry, stays a block of its own",
    [column(page([["Contents", { xEnd: 120, bold: true }], ["Reading the registers 1", { xEnd: 440, cells: [[72, 200], [434, 440]] }],
      ["Keeping the charts 5", { xEnd: 440, cells: [[72, 200], [434, 440]] }], ["Mooring in a swell 9", { xEnd: 440, cells: [[72, 200], [434, 440]] }]]))], [
    [["Contents", ""], ["Reading the registers 1", "contents"], ["Keeping the charts 5", "contents"], ["Mooring in a swell 9", "contents"]],
  ]],
  ["contents entries whose page numbers stand apart without leaders, one wrapping onto a line that hangs under its words, are an entry a block; a table's rows starting alike are not joined",
    [column(page([["1 Reading the registers 1", { cells: [[72, 78], [90, 200], [500, 506]] }], ["2 Shell commands for their", { cells: [[72, 78], [90, 260]] }],
      ["arguments 3", { x0: 90, cells: [[90, 140], [500, 506]] }], ["3 Keeping the charts 5", { cells: [[72, 78], [90, 190], [500, 506]] }],
      ["Harbour Gauge", { drop: 28, cells: [[72, 120], [200, 240]] }], ["Greyhaven Float 1950", { cells: [[72, 120], [200, 230], [300, 320]] }]]))], [
    [["1 Reading the registers 1", "table"], ["2 Shell commands for their arguments 3", "table"], ["3 Keeping the charts 5", "table"],
      ["Harbour Gauge", "table"], ["Greyhaven Float 1950", "table"]],
  ]],
  ["a drawing's labels in larger type (pins of a circuit), a row of codes and a code beside it, are no headings; a heading of codes without a digit is",
    [column(page(["The text ends before the drawing.", ["IN1 GND A2", { h: 16, drop: 40, xEnd: 300 }], ["VCC", { h: 16, drop: 40, x0: 150 }],
      ["The pins carry the power.", { drop: 40 }], ["FAQ", { h: 16, drop: 40 }], "The questions asked most often come first."]))], [
    [["The text ends before the drawing.", ""], ["IN1 GND A2", ""], ["VCC", ""], ["The pins carry the power.", ""], ["FAQ", "heading"], ["The questions asked most often come first.", ""]],
  ]],
  ["an entry of the references broken at the hyphen of a compound the text prints whole keeps its hyphen",
    [column(page(["Each channel was drawn in cross-section at low water."]), {
      references: page(["[1] A. Marlow. Drawing a channel in cross-", ["section. Northern Coast Records 12, 1994.", { x0: 90 }], "[2] J. Penrose. The tide register. Harbour Studies 3."]),
    })], [
    [["Each channel was drawn in cross-section at low water.", ""], ["[1] A. Marlow. Drawing a channel in cross-section. Northern Coast Records 12, 1994.", "entry"],
      ["[2] J. Penrose. The tide register. Harbour Studies 3.", "entry"]],
  ], { words: documentWords(() => ["Each channel was drawn in cross-section at low water."]) }],
  ["a side column's blocks are floats of their own", [{ kind: "side", lines: page(["Article info", "Received 1 May"]) }, column(page(["The abstract runs on."]))], [
    [["Article info Received 1 May", "side"]], [["The abstract runs on.", ""]],
  ]],
];

test("the blocks of small made columns", () => {
  for (const [what, columns, want, more] of CASES) {
    const blocks = zoneBlocks([columns], { ...stats, ...more });
    assert.deepEqual(blocks.map((list) => list.map((b) => [b.text, kindOf(b)])), want, what);
  }
});
