import { test } from "node:test";
import assert from "node:assert/strict";
import { setLang } from "../../foundation/lang.js";
import {
  deriveReadingTitle,
  indexFromStored,
  indexWithEntry,
  newReading,
  renamedReading,
  positionToRestore,
  deleteDetails,
  readSessionKeyFor,
  readPosKey,
  readChatKey,
  READ_SESSION_INDEX_KEY,
} from "./sessions-model.js";

test("keys", () => {
  assert.deepEqual([READ_SESSION_INDEX_KEY, readSessionKeyFor("a1"), readChatKey("a1"), readPosKey("a1")], [
    "read-session-index-v1",
    "read-session-v1:a1",
    "read-session-v1:a1:chat",
    "read-session-v1:a1:pos",
  ]);
});

test("reading titles: a custom title, else the first paragraph, else Untitled", () => {
  const long = "x".repeat(100);
  const cases = [
    [null, "Untitled", "未命名"],
    [{ customTitle: "  Mine  ", paras: ["P"] }, "Mine", "Mine"],
    [{ customTitle: "   ", paras: ["  First paragraph  "] }, "First paragraph", "First paragraph"],
    [{ customTitle: long, paras: [] }, "x".repeat(80), "x".repeat(80)],
    [{ customTitle: null, paras: [long] }, "x".repeat(60), "x".repeat(60)],
    [{ customTitle: null, paras: ["  "] }, "Untitled article", "未命名文章"],
  ];
  for (const [s, en, zh] of cases) {
    setLang("en");
    assert.equal(deriveReadingTitle(s), en);
    setLang("zh");
    assert.equal(deriveReadingTitle(s), zh);
  }
  setLang("en");
});

test("a new reading: id stamped, import title cut to 120, styles only when one is not body", () => {
  const s = newReading({ paras: ["a", "b"], styles: ["", ""] }, "t".repeat(200), 1000);
  assert.match(s.id, /^[a-z0-9]+-rs$/);
  assert.equal(s.customTitle.length, 120);
  assert.deepEqual(Object.keys(s), ["id", "paras", "customTitle", "annotations", "createdAt", "updatedAt"]);
  assert.deepEqual(newReading({ paras: ["a"], styles: ["h1"] }, "", 5).paraStyles, ["h1"]);
  assert.equal(newReading({ paras: ["a"], styles: [""] }, "", 5).customTitle, null);
  assert.equal(renamedReading(s, "  ", 7).customTitle, null);
  assert.equal(renamedReading(s, "y".repeat(100), 7).customTitle.length, 100, "stored whole, shown cut");
});

test("the index: missing is empty, not a list is unreadable, a save moves its entry first", () => {
  assert.deepEqual(indexFromStored(null), []);
  assert.equal(indexFromStored({}), null);
  const idx = [{ id: "a" }, { id: "b" }, { id: "c" }];
  assert.deepEqual(indexWithEntry(idx, { id: "c", title: "C" }).map((x) => x.id), ["c", "a", "b"]);
});

test("positions worth restoring", () => {
  const cases = [
    [{ para: 0, offset: 100 }, null],
    [{ para: 0, offset: 121 }, { para: 0, offset: 121 }],
    [{ para: 3, offset: 0 }, { para: 3, offset: 0 }],
    [null, null],
    [{ para: -1, offset: 500 }, null],
    [{ para: "x" }, null],
  ];
  for (const [pos, want] of cases) assert.deepEqual(positionToRestore(pos), want);
});

test("the delete confirmation's text", () => {
  setLang("en");
  assert.equal(deleteDetails(3, 1), "This also deletes 3 annotations, 1 chat messages. It can't be undone.");
  assert.equal(deleteDetails(0, 0), "It can't be undone.");
  setLang("zh");
  assert.equal(deleteDetails(2, 5), "会一起删掉：2 条注释、5 条聊天记录。删掉之后没法撤销。");
  assert.equal(deleteDetails(0, 4), "会一起删掉：4 条聊天记录。删掉之后没法撤销。");
  setLang("en");
});
