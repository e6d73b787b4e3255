// Every kind of record that can be found damaged or unreadable, through the
// records module of its mode over the file store and the fake shell bridge:
// a damaged one is copied aside with its exact text, the person is told once
// and the record works again; an unreadable one is never written over, and
// what is made meanwhile lands, merged into the record as read, once it can
// be read again.
import { test } from "node:test";
import assert from "node:assert/strict";
import { createFakeBridge } from "../../tests/support/fake-bridge.js";
import { memoryStorage, installPageGlobals } from "../../tests/support/web-storage.js";
import { chooseStorage, fileNameFor, updateRecord, storage, recordPlace } from "./store.js";
import { KINDS, DAMAGED_TEXTS } from "../../tests/support/record-kinds.js";
import {
  RECORD_DAMAGED_EVENT,
  retryUnsavedRecords,
  unsavedRecords,
  damagedCopyKey,
  isDamagedCopyName,
  makeKeptRecords,
  damagedRecordText,
  unsavedRecordsText,
  readKeptRecord,
} from "./kept-records.js";

const APP = "/home/person/.local/share/com.penmoor.app";
function setUp(t, files) {
  const bridge = createFakeBridge({ files: Object.fromEntries(Object.entries(files).map(([k, v]) => [APP + "/" + k, v])) });
  const page = installPageGlobals({ window: { __PENMOOR__: bridge } });
  const told = [];
  page.window.addEventListener(RECORD_DAMAGED_EVENT, (ev) => told.push(ev.detail));
  chooseStorage({ win: page.window, localStorage: memoryStorage() });
  t.after(() => page.restore());
  const all = () => bridge.__fake.appDataFiles();
  return { bridge, told, all };
}

const valueIn = (all, key) => {
  const text = all()[fileNameFor(key)];
  return text === undefined ? null : JSON.parse(text);
};

test("the key of a damaged record's copy says so and when, and is known as no live record", () => {
  const key = damagedCopyKey("term-bank-v1", new Date(2026, 11, 17, 9, 30).getTime());
  assert.equal(key, "term-bank-v1.damaged-2026-12-17T0930");
  assert.equal(fileNameFor(key), "term-bank-v1.damaged-2026-12-17T0930.json");
  for (const name of [key, fileNameFor(key), fileNameFor(key + "-2"), "pm:" + key]) assert.ok(isDamagedCopyName(name), name);
  for (const name of ["term-bank-v1.json", "pm:term-bank-v1", "damaged.json"]) assert.ok(!isDamagedCopyName(name), name);
});

test("a copy never takes a record's file, however long its key; a copy's name is cut only where it must be", async (t) => {
  const at = new Date(2026, 11, 17, 9, 30).getTime();
  // keys up to 153 characters keep their copies' names as they always were
  assert.equal(damagedCopyKey("k".repeat(153), at), "k".repeat(153) + ".damaged-2026-12-17T0930");
  const cases = [
    { what: "a key longer than a file name", key: "read-session-v1:" + "x".repeat(200) + ":chat" },
    { what: "a key that leaves no room for the suffix", key: "k".repeat(170) },
    { what: "a key of characters the file name replaces", key: "术".repeat(190) },
  ];
  for (const c of cases) {
    const copy = damagedCopyKey(c.key, at);
    for (const n of ["", "-2", "-50"]) {
      assert.notEqual(fileNameFor(copy + n), fileNameFor(c.key), c.what + n);
      assert.ok(isDamagedCopyName(fileNameFor(copy + n)), c.what + n + ": still known as a copy");
    }
    const damaged = "{not json " + c.what;
    const { told, all } = setUp(t, { [fileNameFor(c.key)]: damaged });
    assert.equal(await readKeptRecord(c.key, { accept: Array.isArray, label: "the list" }), null);
    assert.equal(all()[fileNameFor(c.key)], undefined, c.what + ": the damaged record is set aside");
    const copies = Object.entries(all()).filter(([name]) => isDamagedCopyName(name));
    assert.deepEqual(copies.map(([, text]) => text), [damaged], c.what + ": its copy holds its text");
    assert.equal(told.length, 1);
  }
});

