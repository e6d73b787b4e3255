import { test } from "node:test";
import assert from "node:assert/strict";
import { joinTextFragments, documentWords, isCjkChar, medianOf, percentileOf, notesHeadingFor, squashSpaces, endsLikeSentence, SENTENCE_END_RE } from "./text-join.js";

test("two pieces of text are joined as they ran", () => {
  const cases = [
    ["", "right", "right"],
    ["left", "", "left"],
    ["hyphen-", "ated", "hyphenated"], // a word broken at a line end
    ["Anglo-", "Saxon", "Anglo-Saxon"], // a hyphen before a capital stays, and no space comes in
    ["OR FIT-", "NESS FOR", "OR FITNESS FOR"], // a word set in capitals is broken as a lower-case one
    ["the MAC-", "SYMA system", "the MACSYMA system"],
    ["a TCP-", "Stream", "a TCP-Stream"],
    ["pages 10-", "12", "pages 10-12"], // and before a digit
    ["ISBN 978-", "0521872652.", "ISBN 978-0521872652."],
    ["a dash -", "Then", "a dash - Then"], // a dash standing free is no broken word
    ["a dash -", "then", "a dash then"],
    ["ends ", "starts", "ends starts"],
    ["ends", " starts", "ends starts"],
    ["电子证据", "的审查", "电子证据的审查"],
    ["审查。", "Next", "审查。Next"], // the ideographic full stop is CJK
    ["see", "（注）", "see（注）"], // full-width forms are CJK
    ["where", "〈name〉 is", "where 〈name〉 is"], // CJK brackets in Latin text take its spaces
    ["where 〈name〉", "is the file", "where 〈name〉 is the file"],
    ["参见", "〈name〉", "参见〈name〉"], // in CJK text they are set tight
    ["〈name〉", "文件", "〈name〉文件"],
    ["书名为〈Tides〉", "and", "书名为〈Tides〉and"],
    ["xeCJK、", "xeCJKfntef", "xeCJK、xeCJKfntef"], // other CJK marks are CJK text's own
    ["one", "two", "one two"],
  ];
  for (const [l, r, want] of cases) assert.equal(joinTextFragments(l, r), want, `${l} + ${r}`);
});

test("a word broken by a hyphen is joined whole in every script that has case, the hyphen kept between words of two scripts", () => {
  const cases = [
    ["в архиве хра-", "нятся журналы", "в архиве хранятся журналы"], // Russian
    ["οι μετρή-", "σεις του", "οι μετρήσεις του"], // Greek
    ["ժամա-", "նակ", "ժամանակ"], // Armenian
    ["kayıtla-", "rın", "kayıtların"], // Turkish: a dotless i
    ["đo đạ-", "c", "đo đạc"], // Vietnamese
    ["cafe\u0301-", "teria", "cafe\u0301teria"], // a mark on the last letter
    ["ГОСУДАР-", "СТВО", "ГОСУДАРСТВО"], // a word set in capitals
    ["Санкт-", "Петербург", "Санкт-Петербург"], // before a capital the hyphen stays
    ["PDF-", "файл", "PDF-файл"], // a Latin abbreviation and a Russian word
    ["IT-", "компания", "IT-компания"],
    ["a 10-", "page report", "a 10-page report"], // a digit before the hyphen: two words
    ["10-", "летний", "10-летний"],
    ["a dash -", "затем", "a dash затем"],
    ["если кто-", "-нибудь спросит", "если кто-нибудь спросит"], // the hyphen repeated on the next line: a compound's one hyphen
    ["um guarda-", "-chuva", "um guarda-chuva"],
    ["the option -", "-verbose", "the option - -verbose"], // a dash standing free is no compound's
  ];
  for (const [l, r, want] of cases) {
    assert.equal(joinTextFragments(l, r), want, `${l} + ${r}`);
    assert.equal(joinTextFragments(l, r, documentWords(() => [])), want, `${l} + ${r}, with the document's words`);
  }
  // The document's own words decide first in every script.
  const words = documentWords(() => ["Кто-нибудь прочтёт что-то в журнале.", "Старые журналы хранятся в архиве."]);
  const decided = [
    ["прочтёт что-", "то в", "прочтёт что-то в"], // written with its hyphen
    ["кто-", "нибудь", "кто-нибудь"],
    ["журналы ХРА-", "НЯТСЯ", "журналы ХРАНЯТСЯ"],
    ["журналы хра-", "нятся", "журналы хранятся"],
  ];
  for (const [l, r, want] of decided) assert.equal(joinTextFragments(l, r, words), want, `${l} + ${r}`);
});

