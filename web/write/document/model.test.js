import { test } from "node:test";
import assert from "node:assert/strict";
import { setLang } from "../../foundation/lang.js";
import { TEMPLATES, buildDocFromTemplate } from "./templates.js";
import { docKeyFor, chatKeyFor, DOC_INDEX_KEY, CURRENT_DOC_ID_KEY, AI_MEMORY_KEY, mergeIndex, indexEntriesOf, parseStoredDocument } from "./model.js";

test("store keys", () => {
  assert.equal(docKeyFor("a-b"), "shared-document-v5:a-b");
  assert.equal(chatKeyFor("a-b"), "shared-chat-log-v5:a-b");
  assert.equal(chatKeyFor(null), "shared-chat-log-v5:legacy");
  assert.deepEqual([DOC_INDEX_KEY, CURRENT_DOC_ID_KEY, AI_MEMORY_KEY], ["shared-document-index-v5", "shared-current-doc-id-v5", "shared-ai-memory-v5"]);
});

test("templates: six in picker order; a new document copies titles in the language of the moment", () => {
  assert.deepEqual(Object.keys(TEMPLATES), ["blank", "academic", "statement", "blogpost", "productdoc", "pressrelease"]);
  setLang("zh");
  const zh = buildDocFromTemplate("statement");
  setLang("en");
  assert.deepEqual(zh.sections[0], { id: "opening", title: "开头", hint: "从一个具体的经历或瞬间写起，别从「我叫……」开始", text: "" });
  const en = buildDocFromTemplate("productdoc");
  assert.match(en.docId, /^[0-9a-z]+-[0-9a-z]+$/);
  assert.deepEqual([en.templateId, en.customTitle, en.refFiles], ["productdoc", null, []]);
  assert.equal(en.sections[4].hint, "What isn't figured out yet");
  assert.equal(buildDocFromTemplate("statement").sections[1].hint, "What this programme, school or job has that others don’t");
  const blank = buildDocFromTemplate("blank");
  assert.deepEqual(blank.sections, [{ id: "s1", title: "", hint: "", text: "" }]);
  const unknown = buildDocFromTemplate("novel");
  assert.equal(unknown.templateId, "novel");
  assert.deepEqual(unknown.sections, blank.sections);
  assert.notEqual(buildDocFromTemplate("blank").docId, buildDocFromTemplate("blank").docId);
});

test("the stored index: absent is empty, anything but a list is refused", () => {
  assert.deepEqual(indexEntriesOf(null), []);
  assert.deepEqual(indexEntriesOf([{ docId: "a", title: "A", updatedAt: 1 }, null, 7, { title: "no id" }]), [{ docId: "a", title: "A", updatedAt: 1 }]);
  for (const bad of [{}, "text", 3, { docId: "a" }]) assert.throws(() => indexEntriesOf(bad));
});

test("index merges keep every entry this copy did not delete, this save first", () => {
  const e = (docId, updatedAt, title = docId) => ({ docId, title, updatedAt });
  const stored = [e("b", 50), e("a", 40), e("c", 10)];
  // another copy added b after this copy last read; this copy saves a
  assert.deepEqual(mergeIndex(stored, { first: e("a", 60, "A2"), own: [e("a", 60, "A2")] }).map((x) => x.docId + x.title), ["aA2", "bb", "cc"]);
  // this copy deleted c; its own unwritten d is laid over
  assert.deepEqual(mergeIndex(stored, { first: e("a", 60), own: [e("d", 55), e("a", 60)], deleted: new Set(["c"]) }).map((x) => x.docId), ["a", "d", "b"]);
  // a deletion wins over the entry being saved
  assert.deepEqual(mergeIndex(stored, { first: e("c", 70), deleted: new Set(["c"]) }).map((x) => x.docId), ["b", "a"]);
  // an older own entry never replaces a newer stored one
  assert.equal(mergeIndex(stored, { own: [e("b", 20, "old")] })[0].title, "b");
  // duplicates in the stored list are dropped
  assert.deepEqual(mergeIndex([e("a", 5), e("a", 4)]).length, 1);
});

test("a stored document: its record, version 0 when absent, nothing when it holds no document", () => {
  assert.deepEqual(parseStoredDocument('{"doc":{"docId":"x","sections":[]},"version":7}'), { doc: { docId: "x", sections: [] }, version: 7 });
  assert.equal(parseStoredDocument('{"doc":{"docId":"x","sections":[]}}').version, 0);
  assert.equal(parseStoredDocument("null"), null);
  assert.equal(parseStoredDocument('{"version":3}'), null);
  assert.throws(() => parseStoredDocument("{broken"));
});
