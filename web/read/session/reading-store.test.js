// The open reading, its log and the index over a store whose operations
// finish out of order: the newest record, log and index land last; a save
// made before the mount read the index keeps the library whole; results for a
// reading no longer open go into its own stored copy, never into another.
import { test } from "node:test";
import assert from "node:assert/strict";
import { createFakeBridge } from "../../../tests/support/fake-bridge.js";
import { memoryStorage } from "../../../tests/support/web-storage.js";
import { chooseStorage } from "../../storage/store.js";
import { createReadingStore } from "./reading-store.js";
import { unsavedRecords, retryUnsavedRecords } from "../../storage/kept-records.js";

const APP = "/home/person/.local/share/com.penmoor.app";
const wait = (ms) => new Promise((r) => setTimeout(r, ms));

// Runs `check` until it passes (the writes it looks at have landed) or, after
// five seconds, fails with its last error: a busy machine only makes it slower.
async function eventually(check) {
  const end = Date.now() + 5000;
  for (;;) {
    try {
      return check();
    } catch (err) {
      if (Date.now() > end) throw err;
      await wait(25);
    }
  }
}

// A bridge whose n-th write takes longer than the (n+1)-th: writes finish in
// reverse order unless the store orders them. Reads of files named in `slowReads` wait too.
function reverseBridge(files = {}, slowReads = {}) {
  const bridge = createFakeBridge({ files: Object.fromEntries(Object.entries(files).map(([k, v]) => [APP + "/" + k, v])) });
  const fs = bridge.fs;
  let n = 0;
  bridge.fs = {
    ...fs,
    async readTextFile(path) {
      const name = path.slice(APP.length + 1);
      if (slowReads[name]) await wait(slowReads[name]);
      return fs.readTextFile(path);
    },
    async writeTextFile(path, text, opts) {
      await wait(Math.max(0, 40 - 8 * n++));
      return fs.writeTextFile(path, text, opts);
    },
  };
  chooseStorage({ win: { __PENMOOR__: bridge }, localStorage: memoryStorage() });
  const file = (name) => {
    const t = bridge.__fake.appDataFiles()[name];
    return t === undefined ? undefined : JSON.parse(t);
  };
  return { bridge, file };
}

function context() {
  const rc = {
    sessionRef: { current: null },
    messagesRef: { current: [] },
    indexRef: { current: [] },
    indexReady: false,
    deletedWhileLoading: new Set(),
    chatWritable: true,
    scrollerRef: { current: null },
    paraEls: new Map(),
    v: {},
    resetPerReading() {},
    revealTo() {},
  };
  const set = (k) => (value) => {
    rc.v[k] = typeof value === "function" ? value(rc.v[k]) : value;
  };
  rc.set = Object.fromEntries(["session", "messages", "index", "showImporter", "historyOpen", "resumeAt", "deleteAsk"].map((k) => [k, set(k)]));
  return rc;
}

const reading = (id, extra = {}) => ({ id, paras: ["One.", "Two."], customTitle: null, annotations: [], createdAt: 1, updatedAt: 1, ...extra });
const fileOf = (id, suffix = "") => `read-session-v1_${id}${suffix.replace(":", "_")}.json`;

test("a store whose writes finish in reverse order keeps the newest record, log and index", async () => {
  const { file } = reverseBridge({ "read-session-index-v1.json": JSON.stringify([{ id: "old", title: "Old", updatedAt: 1 }]) });
  const rc = context();
  const store = createReadingStore(rc);
  await store.loadIndex();
  store.startReading(reading("a"), 2);
  store.saveSession({ ...rc.sessionRef.current, customTitle: "First" });
  store.saveSession({ ...rc.sessionRef.current, customTitle: "Second" });
  store.pushMessage({ id: "m1", role: "user", text: "one" });
  store.pushMessage({ id: "m2", role: "ai", text: "two" });
  store.saveSession({ ...rc.sessionRef.current, customTitle: "Third" });
  await wait(400);
  await eventually(() => {
    assert.equal(file(fileOf("a")).customTitle, "Third");
    assert.deepEqual(file(fileOf("a", ":chat")).map((m) => m.id), ["m1", "m2"]);
    assert.deepEqual(file("read-session-index-v1.json").map((x) => [x.id, x.title]), [["a", "Third"], ["old", "Old"]]);
  });
  assert.deepEqual(rc.indexRef.current.map((x) => x.id), ["a", "old"]);
});

test("a save made while the index is still being read waits for it: the library is never cut to one entry", async () => {
  const stored = [{ id: "x", title: "X", updatedAt: 1 }, { id: "y", title: "Y", updatedAt: 1 }];
  const { file } = reverseBridge({ "read-session-index-v1.json": JSON.stringify(stored) }, { "read-session-index-v1.json": 60 });
  const rc = context();
  const store = createReadingStore(rc);
  const loading = store.loadIndex();
  store.startReading(reading("new"), 1);
  await loading;
  await wait(200);
  await eventually(() => assert.deepEqual(file("read-session-index-v1.json").map((x) => x.id), ["new", "x", "y"]));
  assert.deepEqual(rc.v.index.map((x) => x.id), ["new", "x", "y"]);
});

