// The store's one ordered queue per key, over a bridge whose reads and writes
// finish in random order, as they may in the desktop program; and reads that
// fail, which are never taken for an empty record.
import { test } from "node:test";
import assert from "node:assert/strict";
import { createFakeBridge } from "../../tests/support/fake-bridge.js";
import { memoryStorage, installPageGlobals } from "../../tests/support/web-storage.js";
import { chooseStorage, storage, updateRecord, updateJsonRecord, READ_FAILED, STORE_READ_FAILED_EVENT, storeReadProblem } from "./store.js";
import { TextPieces, LaterText } from "../foundation/text-pieces.js";

const APP = "/home/person/.local/share/com.penmoor.app";

// A seeded random source, so a failing order can be replayed.
function seeded(seed) {
  let s = seed >>> 0;
  return () => ((s = (s * 1664525 + 1013904223) >>> 0) / 2 ** 32);
}

// The fake bridge with every file read and write delayed by `delay(op)` ms,
// counting writes per file name.
function slowBridge(delay, files = {}) {
  const bridge = createFakeBridge({ files });
  const fs = bridge.fs;
  const writes = {};
  const wait = (ms) => new Promise((r) => setTimeout(r, ms));
  bridge.fs = {
    ...fs,
    async readTextFile(path) {
      await wait(delay("read"));
      return fs.readTextFile(path);
    },
    async writeTextFile(path, text, opts) {
      const name = path.slice(APP.length + 1);
      writes[name] = (writes[name] || 0) + 1;
      await wait(delay("write"));
      return fs.writeTextFile(path, text, opts);
    },
  };
  chooseStorage({ win: { __PENMOOR__: bridge }, localStorage: memoryStorage() });
  return { bridge, writes, file: (name) => bridge.__fake.appDataFiles()[name] };
}

test("50 concurrent appends to one list all survive, whatever order the bridge finishes in", async () => {
  const rand = seeded(7);
  const { file } = slowBridge(() => Math.floor(rand() * 8));
  await Promise.all(
    Array.from({ length: 50 }, (_, i) => updateJsonRecord("list-v1", (list) => [...(list || []), i])),
  );
  const stored = JSON.parse(file("list-v1.json"));
  assert.equal(stored.length, 50);
  assert.deepEqual(stored, Array.from({ length: 50 }, (_, i) => i), "appended in the order asked");
});

test("sets, updates and deletes of one key land in the order they were asked", async () => {
  const rand = seeded(11);
  const { file } = slowBridge(() => Math.floor(rand() * 10));
  const done = [
    storage.set("rec-v1", JSON.stringify({ n: 1 })),
    updateJsonRecord("rec-v1", (r) => ({ n: r.n + 10 })),
    storage.set("rec-v1", JSON.stringify({ n: 100 })),
    updateJsonRecord("rec-v1", (r) => ({ n: r.n + 1 })),
  ];
  await Promise.all(done);
  assert.deepEqual(JSON.parse(file("rec-v1.json")), { n: 101 });
  // a read asked meanwhile sees what the queue leaves
  const p = updateJsonRecord("rec-v1", (r) => ({ n: r.n * 2 }));
  assert.deepEqual(JSON.parse((await storage.get("rec-v1")).value), { n: 202 });
  await p;
  storage.set("rec-v1", "x");
  const gone = storage.delete("rec-v1");
  assert.equal(await storage.get("rec-v1"), null, "a read after a queued delete finds nothing");
  await gone;
  assert.equal(file("rec-v1.json"), undefined);
});

test("a damaged record or a failed write rejects its step, writes nothing and leaves the queue working", async () => {
  const { bridge, file } = slowBridge(() => 1, { [`${APP}/notes-v1.json`]: "[1,2,3]" });
  // a damaged record is not taken for an empty one either
  await storage.set("damaged-v1", "{not json");
  await assert.rejects(updateJsonRecord("damaged-v1", () => []), /could not be read/);
  assert.equal(file("damaged-v1.json"), "{not json");
  bridge.__fake.fail("fs.writeTextFile", "No space left on device (os error 28)", { match: "notes-v1", times: 1 });
  await assert.rejects(updateJsonRecord("notes-v1", (l) => [...l, 4]), /no space left on the disk/);
  assert.deepEqual(await updateJsonRecord("notes-v1", (l) => [...l, 5]), [1, 2, 3, 5]);
  assert.equal(await updateRecord("notes-v1", () => undefined), "[1,2,3,5]", "undefined writes nothing");
});

