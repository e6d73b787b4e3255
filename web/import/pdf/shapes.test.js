// Small documents that each show one shape of page a person reads without
// thinking and a reader easily gets wrong (tests/fixtures/import/shapes,
// made by its make-shapes.py with LaTeX, LibreOffice, or by hand): turned
// pages, a table cell that reads like a heading, paragraphs without space
// between them, a listing among prose, footnotes, floats, tables at the
// text's step or over pages, a graph's tick labels, running heads, lists,
// false headings, headings told only by bold type, unmapped glyphs,
// addresses and hyphens at line ends, words of other scripts broken by a
// hyphen, paragraphs of other scripts cut by a page break, titles and
// heads set letter-spaced, logos whose letters stand raised or lowered
// inside the word, CJK brackets in English text, lines read from right to
// left, a page's title or a part's numbered heading glued to the paragraph
// before, contents entries wrapped over lines, a copyright notice at a
// first page's foot, and labels set in the margin. Each case says what a
// person reads there. A case marked `todo` is one the reader does not yet
// read so; the note says why.
import { test, before } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { pdfLinesToArticle, readPdfPageLines, readableTextRatio } from "./index.js";
import { FIXTURES } from "../../../tests/support/import/fixtures.js";
import { nodePdfLib } from "../../../tests/support/import/pdf-library.js";

const DIR = join(FIXTURES, "shapes");
const articles = {};
before(async () => {
  const pdfLib = await nodePdfLib();
  // Each fixture the cases read, read once.
  for (const name of new Set(CASES.map((c) => c.file))) {
    articles[name] = pdfLinesToArticle(await readPdfPageLines(new Uint8Array(readFileSync(join(DIR, `${name}.pdf`))), pdfLib));
  }
});

const styled = (a, style) => a.paras.filter((_, i) => a.styles[i] === style);
const body = (a) => styled(a, "");
const shown = (a) => a.paras.map((p, i) => `${i} [${a.styles[i]}] ${p}`).join("\n");
/** Each text is one whole paragraph of the article (in this style, when given). */
function wholeParagraphs(a, texts, style) {
  for (const t of texts) {
    const i = a.paras.indexOf(t);
    assert.ok(i >= 0, `not one paragraph: ${t}\n${shown(a)}`);
    if (style !== undefined) assert.equal(a.styles[i], style, `${t}\n${shown(a)}`);
  }
}
const holds = (a, texts) => {
  for (const t of texts) assert.ok(a.paras.some((p) => p.includes(t)), `missing: ${t}\n${shown(a)}`);
};
// Control characters, but the white space a text may hold.
const CONTROL_RE = /[\u0000-\u0008\u000B\u000C\u000E-\u001F\u007F-\u009F]/;

const ZH = [
  "各港口的潮汐记录由港长亲自填写，每月月底汇总后寄送县里的办公室。早期的记录大多为手写，字迹模糊之处不在少数，整理时需要逐页核对。",
  "本文收集了三个港口十年间的记录，逐日比较高潮的时刻与高度。记录由两人分别读取，读数不一致时再查原件，最后按港口和月份求出平均值。",
  "比较的结果表明，三个港口的高潮时刻大体一致，但高度相差较大。旧验潮仪的刻度较粗，只能读到四分之一米，这是造成差异的主要原因。",
  "换用新验潮仪之后，各港口之间的差异明显缩小。因此，在比较旧记录的高度时，必须考虑验潮仪刻度的不同，否则会得出错误的结论。",
  "旧验潮仪的刻度在各港口都有记载，据此可以把读数换算到新的刻度上。换算之后再作比较，三个港口的高度差异都在十厘米以内。",
  "这一结果说明，只要换算得当，旧记录仍然可以使用。但对于没有留下刻度记载的港口，这种方法并不适用，如何处理这些记录仍是有待解决的问题。",
];

