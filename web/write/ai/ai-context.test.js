import { test } from "node:test";
import assert from "node:assert/strict";

// Plain text in Node: block ends become "\n" before this parser drops the tags,
// as the page's inert parser does for the simple section HTML used here.
globalThis.DOMParser ??= class {
  parseFromString(html) {
    const text = String(html).replace(/<[^>]*>/g, "").replace(/&lt;/g, "<").replace(/&gt;/g, ">").replace(/&amp;/g, "&");
    return { body: { textContent: text } };
  }
};

const { setLang } = await import("../../foundation/lang.js");
const ctx = await import("./ai-context.js");
const {
  contextWant,
  addNamedParts,
  buildDocContext,
  buildFullDocContext,
  caretFocusText,
  refChunks,
  focusTerms,
  namedRefFiles,
  buildRefFilesContext,
  refSizeLabel,
  buildMemoryContext,
  memoryNote,
  withMemoryNote,
  webSearchQuery,
  searchedPrompt,
  emptyWant,
  PARTIAL_NOTE,
  REF_SEARCH_NOTE,
  WEB_SEARCH_OFFER,
} = ctx;

const sec = (id, title, text, hint = "") => ({ id, title, hint, text });
const para = (n, ch = "a") => "<p>" + ch.repeat(n - 1) + "</p>"; // n plain characters with its block end
const docOf = (...sections) => ({ docId: "d1", sections, refFiles: [] });

test("the view at the 12,000 edge: whole up to it, an outline and parts past it, unless the message asks about the whole", () => {
  const cases = [
    // [plain length, message, partial]
    [12000, null, false],
    [12001, null, true],
    [12001, "Look at the whole thing", false],
    [12001, "整篇看一下", false],
    [12001, "check every chapter", false],
  ];
  for (const [n, message, partial] of cases) {
    const d = docOf(sec("intro", "Intro", para(n)));
    const view = buildDocContext(d, contextWant(d, { caret: null, activeSectionId: null }, message));
    assert.equal(view.partial, partial, `${n} ${message}`);
    assert.equal(view.text.startsWith(partial ? "OUTLINE OF THE WHOLE DOCUMENT (every section with its opening words):\n" : "FULL DOCUMENT:\n"), true);
  }
  // the total is the sum of the sections' plain lengths
  const two = docOf(sec("a1", "A", para(6000)), sec("b1", "B", para(6001)));
  assert.equal(buildDocContext(two, emptyWant()).partial, true);
});

test("the whole-document block and the outline lines", () => {
  const d = docOf(sec("intro", "Intro", " <p>Hello</p> ", "say hi"), sec("body", "", ""));
  assert.equal(buildFullDocContext(d), "## [intro] Intro (say hi)\n<p>Hello</p>\n\n## [body] Document\n(empty)");
  const long = docOf(sec("intro", "Intro", "<p>  Opening   words\n here  </p>"), sec("big", "Big", para(12500, "x")), sec("none", "None", ""));
  const view = buildDocContext(long, { full: false, sections: new Set(["intro"]), spans: [] });
  const lines = view.text.split("\n");
  assert.equal(lines[1], "- [intro] Intro (18 characters): Opening words here");
  assert.equal(lines[2], "- [big] Big (12499 characters): " + "x".repeat(70) + "…");
  assert.equal(lines[3], "- [none] None (0 characters): (empty)");
  assert.ok(view.text.includes("\n\nTHE PARTS THAT MATTER NOW, IN FULL (to keep costs down, the rest is not shown):\n## [intro] Intro\n<p>  Opening"));
  const nothing = buildDocContext(long, emptyWant());
  assert.ok(nothing.text.endsWith("not shown):\n(none)"));
});

