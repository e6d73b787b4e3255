import { test } from "node:test";
import assert from "node:assert/strict";
import {
  draftFromText,
  splitIntoParagraphs,
  draftReplace,
  draftInsertAfter,
  draftMergeWithPrevious,
  draftSetStyle,
  draftWithPendingEdit,
  pushUndo,
} from "./draft.js";

const d0 = { paras: ["Title", "First para-", "graph goes on.", "Last one."], styles: ["h1", "", "", "quote"] };

test("paragraphs split at blank lines only; trailing spaces before a break go", () => {
  const cases = [
    ["a\nb\n\nc", ["a\nb", "c"]],
    ["  a  \t\n b \n \t \n\n c ", ["a\n b", "c"]],
    ["", []],
    ["\n \n", []],
  ];
  for (const [t, want] of cases) assert.deepEqual(splitIntoParagraphs(t), want);
});

test("draft operations return new drafts and keep the old one", () => {
  const frozen = JSON.stringify(d0);
  const cases = [
    [draftReplace(d0, 1, "One\n\nTwo"), ["Title", "One", "Two", "graph goes on.", "Last one."], ["h1", "", "", "", "quote"]],
    [draftReplace(d0, 3, "  "), ["Title", "First para-", "graph goes on."], ["h1", "", ""]],
    [draftReplace(d0, 3, "New\n\nquotes"), ["Title", "First para-", "graph goes on.", "New", "quotes"], ["h1", "", "", "quote", "quote"]],
    [draftInsertAfter(d0, 0, "Inserted\n\nTwo"), ["Title", "Inserted", "Two", "First para-", "graph goes on.", "Last one."], ["h1", "", "", "", "", "quote"]],
    [draftMergeWithPrevious(d0, 2), ["Title", "First paragraph goes on.", "Last one."], ["h1", "", "quote"]],
    [draftMergeWithPrevious(d0, 0), d0.paras, d0.styles],
    [draftMergeWithPrevious(d0, 4), d0.paras, d0.styles],
    [draftSetStyle(d0, 1, "h2"), d0.paras, ["h1", "h2", "", "quote"]],
    [draftSetStyle(d0, 0, undefined), d0.paras, ["", "", "", "quote"]],
  ];
  for (const [d, paras, styles] of cases) assert.deepEqual([d.paras, d.styles], [paras, styles]);
  assert.equal(JSON.stringify(d0), frozen);
});

test("the pending edit: unchanged text, inserts, splits, and never onto another paragraph", () => {
  assert.equal(draftWithPendingEdit(d0, null, "x"), d0);
  assert.equal(draftWithPendingEdit(d0, 1, "First para-", "First para-"), d0, "same text: unchanged");
  assert.deepEqual(draftWithPendingEdit(d0, 1, "A\n\nB", "First para-").paras.slice(1, 3), ["A", "B"]);
  assert.deepEqual(draftWithPendingEdit(d0, 1, "", "First para-").paras.length, 3, "an empty text removes it");
  assert.equal(draftWithPendingEdit(d0, "after:1", "  ", "First para-"), d0, "a blank insert: unchanged");
  assert.deepEqual(draftWithPendingEdit(d0, "after:1", "New", "First para-").paras[2], "New");
  // The draft changed under the editor: another paragraph stands at its place now.
  assert.equal(draftWithPendingEdit(d0, 1, "typed", "Something else"), d0);
  assert.equal(draftWithPendingEdit(d0, "after:2", "typed", "Something else"), d0);
});

test("undo keeps the newest 100 drafts", () => {
  let list = [];
  for (let i = 0; i < 101; i++) list = pushUndo(list, { paras: [String(i)], styles: [""] });
  assert.equal(list.length, 100);
  assert.equal(list[0].paras[0], "1");
  assert.equal(list[99].paras[0], "100");
});

test("a draft from text takes imported styles by exact text, else guessed ones", () => {
  const text = "A Short Title\n\nThe first paragraph is longer than the title and ends here.\n\nSecond paragraph, edited.";
  const styles = new Map([["The first paragraph is longer than the title and ends here.", "quote"], ["Second paragraph.", "note"]]);
  const d = draftFromText(text, styles);
  assert.deepEqual(d.paras.length, 3);
  assert.deepEqual(d.styles, ["h1", "quote", ""]);
});
