import { test } from "node:test";
import assert from "node:assert/strict";
import { foldCase, findHits, steppedHitIndex, currentHitIndex } from "./find.js";

test("find: every paragraph, case folded, no overlaps, offsets of the original text", () => {
  const paras = ["Aaa aa", "nothing", "İstanbul and ISTANBUL", "ﬁle"];
  assert.deepEqual(findHits(paras, " aa "), [
    { para: 0, start: 0, end: 2 },
    { para: 0, start: 4, end: 6 },
  ]);
  const hits = findHits(paras, "stanbul");
  assert.deepEqual(hits.map((h) => paras[h.para].slice(h.start, h.end)), ["stanbul", "STANBUL"]);
  assert.deepEqual(findHits(paras, "and"), [{ para: 2, start: 9, end: 12 }], "İ keeps the later offsets right");
  assert.equal(foldCase("İA").length, 2);
  assert.deepEqual(findHits(paras, "   "), []);
});

test("moving between hits wraps around", () => {
  const cases = [
    [0, 1, 3, 1],
    [2, 1, 3, 0],
    [0, -1, 3, 2],
    [9, 1, 3, 0],
    [0, 1, 0, 0],
  ];
  for (const [index, delta, count, want] of cases) assert.equal(steppedHitIndex(index, delta, count), want);
  assert.equal(currentHitIndex(7, 2), 1);
  assert.equal(currentHitIndex(0, 0), -1);
});