test("caret excerpts: 6,000 before and 2,000 after, clipped to the section; merged spans and […] marks", () => {
  const text = "<b>" + "y".repeat(20000) + "</b>"; // 20,000 plain characters
  const d = docOf(sec("big", "Big", text));
  const cases = [
    // [ratio, start, end]
    [0.5, 4000, 12000],
    [0, 0, 2000],
    [1, 14000, 20000],
    [0.1, 0, 4000],
  ];
  for (const [ratio, start, end] of cases) {
    const want = contextWant(d, { caret: { sectionId: "big", ratio }, activeSectionId: null }, null);
    assert.deepEqual(want.spans, [{ sectionId: "big", start, end }]);
    const view = buildDocContext(d, want);
    const head = `## [big] Big — excerpt, characters ${start}–${end} of 20000 (plain text)\n`;
    const at = view.text.indexOf(head);
    assert.ok(at > 0, head);
    const body = view.text.slice(at + head.length);
    assert.equal(body, (start > 0 ? "[…]\n" : "") + "y".repeat(end - start) + (end < 20000 ? "\n[…]" : ""));
  }
  // a caret record for another section puts the span at the start
  const other = contextWant(d, { caret: { sectionId: "gone", ratio: 0.9 }, activeSectionId: "big" }, null);
  assert.deepEqual(other.spans, [{ sectionId: "big", start: 0, end: 2000 }]);
  // overlapping and touching spans are one excerpt
  const merged = buildDocContext(d, { full: false, sections: new Set(), spans: [{ sectionId: "big", start: 5000, end: 7000 }, { sectionId: "big", start: 100, end: 5000 }, { sectionId: "big", start: 6000, end: 9000 }, { sectionId: "big", start: 15000, end: 16000 }] });
  assert.equal((merged.text.match(/— excerpt/g) || []).length, 2);
  assert.ok(merged.text.includes("characters 100–9000 of 20000"));
  assert.ok(merged.text.includes("characters 15000–16000 of 20000"));
  // a long section named without spans shows its first 12,000
  const named = buildDocContext(d, { full: false, sections: new Set(["big"]), spans: [] });
  assert.ok(named.text.includes("characters 0–12000 of 20000"));
});

test("chapters named in Chinese and English numbering, sections by id and title", () => {
  const filler = "文".repeat(6000);
  const novel = `<p>第三章 风起</p><p>${filler}</p><p>第四章 山雨</p><p>${filler}</p><p>第五章 归来</p><p>${filler}</p>`;
  const en = `<p>Chapter 1</p><p>${"e".repeat(7000)}</p><p>Chapter 2</p><p>${"f".repeat(7000)}</p>`;
  const d = docOf(sec("novel", "小说", novel), sec("eng", "Story", en), sec("ab", "X", "<p>short</p>"), sec("longid", "Notes", "<p>n</p>"));
  const spansFor = (msg) => {
    const want = addNamedParts(d, emptyWant(), msg);
    return { spans: want.spans.map((s) => [s.sectionId, s.start, s.end - s.start]), sections: [...want.sections].sort() };
  };
  const plain = novel.replace(/<\/p>/g, "\n").replace(/<[^>]*>/g, "");
  const ch4 = plain.indexOf("第四章");
  const ch5 = plain.indexOf("第五章");
  assert.deepEqual(spansFor("请改一下第4章").spans, [["novel", ch4, ch5 - ch4]]);
  assert.deepEqual(spansFor("请改一下第四章").spans, [["novel", ch4, ch5 - ch4]]);
  assert.deepEqual(spansFor("山雨那一段太慢").spans, [["novel", ch4, ch5 - ch4]]);
  assert.deepEqual(spansFor("fix chapter 2").spans, [["eng", 7011, 7011]]);
  assert.deepEqual(spansFor("Fix Chapter 2").spans, [["eng", 7011, 7011]]);
  // ids of two characters and titles of one never select; longer ones do, lower-cased
  assert.deepEqual(spansFor("ab X").sections, []);
  assert.deepEqual(spansFor("see LONGID and the notes").sections, ["longid"]);
  // a chapter longer than 12,000 is cut to 12,000 from its start
  const huge = docOf(sec("h", "H", `<p>第一章 起</p><p>${"字".repeat(15000)}</p>`));
  assert.deepEqual(addNamedParts(huge, emptyWant(), "第一章").spans.map((s) => s.end - s.start), [12000]);
  const outline = buildDocContext(huge, emptyWant()).text.split("\n")[2];
  assert.equal(outline, "  chapters inside it: 第一章 起 (15007 characters)");
});

