import { test } from "node:test";
import assert from "node:assert/strict";
import { loadDocTexts, unreadableCount } from "./doc-search.js";

const textOf = (doc) => doc.body;

/** A store of documents whose reads can fail or be held; `reads` lists the ids read. */
function fakeStore(docs) {
  const reads = [];
  const held = new Map();
  return {
    reads,
    hold(id) {
      let release;
      held.set(id, new Promise((r) => (release = r)));
      return () => release();
    },
    async read(id) {
      reads.push(id);
      if (held.has(id)) await held.get(id);
      const v = docs[id];
      if (v instanceof Error) throw v;
      return v === undefined ? null : { doc: { body: v } };
    },
  };
}

test("one pass: reads each saved version once, keeps unreadable records out of the texts, retries them", async () => {
  const docs = { a: "alpha", b: new Error("damaged"), c: "gamma" };
  const store = fakeStore(docs);
  const cache = new Map();
  const entries = [{ docId: "a", updatedAt: 1 }, { docId: "b", updatedAt: 1 }, { docId: "c", updatedAt: 1 }, { docId: "gone", updatedAt: 1 }];
  const run = () => loadDocTexts({ entries, cache, read: store.read, superseded: () => false, textOf });

  assert.deepEqual(await run(), { changed: 4, stopped: false });
  assert.deepEqual(Object.fromEntries(cache), {
    a: { updatedAt: 1, text: "alpha" },
    b: { updatedAt: 1, text: null },
    c: { updatedAt: 1, text: "gamma" },
    gone: { updatedAt: 1, text: null },
  });
  assert.equal(unreadableCount(entries, cache), 2);

  // the next pass reads only what could not be read; nothing changed, so no redraw is asked for
  store.reads.length = 0;
  assert.deepEqual(await run(), { changed: 0, stopped: false });
  assert.deepEqual(store.reads, ["b", "gone"]);

  // b mended, c saved again: both read, a still not
  store.reads.length = 0;
  docs.b = "beta";
  docs.c = "gamma two";
  entries[2] = { docId: "c", updatedAt: 2 };
  assert.deepEqual(await run(), { changed: 2, stopped: false });
  assert.deepEqual(store.reads, ["b", "c", "gone"]);
  assert.deepEqual([cache.get("b").text, cache.get("c")], ["beta", { updatedAt: 2, text: "gamma two" }]);
  assert.equal(unreadableCount(entries, cache), 1);
});

test("a superseded pass stops after the read on its way and changes nothing more", async () => {
  const store = fakeStore({ a: "alpha", b: "beta", c: "gamma" });
  const cache = new Map();
  const entries = ["a", "b", "c"].map((docId) => ({ docId, updatedAt: 1 }));
  const release = store.hold("b");
  let over = false;
  const first = loadDocTexts({ entries, cache, read: store.read, superseded: () => over, textOf });
  await new Promise((r) => setImmediate(r));
  assert.deepEqual(store.reads, ["a", "b"]);
  over = true; // the search text changed while b was being read
  release();
  assert.deepEqual(await first, { changed: 1, stopped: true });
  assert.deepEqual([...cache.keys()], ["a"], "b's read is dropped and c is never read");
  assert.deepEqual(store.reads, ["a", "b"]);
  // the pass that took over finishes the work
  assert.deepEqual(await loadDocTexts({ entries, cache, read: store.read, superseded: () => false, textOf }), { changed: 2, stopped: false });
  assert.deepEqual(store.reads, ["a", "b", "b", "c"]);
});
