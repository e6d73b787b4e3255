import { test } from "node:test";
import assert from "node:assert/strict";
import { setLang } from "../../foundation/lang.js";
import {
  termKey,
  termSource,
  termEnglish,
  parseTermBank,
  withTermKept,
  withoutTerm,
  termsAsTable,
  termPrompt,
  readTermReply,
  termFillErrorText,
  TERM_SYSTEM,
} from "./terms-model.js";

test("a term's identity", () => {
  const cases = [
    ["Estoppel.", "estoppel"],
    ["  Promissory\n\tESTOPPEL ;,. ", "promissory estoppel"],
    ["res judicata", "res judicata"],
    ["e.g.", "e.g"],
    ["...", ""],
    ["a . ", "a"],
  ];
  for (const [text, want] of cases) assert.equal(termKey(text), want, JSON.stringify(text));
});

test("where a term came from, in both languages; a negative paragraph gives the title alone", () => {
  const s = { id: "r", paras: ["First paragraph text"], customTitle: "Smith v Jones" };
  const cases = [
    ["en", 0, "Smith v Jones, ¶1"],
    ["en", 11, "Smith v Jones, ¶12"],
    ["zh", 11, "Smith v Jones，第 12 段"],
    ["en", -1, "Smith v Jones"],
    ["en", 2, "Untitled article, ¶3", { id: "u", paras: [""], customTitle: null }],
  ];
  for (const [lang, para, want, reading = s] of cases) {
    setLang(lang);
    assert.equal(termSource(reading, para), want);
  }
  setLang("en");
});

test("the English from a selection: one blank per white-space run, trimmed, at most 200 characters", () => {
  assert.equal(termEnglish("  duty of\n  care \t"), "duty of care");
  assert.equal(termEnglish("x".repeat(250)).length, 200);
  assert.equal(termEnglish("x".repeat(199) + "😀"), "x".repeat(199), "no half character at the end");
});

test("the stored list: missing, not JSON or not an array is empty", () => {
  const cases = [
    [null, []],
    ["", []],
    ["{broken", []],
    ['{"en":"a"}', []],
    ["42", []],
    ['[{"id":"a","en":"x"},null,3,[1]]', [{ id: "a", en: "x" }]],
  ];
  for (const [text, want] of cases) assert.deepEqual(parseTermBank(text), want, String(text));
});

test("keeping: the same identity is updated in place (id, place and other fields kept), else appended", () => {
  const list = [
    { id: "a", en: "estoppel", zh: "禁反言", note: "old", src: "R1, ¶1", at: 1, extra: "kept" },
    { id: "b", en: "tort", zh: "侵权", note: "", src: "R1, ¶2", at: 2 },
  ];
  const again = withTermKept(list, { en: " Estoppel. ", zh: " 禁止反言 ", note: "new\n", src: "R2, ¶5" }, 9, "new-id");
  assert.deepEqual(again.list.map((t) => t.id), ["a", "b"]);
  assert.deepEqual(again.entry, { id: "a", en: "Estoppel.", zh: "禁止反言", note: "new", src: "R2, ¶5", at: 9, extra: "kept" });
  assert.equal(list[0].en, "estoppel", "the list given is not changed");

  const added = withTermKept(list, { en: "laches", zh: "", note: "", src: "R3" }, 10, "c");
  assert.deepEqual(added.list.map((t) => t.id), ["a", "b", "c"]);
  assert.deepEqual(added.entry, { id: "c", en: "laches", zh: "", note: "", src: "R3", at: 10 });

  assert.equal(withTermKept(list, { en: "  ", zh: "x" }, 11, "d").entry, null, "blank English keeps nothing");
  assert.deepEqual(withoutTerm(list, "a").map((t) => t.id), ["b"]);
});

test("the table: header per language, '|' and line breaks escaped in every cell, no final line feed", () => {
  const list = [
    { en: "a|b", zh: "甲", note: "line one \n  line two\r\nthree", src: "R, ¶1" },
    { en: "c", zh: "", note: "", src: "" },
  ];
  setLang("en");
  assert.equal(
    termsAsTable(list),
    "| English | Chinese | Where it’s used / what to watch | Source |\n|---|---|---|---|\n| a｜b | 甲 | line one<br>line two<br>three | R, ¶1 |\n| c |  |  |  |",
  );
  setLang("zh");
  assert.equal(termsAsTable([]), "| 英文 | 中文对应 | 用在哪 / 注意什么 | 出处 |\n|---|---|---|---|");
  setLang("en");
});

test("the request word for word, and reading its reply", () => {
  assert.equal(
    TERM_SYSTEM,
    'You help a Chinese law student keep a glossary of English legal terms. For the term they picked, write in Simplified Chinese: "zh" — what it really corresponds to in Chinese legal usage (the term a Chinese lawyer would use, not a word-for-word gloss; a few words); "note" — where it is used and what to watch out for, one or two sentences grounded in how this paragraph uses it (the key distinction, a typical collocation, a statute or case it belongs to, if any). If the selection is a phrase or sentence rather than a term, give its sense in "zh" and the point in "note". Plain text only. Respond in strict JSON only, no markdown fences: {"zh": "...", "note": "..."}.',
  );
  assert.equal(termPrompt("tort", "p".repeat(3100), ""), "TERM: tort\n\nTHE PARAGRAPH IT IS FROM:\n" + "p".repeat(3000));
  assert.equal(termPrompt("tort", "para", "My note"), "TERM: tort\n\nTHE PARAGRAPH IT IS FROM:\npara\n\nA NOTE ALREADY WRITTEN ON IT:\nMy note");
  const cases = [
    ['{"zh":" 侵权 ","note":" Used for civil wrongs. "}', "seed", { zh: "侵权", note: "Used for civil wrongs." }],
    ['```\n{"zh":"侵权"}\n```', "seed note", { zh: "侵权", note: "seed note" }],
    ["not json", "seed", null],
    ["[1,2]", "seed", null],
  ];
  for (const [raw, seed, want] of cases) assert.deepEqual(readTermReply(raw, seed), want, raw);
  assert.equal(termFillErrorText("empty"), "The AI couldn’t fill it in — write it yourself, or keep it as it is. (empty)");
  assert.equal(termFillErrorText("x".repeat(200)).length, "The AI couldn’t fill it in — write it yourself, or keep it as it is. ()".length + 140);
  assert.equal(termFillErrorText(""), "The AI couldn’t fill it in — write it yourself, or keep it as it is.");
});
