// What the AIs are shown, for a few whole documents, stays what it was: the
// document views, reference views and focus texts of a chat, a judgment call,
// a whole-document question, a request to go through whole files and a second
// look with search words are compared character for character with the ones
// kept in tests/fixtures/write-prompts/prompts.json. A change made for speed
// must leave every one as it is; a change of what the AI is shown writes the
// file again on purpose (RECORD_PROMPTS=1 node --test this file) and shows in
// its diff.
import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync, writeFileSync, mkdirSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

// Plain text in Node: block ends become "\n" before the tags are dropped, as
// the page's inert parser gives it for the simple section HTML used here.
globalThis.DOMParser ??= class {
  parseFromString(html) {
    const text = String(html).replace(/<[^>]*>/g, "").replace(/&lt;/g, "<").replace(/&gt;/g, ">").replace(/&amp;/g, "&");
    return { body: { textContent: text } };
  }
};

const { contextWant, buildDocContext, buildRefFilesContext, caretFocusText } = await import("./ai-context.js");

const FIXTURE = join(dirname(fileURLToPath(import.meta.url)), "../../../tests/fixtures/write-prompts/prompts.json");

const EN = "the tenant gave notice before the term ended and the landlord kept the deposit for repairs that were never made".split(" ");
const ZH = "房东扣下押金说是修缮费用但租客早已提前通知退租双方为此争执不下".split("");

/** Seeded prose: English words with a rarer one now and then, or Chinese characters, in paragraphs. */
function prose(chars, seed, zh = false) {
  let out = "";
  for (let k = seed; out.length < chars; k++) {
    const word = zh ? ZH[(k * 7) % ZH.length] : k % 11 === 0 ? "q" + ((k * 31) % 997).toString(36) : EN[(k * 5 + 3) % EN.length];
    out += word + (k % 17 === 0 ? (zh ? "。\n\n" : ".\n\n") : zh ? "" : " ");
  }
  return out.slice(0, chars);
}
const paras = (text) =>
  text
    .split("\n\n")
    .map((p) => "<p>" + p + "</p>")
    .join("");

const sec = (id, title, text, hint = "") => ({ id, title, hint, text });

/** A long document: long sections with English and Chinese chapters, short ones, an empty one, a hint, odd white space. */
function longDoc() {
  const chaptersEn = [1, 2, 3, 4].map((n) => `<p>Chapter ${n}</p>` + paras(prose(3300, n * 100))).join("");
  const chaptersZh = ["第一章 风起", "第二章 山雨", "第三章 归来"].map((t, i) => `<p>${t}</p>` + paras(prose(4300, i * 50, true))).join("");
  return {
    docId: "long",
    sections: [
      sec("s1", "Opening", paras(prose(1500, 1)), "Set the scene"),
      sec("s2", "The dispute", chaptersEn),
      sec("s3", "小说", chaptersZh),
      sec("s4", "", "<p>   spaced\t\tout   </p><p></p><p>text</p>"),
      sec("s5", "Empty", ""),
      sec("s6", "Long without chapters", paras(prose(12400, 7))),
    ],
    refFiles: [
      { id: "f1", name: "lease-agreement.txt", content: prose(12000, 300), addedBy: "user" },
      { id: "f2", name: "判决书.txt", content: prose(5000, 40, true), addedBy: "ai", byName: "Ada" },
      { id: "f3", name: "notes.md", content: "x".repeat(2000) + "\n\n" + prose(4000, 900), addedBy: "ai" },
    ],
  };
}

/** A short document with short files: everything is sent whole. */
function shortDoc() {
  return {
    docId: "short",
    sections: [sec("a", "Intro", paras(prose(2500, 3))), sec("b", "Body", paras(prose(4000, 5)), "the middle")],
    refFiles: [{ id: "g1", name: "a.txt", content: prose(3000, 8), addedBy: "user" }, { id: "g2", name: "b.txt", content: prose(2500, 9), addedBy: "ai", byName: "Grace" }],
  };
}

// [name, document, caret record and active section, chat message]
const CASES = [
  ["long, caret in the English chapters", longDoc, { caret: { sectionId: "s2", ratio: 0.55 }, activeSectionId: "s2" }, "Could you tighten chapter 3 and the landlord's repairs?"],
  ["long, caret in the Chinese chapters", longDoc, { caret: { sectionId: "s3", ratio: 0.3 }, activeSectionId: "s3" }, "请改一下第2章，山雨那一段太慢"],
  ["long, caret in a long section without chapters", longDoc, { caret: { sectionId: "s6", ratio: 1 }, activeSectionId: "s6" }, "Look at The dispute and s4 please"],
  ["long, no caret record", longDoc, { caret: null, activeSectionId: null }, "tenant deposit"],
];

/** What the calls of one caret and message are shown, as the AI calls build it. */
function shown(doc, at, message) {
  const focus = caretFocusText(doc, at);
  return {
    focus,
    chatView: buildDocContext(doc, contextWant(doc, at, message)),
    judgeView: buildDocContext(doc, contextWant(doc, at, null)),
    chatRefs: buildRefFilesContext(doc, { focus, message, budget: 6000 }),
    judgeRefs: buildRefFilesContext(doc, { focus, budget: 3000 }),
    secondLook: buildRefFilesContext(doc, { focus, message, budget: 12000, search: "deposit repairs 押金" }),
  };
}

/** What a document's calls are shown whatever the caret: the whole document, a section's rewrite, whole files. */
function shownAlways(doc) {
  const at = { caret: { sectionId: "b", ratio: 0.5 }, activeSectionId: "b" };
  return {
    wholeView: buildDocContext(doc, contextWant(doc, at, "What about the notice?")),
    rewriteRefs: buildRefFilesContext(doc, { focus: caretFocusText(doc, at, "s1"), budget: 4000 }),
    wholeFiles: buildRefFilesContext(doc, { focus: "", message: "Summarise the whole lease file for me" }),
  };
}

// Built twice over: what the views remember between calls must give the same text.
const built = () => {
  const out = {};
  for (const [name, make, at, message] of CASES) out[name] = [shown(make(), at, message), shown(make(), at, message)];
  // (the long document's whole view is its sections' HTML one after another)
  for (const make of [longDoc, shortDoc]) {
    const twice = [shownAlways(make()), shownAlways(make())];
    if (make === longDoc) for (const one of twice) delete one.wholeView;
    out[make().docId + ", whatever the caret"] = twice;
  }
  return out;
};

test("the prompts of a few documents are the ones kept, character for character, built once and again", () => {
  const now = built();
  if (process.env.RECORD_PROMPTS === "1") {
    mkdirSync(dirname(FIXTURE), { recursive: true });
    writeFileSync(FIXTURE, JSON.stringify(Object.fromEntries(Object.entries(now).map(([k, [first]]) => [k, first])), null, 1) + "\n");
  }
  const kept = JSON.parse(readFileSync(FIXTURE, "utf8"));
  assert.deepEqual(Object.keys(now), Object.keys(kept));
  for (const [name, runs] of Object.entries(now)) {
    for (const [part, want] of Object.entries(kept[name])) {
      for (const [i, got] of runs.entries()) assert.deepEqual(JSON.parse(JSON.stringify(got[part])), want, `${name}: ${part}, build ${i + 1}`);
    }
  }
});