test("caret focus: 1,500 before and 300 after the caret, the section's end without a record", () => {
  const d = docOf(sec("a", "Alpha", "<b>" + "q".repeat(4000) + "</b>"));
  assert.equal(caretFocusText(d, { caret: { sectionId: "a", ratio: 0.5 } }, null), "Alpha\n" + "q".repeat(1800));
  assert.equal(caretFocusText(d, { caret: null, activeSectionId: null }, "a"), "Alpha\n" + "q".repeat(1500));
});

test("passages: paragraphs gathered up to 900, a long one cut, cut once per content", () => {
  const cases = [
    [["x".repeat(2000)], [900, 900, 200]],
    [["x".repeat(1350)], [1350]],
    [["a".repeat(500), "b".repeat(400)], [901]],
    [["a".repeat(500), "b".repeat(401)], [500, 401]],
    [["a".repeat(300), "x".repeat(1400), "c".repeat(10)], [300, 900, 500, 10]],
  ];
  for (const [paras, sizes] of cases) {
    assert.deepEqual(refChunks({ content: paras.join("\n\n\n") }).map((c) => c.length), sizes);
  }
  const file = { id: "f-cache", content: "one\n\ntwo" };
  const first = refChunks(file);
  assert.equal(refChunks({ ...file }), first, "unchanged content is not cut again");
  assert.notEqual(refChunks({ id: "f-cache", content: "one\n\ntwo!" }), first);
});

test("search terms and named files", () => {
  assert.deepEqual(focusTerms("The Court's ruling, and the court's RULING on 判决书内容"), ["court's", "ruling", "判决", "决书", "书内", "内容"]);
  assert.deepEqual(focusTerms("it is on a go"), []);
  const files = [{ name: "Smith v Jones.pdf" }, { name: "判决书.docx" }, { name: "x.txt" }, { name: "notes-2024.md" }];
  const names = (msg) => namedRefFiles(files, msg).map((f) => f.name);
  assert.deepEqual(names("what does smith say"), ["Smith v Jones.pdf"]);
  assert.deepEqual(names("看看判决书第三段"), ["判决书.docx"]);
  assert.deepEqual(names("x marks"), []);
  assert.deepEqual(names("in my NOTES"), ["notes-2024.md"]);
});

const fileOf = (id, name, paragraphs, extra = {}) => ({ id, name, content: paragraphs.join("\n\n"), addedBy: "user", ...extra });

test("reference material at the 8,000 edge: whole with every passage shown, else retrieved", () => {
  const whole = { refFiles: [fileOf("w1", "a.txt", ["a".repeat(4000)]), fileOf("w2", "b.txt", ["b".repeat(4000)], { addedBy: "ai", byName: "Ada" })] };
  const v = buildRefFilesContext(whole, {});
  assert.equal(v.partial, false);
  assert.deepEqual(v.shown, { w1: [0, 1, 2, 3, 4], w2: [0, 1, 2, 3, 4] });
  assert.equal(
    v.text,
    "REFERENCE MATERIAL FOR THIS DOCUMENT (draw on it, cite it, stay consistent with it; do not copy long stretches verbatim).\n\n" +
      '--- "a.txt" (attached by the person) ---\n' + "a".repeat(4000) + '\n\n--- "b.txt" (saved by Ada) ---\n' + "b".repeat(4000),
  );
  const over = { refFiles: [fileOf("o1", "a.txt", ["a".repeat(4001)]), fileOf("o2", "b.txt", ["b".repeat(4000)])] };
  assert.equal(buildRefFilesContext(over, {}).partial, true);
  assert.equal(buildRefFilesContext({ refFiles: [] }, {}).text, "");
});

