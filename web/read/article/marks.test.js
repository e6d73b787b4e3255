import { test } from "node:test";
import assert from "node:assert/strict";
import { pageMarkRanges, wordForms, seenMatcher, paraMarkRanges, splitRunByRanges, buildParaSegments } from "./marks.js";

const pieces = (text) => {
  const rs = pageMarkRanges(text);
  return rs.map((r) => [r.kind, text.slice(r.start, r.end), r.page]);
};

test("page marks: star paging with 2 to 4 digits; a mark inside a word hides the spaces around it", () => {
  assert.deepEqual(pieces("orig *350 inal"), [["gap", " ", undefined], ["page", "*350", "350"], ["gap", " ", undefined]]);
  assert.deepEqual(pieces("held: *350 the court"), [["page", "*350", "350"]]);
  assert.deepEqual(pieces("*12 starts"), [["page", "*12", "12"]]);
  assert.deepEqual(pieces("word *350 The"), [["page", "*350", "350"]], "an upper-case word after it: no gap");
  for (const none of ["a *5 b", "a *12345 b", "ends *350", "x*350 y", "a *35a b"]) assert.deepEqual(pieces(none), [], none);
  const text = "one *12 two *13 three";
  assert.deepEqual(pieces(text).filter((p) => p[0] === "page").map((p) => p[2]), ["12", "13"]);
  assert.equal(pageMarkRanges(text), pageMarkRanges(text), "cached by text");
});

test("word forms of a looked-up word", () => {
  const forms = new Set(wordForms("estoppel"));
  for (const f of ["estoppels", "estoppeled", "estoppeling"]) assert.ok(forms.has(f), f);
  assert.ok(new Set(wordForms("rely")).has("relies"));
  assert.ok(new Set(wordForms("locate")).has("locating"));
  assert.ok(new Set(wordForms("bar")).has("barred"));
});

const note = (over) => ({ id: "n" + Math.random(), role: "user", paraIndex: 0, start: 0, end: 0, quote: "", note: "x", createdAt: 1, ...over });

test("looked-up words: forms and case elsewhere in the article, not the note's own range, not a stem", () => {
  const paras = ["Estoppel is old.", "He pleaded estoppels; estop is not it. ESTOPPEL again", "Proprietary estoppel."];
  const anns = [note({ quote: "Estoppel", note: "a bar", paraIndex: 0, start: 0, end: 8 })];
  const hits = (i) => paraMarkRanges(paras[i], i, anns).filter((r) => r.kind === "seen").map((r) => paras[i].slice(r.start, r.end));
  assert.deepEqual(hits(0), [], "the note's own range");
  assert.deepEqual(hits(1), ["estoppels", "ESTOPPEL"]);
  assert.deepEqual(hits(2), ["estoppel"]);
});

test("looked-up words: only the reader's short notes with letters; the oldest note wins; spellings escaped", () => {
  const anns = [
    note({ quote: "a.b (cd)", note: "regex characters", createdAt: 5 }),
    note({ quote: "res judicata", note: "newer", createdAt: 9 }),
    note({ quote: "res  judicata", note: "older", createdAt: 2 }),
    note({ quote: "ultra vires", note: "ai's", role: "ai" }),
    note({ quote: "one two three four five", note: "too many words" }),
    note({ quote: "*350 page", note: "a page mark" }),
    note({ quote: "12", note: "no letters" }),
    note({ quote: "mens rea", note: "" }),
  ];
  const m = seenMatcher(anns);
  assert.deepEqual([...m.byKey.keys()].sort(), ["a.b (cd)", "res judicata"]);
  assert.equal(m.byKey.get("res judicata").note, "older");
  assert.equal(seenMatcher(anns), m, "built once per list");
  const text = "See a.b (cd) and aXb (cd); RES\njudicata applies; ultra vires.";
  const found = paraMarkRanges(text, 4, anns).map((r) => text.slice(r.start, r.end));
  assert.deepEqual(found, ["a.b (cd)", "RES\njudicata"]);
  assert.equal(seenMatcher([note({ role: "ai", quote: "word" })]), null);
});

test("looked-up words never overlap page marks; results come by start", () => {
  const anns = [note({ quote: "orig", note: "n", paraIndex: 9 })];
  const text = "orig *350 inal then orig";
  const rs = paraMarkRanges(text, 0, anns);
  assert.deepEqual(rs.map((r) => [r.kind, r.start]), [["seen", 0], ["gap", 4], ["page", 5], ["gap", 9], ["seen", 20]]);
});

test("a run cut by mark ranges, clipped to the run", () => {
  const ranges = [{ start: 2, end: 5, kind: "page" }, { start: 8, end: 12, kind: "seen" }];
  const cut = (s, at) => splitRunByRanges(s, at, ranges).map((p) => [p.text, p.range ? p.range.kind : null]);
  assert.deepEqual(cut("abcdefghijkl", 0), [["ab", null], ["cde", "page"], ["fgh", null], ["ijkl", "seen"]]);
  assert.deepEqual(cut("defghij", 3), [["de", "page"], ["fgh", null], ["ij", "seen"]]);
  assert.deepEqual(cut("fg", 5), [["fg", null]]);
});

test("segments: the smallest note owns a piece, nested notes draw as three pieces, bad ranges ignored", () => {
  const text = "The court held that the lease was void.";
  const sentence = { id: "s", start: 0, end: 39 };
  const word = { id: "w", start: 34, end: 38 };
  const seg = (anns) => buildParaSegments(text, anns).map((s) => [s.start, s.end, s.ann ? s.ann.id : null]);
  assert.deepEqual(seg([sentence, word]), [[0, 34, "s"], [34, 38, "w"], [38, 39, "s"]]);
  assert.deepEqual(seg([word, { id: "far", start: 30, end: 99 }, { id: "rev", start: 5, end: 5 }]), [[0, 34, null], [34, 38, "w"], [38, 39, null]]);
  assert.deepEqual(seg([{ id: "a", start: 4, end: 9 }, { id: "b", start: 4, end: 9 }]), [[0, 4, null], [4, 9, "a"], [9, 39, null]], "equal size: the earlier wins");
  assert.deepEqual(seg([]), [[0, 39, null]]);
});
