// Changes that wait for a stored record that could not be read, several on one
// key, one of them taking the place of an earlier one by its tag: once the
// record can be read again every change lands, and what the page shows is what
// was written, with what was made since. One row per owner of such changes,
// through its own records module over the file store and the fake bridge.
import { test } from "node:test";
import assert from "node:assert/strict";
import { createFakeBridge } from "../support/fake-bridge.js";
import { memoryStorage, installPageGlobals } from "../support/web-storage.js";
import { chooseStorage, fileNameFor } from "../../web/storage/store.js";
import { retryUnsavedRecords, unsavedRecords } from "../../web/storage/kept-records.js";
import { createReadingStore } from "../../web/read/session/reading-store.js";
import { makeIndexWriter } from "../../web/write/document/records.js";
import { openUsage, loadUsage, resetUsageBook, monthKey } from "../../web/ai/usage.js";

const APP = "/home/person/.local/share/com.penmoor.app";
const tick = () => new Promise((r) => setTimeout(r, 5));

async function until(check, what) {
  const end = Date.now() + 5000;
  while (!check()) {
    if (Date.now() > end) throw new Error("never came: " + what);
    await tick();
  }
}

// Read mode's context, as ReadModeApp makes it, without the view.
function readContext() {
  const rc = {
    sessionRef: { current: null },
    messagesRef: { current: [] },
    indexRef: { current: [] },
    indexReady: false,
    deletedWhileLoading: new Set(),
    chatWritable: true,
    scrollerRef: { current: null },
    paraEls: new Map(),
    resetPerReading() {},
    revealTo() {},
  };
  rc.set = Object.fromEntries(["session", "messages", "index", "showImporter", "historyOpen", "resumeAt", "deleteAsk"].map((k) => [k, () => {}]));
  return rc;
}

const reading = (id) => JSON.stringify({ id, paras: ["One."], customTitle: null, annotations: [], createdAt: 1, updatedAt: 1 });
const msg = (id) => ({ id, role: "user", text: id });
const ada = { id: "ada", providerId: "anthropic", modelId: "m", name: "Ada" };
const calls = (book) => book.months[monthKey()].ada.calls;

const ROWS = [
  {
    name: "a reading's log: the open log's change replaced on reopening, a job's message between",
    key: "read-session-v1:c:chat",
    files: { "read-session-v1_c.json": reading("c"), "read-session-v1_d.json": reading("d") },
    stored: [msg("m0")],
    async meanwhile(row) {
      const rc = readContext();
      const store = createReadingStore(rc);
      row.shown = () => rc.messagesRef.current.map((m) => m.id);
      row.more = () => store.pushMessage(msg("m3"));
      await store.openSession("c", { restore: false });
      store.pushMessage(msg("m1"));
      await store.openSession("d", { restore: false });
      await store.pushMessageTo("c", msg("m2")); // a job for C ends while D is open
      await store.openSession("c", { restore: false }); // still unreadable: the open log's change is asked again
      assert.deepEqual(row.shown(), ["m1"]);
    },
    holds: (v) => v.map((m) => m.id),
    after: ["m0", "m2", "m1"],
    afterMore: ["m0", "m2", "m1", "m3"],
  },
  {
    name: "Write's document list: a change made after Write mode was entered again, beside the first one's",
    key: "shared-document-index-v5",
    stored: [{ docId: "old", title: "Old", updatedAt: 1 }],
    async meanwhile(row) {
      let shown = [];
      row.shown = () => shown.map((x) => x.docId);
      makeIndexWriter().touch({ docId: "d1", title: "One", updatedAt: 10 });
      await until(() => unsavedRecords().length, "the first change waiting");
      // the mode left and entered again: a writer of its own
      const again = makeIndexWriter({ onIndex: (list) => (shown = list) });
      again.touch({ docId: "d2", title: "Two", updatedAt: 20 });
      row.more = () => again.touch({ docId: "d3", title: "Three", updatedAt: 30 });
    },
    holds: (v) => v.map((x) => x.docId),
    after: ["d2", "d1", "old"],
    afterMore: ["d3", "d2", "d1", "old"],
  },
  {
    name: "the usage book: two calls' bookings waiting, a third after",
    key: "usage-v1",
    stored: { months: { [monthKey()]: { ada: { calls: 1, in: 10, out: 1, guessed: 0, feats: { chat: { calls: 1, in: 10, out: 1 } } } } } },
    async meanwhile(row) {
      resetUsageBook();
      const book = await loadUsage();
      row.shown = () => calls(book);
      openUsage(ada, "chat", { system: "s", prompt: "p" });
      await until(() => unsavedRecords().length, "the first booking waiting");
      openUsage(ada, "chat", { system: "s", prompt: "p" });
      await tick();
      row.more = () => openUsage(ada, "chat", { system: "s", prompt: "p" });
    },
    holds: calls,
    after: 3,
    afterMore: 4,
  },
];

for (const row of ROWS) {
  test(`waiting changes all land: ${row.name}`, async (t) => {
    const file = fileNameFor(row.key);
    const text = JSON.stringify(row.stored);
    const files = { ...(row.files || {}), [file]: text };
    const bridge = createFakeBridge({ files: Object.fromEntries(Object.entries(files).map(([k, v]) => [APP + "/" + k, v])) });
    const page = installPageGlobals({ window: { __PENMOOR__: bridge } });
    chooseStorage({ win: page.window, localStorage: memoryStorage() });
    t.after(() => page.restore());
    const stored = () => JSON.parse(bridge.__fake.appDataFiles()[file]);

    bridge.__fake.fail("fs.readTextFile", "Permission denied", { match: file });
    await row.meanwhile(row);
    await retryUnsavedRecords();
    assert.equal(bridge.__fake.appDataFiles()[file], text, "nothing written over it while it could not be read");

    bridge.__fake.clearFailures();
    await retryUnsavedRecords();
    await until(() => !unsavedRecords().length, "every change landed");
    await tick();
    assert.deepEqual(row.holds(stored()), row.after, "every waiting change landed");
    assert.deepEqual(row.shown(), row.after, "what is shown is what was written");

    // and what is made from now on goes onto it
    row.more();
    await until(() => JSON.stringify(row.holds(stored())) === JSON.stringify(row.afterMore), "the next change");
    assert.deepEqual(row.shown(), row.afterMore);
  });
}
