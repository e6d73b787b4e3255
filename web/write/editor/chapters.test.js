import { test } from "node:test";
import assert from "node:assert/strict";
import { isChapterHeading, topLevelBlocks, cnNumber, chapterKeys, chapterSpans, escapeHtmlBasic, CHAPTER_CN, CHAPTER_REF } from "./chapters.js";

test("chapter headings: numbered, special and English lines; sentences, long lines and wordy lines are not", () => {
  const cases = [
    ["第十二回 雨夜", true],
    ["Chapter Three: The Rain", true],
    ["第三章讲的是……。", false], // ends like a sentence
    ["第 4 章", true],
    ["第４章 归来", true], // full-width digits
    ["第一百零五卷", true],
    ["楔子", true],
    ["后记：写在最后", true],
    ["prologue", true],
    ["Prologues of a kind", false], // the word must end there
    ["Part mild", true], // roman letters pass as a numeral
    ["Chapter 1.", true], // an ASCII full stop is no sentence end here
    ["Chapter 1,", false],
    ["Part one a b c d e f g h i", false], // 11 words
    ["Part one a b c d e f g h", true], // 10 words
    ["第" + "一".repeat(39) + "章", false], // 41 characters
    ["第" + "一".repeat(38) + "章", true], // 40 characters
    ["   Chapter    7   ", true], // white space collapsed first
    ["", false],
    ["   ", false],
    ["The chapter 5 begins", false],
  ];
  for (const [line, want] of cases) assert.equal(isChapterHeading(line), want, JSON.stringify(line));
});

test("Chinese numerals", () => {
  const cases = [["十", 10], ["十二", 12], ["二十", 20], ["一百零五", 105], ["两千零二十", 2020], ["三千五百", 3500], ["〇", 0], ["九十九", 99], ["一万", 1]];
  for (const [s, n] of cases) assert.equal(cnNumber(s), n, s);
});

test("chapter references are normalised to one key per chapter", () => {
  assert.deepEqual([...chapterKeys("第四章 and 第4章 and chapter 04")].sort(), ["chapter 4", "第4章"]);
  assert.deepEqual([...chapterKeys("see Part 2, BOOK 10 and 第十二回, 第１２回")].sort(), ["book 10", "part 2", "第12回"]);
  assert.deepEqual([...chapterKeys("no chapter here, chapter seven")], []);
  // the shared pattern keeps no state between calls
  assert.equal(CHAPTER_REF.lastIndex, 0);
  assert.equal(chapterKeys("第一章").size, chapterKeys("第一章").size);
});

test("chapter spans cover the text from each heading to the next", () => {
  const plain = "intro\n第一章 起\nabc\n  第二章 承  \ndef";
  const spans = chapterSpans(plain);
  assert.deepEqual(
    spans.map((s) => [s.title, s.start, s.end, [...s.keys]]),
    [
      ["第一章 起", 6, 16, ["第1章"]],
      ["第二章 承", 16, plain.length, ["第2章"]],
    ],
  );
  assert.equal(plain.slice(spans[0].start, spans[0].end), "第一章 起\nabc\n");
  assert.deepEqual(chapterSpans(""), []);
});

test("the patterns are the exact ones shown to the AIs and used to strip chapter names", () => {
  assert.equal(CHAPTER_CN.source, "^第\\s*[0-9０-９一二三四五六七八九十百千万零〇两]+\\s*[章回节卷部篇集幕话]");
  assert.equal(CHAPTER_REF.flags, "gi");
});

test("basic escaping leaves quotes alone", () => {
  assert.equal(escapeHtmlBasic(`<a href="x">Tom & 'Jerry'</a>`), `&lt;a href="x"&gt;Tom &amp; 'Jerry'&lt;/a&gt;`);
  assert.equal(escapeHtmlBasic(null), "");
});

test("a section's top-level blocks: cut at each top-level element's end, rejoined they are the HTML", () => {
  const cases = [
    ["<p>One</p><h3>Two</h3><p>Three<br>four</p>", ["<p>One</p>", "<h3>Two</h3>", "<p>Three<br>four</p>"]],
    ["<ul><li>a<ol><li>b</li></ol></li></ul><p>c</p>", ["<ul><li>a<ol><li>b</li></ol></li></ul>", "<p>c</p>"]],
    ["stray <b>bold</b><br><p>x</p> tail", ["stray <b>bold</b>", "<br>", "<p>x</p>", " tail"]],
    ["<p>a <!-- </p> --> b</p><p>c</p>", ["<p>a <!-- </p> --> b</p>", "<p>c</p>"]],
    ["", []],
  ];
  for (const [html, blocks] of cases) {
    assert.deepEqual(topLevelBlocks(html), blocks, html);
    assert.equal(topLevelBlocks(html).join(""), html);
  }
});
