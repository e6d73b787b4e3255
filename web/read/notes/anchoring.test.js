import { test } from "node:test";
import assert from "node:assert/strict";
import { setLang } from "../../foundation/lang.js";
import {
  splitSentencesWithOffsets,
  isSentenceEndingPeriod,
  resolveAnnotationSpan,
  unleakSentenceNumbers,
  annotationNoteForAI,
  annotationKindLabel,
  addableAnnotations,
  ABBREVIATIONS,
} from "./anchoring.js";

const texts = (t) => splitSentencesWithOffsets(t).map((s) => s.text);

test("sentences: abbreviations, initials, decimals, runs of stops, CJK closers, blank text", () => {
  const cases = [
    ["Mr. Jones v. Brown Ltd. was decided.", ["Mr. Jones v. Brown Ltd. was decided."]],
    ["He left. Then", ["He left.", "Then"]],
    ["He left. then", ["He left. then"]],
    ["A. B. Carter wrote it.", ["A. B. Carter wrote it."]],
    ["It is 3.5 m long. Next", ["It is 3.5 m long.", "Next"]],
    ["他来了。“真的吗？”她问。", ["他来了。", "“真的吗？”", "她问。"]],
    ["Really?! Yes.", ["Really?", "!", "Yes."]],
    ["Wait... then go.", ["Wait... then go."]],
    ["Held; the appeal fails. (See above.) Next", ["Held; the appeal fails.", "(See above.) Next"]],
    ["He said “Go.” Then", ["He said “Go.” Then"]],
    ["He said “Go!” Then", ["He said “Go!”", "Then"]],
    ["  \u3000 ", ["  \u3000 "]],
    ["", [""]],
    ["第一句。\u3000第二句", ["第一句。", "第二句"]],
  ];
  for (const [t, want] of cases) assert.deepEqual(texts(t), want, t);
  assert.equal(ABBREVIATIONS.size, 45);
});

test("sentence offsets are UTF-16 offsets into the paragraph, trimmed", () => {
  const t = "  😀 One. Two!  ";
  for (const s of splitSentencesWithOffsets(t)) assert.equal(t.slice(s.start, s.end), s.text);
  const [a, b] = splitSentencesWithOffsets(t);
  assert.deepEqual([a.start, a.end, b.start, b.end], [2, 9, 10, 14]);
  assert.equal(splitSentencesWithOffsets("   ")[0].end, 3);
});

test("a full stop ends a sentence only before white space and no lower-case word", () => {
  const cases = [
    ["etc. And", 3, false],
    ["cf. Smith", 2, false],
    ["ends. Next", 4, true],
    ["J. Smith", 1, false],
    ["3.5", 1, false],
    ["end.", 3, true],
  ];
  for (const [t, i, want] of cases) assert.equal(isSentenceEndingPeriod(t, i), want, t);
});

test("anchoring an AI's note: numbers clamped, quotes searched from the sentence, else the sentence", () => {
  const para = "The court held it. The lease was void. Void again here.";
  const sents = splitSentencesWithOffsets(para);
  const span = (n, q) => resolveAnnotationSpan(para, sents, n, q);
  assert.deepEqual(span(1, "void"), { start: 33, end: 37, quote: "void" });
  assert.deepEqual(span(0, "Void"), { start: 39, end: 43, quote: "Void" }, "found only in another sentence");
  assert.deepEqual(span(1, "voided —"), { start: 19, end: 38, quote: "The lease was void." }, "a changed quote: the sentence");
  assert.equal(span(99, "").quote, "Void again here.", "past the end: the last sentence");
  assert.equal(span(-3, null).start, 0);
  assert.equal(span(null, null).start, 0, "null counts as 0");
  assert.equal(span("2", " here ").quote, "here");
  for (const bad of [undefined, "x", 0.5, "", {}, NaN]) assert.equal(span(bad, "void"), null, String(bad));
});

test("sentence numbers that leaked into a note read as the sentence's opening words", () => {
  const sents = splitSentencesWithOffsets("First one here. 第二句话很长很长很长很长很长很长很长很长。 One two three four five six seven.");
  const cases = [
    ["第(1)句的论证", "“第二句话很长很长很长很长很长…”这句的论证"],
    ["第（0）句话", "“First one here.”这句"],
    ["见第(9)句", "见这一段前面那句"],
    ["See sentence (2) and Sentence(0).", "See the sentence “One two three four five six…” and the sentence “First one here.”."],
    ["sentence (7)", "an earlier sentence"],
  ];
  for (const [note, want] of cases) assert.equal(unleakSentenceNumbers(note, sents), want);
});

test("a note as an AI reads it carries a failed check's correction", () => {
  const base = { note: "Holds X." };
  const cases = [
    [undefined, "Holds X."],
    [{ verdict: "ok", text: "fine", byName: "B" }, "Holds X."],
    [{ verdict: "wrong", text: "", byName: "B" }, "Holds X."],
    [{ verdict: "wrong", text: "It held Y.", byName: "Kimi" }, "Holds X. [checked by Kimi: NOT ACCURATE — It held Y.]"],
    [{ verdict: "unsure", text: "Unclear." }, "Holds X. [checked by AI: uncertain — Unclear.]"],
  ];
  for (const [check, want] of cases) assert.equal(annotationNoteForAI({ ...base, check }), want);
});

test("kind labels in both languages, unknown kinds as Note", () => {
  setLang("zh");
  assert.deepEqual(["key", "doubt", "bogus"].map(annotationKindLabel), ["关键", "存疑", "笔记"]);
  setLang("en");
  assert.deepEqual(["term", undefined].map(annotationKindLabel), ["Term", "Note"]);
});

test("overlap rule: AI notes blocked by earlier AI notes, also within one answer; the reader's never", () => {
  const ai = (id, p, s, e) => ({ id, role: "ai", paraIndex: p, start: s, end: e });
  const me = (id, p, s, e) => ({ id, role: "user", paraIndex: p, start: s, end: e });
  const existing = [ai("a", 0, 10, 20), me("m", 1, 0, 50)];
  const ids = (fresh) => addableAnnotations(existing, fresh).map((a) => a.id);
  assert.deepEqual(ids([ai("b", 0, 19, 25), ai("c", 0, 20, 30)]), ["c"], "touching ends do not overlap");
  assert.deepEqual(ids([ai("d", 1, 5, 9)]), ["d"], "the reader's note blocks nothing");
  assert.deepEqual(ids([me("e", 0, 12, 14)]), ["e"], "the reader's note always goes in");
  assert.deepEqual(ids([ai("f", 2, 0, 10), ai("g", 2, 5, 8)]), ["f"], "an answer's first kept note blocks its second");
  assert.deepEqual(ids([ai("h", 3, 0, 5), me("i", 3, 0, 5), ai("j", 3, 6, 9)]), ["h", "i", "j"]);
});
