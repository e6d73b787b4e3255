import { test, beforeEach } from "node:test";
import assert from "node:assert/strict";
import { createFakeBridge } from "../../tests/support/fake-bridge.js";
import { memoryStorage, installPageGlobals } from "../../tests/support/web-storage.js";
import { chooseStorage } from "../storage/store.js";
import { setLang } from "../foundation/lang.js";
import { retryUnsavedRecords } from "../storage/kept-records.js";
import { KB_INDEX_KEY, KB_MAX_TEXT, kbAddFile, kbRemove, kbLoadIndex, kbAllDocs, kbForgetCaches, kbReadingIndex } from "./store.js";

const APP = "/home/person/.local/share/com.penmoor.app";

// A browser file as the picker gives it.
const textFile = (name, text) => {
  const bytes = new TextEncoder().encode(text);
  return { name, size: bytes.length, type: "text/plain", arrayBuffer: async () => bytes.buffer.slice(0), text: async () => text };
};

let bridge;
let page;
const files = () => bridge.__fake.appDataFiles();
const stored = (key) => {
  const f = files()[key.replace(/[^A-Za-z0-9._-]/g, "_") + ".json"];
  return f === undefined ? undefined : JSON.parse(f);
};

function fresh(initial = {}) {
  if (page) page.restore();
  bridge = createFakeBridge({ files: Object.fromEntries(Object.entries(initial).map(([k, v]) => [APP + "/" + k, v])) });
  page = installPageGlobals({ window: { __PENMOOR__: bridge } });
  chooseStorage({ win: { __PENMOOR__: bridge }, localStorage: memoryStorage() });
  kbForgetCaches();
}

beforeEach(() => {
  setLang("en");
  fresh();
});

test("adding: stored cut to the limit, listed, a second copy in the same folder skipped", async () => {
  const long = "Word. ".repeat(KB_MAX_TEXT / 6) + "x";
  const exact = "y".repeat(KB_MAX_TEXT - 1) + ".";
  assert.deepEqual(await kbAddFile(textFile("long.txt", long), "", null), { ok: true, cut: true });
  assert.deepEqual(await kbAddFile(textFile("exact.md", exact), "Law/Contracts", null), { ok: true, cut: false });
  assert.deepEqual(await kbAddFile(textFile("exact.md", exact), "Law/Contracts", null), { skipped: "already in the knowledge base" });
  assert.deepEqual(await kbAddFile(textFile("exact.md", exact), "", null), { ok: true, cut: false }, "by itself it is another file");
  assert.deepEqual(await kbAddFile(textFile("empty.txt", "  \n "), "", null), { skipped: "no text in it" });
  assert.deepEqual(await kbAddFile(textFile("old.doc", "x"), "", null), { skipped: "old Office format — save it as .docx / .pptx first" });
  const index = stored(KB_INDEX_KEY);
  assert.deepEqual(
    index.map((x) => [x.name, x.folder, x.ext, x.chars]),
    [
      ["long.txt", "", "txt", KB_MAX_TEXT],
      ["exact.md", "Law/Contracts", "md", KB_MAX_TEXT],
      ["exact.md", "", "md", KB_MAX_TEXT],
    ],
  );
  assert.match(index[0].id, /^[0-9a-z]{2,14}$/);
  assert.equal(stored("kb-item-v1:" + index[1].id).content.length, KB_MAX_TEXT);
  assert.ok(page.events.includes("pm-kb-changed"));
});

test("a damaged index is copied aside and starts again empty: adds work at once", async () => {
  fresh({ "kb-index-v1.json": "[{broken" });
  assert.deepEqual(await kbLoadIndex(), [], "nothing listed");
  const copies = () => Object.entries(files()).filter(([f]) => /^kb-index-v1\.damaged-.*\.json$/.test(f));
  assert.deepEqual(copies().map(([, t]) => t), ["[{broken"], "its exact text kept beside it");
  await kbAddFile(textFile("a.txt", "Some text that is long enough to be a paragraph of its own here."), "", null);
  assert.deepEqual(stored(KB_INDEX_KEY).map((x) => x.name), ["a.txt"]);
  assert.equal(copies().length, 1);
});

test("an index that cannot be read is never written over: an add and a removal made meanwhile land once it can be read", async () => {
  const old = [{ id: "old1", name: "old.txt", folder: "", ext: "txt", chars: 5, bytes: 5, addedAt: 1 }, { id: "old2", name: "gone.txt", folder: "", ext: "txt", chars: 5, bytes: 5, addedAt: 2 }];
  fresh({ "kb-index-v1.json": JSON.stringify(old) });
  bridge.__fake.fail("fs.readTextFile", "Permission denied", { match: "kb-index" });
  assert.deepEqual(await kbLoadIndex(), [], "nothing listed");
  const r = await kbAddFile(textFile("a.txt", "Some text that is long enough to be a paragraph of its own here."), "", null);
  assert.deepEqual(r, { ok: true, cut: false });
  await kbRemove(["old2"]);
  assert.equal(files()["kb-index-v1.json"], JSON.stringify(old), "nothing written over it");
  assert.deepEqual((await kbLoadIndex()).map((x) => x.name), ["a.txt"], "what was added meanwhile is listed");
  bridge.__fake.clearFailures();
  await retryUnsavedRecords();
  assert.deepEqual(stored(KB_INDEX_KEY).map((x) => x.name), ["old.txt", "a.txt"], "merged into the list as read");
  assert.deepEqual((await kbLoadIndex()).map((x) => x.name), ["old.txt", "a.txt"]);
});

