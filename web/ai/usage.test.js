import { test, describe, beforeEach, afterEach } from "node:test";
import assert from "node:assert/strict";
import { installPageGlobals } from "../../tests/support/web-storage.js";
import { manualClock } from "../../tests/support/fake-ai.js";
import { setAiClock } from "./clock.js";
import { USAGE_KEY, USAGE_EVENT, FEATURE_LABELS, loadUsage, monthKey, guessTokens, recordUsage, openUsage, moveUsage, resetUsageBook, usageProblem } from "./usage.js";

function memoryStore(init = {}, { failGet = false, failSet = false } = {}) {
  const data = new Map(Object.entries(init));
  const log = [];
  return {
    data,
    log,
    failGet,
    async get(key, shared) {
      log.push(["get", key, shared]);
      if (this.failGet) throw new Error("unreadable");
      return data.has(key) ? { key, value: data.get(key) } : null;
    },
    async set(key, value, shared) {
      log.push(["set", key, shared]);
      if (failSet) throw new Error("disk full");
      data.set(key, value);
    },
    async delete(key) {
      data.delete(key);
    },
  };
}

const settle = async () => {
  for (let i = 0; i < 5; i++) await new Promise((ok) => setImmediate(ok));
};

let page, clock, restoreClock, store;
const start = (init, opts) => {
  store = memoryStore(init, opts);
  resetUsageBook({ store });
  return store;
};

beforeEach(() => {
  page = installPageGlobals();
  clock = manualClock(new Date(2025, 0, 31, 23, 59, 0).getTime());
  restoreClock = setAiClock(clock);
  start();
});
afterEach(() => {
  resetUsageBook();
  restoreClock();
  page.restore();
});

const ada = { id: "c1", providerId: "deepseek", modelId: "deepseek-flash", name: "Ada" };
const args = (over = {}) => ({ system: "", prompt: "", model: "deepseek-flash", ...over });

describe("estimating tokens", () => {
  test("one per CJK or full-width code unit, a quarter per other, rounded", () => {
    const cases = [
      ["", 0],
      ["abcd", 1],
      ["abcdef", 2],
      ["汉字", 2],
      ["。「」", 3],
      ["ＡＢ", 2],
      ["한국", 2],
      ["😀", 1], // two code units of other text
      ["x".repeat(400), 100],
      ["中".repeat(40) + "y".repeat(20), 45],
      [null, 0],
    ];
    for (const [text, want] of cases) assert.equal(guessTokens(text), want, JSON.stringify(text));
  });

  test("the month key is local and zero-padded", () => {
    assert.equal(monthKey(new Date(2025, 0, 5)), "2025-01");
    assert.equal(monthKey(new Date(2024, 10, 30, 23, 59)), "2024-11");
    assert.equal(monthKey(), "2025-01");
  });

  test("labels exist for every feature in both languages", () => {
    assert.equal(Object.keys(FEATURE_LABELS).length, 15);
    for (const pair of Object.values(FEATURE_LABELS)) assert.equal(pair.length, 2);
  });
});