test("a damaged record that cannot be removed: copied once, told once why, read as empty, and written over by the next change", async (t) => {
  const file = fileNameFor("term-bank-v1");
  const { bridge, told, all } = setUp(t, { [file]: "{not json" });
  bridge.__fake.fail("fs.remove", "cannot remove " + file + ": Operation not permitted", { match: file });
  const kind = { accept: Array.isArray, label: "the term list" };
  const clock = { at: new Date(2026, 11, 17, 9, 30).getTime() };
  const kept = makeKeptRecords({ updateRecord, storage, placeOf: recordPlace }, { now: () => clock.at });
  const copies = () => Object.entries(all()).filter(([name]) => isDamagedCopyName(name));
  for (const minutes of [0, 1, 7]) {
    clock.at += minutes * 60_000;
    assert.equal(await kept.readKept("term-bank-v1", kind), null, `after ${minutes} more minutes: read as empty`);
  }
  assert.equal(all()[file], "{not json", "still there: it could not be removed");
  assert.deepEqual(copies().map(([, text]) => text), ["{not json"], "copied once");
  assert.equal(told.length, 1, "told once");
  assert.equal(told[0].place, APP + "/" + copies()[0][0]);
  assert.match(told[0].stuck, /Operation not permitted/);
  assert.match(damagedRecordText(told[0]), /^The term list was damaged and could not be used\. Its text is kept as a copy at .*, but the damaged record itself could not be set aside: cannot remove .*: Operation not permitted\. Penmoor carries on/);
  assert.deepEqual(await kept.changeKept("term-bank-v1", (v) => [...(v || []), "estoppel"], kind), ["estoppel"]);
  assert.equal(all()[file], '["estoppel"]', "the next change writes over it");
  assert.equal(copies().length, 1);
  assert.equal(told.length, 1);
});

for (const k of KINDS) {
  test(`${k.kind}: damaged → copied aside with its exact text, told once, and it works again`, async (t) => {
    for (const damaged of DAMAGED_TEXTS) {
      const file = fileNameFor(k.key);
      const { told, all } = setUp(t, { ...(k.also || {}), [file]: damaged });
      await k.work();
      const now = valueIn(all, k.key);
      assert.deepEqual(now === null ? null : k.holds(now), k.after(null), "the work landed on an empty record");
      await k.work();
      const copies = Object.entries(all()).filter(([name]) => name.startsWith(file.replace(/\.json$/, ".damaged-")));
      assert.deepEqual(copies.map(([, text]) => text), [damaged], "one copy, holding exactly what was there");
      assert.equal(told.filter((d) => d.key === k.key).length, 1, "the person was told once");
      assert.equal(told.find((d) => d.key === k.key).place, APP + "/" + copies[0][0], "and where the copy is");
    }
  });

  test(`${k.kind}: unreadable → nothing written over it; the work made meanwhile lands once it can be read`, async (t) => {
    const file = fileNameFor(k.key);
    const text = JSON.stringify(k.stored);
    const { bridge, all } = setUp(t, { ...(k.also || {}), [file]: text });
    bridge.__fake.fail("fs.readTextFile", "Permission denied", { match: file });
    await k.work();
    await retryUnsavedRecords();
    assert.equal(all()[file], text, "nothing written over it");
    assert.ok(unsavedRecords().some((r) => r.key === k.key), "named as not saved yet");
    bridge.__fake.clearFailures();
    await retryUnsavedRecords();
    assert.deepEqual(k.holds(valueIn(all, k.key)), k.after(k.stored), "merged into what was read then");
    assert.ok(!unsavedRecords().some((r) => r.key === k.key));
    assert.ok(!Object.keys(all()).some((name) => name.startsWith(file.replace(/\.json$/, ".damaged-"))), "a failed read is no damage");
  });
}

