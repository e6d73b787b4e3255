import { test } from "node:test";
import assert from "node:assert/strict";
import { foldForFind, snippetAround } from "./find-model.js";

test("case folding keeps every offset; snippets around the first match", () => {
  assert.equal(foldForFind("İSTANBUL Ǆ"), "İstanbul ǆ");
  assert.equal(foldForFind("İ").length, 1);
  const long = "The first part of the text\n\n  then the rain came down on every roof in the valley and went on";
  const cases = [
    ["rain", "rain", "rain"],
    ["It rains", "RAIN", "It rains"],
    [long, "  RAIN ", "… text then the rain came down on every roof in the vall…"],
    ["short text", "snow", null],
    ["anything", "  ", null],
    ["İstanbul", "bul", "İstanbul"],
  ];
  for (const [text, q, want] of cases) assert.equal(snippetAround(text, q), want, q);
});
