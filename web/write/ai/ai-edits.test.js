import { test } from "node:test";
import assert from "node:assert/strict";

globalThis.DOMParser ??= class {
  parseFromString(html) {
    return { body: { textContent: String(html).replace(/<[^>]*>/g, "") } };
  }
};
const { setLang } = await import("../../foundation/lang.js");
const {
  applyTextEditsToNode,
  describeTextEdits,
  groupEditsBySection,
  stillMissed,
  stripCodeFence,
  verdictOf,
  smallEditsPrompt,
  rewritePrompt,
  negotiatePrompt,
  SMALL_EDITS_SYSTEM,
  REWRITE_SYSTEM,
  NEGOTIATE_SYSTEM,
} = await import("./ai-edits.js");

// A small tree of elements and text nodes, enough for the edits.
const t = (data) => ({ nodeType: 3, data });
const el = (...childNodes) => ({ nodeType: 1, childNodes });
const textOf = (n) => (n.nodeType === 3 ? n.data : n.childNodes.map(textOf).join("|"));

test("edits in text nodes: first hit or all, no loop, nothing across nodes, skipped edits leave no trace", () => {
  const cases = [
    // [tree, edits, text after, applied counts, missed finds]
    [() => el(el(t("a cat and a cat")), el(t("cat"))), [{ find: "cat", replace: "dog" }], "a dog and a cat|cat", [1], []],
    [() => el(el(t("a cat and a cat")), el(t("cat"))), [{ find: "cat", replace: "dog", all: true }], "a dog and a dog|dog", [3], []],
    [() => el(t("banana")), [{ find: "a", replace: "aa", all: true }], "baanaanaa", [3], []],
    [() => el(t("bold "), el(t("text")), t(" here")), [{ find: "bold text", replace: "x" }], "bold |text| here", [], ["bold text"]],
    [() => el(t("same")), [{ find: "", replace: "x" }, { find: "same", replace: "same" }], "same", [], []],
    [() => el(t("one two")), [{ find: "one", replace: "1" }, { find: "1 two", replace: "both" }], "both", [1, 1], []],
    [() => el(t("drop me")), [{ find: " me" }], "drop", [1], []],
  ];
  for (const [make, edits, after, counts, missed] of cases) {
    const root = make();
    const r = applyTextEditsToNode(root, edits, null);
    assert.equal(textOf(root), after, JSON.stringify(edits));
    assert.deepEqual(r.applied.map((a) => a.count), counts);
    assert.deepEqual(r.missed.map((m) => m.find), missed);
  }
});

test("the caret in a changed node keeps its place in the text", () => {
  const node = t("hello world, world");
  const root = el(node);
  const sel = {
    rangeCount: 1,
    isCollapsed: true,
    anchorNode: node,
    anchorOffset: 18, // at the end
    collapse(n, off) {
      this.anchorNode = n;
      this.anchorOffset = off;
    },
  };
  applyTextEditsToNode(root, [{ find: "world", replace: "earth!", all: true }], sel);
  assert.equal(node.data, "hello earth!, earth!");
  assert.equal(sel.anchorOffset, 20);
  sel.anchorOffset = 3; // before the hit: untouched
  applyTextEditsToNode(root, [{ find: "earth!", replace: "x" }], sel);
  assert.equal(sel.anchorOffset, 3);
  sel.anchorOffset = 9; // inside the hit: never before its start
  applyTextEditsToNode(root, [{ find: "x, earth!", replace: "" }], sel);
  assert.deepEqual([node.data, sel.anchorOffset], ["hello ", 6]);
});

test("the report counts places and cuts long pieces", () => {
  setLang("en");
  const long = "x".repeat(31);
  assert.equal(
    describeTextEdits([{ find: "a", replace: "b", count: 1 }, { find: long, replace: "c", count: 3 }], [{ find: "gone" }, { find: "lost" }]),
    "Changed 4 places:\n「a」→「b」\n「" + "x".repeat(30) + "…」→「c」 ×3\n2 couldn’t be found in the text, so they were left alone: 「gone」, 「lost」",
  );
  assert.equal(describeTextEdits([{ find: "a", replace: "b", count: 1 }], []), "Changed 1 place:\n「a」→「b」");
  setLang("zh");
  assert.equal(describeTextEdits([{ find: "a", replace: "b", count: 2 }], [{ find: "c" }, { find: "d" }]), "改了 2 处：\n「a」→「b」 ×2\n有 2 处在原文里没找到，没改：「c」、「d」");
  setLang("en");
});

