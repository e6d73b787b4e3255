import { test } from "node:test";
import assert from "node:assert/strict";
import { setLang } from "../foundation/lang.js";
import {
  THINK_SESSION_INDEX_KEY,
  thinkSessionKeyFor,
  newThinkSession,
  deriveThinkTitle,
  indexEntryFor,
  indexWithEntry,
  indexWithout,
  makeNote,
  notesWithPin,
  notesWithout,
  orderNotes,
  deleteCounts,
  deleteQuestionText,
} from "./model.js";

test("keys of a session, its chat, its notes and the index", () => {
  assert.equal(thinkSessionKeyFor("s1"), "think-session-v1:s1");
  assert.equal(thinkSessionKeyFor("s1", ":chat"), "think-session-v1:s1:chat");
  assert.equal(thinkSessionKeyFor("s1", ":notes"), "think-session-v1:s1:notes");
  assert.equal(THINK_SESSION_INDEX_KEY, "think-session-index-v1");
  const s = newThinkSession("  a topic \n", 1700000000000);
  assert.match(s.id, /^[^-]+-/);
  assert.ok(s.id.endsWith("-" + (1700000000000).toString(36)));
  assert.deepEqual({ ...s, id: 0 }, { id: 0, topic: "a topic", customTitle: null, createdAt: 1700000000000, updatedAt: 1700000000000 });
});

test("the title: a custom title cut to 80, else the first non-blank line cut to 60, else Untitled", () => {
  const long = "x".repeat(100);
  const cases = [
    [{ customTitle: "  Mine  ", topic: "t" }, "Mine"],
    [{ customTitle: long, topic: "t" }, "x".repeat(80)],
    [{ customTitle: "   ", topic: "\n  \n  Second line first  \nthird" }, "Second line first"],
    [{ customTitle: null, topic: "y".repeat(70) }, "y".repeat(60)],
    [{ customTitle: null, topic: " \n\t\n" }, "Untitled"],
    [null, "Untitled"],
  ];
  for (const [session, want] of cases) assert.equal(deriveThinkTitle(session), want);
  setLang("zh");
  try {
    assert.equal(deriveThinkTitle(null), "未命名");
  } finally {
    setLang("en");
  }
});

test("the index: a saved session goes to the front, once; a deleted one goes", () => {
  const index = [{ id: "a", title: "A", updatedAt: 1 }, { id: "b", title: "B", updatedAt: 2 }];
  const entry = indexEntryFor({ id: "b", topic: "Bee", customTitle: "New B" }, 9);
  assert.deepEqual(entry, { id: "b", title: "New B", updatedAt: 9 });
  assert.deepEqual(indexWithEntry(index, entry), [entry, index[0]]);
  assert.deepEqual(indexWithEntry(null, entry), [entry]);
  assert.deepEqual(indexWithout(index, "a"), [index[1]]);
});

test("notes: cut to 200, pinned first by pin time, a re-pin moves a note to the end of the pinned ones", () => {
  const n = makeNote("  " + "z".repeat(250) + " ", "Mia", null, 5);
  assert.equal(n.text, "z".repeat(200));
  assert.deepEqual({ ...n, id: 0 }, { id: 0, text: "z".repeat(200), byName: "Mia", collabId: null, createdAt: 5 });

  let notes = ["a", "b", "c", "d"].map((id) => ({ id, text: id, byName: "x", collabId: null, createdAt: 1 }));
  notes = notesWithPin(notes, "c", true, 10);
  notes = notesWithPin(notes, "a", true, 11);
  let order = orderNotes(notes);
  assert.deepEqual(order.pinned.map((x) => x.id), ["c", "a"]);
  assert.deepEqual(order.rest.map((x) => x.id), ["b", "d"]);
  notes = notesWithPin(notes, "c", false, 12);
  assert.equal(notes.find((x) => x.id === "c").pinnedAt, 12, "unpinning sets the time too");
  notes = notesWithPin(notes, "c", true, 13);
  order = orderNotes(notes);
  assert.deepEqual(order.pinned.map((x) => x.id), ["a", "c"]);
  assert.deepEqual(notes.map((x) => x.id), ["a", "b", "c", "d"], "the list keeps posting order");
  // a pinned note without a time counts as pinned at 0
  order = orderNotes([...notes, { id: "e", text: "e", pinned: true }]);
  assert.deepEqual(order.pinned.map((x) => x.id), ["e", "a", "c"]);
  assert.deepEqual(notesWithout(notes, "b").map((x) => x.id), ["a", "c", "d"]);
});

test("the delete question names the counts that are not zero, in both languages", () => {
  const cases = [
    [3, 2, "This also deletes 3 chat messages, 2 notes. It can't be undone.", "会一起删掉：3 条聊天记录、2 条笔记。删掉之后没法撤销。"],
    [4, 0, "This also deletes 4 chat messages. It can't be undone.", "会一起删掉：4 条聊天记录。删掉之后没法撤销。"],
    [0, 1, "This also deletes 1 notes. It can't be undone.", "会一起删掉：1 条笔记。删掉之后没法撤销。"],
    [0, 0, "It can't be undone.", "删掉之后没法撤销。"],
  ];
  for (const [chat, notes, en, zh] of cases) {
    assert.equal(deleteQuestionText(deleteCounts(chat, notes)), en);
    setLang("zh");
    try {
      assert.equal(deleteQuestionText(deleteCounts(chat, notes)), zh);
    } finally {
      setLang("en");
    }
  }
});