test("a word of a script without case broken by a hyphen at a line end is joined whole, unless the document prints it with its hyphen", () => {
  // Thai runs its words together: the pair is looked for as the letters around the hyphen, not as whole words.
  const words = documentWords(() => [
    "เรือบนเส้นทางกรุงเทพ-สิงคโปร์มีมาก บันทึกของเรือในเส้นทางกรุงเทพ-",
    "बच्चे माता-पिता के साथ आए।",
  ]);
  const cases = [
    ["ซึ่งนายท่าเป็นผู้-", "เขียนและส่งไปยัง", "ซึ่งนายท่าเป็นผู้เขียนและส่งไปยัง"], // Thai, a tone mark on the last letter
    ["จึงต้องให้คน-", "สองคนอ่าน", "จึงต้องให้คนสองคนอ่าน"],
    ["บันทึกของเรือในเส้นทางกรุงเทพ-", "สิงคโปร์ก็ส่งไป", "บันทึกของเรือในเส้นทางกรุงเทพ-สิงคโปร์ก็ส่งไป"], // printed with its hyphen
    ["हमारे माता-", "पिता ने", "हमारे माता-पिता ने"], // Devanagari, printed so
    ["रिकॉर्ड सुर-", "क्षित हैं", "रिकॉर्ड सुरक्षित हैं"],
    ["பதிவு-", "கள் உள்ளன", "பதிவுகள் உள்ளன"], // Tamil
    ["ท่า 10-", "สิบ", "ท่า 10-สิบ"], // a digit before the hyphen: two words
    ["PDF-", "ไฟล์", "PDF-ไฟล์"], // two scripts
    ["ผู้ -", "เขียน", "ผู้ - เขียน"], // a dash standing free
    ["电子-", "证据", "电子-证据"], // ideographs and Hangul break without a hyphen: one at a line end is the text's
    ["서울-", "부산", "서울-부산"],
    ["الأرشيف-", "مفتوح", "الأرشيف-مفتوح"], // nor are Arabic and Hebrew words broken with one
  ];
  for (const [l, r, want] of cases) assert.equal(joinTextFragments(l, r, words), want, `${l} + ${r}`);
  // Without the document's words nothing says the hyphen is a break's: it stays.
  assert.equal(joinTextFragments("ผู้-", "เขียน"), "ผู้-เขียน");
  assert.equal(joinTextFragments("माता-", "पिता"), "माता-पिता");
  assert.equal(joinTextFragments("माता-", "पिता", documentWords(() => [])), "मातापिता");
});

test("a word broken by a hyphen is joined as the document writes it elsewhere, else by the usual rule", () => {
  const words = documentWords(() => [
    "Send it to the R-help mailing list, in a machine-readable form.",
    "The Build-Depends field. TERMS AND CONDITIONS",
    "any warranties of title, non-infringement or fitness",
  ]);
  const cases = [
    ["the R-", "help list", "the R-help list"], // written hyphenated: the hyphen stays
    ["a machine-", "readable form", "a machine-readable form"],
    ["the Build-", "Depends field", "the Build-Depends field"],
    ["AND CON-", "DITIONS", "AND CONDITIONS"], // written whole: the hyphen goes
    ["OF TITLE, NON-", "INFRINGEMENT", "OF TITLE, NON-INFRINGEMENT"], // in capitals, written hyphenated elsewhere
    ["OR FIT-", "NESS", "OR FITNESS"],
    ["speci-", "fied", "specified"], // written nowhere else: the usual rule
    ["Trace-", "Monkey", "Trace-Monkey"],
  ];
  for (const [l, r, want] of cases) assert.equal(joinTextFragments(l, r, words), want, `${l} + ${r}`);
  // The texts are read once, when a break first asks.
  let reads = 0;
  const counted = documentWords(() => (reads++, ["R-help"]));
  assert.equal(reads, 0);
  joinTextFragments("R-", "help", counted);
  joinTextFragments("R-", "help", counted);
  assert.equal(reads, 1);
});

test("the word before a hyphen at the end of a long text is found whole, however long, whatever its letters", () => {
  // A pair of letters outside the basic plane (Deseret), a letter with a mark, and stems around the lengths where the search widens.
  const astral = (n) => "\u{10428}\u{10429}".repeat(n);
  const cases = [];
  for (const n of [1, 2, 61, 62, 63, 64, 65, 66, 254, 255, 256, 257, 1100]) cases.push("y".repeat(n));
  for (const n of [30, 31, 32, 33, 127, 128, 129]) cases.push(astral(n));
  cases.push("e\u0301".repeat(40), "x" + astral(31), "\u0301" + "a".repeat(70));
  for (const stem of cases) {
    for (const before of ["", "z ", "(", "some words before it, ", "some words before it,  ", "the word " + "w".repeat(500) + " then "]) {
      const left = before + stem + "-";
      // the next word in lower case of the stem's own script
      const next = /\p{Script=Deseret}$/u.test(stem) ? "\u{1042A}\u{1042B}" : "go";
      // The document writes the word and the next one with their hyphen: kept only when the whole stem is found.
      const words = documentWords(() => ["the " + stem + "-" + next + " here"]);
      assert.equal(joinTextFragments(left, next + " on", words), left + next + " on", `${before.length} + ${stem.length}`);
      assert.equal(joinTextFragments(left, next, documentWords(() => [])), left.slice(0, -1) + next, `${before.length} + ${stem.length}, no words`);
    }
  }
});

