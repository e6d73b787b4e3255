// Every kind of record that can be found damaged or unreadable, as a table
// shared by the Node test (web/storage/kept-records.test.js) and the Chromium
// one (tests/browser/kept-records.test.js): the key, what is stored, what else
// must stand, the new work a person makes through the mode's records module,
// and what the record holds once that work landed on the stored value (null:
// nothing stored).
import { keepTerm } from "../../web/read/terms/terms-records.js";
import { storeIndexEntry, updateStoredReading, appendStoredMessages } from "../../web/read/session/records.js";
import { changeIndex, appendToList, chatKeyFor as thinkChatKeyFor } from "../../web/think/records.js";
import { updateChatLog, makeIndexWriter } from "../../web/write/document/records.js";
import { kbRemove, kbForgetCaches } from "../../web/knowledge/store.js";
import { changeMemory } from "../../web/ai/memory-records.js";

/** Two ways a stored record is damaged: no JSON, and JSON of the wrong shape. */
export const DAMAGED_TEXTS = ["{not json", JSON.stringify({ not: "what it must be" })];

const reading = (id) => JSON.stringify({ id, title: "R", paras: [{ text: "One." }] });
const msg = { id: "m-new", role: "user", text: "said meanwhile" };

export const KINDS = [
  {
    kind: "term list",
    key: "term-bank-v1",
    stored: [{ id: "t0", en: "old", zh: "旧", note: "", src: "", at: 0 }],
    work: () => keepTerm({ en: "estoppel", zh: "禁反言", note: "", src: "" }, 5, "t1"),
    holds: (v) => v.map((t) => t.en),
    after: (stored) => [...(stored ? ["old"] : []), "estoppel"],
  },
  {
    kind: "reading index",
    key: "read-session-index-v1",
    stored: [{ id: "x", title: "X", updatedAt: 0 }],
    work: () => storeIndexEntry({ id: "r1", title: "New", updatedAt: 5 }),
    holds: (v) => v.map((x) => x.id),
    after: (stored) => ["r1", ...(stored ? ["x"] : [])],
  },
  {
    kind: "reading record",
    key: "read-session-v1:a",
    stored: JSON.parse(reading("a")),
    work: () => updateStoredReading("a", (r) => ({ ...r, title: "Renamed" })),
    holds: (v) => v.title,
    // a damaged reading is no reading: nothing is made of it
    after: (stored) => (stored ? "Renamed" : null),
  },
  {
    kind: "reading chat log",
    key: "read-session-v1:b:chat",
    also: { "read-session-v1_b.json": reading("b") },
    stored: [{ id: "m0", role: "user", text: "before" }],
    work: () => appendStoredMessages("b", [msg]),
    holds: (v) => v.map((m) => m.id),
    after: (stored) => [...(stored ? ["m0"] : []), "m-new"],
  },
  {
    kind: "Think index",
    key: "think-session-index-v1",
    stored: [{ id: "s0", title: "Old", updatedAt: 0 }],
    work: () => changeIndex((list) => [{ id: "s1", title: "New", updatedAt: 5 }, ...list]),
    holds: (v) => v.map((x) => x.id),
    after: (stored) => ["s1", ...(stored ? ["s0"] : [])],
  },
  {
    kind: "Think chat log",
    key: thinkChatKeyFor("s"),
    stored: [{ id: "m0", role: "user", text: "before" }],
    work: () => appendToList(thinkChatKeyFor("s"), msg),
    holds: (v) => v.map((m) => m.id),
    after: (stored) => [...(stored ? ["m0"] : []), "m-new"],
  },
  {
    kind: "Write chat log",
    key: "shared-chat-log-v5:d",
    stored: [{ id: "m0", role: "user", text: "before" }],
    work: () => updateChatLog("d", (list) => [...list, msg]),
    holds: (v) => v.map((m) => m.id),
    after: (stored) => [...(stored ? ["m0"] : []), "m-new"],
  },
  {
    kind: "document index",
    key: "shared-document-index-v5",
    stored: [{ docId: "d0", title: "Old", updatedAt: 0 }],
    work: () =>
      new Promise((done) => makeIndexWriter({ onIndex: done, onFail: done }).touch({ docId: "d1", title: "New", updatedAt: 5 })),
    holds: (v) => v.map((x) => x.docId),
    after: (stored) => ["d1", ...(stored ? ["d0"] : [])],
  },
  {
    kind: "knowledge-base index",
    key: "kb-index-v1",
    stored: [
      { id: "k0", name: "a.txt", folder: "", ext: "txt", chars: 5, bytes: 5, addedAt: 1 },
      { id: "k1", name: "b.txt", folder: "", ext: "txt", chars: 5, bytes: 5, addedAt: 2 },
    ],
    work: () => (kbForgetCaches(), kbRemove(["k0"])),
    holds: (v) => v.map((x) => x.id),
    after: (stored) => (stored ? ["k1"] : []),
  },
  {
    kind: "AI memory",
    key: "shared-ai-memory-v5",
    stored: [{ id: "n0", text: "Writes about law", addedAt: 0 }],
    work: () => changeMemory((list) => [...list, { id: "n1", text: "Likes short sentences", addedAt: 5 }]),
    holds: (v) => v.map((n) => n.id),
    after: (stored) => [...(stored ? ["n0"] : []), "n1"],
  },
];