test("a damaged index is copied aside and the library goes on empty; a new reading lands in it", async () => {
  const { bridge } = reverseBridge({ "read-session-index-v1.json": "{not json" });
  const rc = context();
  const store = createReadingStore(rc);
  await store.loadIndex();
  assert.deepEqual(rc.v.index, []);
  store.startReading(reading("b"), 1);
  await eventually(() => assert.deepEqual(JSON.parse(bridge.__fake.appDataFiles()["read-session-index-v1.json"]).map((x) => x.id), ["b"]));
  const copies = Object.entries(bridge.__fake.appDataFiles()).filter(([name]) => /^read-session-index-v1\.damaged-.*\.json$/.test(name));
  assert.deepEqual(copies.map(([, text]) => text), ["{not json"], "the damaged text is kept, exactly, beside it");
});

test("an unreadable index is never written over; a reading started meanwhile lands once it can be read", async () => {
  const stored = [{ id: "x", title: "X", updatedAt: 1 }];
  const { bridge } = reverseBridge({ "read-session-index-v1.json": JSON.stringify(stored) });
  bridge.__fake.fail("fs.readTextFile", "Permission denied", { match: "read-session-index-v1" });
  const rc = context();
  const store = createReadingStore(rc);
  await store.loadIndex();
  assert.deepEqual(rc.v.index, []);
  store.startReading(reading("b"), 1);
  await eventually(() => assert.ok(bridge.__fake.appDataFiles()[fileOf("b")], "the reading itself is kept"));
  await wait(150);
  assert.equal(bridge.__fake.appDataFiles()["read-session-index-v1.json"], JSON.stringify(stored));
  assert.deepEqual(unsavedRecords().map((r) => r.key), ["read-session-index-v1"]);
  bridge.__fake.clearFailures();
  await retryUnsavedRecords();
  assert.deepEqual(JSON.parse(bridge.__fake.appDataFiles()["read-session-index-v1.json"]).map((x) => x.id), ["b", "x"]);
  assert.deepEqual(unsavedRecords(), []);
  assert.deepEqual(rc.v.index.map((x) => x.id), ["b", "x"], "the library on screen is the stored one now");
});

test("a discussion whose log cannot be read: new messages wait, survive a reopening, and land after the stored ones", async () => {
  const log = [{ id: "m0", role: "user", text: "said before" }];
  const { bridge, file } = reverseBridge({ [fileOf("c")]: JSON.stringify(reading("c")), [fileOf("d")]: JSON.stringify(reading("d")), [fileOf("c", ":chat")]: JSON.stringify(log) });
  bridge.__fake.fail("fs.readTextFile", "Permission denied", { match: "c_chat" });
  const rc = context();
  const store = createReadingStore(rc);
  await store.loadIndex();
  assert.equal(await store.openSession("c", { restore: false }), true);
  assert.equal(rc.chatWritable, false);
  store.pushMessage({ id: "m1", role: "user", text: "one" });
  store.pushMessage({ id: "m2", role: "ai", text: "two" });
  await wait(150);
  assert.deepEqual(file(fileOf("c", ":chat")), log, "nothing written over the log");
  // another reading, then this one again: what was said is still there, and more joins it
  assert.equal(await store.openSession("d", { restore: false }), true);
  assert.equal(await store.openSession("c", { restore: false }), true);
  assert.deepEqual(rc.v.messages.map((m) => m.id), ["m1", "m2"]);
  store.pushMessage({ id: "m3", role: "user", text: "three" });
  bridge.__fake.clearFailures();
  await retryUnsavedRecords();
  await eventually(() => assert.deepEqual(file(fileOf("c", ":chat")).map((m) => m.id), ["m0", "m1", "m2", "m3"]));
  assert.deepEqual(rc.v.messages.map((m) => m.id), ["m0", "m1", "m2", "m3"], "the log on screen is the stored one now");
  assert.equal(rc.chatWritable, true);
  store.pushMessage({ id: "m4", role: "ai", text: "four" });
  await eventually(() => assert.deepEqual(file(fileOf("c", ":chat")).map((m) => m.id), ["m0", "m1", "m2", "m3", "m4"]));
});