test("the list shown is the index as read with every change of this run over it, while it cannot be read and after a write that failed", async () => {
  const entry = (id) => ({ id, name: id + ".txt", folder: "", ext: "txt", chars: 5, bytes: 5, addedAt: 1 });
  fresh({ "kb-index-v1.json": JSON.stringify(["x", "y", "z"].map(entry)) });
  const told = () => page.events.filter((n) => n === "pm-kb-changed").length;
  assert.deepEqual((await kbLoadIndex()).map((x) => x.id), ["x", "y", "z"]);
  const steps = [
    {
      what: "reads fail; x removed",
      before: () => bridge.__fake.fail("fs.readTextFile", "Permission denied", { match: "kb-index" }),
      act: () => kbRemove(["x"]),
      shown: ["y", "z"],
      stored: ["x", "y", "z"],
    },
    {
      what: "reads work, the write fails; y removed",
      before: () => {
        bridge.__fake.clearFailures();
        bridge.__fake.fail("fs.writeTextFile", "disk full", { match: "kb-index", times: 1 });
      },
      act: () => kbRemove(["y"]),
      shown: ["z"],
      stored: ["x", "y", "z"],
    },
    { what: "the retry lands", act: () => retryUnsavedRecords(), shown: ["z"], stored: ["z"] },
    { what: "w added", act: () => kbAddFile(textFile("w.txt", "A paragraph long enough to stand as a paragraph of its own here."), "", null), shown: ["z", "w.txt"], stored: ["z", "w.txt"] },
  ];
  for (const step of steps) {
    if (step.before) step.before();
    const was = told();
    await step.act();
    const ids = (list) => list.map((x) => (x.name === "w.txt" ? x.name : x.id));
    assert.deepEqual(ids(await kbLoadIndex()), step.shown, step.what + ": shown");
    assert.deepEqual(ids(stored(KB_INDEX_KEY)), step.stored, step.what + ": stored");
    assert.equal(told() - was, 1, step.what + ": told once");
  }
  assert.equal(stored("kb-item-v1:y"), undefined);
});

test("a read of the index that failed is not kept: once readable again, adds go onto the stored list", async () => {
  fresh({ "kb-index-v1.json": JSON.stringify([{ id: "old1", name: "old.txt", folder: "", ext: "txt", chars: 5, bytes: 5, addedAt: 1 }]) });
  bridge.__fake.fail("fs.readTextFile", "I/O error", { match: "kb-index", times: 1 });
  assert.deepEqual(await kbLoadIndex(), []);
  assert.equal((await kbLoadIndex()).length, 1, "read again");
  await kbAddFile(textFile("new.txt", "A paragraph long enough to stand as a paragraph of its own here."), "", null);
  assert.deepEqual(stored(KB_INDEX_KEY).map((x) => x.id).slice(0, 1), ["old1"]);
  assert.equal(stored(KB_INDEX_KEY).length, 2);
});

test("overlapping adds and a removal all land; removal drops the records", async () => {
  const mk = (i) => textFile(`f${i}.txt`, `File ${i} holds a paragraph long enough to stand on its own here.`);
  await kbAddFile(mk(0), "", null);
  const first = stored(KB_INDEX_KEY)[0].id;
  await Promise.all([kbAddFile(mk(1), "", null), kbRemove([first]), kbAddFile(mk(2), "d", null), kbAddFile(mk(3), "d", null)]);
  assert.deepEqual(stored(KB_INDEX_KEY).map((x) => x.name).sort(), ["f1.txt", "f2.txt", "f3.txt"]);
  assert.equal(stored("kb-item-v1:" + first), undefined);
  const docs = await kbAllDocs(null);
  assert.deepEqual(docs.map((d) => d.title).sort(), ["f1.txt", "f2.txt", "f3.txt"]);
});

test("a failed index write keeps the file listed for the run and stores it with the next save", async () => {
  bridge.__fake.fail("fs.writeTextFile", "disk full", { match: "kb-index", times: 1 });
  const r = await kbAddFile(textFile("a.txt", "A paragraph long enough to stand as a paragraph of its own here."), "", null);
  assert.deepEqual(r, { ok: true, cut: false });
  assert.equal(stored(KB_INDEX_KEY), undefined);
  assert.deepEqual((await kbLoadIndex()).map((x) => x.name), ["a.txt"]);
  await kbAddFile(textFile("b.txt", "Another paragraph long enough to stand as a paragraph of its own."), "", null);
  assert.deepEqual(stored(KB_INDEX_KEY).map((x) => x.name), ["a.txt", "b.txt"]);
});