test("retrieval: weights above 0.15 only, stable order, budget and floor, [opening] and […]", () => {
  // nine passages; "common" is in each (weight ln(10/9.5) ≈ 0.05), "rare" in 3 and 6
  const ps = Array.from({ length: 9 }, (_, i) => "common " + (i === 2 || i === 5 ? "rare " : "") + "p" + i + " " + "z".repeat(880));
  const doc = { refFiles: [fileOf("r1", "long.txt", ps), fileOf("r2", "other.txt", ["q".repeat(900), "q".repeat(900)])] };
  const none = buildRefFilesContext(doc, { focus: "common" });
  assert.deepEqual(none.shown, {});
  const v = buildRefFilesContext(doc, { focus: "rare common" });
  assert.deepEqual(v.shown, { r1: [2, 5] });
  const block = v.text.split("\n\n");
  assert.ok(v.text.startsWith("REFERENCE MATERIAL FOR THIS DOCUMENT (draw on it, cite it, stay consistent with it; do not copy long stretches verbatim). The material is long, so to keep costs down you see only each file’s opening and the passages that match what is being worked on now. Numbers in square brackets at the start of a passage are for your reference only: when you point the person to a place, use the material’s own paragraph or section numbers, or quote a few words — never these passage numbers.\n\n"));
  assert.equal(block[1], `--- "long.txt" (attached by the person), ${doc.refFiles[0].content.length} characters in 9 passages ---`);
  assert.equal(block[2], "[opening] " + ps[0].slice(0, 250) + "…");
  assert.deepEqual([block[3], block[4].slice(0, 12), block[5], block[6].slice(0, 12)], ["[…]", "[3] common r", "[…]", "[6] common r"]);
  assert.equal(block[7], '--- "other.txt" (attached by the person), 1802 characters in 2 passages ---');
  // budget: only what fits; stop below the 300 floor
  const tight = buildRefFilesContext(doc, { focus: "rare", budget: 1000 });
  assert.deepEqual(tight.shown, { r1: [2] });
  // equal scores keep file then passage order
  const tie = { refFiles: [fileOf("t1", "t1.txt", ["alpha " + "x".repeat(890), "y".repeat(895)]), fileOf("t2", "t2.txt", ["alpha " + "x".repeat(890), "y".repeat(895)])] };
  assert.deepEqual(buildRefFilesContext({ refFiles: [...tie.refFiles, fileOf("t3", "t3.txt", ["w".repeat(8000)])] }, { focus: "alpha", budget: 1500 }).shown, { t1: [0] });
  // a named file gets 0.5
  const s = buildRefFilesContext({ refFiles: [...tie.refFiles, fileOf("t3", "t3.txt", ["w".repeat(8000)])] }, { focus: "alpha", message: "in t2 please", budget: 1000 });
  assert.deepEqual(s.shown, { t2: [0] });
  // a term found inside longer words and runs: "tenant" in "Subtenants'", "租约" inside a longer run
  const inner = ["The Subtenants' rights", "其租约条款", "nothing here", "tenant", "租约", "plain words"].map((t, i) => t + " p" + i + " " + "z".repeat(880));
  const found = buildRefFilesContext({ refFiles: [fileOf("in", "in.txt", [...inner, ...Array.from({ length: 6 }, (_, i) => "filler " + i + " " + "z".repeat(880))])] }, { focus: "tenant 租约", budget: 6000 });
  assert.deepEqual(found.shown, { in: [0, 1, 3, 4] });
});