describe("booking", () => {
  test("reported counts are booked as they are and leave guessed alone", async () => {
    await recordUsage(ada, "chat", { in: 1200, out: 300 }, args(), "answer");
    const book = await loadUsage();
    assert.deepEqual(book.months["2025-01"].c1, {
      calls: 1,
      in: 1200,
      out: 300,
      guessed: 0,
      feats: { chat: { calls: 1, in: 1200, out: 300 } },
      name: "Ada",
      model: "deepseek-flash",
      provider: "deepseek",
    });
  });

  test("no counts (or both zero) are estimated from the system text, the prompt and the answer", async () => {
    const a = args({ system: "s".repeat(400), prompt: "中".repeat(100) });
    const answer = "中".repeat(40) + "y".repeat(20);
    await recordUsage(ada, "map", null, a, answer);
    await recordUsage(ada, "map", { in: 0, out: 0 }, a, answer);
    const e = (await loadUsage()).months["2025-01"].c1;
    assert.deepEqual([e.calls, e.in, e.out, e.guessed], [2, 400, 90, 2]);
  });

  test("features, renames and months: one entry per collaborator and month, the newest name kept", async () => {
    await recordUsage(ada, "chat", { in: 1, out: 1 }, args(), "");
    await recordUsage({ ...ada, name: "Ada II", modelId: "x" }, "map", { in: 2, out: 3 }, args({ model: "deepseek-v4-pro" }), "");
    await recordUsage(ada, undefined, { in: 1, out: 0 }, args(), "");
    clock.advance(2 * 60000); // into February
    await recordUsage(ada, "chat", { in: 5, out: 5 }, args(), "");
    const book = await loadUsage();
    const jan = book.months["2025-01"].c1;
    assert.deepEqual([jan.calls, jan.in, jan.out], [3, 4, 4]);
    assert.deepEqual(Object.keys(jan.feats), ["chat", "map", "other"]);
    assert.equal(jan.feats.map.out, 3);
    assert.deepEqual([jan.name, jan.model], ["Ada", "deepseek-flash"]);
    assert.equal(book.months["2025-02"].c1.calls, 1);
  });

  test("a burst of ten bookings writes once, 1.5 s after the last; each fires pm:usage before the save", async () => {
    for (let i = 0; i < 10; i++) {
      await recordUsage(ada, "chat", { in: 1, out: 1 }, args(), "");
      clock.advance(100);
    }
    assert.equal(page.events.filter((t) => t === USAGE_EVENT).length, 10);
    assert.equal(store.log.filter(([op]) => op === "set").length, 0);
    clock.advance(1399);
    await settle();
    assert.equal(store.log.filter(([op]) => op === "set").length, 0, "not before 1.5 s after the last booking");
    clock.advance(1);
    await settle();
    assert.deepEqual(store.log.filter(([op]) => op === "set"), [["set", USAGE_KEY, true]]);
    assert.equal(JSON.parse(store.data.get(USAGE_KEY)).months["2025-01"].c1.calls, 10);
  });

  test("bookings made while the first load is under way wait for it and apply in order", async () => {
    const stored = JSON.stringify({ months: { "2025-01": { c1: { calls: 5, in: 50, out: 50, guessed: 0, feats: {} } } }, note: "kept" });
    start({ [USAGE_KEY]: stored });
    const both = [recordUsage(ada, "chat", { in: 1, out: 1 }, args(), ""), recordUsage(ada, "chat", { in: 2, out: 2 }, args(), "")];
    await Promise.all(both);
    const book = await loadUsage();
    assert.equal(book.months["2025-01"].c1.calls, 7);
    assert.equal(book.months["2025-01"].c1.in, 53);
    clock.advance(1500);
    await settle();
    assert.equal(JSON.parse(store.data.get(USAGE_KEY)).note, "kept", "other fields are written back unchanged");
    assert.deepEqual(
      store.log.map(([op]) => op),
      ["get", "get", "set"],
      "read once to show the book, and once more inside the save, right before the write",
    );
  });

  test("a stored book of another shape starts a fresh one, which replaces it at the next save", async () => {
    for (const odd of ["[1,2]", "42", '{"months":[]}']) {
      start({ [USAGE_KEY]: odd });
      await recordUsage(ada, "chat", { in: 1, out: 1 }, args(), "");
      clock.advance(1500);
      await settle();
      const saved = JSON.parse(store.data.get(USAGE_KEY));
      assert.equal(saved.months["2025-01"].c1.calls, 1, odd);
    }
  });

  test("a damaged book is copied aside and starts again; an unreadable one is never written over and the bookings wait for a save that can read it", async () => {
    for (const damaged of ['{"months":{"2025-01":{"c1":{"calls":4', "[1,2]"]) {
      start({ [USAGE_KEY]: damaged });
      await recordUsage(ada, "chat", { in: 1, out: 1 }, args(), "");
      clock.advance(1500);
      await settle();
      const copies = [...store.data].filter(([k]) => k.startsWith(USAGE_KEY + ".damaged-"));
      assert.deepEqual(copies.map(([, v]) => v), [damaged], "the damaged book is kept aside, exactly");
      assert.equal(JSON.parse(store.data.get(USAGE_KEY)).months["2025-01"].c1.calls, 1, "and the bookings are saved again");
      assert.equal(usageProblem(), null);
    }

    start({ [USAGE_KEY]: JSON.stringify({ months: { "2025-01": { c1: { calls: 4, in: 4, out: 4, guessed: 0, feats: {} } } } }) }, { failGet: true });
    await recordUsage(ada, "chat", { in: 1, out: 1 }, args(), "");
    assert.equal((await loadUsage()).months["2025-01"].c1.calls, 1, "shown: this run's calls");
    assert.match(usageProblem(), /unreadable/);
    clock.advance(1500);
    await settle();
    assert.deepEqual(store.log.filter(([op]) => op === "set"), [], "a save whose read failed writes nothing");
    // the read works again: the kept booking and a new one join the stored four
    store.failGet = false;
    await recordUsage(ada, "chat", { in: 1, out: 1 }, args(), "");
    clock.advance(1500);
    await settle();
    assert.equal(JSON.parse(store.data.get(USAGE_KEY)).months["2025-01"].c1.calls, 6);
    assert.equal((await loadUsage()).months["2025-01"].c1.calls, 6, "what is shown is the stored book now");
    assert.equal(usageProblem(), null);
  });

  test("another copy's bookings, saved meanwhile, are kept", async () => {
    start({ [USAGE_KEY]: JSON.stringify({ months: {} }) });
    await recordUsage(ada, "chat", { in: 1, out: 1 }, args(), "");
    store.data.set(USAGE_KEY, JSON.stringify({ months: { "2025-01": { c2: { calls: 3, in: 3, out: 3, guessed: 0, feats: {} } } } }));
    clock.advance(1500);
    await settle();
    const saved = JSON.parse(store.data.get(USAGE_KEY)).months["2025-01"];
    assert.deepEqual([saved.c1.calls, saved.c2.calls], [1, 3]);
  });

  test("failed reads and writes never reach the caller", async () => {
    start({}, { failGet: true, failSet: true });
    await recordUsage(ada, "chat", { in: 1, out: 1 }, args(), "");
    clock.advance(1500);
    await settle();
    assert.equal((await loadUsage()).months["2025-01"].c1.calls, 1);
  });

  test("a save that lands keeps the batches still on their way in the book shown", async () => {
    start({ [USAGE_KEY]: JSON.stringify({ months: {} }) });
    // every write waits for its own release, in the order they were made
    const held = [];
    const set = store.set.bind(store);
    store.set = (key, value, shared) => new Promise((ok) => held.push(() => ok(set(key, value, shared))));
    const bo = { ...ada, id: "c2", name: "Bo" };
    openUsage(ada, "chat", args({ prompt: "abcd" })); // written at once: held
    await settle();
    const second = openUsage(bo, "chat", args({ prompt: "abcd" })); // queued behind the first
    await settle();
    second.settle({ in: 5, out: 7 }, ""); // a correction that waits for the next delayed save
    await settle();
    const shown = () => loadUsage().then((b) => b.months["2025-01"].c2);
    assert.deepEqual([(await shown()).calls, (await shown()).guessed], [1, 0]);
    held.shift()();
    await settle();
    const mid = await shown();
    assert.deepEqual([mid.calls, mid.guessed, mid.in, mid.out], [1, 0, 5, 7], "the second opening is still counted while its write is on its way");
    held.shift()();
    await settle();
    clock.advance(1500);
    await settle();
    while (held.length) {
      held.shift()();
      await settle();
    }
    const stored = JSON.parse(store.data.get(USAGE_KEY)).months["2025-01"].c2;
    assert.deepEqual([stored.calls, stored.guessed, stored.in, stored.out], [1, 0, 5, 7]);
    const end = await shown();
    assert.deepEqual([end.calls, end.guessed, end.in, end.out], [1, 0, 5, 7]);
  });

  test("a booking moved to another id: every month's counts and features go over, the old id leaves the book and the store", async () => {
    start({ [USAGE_KEY]: JSON.stringify({ months: { "2024-12": { t1: { name: "", calls: 1, in: 3, out: 1, guessed: 0, feats: { test: { calls: 1, in: 3, out: 1 } } } } } }) });
    const test = { ...ada, id: "t1", name: "" };
    const saved = { ...ada, id: "c9", name: "Ada" };
    const call = openUsage(test, "test", args({ prompt: "OK?" }));
    await settle();
    call.settle({ in: 12, out: 5 }, "OK");
    await settle();
    await moveUsage("t1", "c9", saved);
    await moveUsage("nobody", "c9", saved); // nothing booked there: nothing changes
    const shown = await loadUsage();
    for (const book of [shown, await (async () => (clock.advance(1500), await settle(), JSON.parse(store.data.get(USAGE_KEY))))()]) {
      assert.deepEqual(Object.keys(book.months).sort(), ["2024-12", "2025-01"]);
      assert.deepEqual(Object.keys(book.months["2025-01"]), ["c9"]);
      assert.deepEqual(Object.keys(book.months["2024-12"]), ["c9"]);
      const now = book.months["2025-01"].c9;
      assert.deepEqual([now.name, now.calls, now.in, now.out, now.guessed, now.feats.test.calls], ["Ada", 1, 12, 5, 0, 1]);
      assert.equal(book.months["2024-12"].c9.in, 3);
    }
  });
});
