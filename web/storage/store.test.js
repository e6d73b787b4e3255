import { test } from "node:test";
import assert from "node:assert/strict";
import { createFakeBridge } from "../../tests/support/fake-bridge.js";
import { memoryStorage, installPageGlobals } from "../../tests/support/web-storage.js";
import * as store from "./store.js";
const { fileNameFor, makeShellStorage, makeLocalStorageStore, migrateFromLocalStorage, chooseStorage, MIGRATION_MARKER } = store;

const APP = "/home/person/.local/share/com.penmoor.app";
const writesOf = (bridge) => bridge.__fake.log().filter((c) => c.op === "fs.writeTextFile").map((c) => c.args.path.slice(APP.length + 1));

test("fileNameFor keeps every key inside the data folder and cuts long keys at 180", () => {
  const cases = [
    ["usage-v1", "usage-v1.json"],
    ["shared-document-v5:d1", "shared-document-v5_d1.json"],
    ["read-session-v1:abc:chat", "read-session-v1_abc_chat.json"],
    ["../../etc/passwd", ".._.._etc_passwd.json"],
    ["a b/c\\d", "a_b_c_d.json"],
    ["文", "_.json"],
    ["😀", "__.json"],
  ];
  for (const [key, name] of cases) assert.equal(fileNameFor(key), name, key);
  assert.equal(fileNameFor("a:b"), fileNameFor("a_b"), "keys differing only in unsafe characters share a file");
  const long = "k".repeat(180);
  assert.equal(fileNameFor(long + "-one"), fileNameFor(long + "-two"));
  assert.equal(fileNameFor(long + "-one").length, 185);
});

test("local-storage store: pm: keys, null for nothing, a refused write fails", async () => {
  const ls = memoryStorage({ "pm:ui-lang": "en" });
  const s = makeLocalStorageStore(ls);
  assert.equal(await s.get("never"), null);
  await s.delete("never");
  await s.set("x", "1");
  assert.equal(ls.getItem("pm:x"), "1");
  assert.deepEqual(await s.get("x"), { key: "x", value: "1" });
  await s.delete("x");
  assert.equal(ls.getItem("pm:x"), null);
  ls.full = true;
  await assert.rejects(s.set("y", "2"), /refused/);
  ls.unreadable = true;
  await assert.rejects(s.get("ui-lang"), { code: "ReadFailed", message: /“ui-lang” could not be read: SecurityError/ }, "an unreadable storage is no empty record");
  await assert.rejects(makeLocalStorageStore(null).get("x"), { code: "ReadFailed" }, "nor is a storage that cannot be reached");
});

test("file store: one file per key holding the value exactly; folder prepared once", async () => {
  const bridge = createFakeBridge();
  const s = makeShellStorage(bridge, { localStorage: memoryStorage() });
  assert.equal(await s.get("never"), null);
  await s.delete("never");
  await Promise.all([s.set("shared-current-doc-id-v5", "d42"), s.set("a:b", '{"n":1}')]);
  assert.deepEqual(await s.get("shared-current-doc-id-v5"), { key: "shared-current-doc-id-v5", value: "d42" });
  assert.deepEqual(await s.get("a_b"), { key: "a_b", value: '{"n":1}' }, "a:b and a_b are one file");
  const files = bridge.__fake.appDataFiles();
  assert.equal(files["shared-current-doc-id-v5.json"], "d42");
  assert.ok(files[MIGRATION_MARKER]);
  await s.delete("a:b");
  assert.equal(await s.get("a_b"), null);
  const log = bridge.__fake.log().map((c) => c.op);
  assert.equal(log.filter((op) => op === "path.appDataDir").length, 1, "prepared once per run");
  assert.equal(log.filter((op) => op === "fs.mkdir").length, 1);
});

test("file store: when the folder cannot be prepared every operation fails with the reason", async () => {
  for (const op of ["path.appDataDir", "fs.mkdir"]) {
    const bridge = createFakeBridge({ fail: [{ op, message: "permission denied" }] });
    const s = makeShellStorage(bridge, { localStorage: memoryStorage() });
    await assert.rejects(s.get("x"), /data folder.*permission denied/);
    await assert.rejects(s.set("x", "1"), /permission denied/);
    await assert.rejects(s.delete("x"), /permission denied/);
    assert.equal(bridge.__fake.log().filter((c) => c.op === op).length, 1, `${op} tried once`);
  }
  // a failed existence test counts as absent: the folder is made and all is well
  const bridge = createFakeBridge({ fail: [{ op: "fs.exists", times: 1 }] });
  const s = makeShellStorage(bridge, { localStorage: memoryStorage() });
  await s.set("x", "1");
  assert.deepEqual(await s.get("x"), { key: "x", value: "1" });
  // a file that cannot be written fails the set, a read failure gives null
  bridge.__fake.fail("fs.writeTextFile", "disk full", { match: "y.json" });
  await assert.rejects(s.set("y", "2"), /disk full/);
  bridge.__fake.fail("fs.readTextFile", "I/O error");
  await assert.rejects(s.get("x"), { code: "ReadFailed", message: /“x” could not be read: I\/O error/ });
  bridge.__fake.clearFailures();
  assert.equal(await s.get("never-stored"), null, "only a file that is not there reads as nothing");
});