test("going through whole files: the 60,000 room, named files, the summary without a reference word", () => {
  const big = Array.from({ length: 40 }, (_, i) => "m" + i + " " + "z".repeat(890));
  const doc = { refFiles: [fileOf("a", "Alpha brief.txt", big), fileOf("b", "Beta.txt", big), fileOf("c", "Gamma.txt", ["c".repeat(900)])] };
  const all = buildRefFilesContext(doc, { message: "summarise the whole file for me" });
  assert.equal(all.partial, true);
  assert.equal(all.shown.a.length, 40);
  const room = 60000 - 40 * 893;
  assert.equal(all.shown.b.length, Math.floor(room / 893));
  assert.ok(all.text.includes(`[… passages ${all.shown.b.length + 1}–40 not shown]`));
  assert.equal(all.shown.c, undefined);
  assert.ok(all.text.includes('--- "Alpha brief.txt" (attached by the person), 40 passages ---\n[1] m0 '));
  const one = buildRefFilesContext(doc, { message: "总结一下 Gamma 的全部内容" });
  assert.deepEqual(one.shown, { c: [0] });
  assert.ok(one.text.includes(' Also attached, not shown now: "Alpha brief.txt", "Beta.txt".\n\n'));
  assert.equal(one.partial, true);
  const draft = buildRefFilesContext(doc, { message: "summarise the whole draft", focus: "m3" });
  assert.ok(draft.text.includes("The material is long"));
});

test("size labels, memory, the one web search", () => {
  setLang("en");
  assert.deepEqual([999, 1000, 15000, 200000].map(refSizeLabel), ["999 characters", "1k characters", "15k characters", "200k characters"]);
  setLang("zh");
  assert.deepEqual([9999, 15000, 200000].map(refSizeLabel), ["9999 字", "1.5 万字", "20 万字"]);
  setLang("en");
  assert.equal(buildMemoryContext([]), "");
  assert.equal(
    buildMemoryContext([{ text: "likes short sentences" }, { text: "writes about law" }]),
    "THINGS YOU'VE NOTICED ABOUT THIS PERSON FROM WORKING WITH THEM BEFORE (use these naturally if relevant, don't force references to them):\n- likes short sentences\n- writes about law",
  );
  assert.equal(memoryNote("   ", "i", 1), null);
  assert.equal(memoryNote(" " + "n".repeat(300), "i", 1).text.length, 200);
  const twenty = Array.from({ length: 20 }, (_, i) => ({ id: "n" + i, text: "t" + i }));
  const next = withMemoryNote(twenty, { id: "new", text: "x" });
  assert.deepEqual([next.length, next[0].id, next[19].id], [20, "n1", "new"]);
  const cases = [
    [{ search: "latest rates" }, "latest rates"],
    [{ search: "x", reply: "y" }, null],
    [{ search: 3 }, null],
    [["search"], null],
    ["search", null],
    [null, null],
  ];
  for (const [parsed, q] of cases) assert.equal(webSearchQuery(parsed), q);
  assert.equal(searchedPrompt("P", "q", null), 'P\n\n---\nYou requested a web search for "q". The search did not return usable results. Answer as best you can without it, in the format originally requested.');
  assert.equal(searchedPrompt("P", "q", "1. r"), 'P\n\n---\nYou requested a web search for "q". Results:\n1. r\n\nNow give your real answer using this information, in the format originally requested.');
});

test("fixed prompt texts, word for word", () => {
  assert.equal(PARTIAL_NOTE, " This document is long, so you see an outline plus only the parts that matter now. Only change or comment on text you can actually see below.");
  assert.equal(
    REF_SEARCH_NOTE,
    ' Only parts of the reference material are shown. If you need something from it that is not shown, reply with ONLY {"searchRefs": "<words to look for, in the material’s own language — English words for English material>"} (this can go in the same object as needParts) and the matching passages will be shown to you; otherwise answer normally.',
  );
  assert.ok(WEB_SEARCH_OFFER.startsWith("If answering well genuinely requires checking current facts, data, or events you are not confident about, you may request a web search INSTEAD of answering directly, by responding with ONLY this JSON and nothing else: {\"search\": \"<search query>\"}. Only do this when the document/discussion actually concerns something fact-, data-, or time-sensitive — most writing"));
  assert.ok(WEB_SEARCH_OFFER.endsWith("You get one search attempt, then you must give your real answer using whatever results come back."));
});
