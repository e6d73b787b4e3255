// The structure stage on small made blocks: each case's columns of blocks
// (and footnote zones) in, the document's paragraphs with their styles and
// its notes out.
import { test } from "node:test";
import assert from "node:assert/strict";
import { documentStructure } from "./index.js";
import { documentWords } from "../../shared/index.js";
import { page } from "../../../../tests/support/import/made-lines.js";

const stats = { bodyHeight: 12, lineStep: 14, monoBody: false, words: documentWords(() => []) };
/** A running-text block of two lines on page `page`. */
const block = (text, more = {}) => ({ text, height: 12, lines: 2, x0: 72, page: 0, heading: false, ...more });
const title = block("The Written Record", { height: 18, lines: 1, heading: true });
const zone = (rows) => ({ lines: page(rows, 100), left: 72 });
const note = { x0: 82, h: 9, drop: 11 };
const goesOn = { h: 9, drop: 11 };

const CASES = [
  ["a paragraph cut by a page break is joined again",
    [[block("A paragraph cut by the page break in the middle of a")], [block("sentence that the next page completes.", { page: 1 })]], [], [
    ["A paragraph cut by the page break in the middle of a sentence that the next page completes.", ""],
  ], []],
  ["a paragraph that ends its sentence is not",
    [[block("A paragraph that ends with its sentence at the foot.")], [block("Another paragraph opens the next page.", { page: 1 })]], [], [
    ["A paragraph that ends with its sentence at the foot.", ""], ["Another paragraph opens the next page.", ""],
  ], []],
  ["a table's heading row repeated at the top of the next page, where the table goes on, is read once; a new table's heading stays",
    [[block("The readings follow."), block("Year Harbour Readings", { float: "table", lines: 1 }), block("1950 Greyhaven 45", { float: "table", lines: 1 })],
      [block("Year Harbour Readings", { float: "table", lines: 1, page: 1 }), block("1951 Saltmouth 36", { float: "table", lines: 1, page: 1 }),
        block("A second table of the same kind follows.", { page: 1 }), block("Year Harbour Readings", { float: "table", lines: 1, page: 1 }),
        block("1990 Corran 50", { float: "table", lines: 1, page: 1 })]], [], [
    ["The readings follow.", ""], ["Year Harbour Readings", ""], ["1950 Greyhaven 45", ""], ["1951 Saltmouth 36", ""],
    ["A second table of the same kind follows.", ""], ["Year Harbour Readings", ""], ["1990 Corran 50", ""],
  ], []],
  ["a word broken by a hyphen at a page's foot goes on past the figure and the table that open the next page, whatever the next part opens with; they follow it",
    [[block("The way the cache of the reader is implemented matters, and how its cache is im-")],
      [block("newest page", { float: "figure", page: 1 }), block("Figure 1: The cache.", { float: "caption", page: 1 }), block("plemented explains why it is fast.", { page: 1 })],
      [block("3. The gauge on the sea bed, a model XY-", { page: 1 })],
      [block("Table 1: The gauges.", { float: "caption", page: 2 }), block("Float 3,652", { float: "table", page: 2 }), block("100. It was bought in the year after the flood.", { page: 2 })]], [], [
    ["The way the cache of the reader is implemented matters, and how its cache is implemented explains why it is fast.", ""],
    ["newest page", ""], ["Figure 1: The cache.", ""],
    ["3. The gauge on the sea bed, a model XY-100. It was bought in the year after the flood.", ""],
    ["Table 1: The gauges.", ""], ["Float 3,652", ""],
  ], []],
  ["a column opening in lower case runs on", [[block("Short, then")], [block("runs on in lower case.", { page: 1 })]], [], [
    ["Short, then runs on in lower case.", ""],
  ], []],
  ...[
    ["a Chinese paragraph's short first part goes on in the next page's Chinese text", "中文说明见港口登记簿的第三", "节，其中列出了各港口的潮汐表。",
      "中文说明见港口登记簿的第三节，其中列出了各港口的潮汐表。"],
    ["a Chinese part that stops at a comma goes on", "各港口的记录由港长填写，", "每月汇总后寄往县里。", "各港口的记录由港长填写，每月汇总后寄往县里。"],
    ["a Japanese part goes on in kana", "記録は港長が毎月", "まとめて県に送る。", "記録は港長が毎月まとめて県に送る。"],
    ["a Russian paragraph goes on in a lower-case Cyrillic letter", "Старые журналы хранятся в архиве", "округа вместе с бумагами порта.",
      "Старые журналы хранятся в архиве округа вместе с бумагами порта."],
    ["a Greek paragraph goes on in a lower-case Greek letter", "Οι παλαιές μετρήσεις του λιμανιού", "διαβάζονται ακόμη στο αρχείο.",
      "Οι παλαιές μετρήσεις του λιμανιού διαβάζονται ακόμη στο αρχείο."],
    ["a Hindi paragraph's short first part goes on (its last letter carries a vowel sign)", "पुराने रिकॉर्ड जिले के", "अभिलेखागार में रखे जाते हैं।",
      "पुराने रिकॉर्ड जिले के अभिलेखागार में रखे जाते हैं।"],
    ["a Chinese sentence ended at the foot is not continued", "各港口的记录已经整理完毕。", "新的验潮仪于春季安装。"],
    ["a Chinese part is not continued by a list item", "各港口的记录包括以下内容", "一、潮汐表的阅读方法。"],
    ["a Chinese part is not continued by a note under a table", "各港口高潮时刻的比较", "注：读数取自港长的登记簿。"],
    ["a Chinese line of its own (a name, a date) that ends short of the edge is not continued", "县港务局办公室", "早期的记录大多为手写。",
      undefined, { lines: 1, endsShort: true }],
    ["a short Chinese line is not continued by English text", "潮汐记录", "The gauges were read twice a day."],
    ["a short line is not continued by a capital", "Readings by harbour", "The gauges were read twice a day."],
    ["a Russian lettered item after its lead-in stays apart", "Порядок работы таков:", "а) записи сверяют каждый месяц;"],
    ["a Greek lettered item after a part that does not end stays apart",
      "Οι εγγραφές ελέγχονται κάθε μήνα με τους εξής τρόπους", "(β) με σύγκριση προς τα όργανα."],
    ...[
      ["Hindi", "पुराने रिकॉर्ड जिले के अभिलेखागार में अन्य कागज़ों के साथ रखे जाते हैं।", "नए उपकरण वसंत में लगाए गए।"],
      ["Urdu", "پرانے ریکارڈ ضلع کے آرکائیو میں دوسرے کاغذات کے ساتھ رکھے جاتے ہیں۔", "نئے آلات بہار میں لگائے گئے۔"],
      ["Armenian", "Հին գրանցամատյանները պահվում են շրջանի արխիվում մյուս թղթերի հետ։", "Նոր սարքերը տեղադրվեցին գարնանը։"],
      ["Burmese", "ဆိပ်ကမ်းမှတ်တမ်းဟောင်းများကို ခရိုင်မှတ်တမ်းတိုက်တွင် အခြားစာရွက်များနှင့်အတူ ထားရှိသည်။", "ကိရိယာအသစ်များကို နွေဦးတွင် တပ်ဆင်ခဲ့သည်။"],
      ["Greek (its question mark)", "Πού φυλάσσονται τα παλαιά βιβλία των λιμανιών της περιφέρειας\u037E", "Στο αρχείο της κομητείας."],
      ["Russian (inside its closing guillemet)", "Начальник порта спросил: «Где хранятся старые журналы округа?»", "Их давно перенесли в архив."],
      ["French (inside its closing guillemet)", "Le capitaine demanda : « Où sont rangés les anciens registres du port ? »", "Ils sont aux archives."],
      ["German (inside its closing quote)", "Der Hafenmeister fragte: „Wo liegen die alten Register des Bezirks?“", "Sie liegen im Archiv."],
    ].map(([script, first, next]) => [`${script}: a sentence ended at the foot by its own stop is not continued`, first, next]),
  ].map(([what, first, next, whole, more]) => [what, [[title, block(first, more)], [block(next, { page: 1 })]], [],
    [["The Written Record", "h1"], ...(whole ? [[whole, ""]] : [[first, ""], [next, ""]])], []]),
  ["Chinese set with a first-line indent: a page opening at the text's edge goes on with the paragraph before, but not where it opens a numbered part",
    [[title, ...["各港口的记录由港长亲自填写，每月月底汇总后寄送县里的办公室。", "早期的记录大多为手写，整理时需要逐页核对。", "每天的记录应写明日期和时刻。记录的具体格式如下。"]
      .map((t) => block(t, { indented: true }))],
    [block("三、格式要求：", { page: 1, lines: 1, indented: false }), block("记录簿每页分为五栏，依次为日期、时刻、高度、天气和读数人。", { page: 1, indented: true })],
    [block("读数人签名。", { page: 2, indented: false }), block("县里的办公室收到的记录簿应按港口和年份装订成册。", { page: 2, indented: true })]], [], [
    ["The Written Record", "h1"], ["各港口的记录由港长亲自填写，每月月底汇总后寄送县里的办公室。", ""], ["早期的记录大多为手写，整理时需要逐页核对。", ""],
    ["每天的记录应写明日期和时刻。记录的具体格式如下。", ""], ["三、格式要求：", ""], ["记录簿每页分为五栏，依次为日期、时刻、高度、天气和读数人。读数人签名。", ""],
    ["县里的办公室收到的记录簿应按港口和年份装订成册。", ""],
  ], []],
  ["a float at the column's top is passed over",
    [[block("A paragraph cut by the page break in the middle of a")],
      [block("Figure 2: A caption at the top.", { page: 1, float: "caption" }), block("sentence that the next page completes.", { page: 1 })]], [], [
    ["A paragraph cut by the page break in the middle of a sentence that the next page completes.", ""], ["Figure 2: A caption at the top.", ""],
  ], []],
  ["a references entry goes on in the next column's first entry, never into the text after the list", [
    [title, block("References", { lines: 1, heading: true, page: undefined }), block("Castell, M. (2019). The written record of the appeal courts, and of the", { page: undefined })],
    [block("northern circuit. Press, 2019", { page: undefined })],
    [block("Most forms came back within a month, and two harbours sent their registers", { page: 1 })],
  ], [], [
    ["The Written Record", "h1"], ["References", "h2"], ["Castell, M. (2019). The written record of the appeal courts, and of the northern circuit. Press, 2019", ""],
    ["Most forms came back within a month, and two harbours sent their registers", ""],
  ], []],
  ["a heading on three pages is a running header; the title and the author line under it",
    [[title, block("Mira Castell", { lines: 1, heading: true })],
      ...[0, 1, 2].map((p) => [block("Methods of the Record", { page: p, lines: 1, heading: true }), block(`Text of page ${p} that ends.`, { page: p })])], [], [
    ["The Written Record", "h1"], ["Mira Castell", ""],
    ["Methods of the Record", ""], ["Text of page 0 that ends.", ""], ["Methods of the Record", ""], ["Text of page 1 that ends.", ""],
    ["Methods of the Record", ""], ["Text of page 2 that ends.", ""],
  ], []],
  ["a numbered chapter's heading in the largest type is no title; a title that opens with a number is",
    [[block("1 Licence", { height: 18, lines: 1, heading: true }), block("The program is free to copy and change."),
      block("2 Requirements", { height: 18, lines: 1, heading: true }), block("It runs on any system.")]], [], [
    ["1 Licence", "h2"], ["The program is free to copy and change.", ""], ["2 Requirements", "h2"], ["It runs on any system.", ""],
  ], []],
  ["a title that opens with a number, over numbered sections", [[block("12 Essays on the Tides", { height: 18, lines: 1, heading: true }),
    block("1 Introduction", { height: 14, lines: 1, heading: true }), block("The essays were written over a decade."),
    block("2 Methods", { height: 14, lines: 1, heading: true })]], [], [
    ["12 Essays on the Tides", "h1"], ["1 Introduction", "h2"], ["The essays were written over a decade.", ""], ["2 Methods", "h2"],
  ], []],
  ["a references heading in large type is no title",
    [[block("References", { height: 18, lines: 1, heading: true }), block("Castell, M. (2019). The written record.")]], [], [
    ["References", "h2"], ["Castell, M. (2019). The written record.", ""],
  ], []],
  ["a link bar printed with a web page goes", [[title, block("[Home] [Databases] [Search] [Feedback]"), block("The text begins and ends.")]], [], [
    ["The Written Record", "h1"], ["The text begins and ends.", ""],
  ], []],
  ["notes open at their marks, and a note runs on over a page break", [[title]], [
    zone([["1 A note that explains the first point", note], ["and runs on to its second line.", goesOn], ["2 The second note runs over the page", note]]),
    zone([["break to the foot of the next page.", goesOn], ["3 A third note.", note]]),
  ], [["The Written Record", "h1"]], [
    "1 A note that explains the first point and runs on to its second line.",
    "2 The second note runs over the page break to the foot of the next page.",
    "3 A third note.",
  ]],
  ["notes numbered next in the digits of their script, set flush, each open a note", [[title]], [
    zone([["١ الأرشيف مفتوح في أيام العمل من كل", goesOn], ["أسبوع.", goesOn], ["٢ تحفظ النسخة الثانية في الميناء.", goesOn], ["३ पुराने अभिलेख जिले के कार्यालय में हैं।", goesOn], ["۴ دفترها در بایگانی است.", goesOn]]),
  ], [["The Written Record", "h1"]], [
    "١ الأرشيف مفتوح في أيام العمل من كل أسبوع.",
    "٢ تحفظ النسخة الثانية في الميناء.",
    "३ पुराने अभिलेख जिले के कार्यालय में हैं।",
    "۴ دفترها در بایگانی است.",
  ]],
  ["notes numbered 2) set flush each open a note; the last one runs on over the page break", [[title]], [
    zone([["1) 県の事務所には、戦後すぐの記録から保管されている。", goesOn], ["2) 送付の方法は港によって異なり、港長が", goesOn], ["自ら届ける港もある。", goesOn], ["3) 高さの違いは最大で四十センチメートル", goesOn]]),
    zone([["に達した。", goesOn]]),
  ], [["The Written Record", "h1"]], [
    "1) 県の事務所には、戦後すぐの記録から保管されている。",
    "2) 送付の方法は港によって異なり、港長が自ら届ける港もある。",
    "3) 高さの違いは最大で四十センチメートルに達した。",
  ]],
];

test("the structure of small made documents", () => {
  for (const [what, columns, notes, paras, wantNotes] of CASES) {
    const got = documentStructure(columns, notes, stats);
    assert.deepEqual(got.paras.map((p) => [p.text, p.style]), paras, what);
    assert.deepEqual(got.notes, wantNotes, what);
  }
});
