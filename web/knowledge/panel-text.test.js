import { test, afterEach } from "node:test";
import assert from "node:assert/strict";
import { setLang } from "../foundation/lang.js";
import { kbSizeLabel, kbKindLabel, kbSnippet, fileGroups, groupOpen, jobDoneText, skippedLine, findCountText, folderOfPicked } from "./panel-text.js";
import { readPlan, keptSources, sourceOf, citationPieces, moreAsked, answerOf, stageText, sourceTarget } from "./ask-model.js";

afterEach(() => setLang("en"));

test("size and kind labels in both languages", () => {
  const cases = [
    [{ chars: 12345, ext: "txt" }, "12k chars", "1.2 万字"],
    [{ chars: 9999, ext: "pdf" }, "9999 chars", "9999 字"],
    [{ chars: 100000, ext: "md" }, "100k chars", "10 万字"],
    [{ chars: 100000, ext: "pptx" }, "PPT", "PPT"],
  ];
  for (const [entry, en, zh] of cases) {
    setLang("en");
    assert.equal(kbSizeLabel(entry), en);
    setLang("zh");
    assert.equal(kbSizeLabel(entry), zh);
  }
  setLang("en");
  assert.deepEqual(["pdf", "docx", "pptx", "htm", "md", "csv", ""].map(kbKindLabel), ["PDF", "Word", "PPT", "Web", "MD", "Text", "Text"]);
  setLang("zh");
  assert.deepEqual(["html", "txt"].map(kbKindLabel), ["网页", "文本"]);
});

test("a skipped file's line: its name, a dash of the language's own and the reason", () => {
  const skipped = { name: "Cases/old.doc", reason: "why" };
  for (const [lang, want] of [
    ["en", "Cases/old.doc — why"],
    ["zh", "Cases/old.doc —— why"],
  ]) {
    setLang(lang);
    assert.equal(skippedLine(skipped), want);
  }
});

test("groups: Chinese collation with numbers by value, loose files last; which start open", () => {
  const f = (name, folder = "") => ({ id: folder + "/" + name, name, folder });
  const groups = fileGroups([f("10.txt", "课件"), f("2.txt", "课件"), f("b.md"), f("a.md"), f("x", "Cases/2021"), f("y", "Cases")]);
  assert.deepEqual(groups.map((g) => [g.folder, g.files.map((x) => x.name)]), [
    ["课件", ["2.txt", "10.txt"]],
    ["Cases", ["y"]],
    ["Cases/2021", ["x"]],
    ["", ["a.md", "b.md"]],
  ]);
  const named = (n, loose) => [...Array.from({ length: n }, (_, i) => ({ folder: "F" + i })), ...(loose ? [{ folder: "" }] : [])];
  const cases = [
    [named(4, false), false],
    [named(3, false), true],
    [named(3, true), false],
  ];
  for (const [gs, open] of cases) assert.equal(groupOpen(gs[0], gs, {}), open, gs.length + " groups");
  assert.equal(groupOpen({ folder: "" }, named(5, true), {}), true, "the loose group always");
  assert.equal(groupOpen({ folder: "F0" }, named(5), { F0: true }), true, "the person's choice");
});

test("snippets, job and count lines, picked folders", () => {
  const text = "a".repeat(100) + "Contract" + "b".repeat(200);
  assert.equal(kbSnippet(text, ["contract"]), "…" + "a".repeat(50) + "Contract" + "b".repeat(92) + "…");
  assert.equal(kbSnippet("short text", ["zzz"]), "short text");
  assert.equal(jobDoneText({ added: 3, cut: 1, skipped: [{}, {}] }), "Added 3. 1 very long — kept the first 3 million characters. Skipped 2. ");
  setLang("zh");
  assert.equal(jobDoneText({ added: 3, cut: 1, skipped: [{}] }), "放进了 3 份。 其中 1 份太长，只存了前 300 万字。 跳过了 1 份。");
  setLang("en");
  assert.equal(findCountText([{ hits: [1, 2, 3] }]), "3 places in 1 files");
  assert.equal(folderOfPicked({ webkitRelativePath: "Course/cases/a.pdf" }, true), "Course/cases");
  assert.equal(folderOfPicked({ webkitRelativePath: "Course/cases/a.pdf" }, false), "");
  assert.equal(folderOfPicked({ webkitRelativePath: "" }, true), "");
});

test("asking: plan reading, sources kept, citations, second-search replies, stage lines", () => {
  const docs = [{ id: "a" }, { id: "b" }];
  assert.deepEqual(readPlan({ terms: ["x", 2, null], likely: [1, "0", 5, "z", -1, 1.5, ""] }, "What is, an offer？", docs), {
    terms: ["x", "2", "What", "is", "an", "offer"],
    likely: ["b", "a"],
  });
  assert.deepEqual(readPlan(null, "q", docs), { terms: ["q"], likely: [] });
  const hits = Array.from({ length: 8 }, (_, i) => ({ session: { id: "d", kind: "file", title: "T" }, para: i, text: i === 0 ? "y".repeat(300) : "t" }));
  const sources = hits.map(sourceOf);
  assert.equal(sources[0].snippet, "y".repeat(220) + "…");
  assert.deepEqual(keptSources("see [2] and [5], also [2]", sources).map((s) => s.n), [2, 5]);
  assert.deepEqual(keptSources("no citations", sources).map((s) => s.n), [1, 2, 3, 4, 5]);
  assert.deepEqual(citationPieces("A [9] B [2].\nC", new Set([2])), ["A [9] B ", { n: 2 }, ".\nC"]);
  assert.equal(moreAsked({ answer: "x", searchMore: ["y"] }), null, "an answer wins");
  assert.deepEqual(moreAsked({ searchMore: ["a", " ", 3] }), ["a", "3"]);
  assert.equal(answerOf({ searchMore: [] }), null);
  assert.equal(stageText("answer", 14, 3), "Writing the answer… · 14s");
  assert.equal(stageText("search", 15, 3), "Looking through 3 items… · 15s (usually a minute or two)");
  setLang("zh");
  assert.equal(stageText("more", 2, 3), "有关键的地方没找到，正在补搜… · 2 秒");
  assert.deepEqual(sourceTarget({ sessionId: "s1", para: 4 }), { kind: "read", id: "s1", para: 4 }, "older records are readings");
});
