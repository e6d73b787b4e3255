import { test } from "node:test";
import assert from "node:assert/strict";
import { pastedLines, pastesOwn, historyKey, OWN_PASTE_LINES } from "./own-paste.js";

test("pasted lines: line ends of every system, runs of spaces and tabs kept as the engine keeps them", () => {
  const cases = [
    ["a\nb", ["a", "b"]],
    ["a\r\nb\rc", ["a", "b", "c"]],
    ["a\n\nb\n", ["a", "", "b", ""]],
    ["two  spaces", ["two \u00a0spaces"]],
    ["three   spaces", ["three \u00a0 spaces"]],
    [" lead and trail ", ["\u00a0lead and trail\u00a0"]],
    ["a\tb", ["a \u00a0 \u00a0b"]],
  ];
  for (const [text, want] of cases) assert.deepEqual(pastedLines(text), want, JSON.stringify(text));
});

test("only a text of more lines than the engine pastes quickly is the page's", () => {
  const lines = (n) => Array.from({ length: n }, (_, i) => "line " + i).join("\n");
  assert.equal(pastesOwn(lines(OWN_PASTE_LINES)), false);
  assert.equal(pastesOwn(lines(OWN_PASTE_LINES + 1)), true);
  assert.equal(pastesOwn("one long line ".repeat(10000)), false);
});

test("Undo and Redo keys", () => {
  const k = (key, more = {}) => historyKey({ key, ctrlKey: true, ...more });
  assert.deepEqual([k("z"), k("Z", { shiftKey: true }), k("y"), k("z", { altKey: true }), historyKey({ key: "z" }), historyKey({ key: "z", metaKey: true })], ["undo", "redo", "redo", null, null, "undo"]);
});
