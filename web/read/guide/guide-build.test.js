// Storing a guide into a reading that is not open: one step of that
// reading's queue, so a late note landing at the same time is kept; a
// reading that is gone or unreadable gets nothing written.
import { test } from "node:test";
import assert from "node:assert/strict";
import { createFakeBridge } from "../../../tests/support/fake-bridge.js";
import { memoryStorage } from "../../../tests/support/web-storage.js";
import { chooseStorage } from "../../storage/store.js";
import { createReadingStore } from "../session/reading-store.js";
import { makePatchGuide } from "./guide-build.js";

const APP = "/home/person/.local/share/com.penmoor.app";
const wait = (ms) => new Promise((r) => setTimeout(r, ms));
const fileOf = (id) => `read-session-v1_${id}.json`;
const reading = (id, extra = {}) => ({ id, paras: ["One.", "Two."], customTitle: null, annotations: [], createdAt: 1, updatedAt: 1, ...extra });

// Reads take a while, so two read-change-write steps on one key would overlap without the queue.
function slowStore(files) {
  const bridge = createFakeBridge({ files: Object.fromEntries(Object.entries(files).map(([k, v]) => [APP + "/" + k, v])) });
  const fs = bridge.fs;
  bridge.fs = {
    ...fs,
    async readTextFile(path) {
      await wait(30);
      return fs.readTextFile(path);
    },
  };
  chooseStorage({ win: { __PENMOOR__: bridge }, localStorage: memoryStorage() });
  const file = (name) => {
    const t = bridge.__fake.appDataFiles()[name];
    return t === undefined ? undefined : t.startsWith("{") && t.endsWith("}") ? JSON.parse(t) : t;
  };
  file.all = () => bridge.__fake.appDataFiles();
  return file;
}

function context() {
  const rc = { sessionRef: { current: null }, messagesRef: { current: [] }, indexRef: { current: [] }, indexReady: true, deletedWhileLoading: new Set(), chatWritable: true, scrollerRef: { current: null }, paraEls: new Map(), v: {}, resetPerReading() {}, revealTo() {} };
  const set = (k) => (value) => (rc.v[k] = typeof value === "function" ? value(rc.v[k]) : value);
  rc.set = Object.fromEntries(["session", "messages", "index", "showImporter", "historyOpen", "resumeAt", "deleteAsk"].map((k) => [k, set(k)]));
  rc.store = createReadingStore(rc);
  return rc;
}

const built = { createdAt: 9, byName: "Ada", tiers: ["close", "skim"], gists: ["", ""], overview: null, groups: [], unsorted: 0, read: {} };

test("a guide and a late note for one closed reading both land; the open reading is untouched", async () => {
  const file = slowStore({ [fileOf("a")]: JSON.stringify(reading("a", { guide: { on: true } })), [fileOf("b")]: JSON.stringify(reading("b")) });
  const rc = context();
  await rc.store.openSession("b", { restore: false });
  const patchGuide = makePatchGuide(rc);
  const note = (r) => ({ ...r, annotations: [...r.annotations, { id: "late-note" }] });
  await Promise.all([patchGuide("a", (g) => ({ on: g.on !== false, ...built })), rc.store.forReading("a", () => assert.fail("a is not open"), note)]);
  const a = file(fileOf("a"));
  assert.deepEqual(a.annotations.map((x) => x.id), ["late-note"]);
  assert.equal(a.guide.createdAt, 9);
  assert.equal(a.guide.on, true);
  assert.equal(rc.sessionRef.current.guide, undefined);
});

test("a guide for a reading that is missing or deleted writes nothing; a damaged one is copied aside and not brought back", async () => {
  const file = slowStore({ [fileOf("c")]: JSON.stringify(reading("c")), [fileOf("bad")]: "{broken" });
  const rc = context();
  const patchGuide = makePatchGuide(rc);
  await rc.store.deleteSession("c");
  await Promise.all([patchGuide("c", () => built), patchGuide("gone", () => built), patchGuide("bad", () => built)]);
  await wait(50);
  assert.equal(file(fileOf("c")), undefined);
  assert.equal(file(fileOf("gone")), undefined);
  assert.equal(file(fileOf("bad")), undefined, "a damaged reading is no reading: the guide does not make one of it");
  const copy = Object.keys(file.all()).find((name) => name.startsWith(fileOf("bad").replace(/\.json$/, ".damaged-")));
  assert.ok(copy, "its damaged text is kept beside it");
});

test("a guide for the open reading goes through its save; a switched-off guide stays off", async () => {
  const file = slowStore({ [fileOf("d")]: JSON.stringify(reading("d", { guide: { on: false } })) });
  const rc = context();
  await rc.store.openSession("d", { restore: false });
  await makePatchGuide(rc)("d", (g) => ({ on: g.on !== false, ...built }));
  assert.equal(rc.sessionRef.current.guide.createdAt, 9);
  assert.equal(rc.sessionRef.current.guide.on, false);
  await wait(50);
  assert.equal(file(fileOf("d")).guide.createdAt, 9);
});