test("edits find their section; a missed edit already made is not reported", () => {
  const doc = { sections: [{ id: "s1", text: "<p>alpha</p>" }, { id: "s2", text: "<p>beta gamma</p>" }] };
  const g = groupEditsBySection(doc, [
    { sectionId: "wrong", find: "gamma", replace: "G" },
    { find: "alpha", replace: "A" },
    { sectionId: "s2", find: "beta", replace: "B" },
    { find: "nowhere", replace: "x" },
    { replace: "no find" },
  ]);
  assert.deepEqual(g.groups.map(([id, list]) => [id, list.map((x) => x.find)]), [["s2", ["gamma", "beta"]], ["s1", ["alpha"]]]);
  assert.deepEqual(g.missed, [{ find: "nowhere", replace: "x" }]);
  assert.deepEqual(stillMissed([{ find: "old", replace: "new" }, { find: "gone", replace: "" }, { find: "old", replace: "x" }], "the new text, old"), [
    { find: "old", replace: "new" },
    { find: "gone", replace: "" },
    { find: "old", replace: "x" },
  ]);
  assert.deepEqual(stillMissed([{ find: "old", replace: "new" }], "the new text"), []);
});

test("answers: a fence around bare HTML goes, a verdict is accepted only when it says true", () => {
  const fences = [
    ["```html\n<p>Hi</p>\n```", "<p>Hi</p>"],
    ["```\n<p>Hi</p>```", "<p>Hi</p>"],
    ["  <p>Plain</p>  ", "<p>Plain</p>"],
    ["```", ""],
  ];
  for (const [raw, html] of fences) assert.equal(stripCodeFence(raw), html);
  const verdicts = [
    [null, { accept: true, reason: "" }],
    [{ accept: true, reason: " Fine. " }, { accept: true, reason: "Fine." }],
    [{ accept: "true" }, { accept: false, reason: "" }],
    [{ reason: "Mine flows better" }, { accept: false, reason: "Mine flows better" }],
    [["x"], { accept: true, reason: "" }],
  ];
  for (const [parsed, v] of verdicts) assert.deepEqual(verdictOf(parsed), v);
});

test("prompts word for word", () => {
  assert.ok(SMALL_EDITS_SYSTEM.includes('and the plain text to put in its place; "all": true changes every occurrence. Write in the same language as the section. Respond in strict JSON only, no markdown fences: {"edits": [{"find": "...", "replace": "...", "all": false}], "summary": "<one short sentence on what you changed>"}.'));
  assert.ok(REWRITE_SYSTEM.startsWith("You are an autonomous collaborative writing partner working on a structured document with multiple sections. Section text is stored as HTML — paragraphs are <p>,"));
  assert.ok(REWRITE_SYSTEM.endsWith("IMPORTANT: write in the same language as that section (match Chinese/English/mixed as used)."));
  assert.ok(NEGOTIATE_SYSTEM.endsWith('Respond in strict JSON only, no markdown fences: {"accept": true or false, "reason": "one short sentence"}. Write "reason" in the same language as the text.'));
  const sec = { id: "s1", title: "Intro" };
  assert.equal(smallEditsPrompt("VIEW", "REFS", sec, true, "tighten"), 'VIEW\n\nREFS\n\n---\nNow improve section "Intro" (id: s1), changing only text you can see above.\n\nHint: tighten');
  assert.equal(smallEditsPrompt("VIEW", "", { id: "b", title: "" }, false, ""), 'VIEW\n\n---\nNow improve section "Document" (id: b).');
  assert.equal(rewritePrompt("VIEW", "", sec, "<p>x</p>", "warmer"), 'VIEW\n\n---\nNow revise the HTML of section "Intro" (id: s1):\n<p>x</p>\n\nHint: warmer');
  assert.equal(negotiatePrompt("<p>a</p>", "<p>b</p>"), "YOUR VERSION:\n<p>a</p>\n\nTHEIR NEW VERSION:\n<p>b</p>");
});