const CASES = [
  {
    name: "a landscape page (turned a quarter turn) reads line by line: its title, its heading, its table's rows",
    file: "turned",
    check(a) {
      assert.deepEqual(styled(a, "h1"), ["Harbour Survey of the Northern Coast"], shown(a));
      assert.ok(styled(a, "h2").includes("Readings by harbour"), shown(a));
      wholeParagraphs(a, ["Harbour Low water High water Range", "Greyhaven 3.1 7.4 4.3", "Kestrel Bay 4.0 8.8 4.8"]);
      wholeParagraphs(a, [
        "The boats carried a sounding line and a small echo sounder. Where the two disagreed by more than half a metre, the sounding line was trusted and the reading was taken again on the following day.",
      ]);
    },
  },
  {
    name: "pages turned a half turn and three quarters read as upright pages: a heading, then its paragraph",
    file: "turned-half-and-three-quarters",
    check(a) {
      for (const h of ["Tide Tables for Small Harbours", "Keeping the Tables Up to Date"]) {
        assert.ok(["h1", "h2"].includes(a.styles[a.paras.indexOf(h)]), shown(a));
      }
      wholeParagraphs(a, [
        "Each harbour keeps its own table of the tides, printed once a year and pinned beside the harbour master’s door for every boat to read. The table gives the hour and the height of each high water.",
        "A table is checked against the gauge at the end of every month. Where the gauge and the table differ by more than ten minutes, the harbour master writes the difference in the margin.",
      ]);
    },
  },
  {
    name: "a table's header cell reading 参考文献 starts no references list: the headings and paragraphs after it stay",
    file: "table-cell-references-zh",
    check(a) {
      assert.deepEqual(styled(a, "h2"), ["一、研究背景", "二、研究方法", "三、主要结论"], shown(a));
      wholeParagraphs(a, ZH.slice(2), "");
    },
  },
  {
    name: "an appendix after a real references list reads as headings and paragraphs again",
    file: "appendix-after-references",
    check(a) {
      wholeParagraphs(a, ["[2] J. Penrose and K. Dunmore. Gauges and their keepers. Harbour Studies 3, 2001."]);
      assert.ok(styled(a, "h2").includes("A The survey form"), shown(a));
      assert.ok(styled(a, "h2").includes("B Reading the old registers"), shown(a));
      wholeParagraphs(a, [
        "Most forms came back within a month. Two harbours sent their registers themselves instead of the form, and their readings were copied out by hand before the registers were returned.",
        "The older registers are written in ink that has faded to brown, and some of their pages were water-damaged in a flood. Where a figure could not be read with certainty it was left out of the comparison rather than guessed.",
      ], "");
    },
  },
  {
    name: "Chinese paragraphs set at the line step are told by their indent; numbered subheadings in larger type stand alone",
    file: "no-space-paragraphs-zh",
    check(a) {
      wholeParagraphs(a, ZH, "");
      assert.deepEqual(styled(a, "h2"), ["2．数据来源", "（三）换算方法"], shown(a));
    },
  },
  {
    name: "block paragraphs (no indent, no space) are told by their short last line; a bold heading in body type stands alone",
    file: "block-paragraphs-en",
    check(a) {
      wholeParagraphs(a, [
        "Every harbour on the coast keeps a register of its tides, written by the harbour master and sent to the county office at the end of each month.",
        "The oldest registers are written by hand, and many of their pages are hard to read.",
        "Once the old readings are converted to the scale of the new gauges, the heights agree to within ten centimetres.",
      ], "");
      assert.deepEqual(styled(a, "h2"), ["Background", "Findings"], shown(a));
    },
  },
  {
    name: "a Japanese page with a code listing keeps its five indented paragraphs whole",
    file: "listing-step-ja",
    check(a) {
      const prose = body(a).filter((p) => /[\u3040-\u30ff\u4e00-\u9fff]/.test(p));
      assert.equal(prose.length, 5, shown(a));
      assert.ok(prose[1].startsWith("本稿では") && prose[1].endsWith("短いプログラムを書いた。"), shown(a));
      assert.ok(prose[4].startsWith("この差は") && prose[4].endsWith("考えに入れなければならない。"), shown(a));
    },
  },
  {
    name: "a double-spaced page keeps its paragraphs whole",
    file: "loose-page",
    check(a) {
      wholeParagraphs(a, [
        "We declare that the readings in this report were copied from the harbour registers as they stand, and that no reading was changed or left out except where the register could not be read.",
        "We also declare that every copy was checked by a second member of the team before the register was returned, and that the checks are recorded in the survey’s book beside each reading.",
      ], "");
    },
  },
  {
    name: "footnotes marked 1) at the foot of a Japanese page are notes, each whole, a note carried to the next page too; a listing stays in the text",
    file: "notes-ja",
    check(a) {
      const notes = styled(a, "note");
      assert.equal(notes.length, 3, shown(a));
      assert.ok(notes[0].includes("県の事務所には") && notes[1].includes("郵便で送る港もあれば"), shown(a));
      assert.ok(notes[2].includes("高さの違いは最大で") && notes[2].includes("記録の誤りではない。"), shown(a));
      assert.ok(!body(a).some((p) => /県の事務所には|記録の誤りではない/.test(p)), shown(a));
      holds(a, ["for line in open(\"register.csv\"):"]);
      assert.ok(!notes.some((n) => n.includes("register.csv")), shown(a));
    },
  },
  {
    name: "a figure at a page's top leaves the sentence it interrupts whole; its axis labels are no paragraphs",
    file: "floats",
    check(a) {
      holds(a, ["first was often made in haste before the gauge had settled."]);
      assert.ok(!a.paras.some((p) => /^[\d\s.]+$/.test(p)), shown(a));
      assert.ok(!a.paras.some((p) => p.includes("1950 1960 1970")), shown(a));
      wholeParagraphs(a, [
        "A reading was missing only when the gauge was under repair or the harbour was closed by a storm.",
        "The graph shows that the highest tide of each decade rose a little until the channel was dredged, then held.",
      ], "");
    },
  },
  {
    name: "a running head that carries the current part's name beside the book's title is left out; the paragraphs it stood over are whole",
    file: "running-heads",
    check(a) {
      assert.deepEqual(styled(a, "h1"), ["The Tidewater Handbook"], shown(a));
      assert.ok(!a.paras.slice(1).some((p) => p.includes("Tidewater Handbook")), shown(a));
      for (const p of body(a)) assert.match(p, /^[A-Z].*\.$/, shown(a));
      assert.equal(body(a).length, 16, shown(a));
    },
  },
  {
    name: "a bibliography without hanging indent and a description list read one entry, one item a paragraph",
    file: "lists",
    check(a) {
      wholeParagraphs(a, [
        "Marlow, A. (1994). The tide register of Greyhaven, 1950 to 1990. Northern Coast Records, 12, 33–58.",
        "Fairweather, L. (2010). Kestrel Bay in the age of sail. Coastal History Press.",
        "Bar A bank of sand across the mouth of a harbour, covered at high water.",
        "Spring A tide of large range, near the new and the full moon.",
      ], "");
      wholeParagraphs(a, ["1.1 Words of the harbour 1", "2 Sources 1"], "");
    },
  },
  {
    name: "Chinese list items （1）… and ①…, and contents lines with leaders of dots or ellipses, are a paragraph each",
    file: "lists-zh",
    check(a) {
      wholeParagraphs(a, [
        "读潮汐表时应注意以下几点：",
        "（2）低潮只在退潮后会露出滩涂的港口列出，其余港口只列高潮；",
        "（3）每年的潮汐表只适用于当年，上一年的表不能继续使用。",
        "表中每行记一天的潮汐，各栏依次为日期、时刻和高度，含义如下：",
        "①日期栏按公历记日，农历日子另用小字注在日期右侧，以便查对；",
        "②时刻栏记高潮和低潮的时刻，每天通常有两次高潮，也有只出现一次的日子，遇到这样的日子，表中另一格留空，不要误以为是漏记；",
        "③高度栏的读数以米为单位，从海图基准面起算，不从码头面起算。",
      ], "");
      // Leaders typed as ellipses or full-width stops, or filling a tab with ellipses, middle dots or full-width stops.
      for (const entry of ["一、潮汐表的阅读", "二、航道的测深", "三、夜间出港", "四、涌浪中的系泊", "五、验潮仪的维护"]) {
        assert.ok(a.paras.some((p, i) => a.styles[i] === "" && p.startsWith(entry) && /\d$/.test(p)), `${entry}\n${shown(a)}`);
      }
      assert.deepEqual(styled(a, "h2").filter((h) => h !== "目 录"), ["一、潮汐表的阅读"], shown(a));
    },
  },
  {
    name: "table rows, type samples and numbered list items are no headings; a title over two lines and its authors read as set",
    file: "headings",
    check(a) {
      assert.deepEqual(styled(a, "h1"), ["Tide Gauges on the Northern Coast"], shown(a));
      assert.deepEqual(styled(a, "h2"), ["1 Gauges", "1.1 The float gauge", "2 Readings"], shown(a));
      wholeParagraphs(a, ["Ann Marlow, Jonas Penrose, Kit Dunmore, Lena Fairweather", "2.1 Greyhaven 0.51 0.73"], "");
    },
  },
  {
    name: "a heading and its first subheading set in one type, one under the other, are two headings",
    file: "headings-merged",
    check(a) {
      assert.deepEqual(styled(a, "h2"), ["1 Gauges", "2 Readings", "2.1 Monthly means", "2.2 Yearly means"], shown(a));
    },
  },
  {
    name: "Chinese section headings in body-size bold are headings on every page",
    file: "headings-zh",
    check(a) {
      assert.deepEqual(styled(a, "h2"), ["第一节 潮汐表的阅读", "第二节 航道的测深", "第三节 涌浪中的系泊", "第四节 夜间出港", "第五节 验潮仪的维护", "第六节 记录的保存"], shown(a));
    },
  },
  {
    name: "glyphs the text layer cannot map leave no control character and no invented letters",
    file: "unmapped-glyphs",
    check(a) {
      assert.ok(!a.paras.some((p) => CONTROL_RE.test(p)), shown(a));
      assert.ok(!a.paras.some((p) => p.includes("ABCDE")), shown(a));
      wholeParagraphs(a, [
        "The samples below show the letters of a script that this report does not translate. Each sample was drawn from the printed register of the harbour office.",
        "The register was kept by hand until the office bought its first printer. Its pages are now held in the county archive, where anyone may read them.",
      ], "");
    },
  },
  {
    name: "a sample sheet whose samples' font also sets its headings and the rows' labels keeps those, on every page; the samples read as nothing",
    file: "font-samples",
    check(a) {
      for (const t of ["Capital letters", "Row 1", "Row 2", "Small letters", "Row 3", "Figures and signs", "Row 4"]) wholeParagraphs(a, [t]);
      assert.ok(!a.paras.some((p) => CONTROL_RE.test(p)), shown(a));
      assert.equal(a.paras.length, 10, shown(a));
    },
  },
  {
    name: "a graph drawn with a line font leaves no control character",
    file: "floats",
    check(a) {
      assert.ok(!a.paras.some((p) => CONTROL_RE.test(p)), shown(a));
    },
  },
  {
    name: "an address broken at a line end, a page break or in a note is whole; one beside Chinese is set off from it",
    file: "addresses",
    check(a) {
      holds(a, [
        "read at http://www.harbour-registers.example.org/coast/ and the gauges",
        "listed at https://gauges.example.org/northern/list.html for anyone",
        "seen at https://archive.example.org/registers/greyhaven-1950/index.html with",
        "中文说明见 https://example.org/zh/guide 的第三",
        "也可在 https://example.org/zh/registers 查阅",
      ]);
      assert.ok(styled(a, "note").some((n) => n.includes("https://archive.example.org/registers/greyhaven/copies.html")), shown(a));
    },
  },
  {
    name: "a Chinese paragraph cut by a page break after a short first page's part is whole",
    file: "addresses",
    check(a) {
      holds(a, ["中文说明见 https://example.org/zh/guide 的第三节，其中列出了各港口的潮汐表。"]);
    },
  },
  {
    name: "addresses after a label, in a bibliography's entries and a table of facts, are read; the address and page counter a browser prints at each page's foot are not",
    file: "addresses-labelled",
    check(a) {
      wholeParagraphs(a, [
        "Vendor URL: https://gauges.example.org/reader/",
        "[1] A. Marlow. The Tide Register of Greyhaven, 1950 to 1990. Northern Coast Records, 1994. URL: https://records.example.org/greyhaven/register.html.",
        "[3] L. Fairweather. Kestrel Bay in the Age of Sail. Coastal History Press, 2011. URL: https://archive.example.org/~fairweather/kestrel-bay.pdf.",
        "[4] The County Office. How to Read a Tide Gauge. 2015. URL: https://county.example.org/gauges/how-to-read.html.",
      ], "");
      assert.ok(!a.paras.some((p) => p.includes("tides.example.org") || /^\d\/2$/.test(p)), shown(a));
    },
  },
  {
    name: "a note's mark before punctuation leaves no space behind; the notes are read at the end",
    file: "raised-marks",
    check(a) {
      holds(a, ["(drawn by A. Marlow). shows the channel", "(drawn by J. Penrose), shows it after."]);
      assert.deepEqual(styled(a, "note"), ["1 Marlow kept the harbour’s register from 1950 to 1990.", "2 Penrose drew it from the soundings of 1962."], shown(a));
    },
  },
  {
    name: "a formula's exponent is read, on a page with notes of its number and on one without notes",
    file: "raised-marks",
    check(a) {
      wholeParagraphs(a, ["range = k (a + b)²,", "s = (h − m)³,"], "");
      holds(a, ["grows with its square as well, err², which is why"]);
    },
  },
  {
    name: "footnotes at the foot whose numbers follow the page numbers in the running head are notes, each whole; the paragraph over the page break is whole; the running head is not read",
    file: "footnotes-numbered",
    check(a) {
      assert.deepEqual(styled(a, "note"), [
        "1 The first register was kept in pencil.", "2 The keeper of the time wrote that the pier had settled.",
        "3 See the county office’s book of soundings, which lists every reading.", "10 https://registers.example.org/greyhaven/1950",
        "11 The office moved to the new pier in 1962.", "12 Marlow gives the same figure.",
      ], shown(a));
      holds(a, ["can be called from other programs, by the county office and by every harbour"]);
      assert.ok(!a.paras.some((p) => p.includes("Tide Registers")), shown(a));
      assert.equal(body(a).length, 6, shown(a));
    },
  },
  {
    name: "a slide deck's frames shown a step at a time over several slides keep their titles, each a heading once, and every item; the frame numbers are not read",
    file: "slides-continued",
    check(a) {
      assert.deepEqual(styled(a, "h2").filter((h) => !/^\d\. /.test(h)), ["Why the registers matter", "How the readings were checked", "What we found", "Questions"], shown(a));
      for (const item of ["Every harbour keeps a register of its tides.", "The oldest registers go back to 1950.", "They show how the channel has changed.",
        "1. Two people read each page of the register.", "2. Where they differed, the page was read again.", "4. The mean of each month was written down."]) holds(a, [item]);
      assert.ok(!a.paras.some((p) => /^\d+ \/ \d+$/.test(p)), shown(a));
    },
  },
  {
    name: "Thai set in fonts that say what their glyphs are only by their names (the tone marks' variants too) reads in Thai",
    file: "thai-glyph-names",
    check(a) {
      assert.deepEqual(styled(a, "h1"), ["การบันทึกระดับน้ำขึ้นน้ำลง"], shown(a));
      holds(a, ["ท่าเรือทุกแห่งบนชายฝั่งเก็บบันทึกระดับน้ำขึ้นน้ำลงของตนเอง", "บันทึกที่เก่าที่สุดเขียนด้วยลายมือ และหลายหน้าอ่านได้ยาก"]);
      assert.ok(!a.paras.some((p) => /[\u00A0-\u00FF]/.test(p)), shown(a));
    },
  },
  {
    name: "a Thai word TeX broke at a line end reads whole, without the hyphen; a pair the text prints with its hyphen keeps it where it breaks there",
    file: "thai-glyph-names",
    check(a) {
      holds(a, ["ซึ่งนายท่าเป็นผู้เขียนและส่งไปยังสำนักงานจังหวัด", "จึงต้องให้คนสองคนอ่านทุกหน้า", "บันทึกของเรือในเส้นทางกรุงเทพ-สิงคโปร์ก็ส่งไปพร้อมกัน"]);
    },
  },
  {
    name: "Thai set in a font that says nothing of its glyphs reads as no words (the text layer is damaged), not as Latin letters",
    file: "thai-unmapped",
    check(a) {
      assert.ok(readableTextRatio(a.paras.join("\n\n")) < 0.55, shown(a));
    },
  },
  {
    name: "a hyphen at a line end: kept in a compound, dropped in a word broken to fit",
    file: "addresses",
    check(a) {
      holds(a, ["just as well-known among", "and the document is copied", "into a twelve-page booklet."]);
    },
  },
  {
    name: "a table's header cell reading References starts no references list: the heading and paragraphs after it stay",
    file: "table-cell-references-en",
    check(a) {
      assert.deepEqual(styled(a, "h2"), ["1. Background", "2. Findings"], shown(a));
      wholeParagraphs(a, [
        "The hours of high water agree closely between the three harbours. The heights do not, and the difference is largest in the oldest registers, whose gauges were read to the nearest quarter of a metre.",
        "Once the old readings are converted to the scale of the new gauges, the heights agree to within ten centimetres.",
      ], "");
    },
  },
  {
    name: "Russian and Greek paragraphs cut by a page break after a short line are whole; a sentence ended at the foot, a lettered item and Chinese lines of their own stay apart",
    file: "page-breaks",
    check(a) {
      wholeParagraphs(a, [
        "Старые журналы хранятся в архиве округа вместе с другими бумагами порта.",
        "Οι παλαιές μετρήσεις του λιμανιού διαβάζονται ακόμη στο αρχείο της κομητείας.",
        "Записи сверяют дважды в год, весной и осенью, и каждый раз составляют отчёт.",
        "Порядок работы таков:",
        "а) записи сверяют с показаниями приборов каждый месяц, в последний рабочий день;",
        "县港务局办公室",
        "早期的记录大多为手写，字迹模糊之处不在少数，整理时需要逐页核对，读数不一致时再查原件。",
        "二〇二三年五月",
        "换用新验潮仪之后，各港口之间的差异明显缩小，旧记录仍然可以使用。",
      ], "");
      assert.ok(a.paras.some((p) => p.startsWith("Новые приборы поставили весной.")), shown(a));
    },
  },
  {
    name: "words of Russian, Greek and Turkish broken by a hyphen at a line end are whole; compounds keep their hyphen, once where it is repeated on the next line; a first paragraph ending in the Armenian full stop is no title",
    file: "hyphens-scripts",
    check(a) {
      wholeParagraphs(a, [
        "Նավահանգստի մատյանները պահվում են շրջանի արխիվում։",
        "Οι παλαιές μετρήσεις του λιμανιού διαβάζονται ακόμη στο αρχείο της κομητείας.",
        "Limanın eski kayıtları ilçe arşivinde saklanıyor.",
      ], "");
      holds(a, ["Старые журналы хранятся в архиве", "в виде PDF-файлов, а если кто-то просит", "за 10-минутный срок.", "Если нужен какой-нибудь старый журнал"]);
      assert.ok(!a.styles.includes("h1"), shown(a));
    },
  },
  {
    name: "a table with its numbers set flush right, at the step of the text around it, is its rows; the paragraphs before and after it are whole",
    file: "table-then-prose",
    check(a) {
      wholeParagraphs(a, ["Harbour Readings", "Greyhaven 3,652", "Kestrel Bay 912", "Saltmouth 1,460"]);
      wholeParagraphs(a, [
        "Every harbour on the coast keeps a register of its tides, written by the harbour master and sent to the county office at the end of each month.",
        "This report compares the registers of three harbours over ten years. Each register was read by two people, and where their readings differed the page was read again.",
      ], "");
    },
  },
  {
    name: "a long table's heading row repeated at the top of each page it goes on is read once, where the table begins, with every row; the running head and page numbers are not",
    file: "table-header-repeated",
    check(a) {
      assert.equal(a.paras.filter((p) => p === "Year Harbour Readings Missing").length, 1, shown(a));
      for (let year = 1950; year <= 2014; year++) assert.equal(a.paras.filter((p) => p.startsWith(`${year} `)).length, 1, `${year}\n${shown(a)}`);
      assert.ok(!a.paras.some((p) => p.includes("Tide Registers") || /^\d+$/.test(p)), shown(a));
      wholeParagraphs(a, ["A reading was missing only when the gauge was under repair or the harbour was closed by a storm."], "");
    },
  },
  {
    name: "a graph mid-page whose upright axis's labels are drawn from the bottom up leaves no paragraph of bare numbers; the paragraphs around it are whole",
    file: "graph-ticks",
    check(a) {
      assert.ok(!a.paras.some((p) => /^[\d\s.]+$/.test(p)), shown(a));
      wholeParagraphs(a, [
        "The harbour at Greyhaven has been measured since the old pier was built, and its register is the longest on the northern coast. Readings were taken at every high water by the harbour master or his deputy.",
        "The graph shows that the highest tide of each decade rose a little until the channel was dredged, then held. The register gives no reason for the rise before the dredging.",
      ], "");
    },
  },
  {
    name: "a table drawn column by column, a column's numbers rising evenly up the page as ticks do, keeps every cell",
    file: "table-by-columns",
    check(a) {
      const words = a.paras.join(" ").split(/\s+/);
      for (const cell of ["2", "4", "6", "8", "31", "44", "52", "60", "Marlow", "Fairweather"]) assert.ok(words.includes(cell), `${cell}\n${shown(a)}`);
      wholeParagraphs(a, ["The readings grow as the water shallows, since the boat could lie longer over the shallow marks before the tide turned."], "");
    },
  },
  {
    name: "headings set bold in the body's type with no space about them stand alone, one over two lines too; the references list under a bold heading reads an entry a paragraph",
    file: "bold-headings-en",
    check(a) {
      assert.deepEqual(styled(a, "h2"), ["Sources", "Differences between the oldest registers of Greyhaven, Kestrel Bay and Saltmouth and the newest gauges", "References"], shown(a));
      wholeParagraphs(a, [
        "The oldest registers are written by hand, and many of their pages are hard to read, so each page of them was read twice by two people.",
        "The hours of high water agree closely between the three harbours. The heights do not, and the difference is largest in the oldest registers, whose gauges were read to the nearest quarter of a metre at every tide.",
        "[1] A. Marlow. The tide register of Greyhaven, 1950 to 1990. Northern Coast Records 12, 1994.",
        "[2] J. Penrose and K. Dunmore. Gauges and their keepers. Harbour Studies 3, 2001.",
      ], "");
    },
  },
  {
    name: "a two-column paper's numbered references under a rule, with no heading, read one entry a paragraph over both columns; the paragraphs above them stay whole",
    file: "references-unheaded",
    check(a) {
      const entries = a.paras.filter((p) => /^\[\d+\] /.test(p));
      assert.equal(entries.length, 14, shown(a));
      entries.forEach((p, k) => assert.ok(p.startsWith(`[${k + 1}] `) && /\d{4}\.$/.test(p), shown(a)));
      wholeParagraphs(a, ["[9] E. Varga. Gauges, keepers and the county office. Northern Coast Records 23, 2011."], "");
      assert.ok(body(a).some((p) => p.startsWith("The three records agree") && p.endsWith("found too [10–14].")), shown(a));
    },
  },
  {
    name: "references whose labels [1]–[9] are set flush right against [10]–[12] read one entry a paragraph",
    file: "references-labels-right",
    check(a) {
      assert.deepEqual(styled(a, "h2"), ["References"], shown(a));
      const entries = a.paras.filter((p) => /^\[\d+\] /.test(p));
      assert.equal(entries.length, 12, shown(a));
      wholeParagraphs(a, [
        "[1] A. Marlow. The tide register of Greyhaven, 1950 to 1990. Northern Coast Records 12, 1994.",
        "[9] E. Varga. Gauges, keepers and the county office. Northern Coast Records 23, 2011.",
        "[10] H. Brandt. The first survey of the northern harbours. County Press, 1962.",
      ], "");
    },
  },
  {
    name: "a manual's numbered entries under no references heading, each a line in larger type than its address and its source under it, read one entry a paragraph, and the text after them reads on",
    file: "references-entries-large",
    check(a) {
      const entries = a.paras.filter((p) => /^\[\d+\] /.test(p));
      assert.equal(entries.length, 5, shown(a));
      entries.forEach((p, k) => assert.ok(p.startsWith(`[${k + 10}] `) && p.endsWith("/source.pdf"), shown(a)));
      wholeParagraphs(a, ["[11] Penrose J. Gauges and Their Keepers [EB/OL]. (2020-06-01) https://example.org/registers/gauges Source: registers/gauges/source.pdf"], "");
      assert.deepEqual(styled(a, "h2"), ["Works it builds on", "How the tables are set"], shown(a));
    },
  },
  {
    name: "references under a heading in Polish, German, French, Russian, Korean or Japanese read one entry a paragraph, each list ending at the next paper's title",
    file: "references-languages",
    check(a) {
      const heads = ["Literatura", "Literaturverzeichnis", "Références", "Список литературы", "참고문헌", "参考文献"];
      assert.deepEqual(styled(a, "h2").filter((h) => heads.includes(h)), heads, shown(a));
      wholeParagraphs(a, [
        "Penrose, J., Dunmore, K. (2001). Wodowskazy i ich opiekunowie. Harbour Studies, 3, 1–20.",
        "Fairweather, L. (2010). Kestrel Bay im Zeitalter der Segelschiffe. Coastal History Press, Kestrel Bay.",
        "Hale, T. (1987). Einen Schwimmerpegel bei Lampenlicht ablesen. Journal of Harbour Practice, 8, 12–19.",
        "Weber, M., Roux, S. (2005). Convertir les anciennes lectures au nouveau zéro. Tidal Notes, 4, 5–9.",
        "Окафор, Д. (2008). Журналы, утраченные в наводнение 1953 года. Harbour Studies, 7, 44–60.",
        "브란트, H. (1962). 북부 항구의 첫 조사. County Press, 그레이헤이븐.",
        "フェロ, N. (1984). 北部の港の第二次調査. County Press, グレイヘイブン.",
      ], "");
    },
  },
  {
    name: "short list items set one a line, Korean (1)… after a lead-in ending in no colon and French dashed items ending in ;, read an item a paragraph; the paragraph after the list stands apart",
    file: "lists-marks",
    check(a) {
      wholeParagraphs(a, [
        "(1) 기록한 사람의 이름", "(2) 기록한 날짜와 시각", "(3) 검조기의 종류와 눈금",
        "Pour relever la marée au port, le gardien suit toujours le même ordre",
        "— Placer la règle contre le quai ;", "— Connecter le flotteur au tambour ;", "— Noter la hauteur à chaque heure.",
        "Les relevés sont ensuite recopiés dans le registre du port, qui est envoyé chaque mois au bureau du comté.",
      ], "");
      assert.ok(body(a).some((p) => p.startsWith("이 세 가지가 빠진 기록은") && p.endsWith("다시 살펴본다.")), shown(a));
    },
  },
  {
    name: "a running head on two pages only (the odd pages' beside the even pages' on three) is left out; the sentence it stood in is whole",
    file: "running-heads-two",
    check(a) {
      assert.ok(!body(a).some((p) => /Registers of the Coast|Marlow and J\. Penrose/.test(p)), shown(a));
      for (const p of body(a)) assert.match(p, /^[A-Z].*\.$/, shown(a));
    },
  },
  {
    name: "a small head naming the appendix on its two pages is left out; the appendix's heading stays",
    file: "running-heads-appendix",
    check(a) {
      assert.equal(a.paras.filter((p) => p.includes("The survey form")).length, 1, shown(a));
      assert.deepEqual(styled(a, "h2"), ["Appendix A. The survey form"], shown(a));
    },
  },
  {
    name: "a word processor's tables read a row a paragraph, its cells in order: cells wrapped over lines keep their row, the heading row stands apart from the first row and is read once over the page break, no row is a heading",
    file: "tables-office",
    check(a) {
      wholeParagraphs(a, [
        "Term Meaning", "Bar A bank of sand across a harbour mouth", "Neap A tide of small range",
        "Harbour Gauge Year Notes",
        "Greyhaven Float gauge 1950 Read twice a day by the keeper and checked against the staff every month",
        "Saltmouth Pressure gauge 1952 Read daily",
        "Corran Float gauge with chart 1953 Read twice a day by the keeper and checked against the staff every month",
        "Saltmouth Pressure gauge 1960 Read daily",
      ], "");
      assert.equal(a.paras.filter((p) => p === "Harbour Gauge Year Notes").length, 1, shown(a));
      for (let year = 1950; year <= 1983; year++) assert.ok(a.paras.filter((p) => p.includes(` ${year} `)).length <= 1, `${year}\n${shown(a)}`);
      assert.deepEqual(styled(a, "h2"), [], shown(a));
    },
  },
  {
    name: "numbered items whose lines break right after e.g., i.e., etc. or cf. read an item a paragraph, none a heading",
    file: "abbreviations",
    check(a) {
      wholeParagraphs(a, [
        "1. A way to call the harbour office from the water (e.g. a handheld radio).",
        "2. A light that can be seen from the pier, i.e. a lamp at the masthead or a torch.",
        "3. Charts of the channel, tide tables, a compass, etc. kept dry in a sealed bag.",
        "4. The harbour’s own rules for night passages (cf. the notice on the harbour office door).",
      ], "");
      assert.deepEqual(styled(a, "h2"), [], shown(a));
    },
  },
  {
    name: "a Chinese numbered head ending in a colon, on a line of its own after a paragraph whose last line runs to the edge, stands apart; a bold title opening the next page stays apart from the page before",
    file: "numbered-head-zh",
    check(a) {
      wholeParagraphs(a, ["3．格式要求："], "");
      assert.ok(a.paras.some((p) => p.endsWith("具体要求如下。")), shown(a));
      assert.ok(a.paras.some((p) => p.startsWith("记录一律用表格填写")), shown(a));
      assert.ok(a.paras.some((p) => p.endsWith("原件由各港口自行妥善保存。")), shown(a));
      wholeParagraphs(a, ["附件一 港口潮汐记录表"], "h2");
    },
  },
  {
    name: "a Chinese form page in a larger type, double-spaced, keeps its paragraphs whole",
    file: "form-page-zh",
    check(a) {
      assert.ok(body(a).some((p) => p.startsWith("本人郑重声明") && p.endsWith("逐页核对。")), shown(a));
      assert.ok(body(a).some((p) => p.startsWith("本人同时声明") && p.endsWith("相应的责任。")), shown(a));
    },
  },
  {
    name: "contents entries without leaders that wrap onto a second line read one entry a paragraph; leaders of underscores go; the first heading after the contents is a heading",
    file: "contents-wrapped",
    check(a) {
      wholeParagraphs(a, [
        "2 Shell commands for the gauges and the ways of passing them their arguments 3",
        "4 Sounding the channel at night, with the lamps and the lead line that the pilot keeps 7",
        "6 Tide tables for small harbours 11",
      ], "");
      wholeParagraphs(a, ["1 Reading the registers"], "h2");
    },
  },
  {
    name: "a year set in the margin beside an entry's first line is read before the entry's words",
    file: "margin-labels",
    check(a) {
      const entries = body(a);
      assert.deepEqual(entries.map((p) => p.slice(0, 4)), ["1950", "1962", "1975", "1990"], shown(a));
      assert.ok(entries[0].startsWith("1950 The float gauge was set up in a well at the end of the old pier, with a clock drum"), shown(a));
    },
  },
  {
    name: "a wiring diagram's pin labels in larger type are no headings; the heading after it is",
    file: "diagram-labels",
    check(a) {
      wholeParagraphs(a, ["IN1 GND A2", "VCC"], "");
      assert.deepEqual(styled(a, "h2"), ["Checking the readings"], shown(a));
    },
  },
  ...[
    ["letter-spaced", "TIDE GAUGES OF THE NORTHERN COAST", "HARBOUR BOARD", ["FLOAT GAUGES", "The Readings"]],
    ["letter-spaced-en", "Tide Gauges of the Northern Coast", "HARBOUR BOARD", ["FLOAT GAUGES"]],
  ].map(([file, title, logo, heads]) => ({
    name: "a title, a name above it and heads set letter-spaced read as words, the title over lines as one; single letters, initials in the text stay as set",
    file,
    check(a) {
      assert.deepEqual(styled(a, "h1"), [title], shown(a));
      wholeParagraphs(a, [logo]);
      assert.deepEqual(styled(a, "h2").filter((h) => h !== logo), heads, shown(a));
      holds(a, ["a b c d", "x y z", "J. R. R. Marlow"]);
      assert.ok(!a.paras.some((p) => /\b\p{L} \p{L} \p{L} \p{L}\b/u.test(p) && !p.includes("a b c d")), shown(a));
    },
  })),
  {
    name: "the TeX family's logos, a letter raised, lowered or turned over inside each, read as one word each",
    file: "tex-logos",
    check(a) {
      holds(a, ["typed again in LATEX in the spring", "set with LATEX 2ε before that", "set with XELATEX, as XETEX reads the fonts"]);
    },
  },
  {
    name: "angle brackets the text layer names as CJK ones keep the spaces of the English text around them",
    file: "angle-brackets",
    check(a) {
      holds(a, ["with the command copy 〈harbour〉 〈year〉, where 〈harbour〉 is the harbour’s short name", "in the folder named 〈harbour〉 beside the scans."]);
    },
  },
  {
    name: "an Arabic line with a raised note number reads from its right end: the words before the mark, then those after it; a year and a Latin word in a line keep their place",
    file: "right-to-left",
    check(a) {
      const inOrder = (texts) => {
        const text = a.paras.join("\n");
        const at = texts.map((t) => text.indexOf(t));
        assert.ok(at.every((i, k) => i >= 0 && (k === 0 || i > at[k - 1])), `${texts.join(" … ")}\n${shown(a)}`);
      };
      inOrder(["تحفظ سجلات المد في أرشيف المقاطعة", "مع سائر أوراق الميناء."]);
      inOrder(["وتنسخ صفحاته مرتين", "قبل أن تعاد."]);
      holds(a, ["بدأ التسجيل عام 1950 بمقياس من نوع Kelvin في الميناء القديم."]);
      assert.ok(styled(a, "note").some((n) => n.includes("الأرشيف مفتوح في أيام العمل.")), shown(a));
    },
  },
  {
    name: "an Arabic page's notes numbered in Arabic-Indic digits are each a note of their own, and their raised numbers leave the text",
    file: "right-to-left",
    check(a) {
      assert.deepEqual(styled(a, "note"), ["١ الأرشيف مفتوح في أيام العمل.", "٢ تحفظ النسخة الثانية في الميناء."], shown(a));
      holds(a, ["تحفظ سجلات المد في أرشيف المقاطعة مع سائر أوراق الميناء.", "وتنسخ صفحاته مرتين قبل أن تعاد."]);
    },
  },
  {
    name: "an Arabic page's paragraphs, each opening with a line set in from the right edge, read as paragraphs of their own",
    file: "right-to-left",
    check(a) {
      wholeParagraphs(a, [
        "تحفظ سجلات المد في أرشيف المقاطعة مع سائر أوراق الميناء. وتكتب القراءات باليد في دفتر كبير، ثم يوقع عليها مدير الميناء في آخر كل يوم قبل أن يغلق المكتب.",
        "يرسل السجل إلى المكتب في نهاية كل شهر، وتنسخ صفحاته مرتين قبل أن تعاد. ويحتفظ المكتب بالنسخة الأولى في خزانة مقفلة، وترسل الثانية إلى الميناء.",
        "بدأ التسجيل عام 1950 بمقياس من نوع Kelvin في الميناء القديم.",
      ], "");
    },
  },
  {
    name: "Arabic paragraphs set by a word processor without indent or space between them read as paragraphs of their own, each told by its last line stopping short of the left edge",
    file: "block-paragraphs-ar",
    check(a) {
      assert.deepEqual(styled(a, "h1"), ["سجلات المد في موانئ الساحل"], shown(a));
      // Each paragraph whole: its opening words and its last, nothing of another between them.
      const ends = [["تحفظ سجلات المد", "تنسخ وتحفظ مع سائر الأوراق."], ["كانت السجلات القديمة", "رجعا إلى الأصل مرة أخرى."],
        ["قارنا في هذا العمل", "أما الارتفاعات فتختلف اختلافا واضحا."], ["ويرجع هذا الاختلاف", "صغرت الفروق بين الموانئ كثيرا."]];
      assert.deepEqual(body(a).map((p) => ends.findIndex(([first, last]) => p.startsWith(first) && p.endsWith(last))), [0, 1, 2, 3], shown(a));
    },
  },
  {
    name: "a web address in a typewriter face broken over lines is whole in its paragraph, also where its next line opens with a capital",
    file: "addresses-broken",
    check(a) {
      wholeParagraphs(a, [
        "The build notes are at https://wiki.example.org/w/Building-on-Linux-(Debian) with the others.",
        "The harbour’s icons are drawn by the office and kept in the folder https://files.example.org/offices/Harbour_Icon_Library/index.html beside the other drawings.",
        "The scans of every register are listed at https://example.org/harbour/drawings/Project/Greyhaven/scans.html for anyone who wants them.",
      ], "");
    },
  },
  {
    name: "a Chinese part's numbered heading opening a page, or at the text's edge under a line that ends a sentence, and an appendix's title centred over the last page, each stand apart from the paragraph before",
    file: "page-top-titles-zh",
    check(a) {
      wholeParagraphs(a, [
        "每天的记录应写明日期、高潮和低潮的时刻与高度、天气和风向，以及读数人的姓名。记录的具体格式如下。",
        "三、格式要求：",
        "读数不清或者漏记的地方，应在备注中写明原因，不得事后补写。记录簿用完之后，由港长签字，连同读数单一并寄送县里的办公室。县里的办公室收到后登记编号，并在登记簿上写明收到的日期。",
        "四、保存期限：",
        "县里的办公室收到的记录簿和读数单，应按港口和年份分别装订成册，存入档案室，永久保存。",
      ], "");
      wholeParagraphs(a, ["附件一 港口潮汐记录表"], "h2");
    },
  },
  {
    name: "a Chinese form page set with wide line spacing, its two paragraphs of two lines over a table to fill in, keeps each paragraph whole and its title a heading",
    file: "loose-form-zh",
    check(a) {
      wholeParagraphs(a, ["记录使用申请表"], "h2");
      wholeParagraphs(a, [
        "本单位申请使用县里的办公室保存的港口潮汐记录，用于研究港口航道的变化，不转给他人。",
        "使用期满后，本单位将交回全部复印件，并向县里的办公室报告研究的结果，数据只用于研究。",
        "申请单位 县港务局 联系人 港长", "二〇二三年五月",
      ], "");
      wholeParagraphs(a, ZH.slice(0, 1), "");
    },
  },
  {
    name: "a contents list reads an entry a paragraph: a part's entry in bold without leaders, entries wrapped over two lines or three under their numbers, a preface's numbered in roman without its leaders",
    file: "contents-latex",
    check(a) {
      wholeParagraphs(a, [
        "Preface i",
        "1 Reading the tables 1",
        "1.1 How the harbour masters wrote down the commands for their boats and their arguments 1",
        "1.2 Gauges 1",
        "1.3 The old registers kept at the county office, with the readings of the three harbours, the names of their keepers and the hours of the tides 1",
        "2 The registers of the northern harbours and the commands for their keepers 1",
      ], "");
      assert.ok(styled(a, "h2").includes("1.2 Gauges"), shown(a));
      wholeParagraphs(a, ["The old registers were kept at the county office."], "");
    },
  },
  {
    name: "a word broken over a page by a figure at the next page's top, and a list item broken by a table there, read whole; the figure and the table follow them",
    file: "float-over-break",
    check(a) {
      const at = (t) => a.paras.findIndex((p) => p.includes(t));
      holds(a, [
        "and the way it is kept tells a good deal about the program. How its cache is implemented explains why the program is fast on the registers of one year and slow on a whole decade: the pages of a decade do not fit into the cache at once.",
      ]);
      wholeParagraphs(a, ["3. The gauge on the sea bed, a model XY-100 bought in the year after the flood."], "");
      assert.ok(at("How its cache is implemented") < at("Figure 1: The cache of the register’s reader"), shown(a));
      assert.ok(at("a model XY-100 bought") < at("Table 1: The gauges and their readings."), shown(a));
    },
  },
  {
    name: "a copyright notice at the first page's foot, set flush in small type without a mark, is read with the notes; the paragraph over the page break is whole, the next after it",
    file: "copyright-foot",
    check(a) {
      assert.ok(styled(a, "note").some((n) => n.startsWith("© 2023 The Harbour Board.") && n.endsWith("copies bear this notice.")), shown(a));
      assert.ok(!body(a).some((p) => p.includes("©")), shown(a));
      const at = a.paras.findIndex((p) => p.startsWith("The converted readings are given in the tables"));
      assert.ok(at > 0 && a.paras[at].endsWith("left out of the comparison."), shown(a));
      assert.ok(a.paras[at + 1].startsWith("The tables were checked against the registers"), shown(a));
    },
  },
  {
    name: "keys set in the right margin beside the first line of the entry each names are read before the entry's words, not inside them",
    file: "margin-keys",
    check(a) {
      const entries = body(a);
      assert.deepEqual(entries.map((p) => p.split(" ")[0]), ["Ctrl-N", "Ctrl-R", "Ctrl-P", "Ctrl-Q"], shown(a));
      assert.ok(entries[0].startsWith("Ctrl-N Opens a new page of the register for the day, with the date and the harbour’s name"), shown(a));
      assert.ok(!entries.some((p) => / Ctrl-[A-Z]/.test(p)), shown(a));
    },
  },
  {
    name: "footnotes that say the same words on every page but for their numbers are notes, each whole, every one of them; no mark of theirs stays in the text",
    file: "notes-repeated",
    check(a) {
      const notes = styled(a, "note");
      assert.equal(notes.length, 12, shown(a));
      assert.ok(notes.includes("5 The readings are in the register for 1951, page 30."), shown(a));
      assert.ok(!a.paras.some((p) => /[¹²³⁴⁵⁶⁷⁸⁹⁰]/.test(p)), shown(a));
    },
  },
  {
    name: "compounds the text prints whole, broken at their hyphen at a line's end in a list item, a table's cell or a references entry, keep their hyphen",
    file: "hyphens-entries",
    check(a) {
      wholeParagraphs(a, [
        "1. The keeper drew the channel in cross-section at the outer buoy and wrote the depth beside it.",
        "Greyhaven The tide-gauge at the pier", "Corran The channel in cross-section",
        "[1] A. Marlow. Drawing a channel in cross-section. Northern Coast Records 12, 1994.",
        "[2] J. Penrose. The tide-gauge and its keeper. Harbour Studies 3, 2001.",
        "[3] L. Fairweather. Walls of the harbour-side. Coastal History Press, 2010.",
      ], "");
    },
  },
];

for (const c of CASES) {
  test(`${c.name} (${c.file})`, c.todo ? { todo: c.todo } : {}, () => c.check(articles[c.file]));
}