test("200 whole-value writes of a 3 MB record while each write takes 20 ms: the last lands, in few writes", async () => {
  const { writes, file } = slowBridge((op) => (op === "write" ? 20 : 0));
  const big = "x".repeat(3 * 1024 * 1024);
  const sets = [];
  for (let i = 0; i < 200; i++) {
    sets.push(storage.set("doc-v1", big + i));
    if (i % 20 === 19) await new Promise((r) => setTimeout(r, 5));
    if (i === 150) assert.equal((await storage.get("doc-v1")).value, big + 150, "a reader gets the newest value");
  }
  const results = await Promise.all(sets);
  assert.equal(file("doc-v1.json"), big + 199);
  assert.ok(writes["doc-v1.json"] < 20, `wrote ${writes["doc-v1.json"]} times`);
  assert.ok(results.every((r) => r && r.key === "doc-v1"), "every caller is acknowledged");
});

test("a refused read rejects, is told to the page, and a caller that would write back a list writes nothing", async () => {
  const env = installPageGlobals();
  try {
    const { bridge, file } = slowBridge(() => 0, { [`${APP}/list-v1.json`]: "[1,2,3]" });
    assert.equal(await storage.get("never-stored-v1"), null, "a record that is not there is null");
    bridge.__fake.fail("fs.readTextFile", "Permission denied (os error 13)", { match: "list-v1" });
    const refused = { code: READ_FAILED, message: /“list-v1” could not be read: Permission denied/ };
    await assert.rejects(storage.get("list-v1"), refused);
    bridge.__fake.clearLog();
    await assert.rejects(updateJsonRecord("list-v1", (list) => [...(list || []), 4]), refused);
    await assert.rejects(updateRecord("list-v1", () => "[]"), refused);
    assert.deepEqual(bridge.__fake.log().filter((c) => c.op === "fs.writeTextFile"), [], "nothing written");
    assert.equal(file("list-v1.json"), "[1,2,3]");
    assert.ok(env.events.filter((t) => t === STORE_READ_FAILED_EVENT).length >= 3, "each failed read is told");
    assert.match(storeReadProblem().message, /list-v1/);
    // the queue goes on once the file reads again
    bridge.__fake.clearFailures();
    assert.deepEqual(await updateJsonRecord("list-v1", (list) => [...list, 4]), [1, 2, 3, 4]);
  } finally {
    env.restore();
  }
});

test("a read of a key after a failed write asks the back-end, not the value that never landed", async () => {
  const { bridge } = slowBridge(() => 1, { [`${APP}/rec-v1.json`]: "old" });
  bridge.__fake.fail("fs.writeTextFile", "No space left on device (os error 28)", { match: "rec-v1", times: 1 });
  const failing = storage.set("rec-v1", "lost");
  const behind = updateRecord("rec-v1", (text) => text + "+1");
  await assert.rejects(failing, /no space left on the disk/);
  assert.equal(await behind, "old+1", "the update behind it read what is stored");
  assert.deepEqual(await storage.get("rec-v1"), { key: "rec-v1", value: "old+1" });
});