test("starting a reading while another with a discussion is open leaves that discussion's log alone", async () => {
  const log = [{ id: "m", role: "user", text: "kept" }];
  const { file } = reverseBridge({ [fileOf("c")]: JSON.stringify(reading("c")), [fileOf("c", ":chat")]: JSON.stringify(log) });
  const rc = context();
  const store = createReadingStore(rc);
  await store.loadIndex();
  assert.equal(await store.openSession("c", { restore: false }), true);
  assert.deepEqual(rc.messagesRef.current, log);
  store.startReading(reading("d"), 1);
  await wait(150);
  assert.deepEqual(file(fileOf("c", ":chat")), log);
  assert.equal(file(fileOf("d", ":chat")), undefined, "a new reading has no log until its first message");
});

test("open: a missing reading reports false and changes nothing; a newer open wins", async () => {
  reverseBridge({ [fileOf("e")]: JSON.stringify(reading("e")), [fileOf("f")]: JSON.stringify(reading("f")) }, { [fileOf("e")]: 50 });
  const rc = context();
  const store = createReadingStore(rc);
  assert.equal(await store.openSession("gone"), false);
  assert.equal(rc.sessionRef.current, null);
  const first = store.openSession("e", { restore: false });
  const second = store.openSession("f", { restore: false });
  assert.deepEqual([await first, await second], [false, true]);
  assert.equal(rc.sessionRef.current.id, "f");
});

test("results for a reading no longer open go into its stored copy, in order; a deleted one's are dropped", async () => {
  const { file } = reverseBridge({ [fileOf("g")]: JSON.stringify(reading("g")), [fileOf("h")]: JSON.stringify(reading("h")) });
  const rc = context();
  const store = createReadingStore(rc);
  await store.loadIndex();
  await store.openSession("h", { restore: false });
  const note = (id) => (r) => ({ ...r, annotations: [...r.annotations, { id }] });
  await Promise.all([
    store.forReading("g", () => assert.fail("g is not open"), note("n1")),
    store.forReading("g", () => assert.fail("g is not open"), note("n2")),
    store.pushMessageTo("g", { id: "late1" }),
    store.pushMessageTo("g", { id: "late2" }),
  ]);
  assert.deepEqual(file(fileOf("g")).annotations.map((a) => a.id), ["n1", "n2"]);
  assert.deepEqual(file(fileOf("g", ":chat")).map((m) => m.id), ["late1", "late2"]);
  assert.deepEqual(rc.sessionRef.current.annotations, [], "nothing reaches the open reading");
  assert.deepEqual(rc.messagesRef.current, []);

  let appliedOpen = false;
  await store.forReading("h", () => (appliedOpen = true), () => assert.fail("h is open"));
  assert.equal(appliedOpen, true);

  await store.deleteSession("g");
  await store.forReading("g", () => assert.fail("not open"), note("n3"));
  await store.pushMessageTo("g", { id: "late3" });
  await wait(100);
  assert.equal(file(fileOf("g")), undefined);
  assert.equal(file(fileOf("g", ":chat")), undefined, "no key of a deleted reading returns");
});

test("deleting the open reading closes it before its log is emptied", async () => {
  const log = [{ id: "m" }];
  const { file } = reverseBridge({ [fileOf("k")]: JSON.stringify(reading("k")), [fileOf("k", ":chat")]: JSON.stringify(log) });
  const rc = context();
  const store = createReadingStore(rc);
  await store.loadIndex();
  await store.openSession("k", { restore: false });
  await store.deleteSession("k");
  await wait(100);
  assert.equal(rc.sessionRef.current, null);
  assert.equal(rc.v.showImporter, true);
  assert.equal(file(fileOf("k", ":chat")), undefined);
});

test("a discussion whose log could not be read, opened again once it can be: the waiting messages land once, and the log shows each once", async () => {
  const log = [{ id: "m0", role: "user", text: "said before" }];
  const { bridge, file } = reverseBridge({ [fileOf("c")]: JSON.stringify(reading("c")), [fileOf("d")]: JSON.stringify(reading("d")), [fileOf("c", ":chat")]: JSON.stringify(log) });
  bridge.__fake.fail("fs.readTextFile", "Permission denied", { match: "c_chat" });
  const rc = context();
  const store = createReadingStore(rc);
  await store.loadIndex();
  await store.openSession("c", { restore: false });
  store.pushMessage({ id: "m1", role: "user", text: "one" });
  await store.openSession("d", { restore: false });
  bridge.__fake.clearFailures();
  // opening it reads the log, which first lays the waiting message after the stored ones
  assert.equal(await store.openSession("c", { restore: false }), true);
  assert.deepEqual(rc.v.messages.map((m) => m.id), ["m0", "m1"]);
  assert.equal(rc.chatWritable, true);
  store.pushMessage({ id: "m2", role: "ai", text: "two" });
  await eventually(() => assert.deepEqual(file(fileOf("c", ":chat")).map((m) => m.id), ["m0", "m1", "m2"]));
  await wait(150);
  assert.deepEqual(file(fileOf("c", ":chat")).map((m) => m.id), ["m0", "m1", "m2"]);
  assert.deepEqual(unsavedRecords(), []);
});