test("changes kept for later land in their order, once, at the next change and on the half-minute retry", async () => {
  const files = new Map([["list", "[1]"]]);
  let refuse = true;
  const timers = [];
  const backend = {
    async get(key) {
      if (refuse && key === "list") throw Object.assign(new Error("Permission denied"), { code: "ReadFailed" });
      return files.has(key) ? { key, value: files.get(key) } : null;
    },
    async set(key, value) {
      files.set(key, String(value));
    },
    async delete(key) {
      files.delete(key);
    },
  };
  const { makeQueuedStore } = await import("./store.js");
  const queued = makeQueuedStore(() => backend);
  const kept = makeKeptRecords(queued, { setTimer: (f, ms) => (timers.push({ f, ms }), timers.length), clearTimer: () => {} });
  const add = (n) => kept.changeKept("list", (v) => [...(v || []), n], { accept: Array.isArray, label: "the list" });
  assert.deepEqual(await add(2), [2], "while unreadable: what the waiting changes make of an empty list");
  assert.deepEqual(await add(3), [2, 3]);
  assert.equal(files.get("list"), "[1]");
  assert.deepEqual(kept.unsavedRecords(), [{ key: "list", label: "the list" }]);
  assert.equal(timers.length, 1, "one retry waits");
  assert.equal(timers[0].ms, 30_000);
  refuse = false;
  assert.deepEqual(await add(4), [1, 2, 3, 4], "the next change carries the waiting ones, in order");
  timers[0].f();
  await new Promise((r) => setTimeout(r, 20));
  assert.equal(files.get("list"), "[1,2,3,4]", "the retry finds nothing left to write twice");
  assert.deepEqual(kept.unsavedRecords(), []);

  // a change asked not to wait is refused while the list cannot be read, and nothing of it is kept
  refuse = true;
  await assert.rejects(kept.changeKept("list", (v) => [...v, 5], { wait: false }), /Permission denied/);
  assert.deepEqual(kept.unsavedRecords(), []);
  refuse = false;
  assert.deepEqual(await add(6), [1, 2, 3, 4, 6]);
});

test("what the person reads, in English and Chinese", async (t) => {
  const { setLang } = await import("../foundation/lang.js");
  t.after(() => setLang("en"));
  const place = "/data/term-bank-v1.damaged-2026-12-17T0930.json";
  setLang("en");
  assert.equal(
    damagedRecordText({ label: "the term list", place }),
    `The term list was damaged and could not be used. Its text is kept as a copy at ${place}; Penmoor carries on with an empty one.`,
  );
  assert.equal(
    unsavedRecordsText([{ label: "the term list" }, { label: "the library of readings" }]),
    "Not saved yet: the term list, the library of readings could not be read. What you made meanwhile is kept and is saved as soon as it can be read again; nothing was written over it.",
  );
  assert.equal(
    damagedRecordText({ label: "the term list", place, stuck: "cannot remove /data/term-bank-v1.json: Operation not permitted" }),
    `The term list was damaged and could not be used. Its text is kept as a copy at ${place}, but the damaged record itself could not be set aside: cannot remove /data/term-bank-v1.json: Operation not permitted. Penmoor carries on with an empty one and makes no further copy of it.`,
  );
  setLang("zh");
  assert.equal(damagedRecordText({ label: "术语本", place }), `术语本损坏了，用不了。原来的内容另存了一份，在 ${place}；Penmoor 先用一份空的接着用。`);
  assert.equal(
    damagedRecordText({ label: "术语本", place, stuck: "cannot remove /data/term-bank-v1.json: Operation not permitted" }),
    `术语本损坏了，用不了。原来的内容另存了一份，在 ${place}；但损坏的记录本身没能挪开：cannot remove /data/term-bank-v1.json: Operation not permitted。Penmoor 先用一份空的接着用，不会再另存。`,
  );
  assert.equal(
    unsavedRecordsText([{ label: "术语本" }, { label: "共读书架" }]),
    "还没存上：术语本、共读书架读不出来。这期间你做的都还留着，等它能读了就会存进去；原来的内容没有被覆盖。",
  );
});