test("a hyphen at the end of a long text is looked at in the text's end only, so every line of a long paragraph costs alike", () => {
  const exec = RegExp.prototype.exec;
  let read = 0;
  RegExp.prototype.exec = function (text) {
    if (this.source.endsWith("(?=-$)")) read += String(text).length;
    return exec.call(this, text);
  };
  try {
    const left = "a word ".repeat(20000) + "bro-";
    assert.equal(joinTextFragments(left, "ken off"), "a word ".repeat(20000) + "broken off");
  } finally {
    RegExp.prototype.exec = exec;
  }
  assert.ok(read > 0 && read < 1000, `${read} characters searched`);
  // A lower-case word after the hyphen asks for the document's whole words only after a word that opens compounds.
  let reads = 0;
  const words = documentWords(() => (reads++, ["Nothing here."]));
  assert.equal(joinTextFragments("speci-", "fied", words), "specified");
  assert.equal(reads, 1);
});

test("a compound opened by a word such as well, self or a number keeps its hyphen at a line end", () => {
  const words = documentWords(() => ["A selfless keeper of a twentyfold register.", "The well-known harbour."]);
  const cases = [
    ["is well-", "known along", "is well-known along"],
    ["a twelve-", "page booklet", "a twelve-page booklet"], // written nowhere else
    ["a self-", "evident rule", "a self-evident rule"],
    ["the ill-", "fated boat", "the ill-fated boat"],
    ["a self-", "less keeper", "a selfless keeper"], // the document writes the word whole
    ["a twenty-", "fold register", "a twentyfold register"],
    ["the well-", "ness of", "the wellness of"], // an ending: a word broken to fit
    ["seven-", "ty boats", "seventy boats"],
    ["four-", "teen boats", "fourteen boats"],
    ["the docu-", "ment", "the document"], // no compound head: the usual rule
  ];
  for (const [l, r, want] of cases) {
    assert.equal(joinTextFragments(l, r, words), want, `${l} + ${r}`);
    if (!["a self-", "a twenty-"].includes(l)) assert.equal(joinTextFragments(l, r), want, `${l} + ${r}, without the document's words`);
  }
});

test("a Latin word broken at a line's end inside Chinese text is joined whole when the document writes it so", () => {
  const words = documentWords(() => [
    "这是 aa 的说明，使用 man 命令的 -k 选项，groff 负责排版，每一节以 SECTION 标题开头，smail 的手册页",
    "Read the man page of man and the page of groff today.",
    "说明 in 本节，载入 question.sty 之后",
  ]);
  const cases = [
    ["要查看宏包 m", "an 本身的说明", "要查看宏包 man 本身的说明"],
    ["（这是 man 7 ma", "n 所说的内容。）", "（这是 man 7 man 所说的内容。）"], // Chinese after the word
    ["每一节以 SE", "CTION 标题开头", "每一节以 SECTION 标题开头"],
    ["能立即看到；gr", "off 不参与", "能立即看到；groff 不参与"],
    ["主要功能（exam-zh-qu", "estion.sty、exam-zh-font.sty", "主要功能（exam-zh-question.sty、exam-zh-font.sty"], // Chinese near the break
    ["阅读 man", "page 说明", "阅读 man page 说明"], // both pieces are words of their own
    ["测试。a", "a 脚注", "测试。a a 脚注"], // two letters: two note marks, not a word
    ["使用 in", "stall 命令", "使用 in stall 命令"], // the whole is written nowhere
    ["Read the m", "an page", "Read the m an page"], // no Chinese beside the break: a line's end is a space there
  ];
  for (const [l, r, want] of cases) assert.equal(joinTextFragments(l, r, words), want, `${l} + ${r}`);
  assert.equal(joinTextFragments("宏包 m", "an 本身"), "宏包 m an 本身"); // without the document's words, the usual rule
});

test("CJK characters are the ideographs, CJK punctuation and full-width forms", () => {
  for (const ch of ["中", "。", "、", "「", "，", "！", "（", "￥", "豈"]) assert.equal(isCjkChar(ch), true, ch);
  for (const ch of ["a", "1", ".", "é", "", null, undefined]) assert.equal(isCjkChar(ch), false, String(ch));
});

