import { test } from "node:test";
import assert from "node:assert/strict";
import { looksLikeHeading, readsAsNames, NUMBERED_HEADING_RE } from "./headings.js";

test("paragraphs that read like headings, and those that do not", () => {
  const yes = [
    "Introduction",
    "CONCLUSIONS",
    "Appendix B",
    "1. Introduction",
    "2.1 Sources and method",
    "IV. The Second Ground",
    "B) Costs",
    "第三章 法律适用",
    "一、引言",
    "（二）裁判说理",
    "1、引言", // the number's mark, then the words it numbers
    "1.总则",
    "2．数据来源", // a full-width full stop after the number
    "3. EU law",
    "参考文献",
    "摘 要", // stock words set with a space between their characters
    "结  论",
    "注 释",
    "3. The reasons are set out below.",
  ];
  const no = [
    "",
    "A sentence that ends with a full stop.",
    "Is this a question?",
    "The findings were as follows:",
    "近年来，电子证据在民事诉讼中的地位日益突出，法院在审查电子证据时既要关注其真实性，也要关注其关联性",
    "12 345 678", // digits and punctuation from a broken text layer
    "1. 2. 3.",
    "J. R. Smith and the Court", // initials, not numbering
    "4. A numbered paragraph that ends with a full stop but runs on well past seventy characters in all.",
    "A title-like line in body type",
    "摘",
  ];
  for (const t of yes) assert.equal(looksLikeHeading(t), true, t);
  for (const t of no) assert.equal(looksLikeHeading(t), false, t);
});

test("type size counts only when a block and the body height are given", () => {
  const block = (height, lines = 1) => ({ height, lines });
  assert.equal(looksLikeHeading("Evidence on appeal", block(14), 12), true); // 14 ≥ 1.15 × 12
  assert.equal(looksLikeHeading("Evidence on appeal", block(13.7), 12), false);
  assert.equal(looksLikeHeading("Evidence on appeal"), false);
  assert.equal(looksLikeHeading("Introduction", block(12, 4), 12), false); // more than three lines
  assert.equal(looksLikeHeading("x".repeat(111)), false);
  assert.equal(looksLikeHeading(Array(17).fill("word").join(" "), block(20), 12), false);
});

test("the numbered-heading pattern", () => {
  for (const t of ["I. Facts", "1.2 Scope", "1.2.3. Detail", "12) Costs", "3、范围", "第一节", "十、附则", "（十二）"])
    assert.ok(NUMBERED_HEADING_RE.test(t), t);
  for (const t of ["2024. A year", "Introduction", "(12) twelve", "1.", "K) Costs"]) assert.ok(!NUMBERED_HEADING_RE.test(t), t);
});

test("a run of names is an author line, never a heading; title-case headings are not names", () => {
  const big = { lines: 1, height: 14 };
  for (const names of ["A. Roux, B. Hale and C. Lin", "Mira Castell1, Jonas Weber2,*", "Mira Castell¹ and Jonas Weber²", "Mira Castell, Jonas Weber, Li Shu"]) {
    assert.ok(readsAsNames(names), names);
    assert.equal(looksLikeHeading(names, big, 10), false, names);
  }
  for (const head of ["Results and Discussion", "Data Collection and Analysis Methods", "Related Work", "2 Design and Results"]) {
    assert.equal(readsAsNames(head), false, head);
    assert.equal(looksLikeHeading(head, big, 10), true, head);
  }
  // Right under a title, two plain names joined by "and" are an author line too.
  assert.ok(readsAsNames("Mira Castell and Jonas Weber", { loose: true }));
  assert.ok(!readsAsNames("Mira Castell and Jonas Weber"));
});

test("a heading's words may be in any script; a broken text layer's digits and symbols are none, nor is a sentence ending in its script's stop", () => {
  const big = { lines: 1, height: 14 };
  for (const [t, heading] of [
    ["2. Результаты", true], // Cyrillic
    ["3. Συμπεράσματα", true], // Greek
    ["1. 서론", true], // Hangul
    ["4. النتائج", true], // Arabic
    ["1. מבוא", true], // Hebrew
    ["2. निष्कर्ष", true], // Devanagari: vowel signs and the virama between the letters
    ["5. まとめ", true], // kana
    ["Ça dépend", true], // in larger type
    ["2. \uE001\uE002\uE003", false], // private-use glyphs
    ["3. \uFFFD\uFFFD\uFFFD", false], // replacement characters
    ["4. ∑∂∫ ★☆", false], // symbols
    ["1. ٣٤٥ ١٢", false], // digits, if Arabic ones
    ["2. परिणाम नीचे दिए गए हैं।", false], // a sentence: it ends in a stop of its script
    ["3. Արդյունքները ներկայացված են ստորև։", false],
    ["4. ما هي النتائج؟", false],
    ["5. نتائج نیچے دیے گئے ہیں۔", false],
    ["6. ውጤቶቹ ከዚህ በታች ቀርበዋል።", false],
  ])
    assert.equal(looksLikeHeading(t, big, 12), heading, t);
});
