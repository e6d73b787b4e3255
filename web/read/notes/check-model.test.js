import { test } from "node:test";
import assert from "node:assert/strict";
import { setLang } from "../../foundation/lang.js";
import { annotationNoteForAI } from "./anchoring.js";
import { chooseChecker, checkSearchOf, checkFollowUpPrompt, keptSources, checkFromAnswer, sourceLabel, checkPrompt, verdictLine } from "./check-model.js";

const A = { id: "a" };
const B = { id: "b" };
const C = { id: "c" };

test("the checker: not the author and not the last checker, else not the author, else the first", () => {
  const cases = [
    [[A], { collabId: "a" }, "a"],
    [[A, B], { collabId: "a" }, "b"],
    [[A, B], { collabId: "a", check: { collabId: "b" } }, "b"],
    [[A, B, C], { collabId: "a", check: { collabId: "b" } }, "c"],
    [[A, B], { role: "user", check: { collabId: "a" } }, "b"],
    [[A, B], { role: "user" }, "a"],
    [[], { collabId: "a" }, null],
  ];
  for (const [active, ann, want] of cases) assert.equal(chooseChecker(active, ann)?.id ?? null, want, JSON.stringify(ann));
});

test("a check's search request needs a text `search` and no verdict; its follow-up", () => {
  const cases = [
    [{ search: "q" }, "q"],
    [{ search: "q", sources: [] }, "q"],
    [{ search: "q", verdict: "ok" }, null],
    [{ search: 1 }, null],
    [null, null],
  ];
  for (const [parsed, want] of cases) assert.equal(checkSearchOf(parsed), want, JSON.stringify(parsed));
  assert.equal(checkFollowUpPrompt("P", "q", "1. r"), 'P\n\n---\nSearch results for "q":\n1. r\n\nNow give your verdict.');
  assert.equal(checkFollowUpPrompt("P", "q", null), 'P\n\n---\nSearch results for "q":\n(nothing usable — check from what you know)\n\nNow give your verdict.');
});

test("reading a verdict: three ids, a text, and only sources the search really returned", () => {
  const results = "1. Case (https://law.example/a)\ntext\n\n2. Other (http://www.b.example/x?y=1)\n…";
  const collab = { id: "b", name: "Bo" };
  const cases = [
    [{ verdict: "ok", text: " Right. ", sources: ["https://law.example/a"] }, results, { verdict: "ok", text: "Right.", sources: ["https://law.example/a"] }],
    [{ verdict: "wrong", text: "No.", sources: ["https://made.up/", "ftp://law.example/a", 7, "http://www.b.example/x?y=1"] }, results, { verdict: "wrong", text: "No.", sources: ["http://www.b.example/x?y=1"] }],
    [{ verdict: "unsure", text: "Maybe.", sources: ["https://law.example/a"] }, null, { verdict: "unsure", text: "Maybe.", sources: [] }],
    [{ verdict: "ok", text: "Fine.", sources: "https://law.example/a" }, results, { verdict: "ok", text: "Fine.", sources: [] }],
    [{ verdict: "correct", text: "Yes." }, results, null],
    [{ verdict: "ok", text: "   " }, results, null],
    [{ verdict: "ok" }, results, null],
    [null, results, null],
  ];
  for (const [parsed, res, want] of cases) {
    const got = checkFromAnswer(parsed, { results: res, collab, now: 7 });
    assert.deepEqual(got, want && { ...want, byName: "Bo", collabId: "b", at: 7 }, JSON.stringify(parsed));
  }
  const four = ["https://a.example/1", "https://a.example/2", "https://a.example/3", "https://a.example/4"];
  assert.deepEqual(keptSources(four, four.join(" ")), four.slice(0, 3));
});

test("the prompt of a check, the source labels, the verdict line and the note as a later AI reads it", () => {
  setLang("en");
  const paras = ["Title", "One.", "Two.", "The court held X."];
  assert.equal(
    checkPrompt(paras, { paraIndex: 3, quote: "held X", note: "It held Y.", role: "ai" }),
    "THE ARTICLE’S FIRST LINE (usually its title): Title\n\nTHE PARAGRAPHS JUST BEFORE IT (to keep costs down, nothing else of the article is shown):\n[2] One.\n\n[3] Two.\n\n" +
      'THE PARAGRAPH [4]:\nThe court held X.\n\nTHE NOTE, on "held X" (written by an AI):\nIt held Y.',
  );
  assert.match(checkPrompt(paras, { paraIndex: 0, quote: "T", note: "n", role: "user" }), /^THE PARAGRAPH \[1\]:\nTitle\n\nTHE NOTE, on "T" \(written by the reader\):\nn$/);
  const long = "https://www.example.org/" + "p".repeat(80);
  assert.equal(sourceLabel(long), ("example.org/" + "p".repeat(80)).slice(0, 70) + " ↗");
  assert.equal(sourceLabel("http://law.example/a"), "law.example/a ↗");
  assert.deepEqual(verdictLine({ verdict: "wrong", text: "It held X.", byName: "Bo" }), { mark: "!", head: "Bo checked: not accurate", text: " — It held X." });
  setLang("zh");
  assert.deepEqual(verdictLine({ verdict: "ok", text: "对。", byName: "Bo" }), { mark: "✓", head: "Bo 核对：没问题", text: "。对。" });
  setLang("en");
  const wrong = { note: "It held Y.", check: { verdict: "wrong", text: "It held X.", byName: "Bo" } };
  assert.equal(annotationNoteForAI(wrong), "It held Y. [checked by Bo: NOT ACCURATE — It held X.]");
});