test("the hosting page's store and local storage: missing is null, a failed read rejects", async () => {
  const host = {
    async get(k) {
      if (k === "broken") throw new Error("host store offline");
      return k === "there" ? { key: k, value: "v" } : undefined;
    },
    async set() {},
    async delete() {},
  };
  chooseStorage({ win: { storage: host }, localStorage: memoryStorage() });
  assert.equal(await storage.get("missing"), null);
  assert.deepEqual(await storage.get("there"), { key: "there", value: "v" });
  await assert.rejects(storage.get("broken"), { code: READ_FAILED, message: /“broken” could not be read: host store offline/ });
  await assert.rejects(updateJsonRecord("broken", () => [1]), { code: READ_FAILED });

  const ls = memoryStorage({ "pm:kept": "[1]" });
  chooseStorage({ win: {}, localStorage: ls });
  assert.equal(await storage.get("missing"), null);
  ls.unreadable = true;
  await assert.rejects(storage.get("kept"), { code: READ_FAILED });
  await assert.rejects(updateJsonRecord("kept", (l) => [...l, 2]), { code: READ_FAILED });
  ls.unreadable = false;
  assert.equal(ls.getItem("pm:kept"), "[1]");
});

test("a long text set in pieces reaches the file whole and is read back in pieces or whole, as asked", async () => {
  const bridge = createFakeBridge();
  chooseStorage({ win: { __PENMOOR__: bridge }, localStorage: memoryStorage() });
  const text = "段落 “one” \\ \u2028 😀 ".repeat(20_000);
  const pieces = new TextPieces([text.slice(0, 100_001), text.slice(100_001, 250_000), text.slice(250_000)]);
  const setting = storage.set("kb-item-v1:a", pieces, true);
  // asked while the write is on its way: the value set, in the form asked for
  const early = await storage.get("kb-item-v1:a", true, { pieces: true });
  assert.ok(early.value instanceof TextPieces && early.value.toString() === text);
  assert.ok((await storage.get("kb-item-v1:a", true)).value === text);
  await setting;
  assert.ok(bridge.__fake.appDataFiles()["kb-item-v1_a.json"] === text, "the file holds the text");
  const write = bridge.__fake.log().filter((c) => c.op === "fs.writeTextFile").at(-1);
  assert.equal(write.args.length, undefined, "went as its literal");
  const got = await storage.get("kb-item-v1:a", true, { pieces: true });
  assert.ok(got.value instanceof TextPieces && got.value.pieces.length > 1 && got.value.toString() === text, "read back in pieces");
  assert.ok((await storage.get("kb-item-v1:a", true)).value === text, "or whole");
  // a short record asked in pieces is one piece; a plain one stays a string
  await storage.set("x", "short", true);
  assert.deepEqual((await storage.get("x", true, { pieces: true })).value.pieces, ["short"]);
  assert.equal((await storage.get("x", true)).value, "short");
});

test("a text made later is made when its write starts, only for the newest save that waited, and lands in order", async () => {
  const { file, writes } = slowBridge(() => 5);
  const made = [];
  const later = (n) => new LaterText(() => (made.push(n), JSON.stringify({ n })));
  const saves = [];
  for (let n = 1; n <= 30; n++) {
    saves.push(storage.set("doc-v1", later(n)));
    if (n === 1) assert.deepEqual(made, [], "nothing is made while the caller's task runs");
    if (n % 10 === 0) await new Promise((r) => setTimeout(r, 12)); // a write finishes now and then
  }
  // asked while saves wait: the newest value, made for the asking
  assert.deepEqual(JSON.parse((await storage.get("doc-v1")).value), { n: 30 });
  const results = await Promise.all(saves);
  assert.deepEqual(JSON.parse(file("doc-v1.json")), { n: 30 }, "the last save landed");
  assert.ok(made.length < 30 && made.length === writes["doc-v1.json"], `made ${made.length} times for ${writes["doc-v1.json"]} writes`);
  assert.deepEqual(made, [...made].sort((a, b) => a - b), "each made after the one before");
  assert.ok(results.every((r) => r && r.key === "doc-v1" && typeof r.value === "string"), "every caller hears of the write that carried its save");
  // a text that cannot be made fails its save, and the queue goes on
  await assert.rejects(storage.set("doc-v1", new LaterText(() => { throw new Error("cannot make it"); })), /cannot make it/);
  await storage.set("doc-v1", later(31));
  assert.deepEqual(JSON.parse(file("doc-v1.json")), { n: 31 });
});