test("carry-over: once per installation, never overwrites, resumes after a failure half-way", async () => {
  const ls = memoryStorage({
    "pm:ui-lang": "zh",
    "pm:other": "o",
    "pm:usage-v1": "[1]",
    "not-ours": "skip",
    "pm:shared-document-v5:d1": "{}",
  });
  const bridge = createFakeBridge({ files: { [`${APP}/usage-v1.json`]: "[9]" } });
  bridge.__fake.fail("fs.writeTextFile", "disk full", { match: "other.json", times: 1 });

  assert.equal(await migrateFromLocalStorage(bridge, APP, ls), false, "stopped half-way");
  let files = bridge.__fake.appDataFiles();
  assert.equal(files["ui-lang.json"], "zh");
  assert.equal(files[MIGRATION_MARKER], undefined, "no marker after a failure");
  assert.equal(files["shared-document-v5_d1.json"], undefined);

  bridge.__fake.clearLog();
  assert.equal(await migrateFromLocalStorage(bridge, APP, ls, () => new Date("2026-01-02T03:04:05.000Z")), true);
  files = bridge.__fake.appDataFiles();
  assert.deepEqual(writesOf(bridge), ["other.json", "shared-document-v5_d1.json", MIGRATION_MARKER], "what was carried is skipped, in local storage's order");
  assert.equal(files["usage-v1.json"], "[9]", "an existing file is kept");
  assert.equal(files["not-ours.json"], undefined);
  assert.equal(files[MIGRATION_MARKER], "2026-01-02T03:04:05.000Z");

  bridge.__fake.clearLog();
  ls.setItem("pm:later", "x");
  assert.equal(await migrateFromLocalStorage(bridge, APP, ls), false);
  assert.deepEqual(writesOf(bridge), [], "with the marker present nothing is carried");
});

test("carry-over never copies a key in the clear", async () => {
  const list = [
    { id: "c1", apiKey: "\u2192keyring:collab:c1", name: "A" },
    { id: "c2", apiKey: "sk-clear-secret", name: "B" },
  ];
  const ls = memoryStorage({ "pm:collaborators": JSON.stringify(list), "pm:tavilykey": "tvly-clear-secret", "pm:username": "Ada" });
  const bridge = createFakeBridge({ dirs: [APP] });
  await migrateFromLocalStorage(bridge, APP, ls);
  const files = bridge.__fake.appDataFiles();
  assert.doesNotMatch(JSON.stringify(files), /clear-secret/);
  assert.deepEqual(JSON.parse(files["collaborators.json"]).map((c) => c.apiKey), ["\u2192keyring:collab:c1", ""]);
  assert.equal(files["tavilykey.json"], "");
  assert.equal(files["username.json"], "Ada");
});

test("the back-end is chosen once: shell, else a hosting page's store, else local storage", async () => {
  const env = installPageGlobals();
  try {
    const host = { get: async () => ({ key: "k", value: "from host" }), set: async () => {}, delete: async () => {} };
    chooseStorage({ win: { storage: host }, localStorage: env.localStorage });
    assert.deepEqual([store.hasShellBridge, store.hasHostStorage, store.storageKind()], [false, true, "host"]);
    assert.deepEqual(await store.storage.get("k", true), { key: "k", value: "from host" });

    chooseStorage({ win: { __PENMOOR__: { core: {} }, storage: host }, localStorage: env.localStorage });
    assert.equal(store.storageKind(), "host", "a bridge without core.invoke is no shell");

    chooseStorage({ win: {}, localStorage: env.localStorage });
    assert.equal(store.storageKind(), "local");
    await store.storage.set("x", "1", true);
    assert.equal(env.localStorage.getItem("pm:x"), "1");

    const bridge = createFakeBridge();
    chooseStorage({ win: { __PENMOOR__: bridge, storage: host }, localStorage: env.localStorage });
    assert.deepEqual([store.hasShellBridge, store.hasHostStorage], [true, false]);
    await store.storage.set("x", "2", true);
    assert.equal(bridge.__fake.appDataFiles()["x.json"], "2");
    assert.equal(store.shellBridge({ __PENMOOR__: bridge }), bridge);
  } finally {
    env.restore();
  }
});

test("a record removed in its key's queue: gone, or already gone, is removed; a file that could not be removed fails the step, while a plain delete still ignores it", async () => {
  const { makeQueuedStore, REMOVE_RECORD } = store;
  const cases = [
    { what: "present", files: { "list.json": "[1]" }, removed: true },
    { what: "gone before the removal", files: { "list.json": "[1]" }, goneFirst: true, removed: true },
    { what: "refused", files: { "list.json": "[1]" }, refuse: "Operation not permitted (os error 1)", removed: false },
  ];
  for (const c of cases) {
    const bridge = createFakeBridge({ files: Object.fromEntries(Object.entries(c.files).map(([k, v]) => [APP + "/" + k, v])) });
    const q = makeQueuedStore(() => makeShellStorage(bridge, { localStorage: memoryStorage() }));
    if (c.refuse) bridge.__fake.fail("fs.remove", c.refuse, { match: "list.json" });
    const step = q.updateRecord("list", async () => {
      if (c.goneFirst) bridge.__fake.removeFile(APP + "/list.json");
      return REMOVE_RECORD;
    });
    if (c.removed) assert.equal(await step, null, c.what);
    else await assert.rejects(step, new RegExp(c.refuse.replace(/[()]/g, "\\$&")), c.what);
    assert.equal(bridge.__fake.appDataFiles()["list.json"], c.removed ? undefined : "[1]", c.what);
    if (c.refuse) assert.deepEqual(await q.storage.delete("list", true), { key: "list", deleted: true }, "a plain delete ignores it");
  }
});