test("documents: files then readings; a missing or damaged reading is left out; readings rebuilt when saved again", async () => {
  const session = { id: "r1", paras: ["First para of the reading."], customTitle: "  My reading  ", annotations: [], createdAt: 1, updatedAt: 1 };
  fresh({
    "read-session-index-v1.json": JSON.stringify([
      { id: "r1", title: "My reading", updatedAt: 5 },
      { id: "gone", title: "Gone", updatedAt: 4 },
      { id: "bad", title: "Bad", updatedAt: 3 },
    ]),
    "read-session-v1_r1.json": JSON.stringify(session),
    "read-session-v1_bad.json": "{oops",
  });
  await kbAddFile(textFile("a.txt", "A paragraph long enough to stand as a paragraph of its own here."), "", null);
  let docs = await kbAllDocs(null);
  assert.deepEqual(docs.map((d) => [d.kind, d.title]), [["file", "a.txt"], ["read", "My reading"]]);
  assert.equal((await kbReadingIndex()).length, 3);
  await bridge.fs.writeTextFile(APP + "/read-session-v1_r1.json", JSON.stringify({ ...session, customTitle: "Renamed" }));
  docs = await kbAllDocs(null);
  assert.equal(docs[1].title, "My reading", "same stamp: the cached document");
  await bridge.fs.writeTextFile(APP + "/read-session-index-v1.json", JSON.stringify([{ id: "r1", title: "Renamed", updatedAt: 9 }]));
  docs = await kbAllDocs(null);
  assert.equal(docs[1].title, "Renamed");
});

test("the offer: none while empty; a lookup when asked, the notice's data between the two calls", async () => {
  const { withKnowledgeBase } = await import("./offer.js");
  const calls = [];
  const looked = [];
  const answers = [];
  const call = async (sys, prompt) => {
    calls.push({ sys, prompt });
    return answers.shift();
  };
  answers.push('{"reply":"plain"}');
  assert.equal(await withKnowledgeBase(call, "SYS", "PROMPT", () => looked.push(1)), '{"reply":"plain"}');
  assert.deepEqual(calls, [{ sys: "SYS", prompt: "PROMPT" }]);

  await kbAddFile(textFile("Offer and acceptance.txt", "An offer must be accepted unconditionally to form a contract between the parties.\n\nUnrelated closing words that say nothing at all here, nothing."), "Law", null);
  calls.length = 0;
  answers.push('{"searchKB": "   "}');
  assert.equal(await withKnowledgeBase(call, "SYS", "PROMPT"), '{"searchKB": "   "}', "a blank search is the answer");
  assert.match(calls[0].sys, /^SYS\n\nThe person keeps a knowledge base — .*: 1 files \(folders: Law 1\) and 0 articles read in this app\. Titles: Offer and acceptance\./);

  calls.length = 0;
  answers.push('```json\n{"searchKB": "offer acceptance, 要约"}\n```', '{"reply":"answered"}');
  const out = await withKnowledgeBase(call, "SYS", "PROMPT", async (titles, words, refs) => {
    looked.push({ titles, words, refs, callsSoFar: calls.length });
  });
  assert.equal(out, '{"reply":"answered"}');
  const id = stored(KB_INDEX_KEY)[0].id;
  assert.deepEqual(looked.at(-1), {
    titles: ["Offer and acceptance.txt"],
    words: "offer acceptance, 要约",
    refs: [{ kind: "file", id, para: 0, title: "Offer and acceptance.txt" }],
    callsSoFar: 1,
  });
  assert.equal(calls[1].sys, "SYS");
  assert.equal(
    calls[1].prompt,
    'PROMPT\n\n---\nKNOWLEDGE BASE — passages found for "offer acceptance, 要约":\n[《Offer and acceptance.txt》 ¶1]\nAn offer must be accepted unconditionally to form a contract between the parties.\n\nNow answer, in the format originally requested.',
  );
});

test("a picked folder: files refused by kind or size are skipped with their reasons and never read", async () => {
  const root = APP + "/Picked";
  fresh({ "Picked/notes.txt": "A note long enough to be kept as it is.", "Picked/movie.mp4": "frames", "Picked/huge.txt": "stands in for a gigabyte" });
  const { walkShellFolder } = await import("./shell-folder.js");
  const { importFiles } = await import("./import-job.js");
  const reads = [];
  const readFile = bridge.fs.readFile;
  bridge.fs.readFile = (path) => (reads.push(path.split("/").pop()), readFile(path));
  const stat = bridge.fs.stat;
  bridge.fs.stat = async (path) => (path.endsWith("/huge.txt") ? { ...(await stat(path)), size: 2 ** 30 } : stat(path));

  const job = await importFiles(await walkShellFolder(bridge, root), true);
  assert.equal(job.added, 1);
  assert.deepEqual(
    job.skipped.map((s) => [s.name, s.reason]),
    [
      ["Picked/huge.txt", "it holds more than can be read here — split it into smaller files first"],
      ["Picked/movie.mp4", "this kind of file can’t be read"],
    ],
  );
  assert.deepEqual(reads, ["notes.txt"], "only the file that can be read is read");
});