test("the median is the upper middle of the numerically sorted list", () => {
  assert.equal(medianOf([]), 0);
  assert.equal(medianOf([10, 9, 100]), 10); // not sorted as text
  assert.equal(medianOf([4, 1, 3, 2]), 3);
});

test("medians and percentiles of long lists are the values at their places in the sorted list", () => {
  // A seeded stream of numbers, so a failure repeats.
  let seed = 7;
  const rand = () => ((seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648);
  const kinds = {
    "line heights (few values, many repeats)": (n) => Array.from({ length: n }, () => [9.96, 9.96, 11.95, 7.97, 14.35][Math.floor(rand() * 5)]),
    "spread values": (n) => Array.from({ length: n }, () => rand() * 600),
    rising: (n) => Array.from({ length: n }, (_, i) => i),
    falling: (n) => Array.from({ length: n }, (_, i) => n - i),
    "rising then falling": (n) => Array.from({ length: n }, (_, i) => Math.min(i, n - i)),
    "numbers as text": (n) => Array.from({ length: n }, () => String(Math.floor(rand() * 50))),
    "with NaN": (n) => Array.from({ length: n }, () => (rand() < 0.2 ? NaN : rand())),
    "with −0 and +0": (n) => Array.from({ length: n }, () => [-0, 0, 1][Math.floor(rand() * 3)]),
  };
  const at = (nums, k) => Float64Array.from(nums, Number).sort()[k];
  for (const [kind, make] of Object.entries(kinds)) {
    for (const n of [3, 5, 16, 17, 18, 40, 257, 3001]) {
      const nums = make(n);
      const copy = [...nums];
      assert.ok(Object.is(medianOf(nums), at(nums, Math.floor(n / 2))), `${kind}, ${n}: median`);
      for (const share of [0, 0.1, 0.25, 0.9, 1]) {
        assert.ok(Object.is(percentileOf(nums, share), at(nums, Math.min(n - 1, Math.floor(share * n)))), `${kind}, ${n}: ${share}`);
      }
      assert.deepEqual(nums, copy, "the list itself is left as it was");
    }
  }
});

test("gathered notes come under a Chinese heading only when over a quarter of the text is CJK", () => {
  assert.equal(notesHeadingFor(["电子证据的审查", "[1] 参见规定"]), "注释");
  assert.equal(notesHeadingFor(["A paper about the 电子 evidence rules"]), "Notes");
  assert.equal(notesHeadingFor(["Plain English only.", "1 A note."]), "Notes");
  assert.equal(notesHeadingFor(["", "注"]), "注释");
});

test("white space squashed reads as every run of it made one space", () => {
  const cases = [
    "",
    "one two three",
    " lead and trail ",
    "two  spaces",
    "tab\there",
    "line\nbreak",
    "no-break\u00a0space",
    "ideographic\u3000space",
    "thin\u2009space and\u202fnarrow",
    "zero\ufeffwidth",
    "mixed \t\n runs   ",
    "   ",
  ];
  for (const text of cases) assert.equal(squashSpaces(text), text.replace(/\s+/g, " "), JSON.stringify(text));
});

test("a line or block ends like a sentence at a stop of any script, before white space, or before a raised note mark", () => {
  const cases = [
    ["It ends here.", "", true],
    ["It ends here.  ", "", true],
    ["它结束了。\u3000", "", true],
    ["It ends (here)\u00a0\n", "", true],
    ["वह यहाँ है।", "", true],
    ["a clause,", "", false],
    ["a word", "", false],
    ["", "", false],
    ["   ", "", false],
    [".", "", true],
    ["It ends here.12", "12", true],
    ["It ends here. 3", "3", true],
    ["a clause,12", "12", false],
    ["It ends here12", "12", false],
    ["It ends here.12", "7", false],
    ["12", "12", false],
  ];
  for (const [text, endMark, want] of cases) {
    assert.equal(endsLikeSentence({ text, endMark }), want, JSON.stringify([text, endMark]));
    if (!endMark) assert.equal(endsLikeSentence({ text }), SENTENCE_END_RE.test(text), JSON.stringify(text));
  }
});

test("an abbreviation's stop ends no sentence: e.g., i.e., etc., cf.; a word that ends so does", () => {
  const cases = [
    ["from the water (e.g.", false],
    ["seen from the pier, i.e.", false],
    ["seen from the pier, i. e.", false],
    ["a compass, etc.", false],
    ["Etc.", false],
    ["night passages (cf.", false],
    ["the pet.", true],
    ["the harbour's cf", false],
    ["in the Netc.", true],
    ["No binaries may be located under /etc.", true],
    ["It ends (e.g. here).", true],
  ];
  for (const [text, want] of cases) assert.equal(endsLikeSentence({ text }), want, text);
});
