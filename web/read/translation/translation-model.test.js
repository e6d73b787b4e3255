import { test } from "node:test";
import assert from "node:assert/strict";
import {
  articleLanguage,
  translationTarget,
  pickTranslationBatch,
  translationSystemText,
  translationUserText,
  readTranslationReply,
  withTranslatedParas,
  toggledTranslation,
  toggledOpenPara,
  sentenceAtOffset,
} from "./translation-model.js";
import { splitSentencesWithOffsets } from "../notes/anchoring.js";

// n CJK characters among `total` non-space characters.
const mixed = (n, total) => "中".repeat(n) + "a".repeat(total - n);

test("article language: the CJK share of the first 3,000 characters, spaces removed", () => {
  const cases = [
    [[mixed(25, 100)], "en", "exactly a quarter"],
    [[mixed(26, 100)], "zh", "26 %"],
    [[], "en", "no paragraphs"],
    [["   \n "], "en", "only white space"],
    [["中 文 ".repeat(10)], "zh", "spaces do not count"],
    [["，。「」".repeat(20) + "abc"], "zh", "full-width punctuation counts"],
    [["a".repeat(3000), "中".repeat(5000)], "en", "only the first 3,000 characters"],
    [["a".repeat(2000), "中".repeat(2000)], "zh", "joined across paragraphs, cut at 3,000"],
  ];
  for (const [paras, want, why] of cases) assert.equal(articleLanguage(paras), want, why);
  assert.equal(translationTarget(["An English article."], "zh"), "zh");
  assert.equal(translationTarget(["An English article."], "en"), null);
  assert.equal(translationTarget(["这是一篇中文文章。"], "zh"), null);
  assert.equal(translationTarget(["这是一篇中文文章。"], "en"), "en");
});

test("batch choice: in order, within 2,400 characters, at most four, done ones passed over", () => {
  const t = (n) => "x".repeat(n);
  const cases = [
    [[t(1000), t(1000), t(600)], [0, 1, 2], [], [0, 1], "1,000 + 1,000 + 600 takes the first two"],
    [[t(10), t(10), t(10), t(10), t(10)], [0, 1, 2, 3, 4], [], [0, 1, 2, 3], "five short ones give four"],
    [[t(5000), t(10)], [0, 1], [], [0], "a long first paragraph goes alone"],
    [[t(10), t(5000), t(10)], [0, 1, 2], [], [0], "a long later one stops the batch"],
    [[t(10), "  ", t(10), t(10)], [0, 1, 2, 3], [2], [0, 3], "blank and done ones are passed over"],
    [[t(10), t(10)], [1], [], [1], "only the candidates"],
    [[t(2400)], [0], [], [0], "exactly 2,400"],
  ];
  for (const [paras, cands, done, want, why] of cases) assert.deepEqual(pickTranslationBatch(cands, paras, (i) => done.includes(i)), want, why);
});

test("the request's texts, word for word", () => {
  assert.equal(
    translationSystemText("zh"),
    "You are a precise translator inside a reading app. Translate each numbered sentence into Simplified Chinese (简体中文). Translate faithfully and completely: no summarising, no omissions, no commentary. Keep names, case names, citations, statute and paragraph numbers as they are; the first time a technical term appears you may add the original in parentheses. Respond in strict JSON only, no markdown fences: {\"paragraphs\": [{\"p\": <paragraph number>, \"t\": [\"<sentence 0>\", \"<sentence 1>\", ...]}]}. Every \"t\" array must have exactly one entry per numbered sentence, in the same order.",
  );
  assert.match(translationSystemText("en"), /sentence into English\. Translate faithfully/);
  const paras = ["First one. Second one.", "Only.", "Third para here."];
  const user = translationUserText([0, 2], (i) => splitSentencesWithOffsets(paras[i]));
  assert.equal(user, "PARAGRAPH 0:\n(0) First one.\n(1) Second one.\n\nPARAGRAPH 2:\n(0) Third para here.");
});

test("reading a reply: the batch's paragraphs with a non-empty list, entries as trimmed text", () => {
  const cases = [
    ['{"paragraphs":[{"p":0,"t":[" 一 ","二"]},{"p":"2","t":["三"]}]}', [0, 2], { 0: ["一", "二"], 2: ["三"] }, "a number as text is read"],
    ['{"paragraphs":[{"p":0,"t":[null,3]},{"p":5,"t":["x"]}]}', [0], { 0: ["", "3"] }, "null becomes empty; another paragraph is ignored"],
    ['{"paragraphs":[{"p":0,"t":[]},{"p":1,"t":"x"}]}', [0, 1], {}, "an empty or non-list t gives nothing"],
    ['{"paras":[{"p":0,"t":["x"]}]}', [0], {}, "no paragraphs list"],
    ["Sorry, I can't.", [0], {}, "no JSON"],
    ['```json\n{"paragraphs":[{"p":1,"t":["好"]}]}\n```', [1], { 1: ["好"] }, "fenced"],
  ];
  for (const [raw, todo, want, why] of cases) assert.deepEqual(Object.fromEntries(readTranslationReply(raw, todo)), want, why);
});

test("stored translation: merges keep the switch and open paragraphs; the switch drops them; one paragraph keeps the switch", () => {
  const stored = { on: false, target: "zh", paras: { 0: ["甲"] }, open: { 3: true } };
  assert.deepEqual(withTranslatedParas(stored, "zh", new Map([[3, ["丙"]]])), { on: false, target: "zh", paras: { 0: ["甲"], 3: ["丙"] }, open: { 3: true } });
  assert.deepEqual(withTranslatedParas(undefined, "zh", new Map([[0, ["a"]]])), { on: false, target: "zh", paras: { 0: ["a"] } });
  assert.deepEqual(toggledTranslation(stored, "en"), { on: true, target: "zh", paras: { 0: ["甲"] } }, "the stored target holds");
  assert.deepEqual(toggledTranslation(undefined, "zh"), { on: true, target: "zh", paras: {} });
  const opened = toggledOpenPara({ on: false, target: "zh", paras: {} }, "zh", 2);
  assert.deepEqual(opened, { on: false, target: "zh", paras: {}, open: { 2: true } });
  assert.deepEqual(toggledOpenPara(opened, "zh", 2).open, {});
  // opened, switched on and off: closed again, its translation kept
  const round = toggledTranslation(toggledTranslation({ ...opened, paras: { 2: ["x"] } }, "zh"), "zh");
  assert.deepEqual(round, { on: false, target: "zh", paras: { 2: ["x"] } });
});

test("the sentence under an offset", () => {
  const s = splitSentencesWithOffsets("One. Two. Three.");
  assert.deepEqual([0, 3, 4, 5, 9, 15, 16].map((o) => sentenceAtOffset(s, o)), [0, 0, -1, 1, -1, 2, -1], "the space between two sentences belongs to neither");
});
