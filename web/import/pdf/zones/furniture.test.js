import { test } from "node:test";
import assert from "node:assert/strict";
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
} from "./furniture.js";
import { withHeadsOnTwoPages } from "./two-page-heads.js";
import { line } from "../../../../tests/support/import/made-lines.js";

test("page furniture: numbers, counters, print stamps, addresses", () => {
  const yes = [
    "12", "- 3 -", "— 14 —", "第 3 页", "第3页，共 12 页", "Page 3 of 16", "3 of 16", "3/16", "page 3 / 16",
    "Page 3 of 16 Printed for the court", "12/16/26, 11:50 AM Harlow v Minet", "2024年3月14日 14:05",
    "https://courts.example.org/ca/2021/17.html 1/2", "URL: https://courts.example.org/ca/2021/17.html 1/2",
  ];
  const no = [
    "Introduction", "12345", "Page three", "See https://example.org for more", "3 of the 16 cases", "www.example.com",
    "URL: https://records.example.org/greyhaven/register.html.", "Vendor URL: https://gauges.example.org/reader/ 2/2",
  ];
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

test("a running head in any script whose words change with the chapter is furniture; lines opening in lower case or ending like a sentence are the text's", () => {
  const ten = (head, text) => Array.from({ length: 10 }, (_, n) => [line(head(n), 798), ...[0, 1, 2, 3].map((i) => line(text(n, i), 760 - i * 14))]);
  const ru = ["Установка", "Графика", "Печать", "Журналы"];
  const el = ["Εγκατάσταση", "Γραφικά", "Εκτύπωση", "Μητρώα"];
  const words = (n, i) => `${WORDS[(n * 4 + i) % WORDS.length]} words ${"abcd"[i]} of page ${"abcdefghij"[n]}`;
  for (const [what, pages, want] of [
    ["Russian", ten((n) => `Руководство пользователя Глава ${Math.floor(n / 3) + 1} ${ru[Math.floor(n / 3)]} ${n + 1}`, words), ["руководство пользователя"]],
    ["Greek", ten((n) => `Οδηγός χρήσης Κεφάλαιο ${Math.floor(n / 3) + 1} ${el[Math.floor(n / 3)]} ${n + 1}`, words), ["οδηγός χρήσης"]],
    ["Russian lines of the text opening in lower case", ten((n) => `и журналы ${ru[n % 4].toLowerCase()} страницы ${n + 1}`, words), []],
    ["Hindi lines of the text ending in a full stop", ten((n) => `बंदरगाह के रजिस्टर पृष्ठ ${n + 1} पर हैं।`, words), []],
  ]) {
    assert.deepEqual([...findRunningHeadPrefixes(pages).keys()], want, what);
  }
});

test("a head or foot holding the page's number, or repeated over a stretch of pages, is furniture; the text beside it is not", () => {
  const body = (n) => ["a", "b", "c", "d"].map((s, i) => line(`${WORDS[(n * 4 + i) % WORDS.length]} words ${s} of page ${n} run on as the text does`, 700 - i * 14));
  const doc = (head, foot, count = 5) => Array.from({ length: count }, (_, n) => [...(head(n) ? [line(head(n), 760)] : []), ...body(n), ...(foot(n) ? [line(foot(n), 40)] : [])]);
  const sections = ["Handling bugs", "Handling bugs", "Porting", "Porting", "Porting"];
  const parts = ["Reading the tables", "Sounding the channel", "Mooring in a swell", "Leaving at night", "Keeping the gauge"];
  const ruParts = ["Чтение таблиц", "Промер фарватера", "Стоянка в зыбь", "Выход ночью", "Уход за футштоком"];
  const furnitureOf = (pages) => pages.map((p) => p.filter((l) => withHeadsOnTwoPages(pages, findPageFurniture(pages), 12).has(l)).map((l) => l.text));
  for (const [what, pages, want] of [
    ["a foot with the section and the number, printed from 36", doc(() => "", (n) => `5.${n}. ${sections[n]} ${n + 36}`), sections.map((s, n) => [`5.${n}. ${s} ${n + 36}`])],
    ["a head opening with the number", doc((n) => `${n + 30} Chapter 5. Managing Packages`, () => ""), sections.map((_, n) => [`${n + 30} Chapter 5. Managing Packages`])],
    ["roman numbers of the front matter", doc(() => "", (n) => ["ii", "iii", "iv", "v", "vi"][n]), [["ii"], ["iii"], ["iv"], ["v"], ["vi"]]],
    ["a Chinese head", doc((n) => `第3节 用户手册 ${n + 4}`, () => ""), sections.map((_, n) => [`第3节 用户手册 ${n + 4}`])],
    ["a chapter's title alone on most of its pages", doc((n) => (n === 2 ? "" : n < 4 ? "The Root Filesystem" : "Memory Management"), () => ""), [["The Root Filesystem"], ["The Root Filesystem"], [], ["The Root Filesystem"], []]],
    ["a head with the section first, the guide's name after it", doc((n) => `${sections[n]} The Tidewater Handbook`, () => ""), sections.map((s) => [`${s} The Tidewater Handbook`])],
    ["the same in Russian", doc((n) => `${ruParts[n]} Справочник лоцмана`, () => ""), ruParts.map((s) => [`${s} Справочник лоцмана`])],
    ["Russian lines of the text ending alike, opening in lower case", doc((n) => `и ${ruParts[n].toLowerCase()} справочник лоцмана`, () => ""), [[], [], [], [], []]],
    ["the same, wrapped onto a second line on some pages", parts.map((s, n) => [line(`${s} The Tidewater`, 760), ...(n % 2 ? [] : [line("Handbook", 750)]), ...body(n)].map((l, i) => (n % 2 && i === 0 ? { ...l, text: `${l.text} Handbook` } : l))),
      parts.map((s, n) => (n % 2 ? [`${s} The Tidewater Handbook`] : [`${s} The Tidewater`, "Handbook"]))],
    // A long table's heading row repeated under the running head on each page it goes on, and its rows at the
    // page's foot whose words recur with other numbers, are the table's; the head above them stands apart.
    ["a long table going on under a running head", Array.from({ length: 5 }, (_, n) => [
      line("Tide Registers of the Northern Coast", 760, { xEnd: 300 }),
      { ...line("Year Harbour Readings Missing", 736, { xEnd: 300 }), cells: [[72, 92], [110, 150], [200, 240], [270, 300]] },
      ...[0, 1, 2, 3].map((k) => ({ ...line(`${1950 + 4 * n + k} ${["Greyhaven", "Corran"][k % 2]} ${40 + k} ${k}`, 724 - 12 * k, { xEnd: 300 }),
        cells: [[72, 92], [110, 140], [230, 240], [294, 300]] })),
    ]), Array.from({ length: 5 }, () => ["Tide Registers of the Northern Coast"])],
    // Footnotes at the foot whose numbers follow the pages are the text's: a note whose number is its page's, a
    // note that is an address, notes at the foot of pages in a row; so is a line of words at another height.
    ["notes numbered as the pages", doc(() => "", (n) => `${n + 1} ${["The first register was kept in pencil.", "See the book of soundings.", "https://registers.example.org/greyhaven/1950", "Marlow gives the same figure.", "as the keeper wrote."][n]}`), [[], [], [], [], []]],
    ["a head with words at a height of its own on each page", doc((n) => (n < 3 ? "" : `${n + 30} Chapter 5. Managing Packages`), (n) => (n < 3 ? `${["Gauges", "Piers", "Charts"][n]} at the foot ${n + 30}` : "")).map((p, n) => p.map((l) => (n < 3 && l.y === 40 ? { ...l, y: 40 + 30 * n } : l))), [[], [], [], [], []]],
    // Notes in small type that say the same words but for their numbers, each under a line of the text that
    // carries its mark, are the text's: the same line without a mark of its number above it is a running foot.
    ["notes saying the same words on each page, their marks in the text", doc(() => "", (n) => `${n + 4} The readings are in the register for ${1950 + n}.`)
      .map((p, n) => p.map((l, i) => (i === 1 ? { ...l, noteMarks: [{ mark: String(n + 4), at: 0, after: "," }] } : l.y === 40 ? { ...l, height: 9 } : l))),
      [[], [], [], [], []]],
    ["the same without their marks", doc(() => "", (n) => `${n + 4} The readings are in the register for ${1950 + n}.`).map((p) => p.map((l) => (l.y === 40 ? { ...l, height: 9 } : l))),
      Array.from({ length: 5 }, (_, n) => [`${n + 4} The readings are in the register for ${1950 + n}.`])],
    // Numbers that do not follow the pages, and a title on two pages only, are the text's.
    ["numbers out of step", doc(() => "", (n) => `${WORDS[n]} as in table ${[3, 9, 4, 12, 5][n]}`), [[], [], [], [], []]],
    ["a title on two pages", doc((n) => (n < 2 ? "Installing the system" : ""), () => ""), [[], [], [], [], []]],
    // A head on two pages only is furniture where it stands as another page's running head does, or names a section.
    ["a head of odd pages on two pages, where the even pages' head stands", doc((n) => (n % 2 ? "A. Marlow and J. Penrose" : n ? "Registers of the Coast" : ""), () => "", 6),
      [[], ["A. Marlow and J. Penrose"], ["Registers of the Coast"], ["A. Marlow and J. Penrose"], ["Registers of the Coast"], ["A. Marlow and J. Penrose"]]],
    ["a small head on two pages naming the section they hold", doc((n) => (n > 2 ? "Appendix A. The survey form" : ""), () => "").map((p, n) => p.map((l, i) =>
      (n === 3 && i === 1 ? { ...l, text: "Appendix A. The survey form", height: 16 } : l.text.startsWith("Appendix") ? { ...l, height: 9 } : l))),
      [[], [], [], ["Appendix A. The survey form"], ["Appendix A. The survey form"]]],
    ["first lines of the text ending alike, set at the text's own step", doc(() => "", () => "").map((p) => p.map((l) => ({ ...l, text: l.text.replace(/ run on as the text does$/, " as the text goes on") }))), [[], [], [], [], []]],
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
