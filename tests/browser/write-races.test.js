// Late reads never land on another document: the poll's read of a document
// held back by the store while another one is opened, two openings in quick
// order, a chat write still on its way when the poll reads the log; and a
// stored index that cannot be read is never written over. Write mode runs
// alone on a harness page over a hosting page's store whose calls the test
// can hold back.
import { test } from "node:test";
import assert from "node:assert/strict";
import { join } from "node:path";
import { ROOT, bundleScript, collectStyles } from "../../scripts/bundle.mjs";
import { appUnderTest, serveApp } from "../support/browser.js";

const app = appUnderTest({
  serve: async () => {
    const script = await bundleScript(join(ROOT, "tests/browser/write-harness.js"), { minify: false });
    const html =
      `<!doctype html><html><head><meta charset="utf-8"><style>${collectStyles()}</style></head><body>` +
      `<div id="app-root"></div><script src="vendor/react.production.min.js"></script><script src="vendor/react-dom.production.min.js"></script>` +
      `<script>${script.replace(/<\/script/gi, "<\\/script")}</script></body></html>`;
    return serveApp({ "/write.html": { type: "text/html", body: html } });
  },
});

// A hosting page's store kept in local storage under "host:", whose gets and
// sets the test can hold (`__hold(op, key)`, `__releaseAll()`).
function gatedStore(seed) {
  if (!sessionStorage.getItem("seeded")) {
    sessionStorage.setItem("seeded", "1");
    for (const [k, v] of Object.entries(seed)) localStorage.setItem("host:" + k, v);
  }
  const gates = [];
  window.__waiting = [];
  window.__hold = (op, key) => {
    let release;
    const open = new Promise((r) => (release = r));
    gates.push({ op, key, open, release });
  };
  window.__releaseAll = () => {
    for (const g of gates.splice(0)) g.release();
  };
  const pass = async (op, key) => {
    const held = gates.filter((g) => g.op === op && g.key === key);
    if (!held.length) return;
    window.__waiting.push(op + " " + key);
    await Promise.all(held.map((g) => g.open));
  };
  window.storage = {
    async get(key) {
      await pass("get", key);
      const v = localStorage.getItem("host:" + key);
      return v === null ? null : { key, value: v };
    },
    async set(key, value) {
      await pass("set", key);
      localStorage.setItem("host:" + key, String(value));
      return { key, value: String(value) };
    },
    async delete(key) {
      localStorage.removeItem("host:" + key);
      return { key, deleted: true };
    },
  };
}

const docRecord = (docId, version, text) =>
  JSON.stringify({ doc: { docId, templateId: "academic", customTitle: docId, refFiles: [], sections: [{ id: "body", title: "Body", hint: "", text }] }, version });
const msg = (id) => ({ id, role: "ai", name: "Ada", time: "10:00", text: "message " + id });

const SEED = {
  "shared-document-index-v5": JSON.stringify(["docA", "docB", "docC"].map((docId, i) => ({ docId, title: docId, updatedAt: 1000 - i }))),
  "shared-current-doc-id-v5": "docA",
  "shared-document-v5:docA": docRecord("docA", 5, "<p>A text</p>"),
  "shared-document-v5:docB": docRecord("docB", 2, "<p>B text</p>"),
  "shared-document-v5:docC": docRecord("docC", 1, "<p>C text</p>"),
  "shared-chat-log-v5:docA": JSON.stringify([msg("a1"), msg("a2")]),
  "shared-chat-log-v5:docB": JSON.stringify([msg("b1")]),
  "shared-chat-log-v5:docC": JSON.stringify([msg("c1")]),
};

async function openHarness(seed) {
  const context = await app.browser.newContext({ viewport: { width: 1200, height: 800 } });
  await context.clock.install();
  await context.clock.pauseAt(Date.now() + 1000);
  await context.addInitScript(gatedStore, seed);
  const page = await context.newPage();
  const errors = [];
  page.on("pageerror", (err) => errors.push(err));
  page.pageErrors = errors;
  await page.goto(app.url + "/write.html");
  await page.waitForFunction(() => window.__w && window.__w.life.initialized);
  return page;
}

const stored = (page, key) => page.evaluate((k) => JSON.parse(localStorage.getItem("host:" + k)), key);
const openId = (page) => page.evaluate(() => window.__w.life.doc && window.__w.life.doc.docId);
const chatIds = (page) => page.evaluate(() => window.__w.life.chat.map((m) => m.id));
// Lets what was released settle: a few turns of the page's event loop.
const settle = (page) =>
  page.evaluate(async () => {
    for (let i = 0; i < 5; i++) await new Promise((r) => { const ch = new MessageChannel(); ch.port1.onmessage = r; ch.port2.postMessage(0); });
  });
const waiting = (page, n) => page.waitForFunction((k) => window.__waiting.length >= k, n);

test("the poll's late read of A, landing after B was opened, changes nothing; the next message goes under B", async () => {
  const page = await openHarness(SEED);
  assert.equal(await openId(page), "docA");
  assert.deepEqual(await chatIds(page), ["a1", "a2"]);
  await page.evaluate(() => {
    __hold("get", "shared-document-v5:docA");
    __hold("get", "shared-chat-log-v5:docA");
  });
  await page.clock.runFor(3000);
  await waiting(page, 2);
  // meanwhile another copy wrote a newer A and a longer log
  await page.evaluate(([rec, log]) => {
    localStorage.setItem("host:shared-document-v5:docA", rec);
    localStorage.setItem("host:shared-chat-log-v5:docA", log);
  }, [docRecord("docA", 99, "<p>A rewritten elsewhere</p>"), JSON.stringify([msg("a1"), msg("a2"), msg("a3")])]);
  assert.equal(await page.evaluate(() => window.__w.life.openDocument("docB")), true);
  await page.evaluate(() => __releaseAll());
  await settle(page);
  assert.equal(await openId(page), "docB");
  assert.equal(await page.locator('.wr-section[data-section="body"] .wr-box').innerText(), "B text");
  assert.deepEqual(await chatIds(page), ["b1"]);
  assert.equal(await page.evaluate(() => window.__w.life.versionRef.current), 2);
  await page.evaluate(() => window.__w.life.pushMessage({ id: "m1", role: "user", name: "Me", time: "10:01", text: "hello" }));
  await settle(page);
  assert.deepEqual((await stored(page, "shared-chat-log-v5:docB")).map((m) => m.id), ["b1", "m1"]);
  assert.deepEqual((await stored(page, "shared-chat-log-v5:docA")).map((m) => m.id), ["a1", "a2", "a3"]);
  assert.equal((await stored(page, "shared-document-v5:docA")).version, 99, "A is left as the other copy wrote it");
  assert.deepEqual(page.pageErrors, []);
  await page.context().close();
});

test("two openings in quick order: the later one wins, whichever read lands last", async () => {
  const page = await openHarness(SEED);
  for (const [held, later] of [["docB", "docC"], ["docA", "docB"]]) {
    await page.evaluate((k) => __hold("get", "shared-document-v5:" + k), held);
    const first = page.evaluate((k) => window.__w.life.openDocument(k), held);
    assert.equal(await page.evaluate((k) => window.__w.life.openDocument(k), later), true);
    await page.evaluate(() => __releaseAll());
    assert.equal(await first, false, "the earlier opening gives way");
    await settle(page);
    assert.equal(await openId(page), later);
    assert.equal(await page.evaluate(() => localStorage.getItem("host:shared-current-doc-id-v5")), later);
    assert.deepEqual(await chatIds(page), [later === "docC" ? "c1" : "b1"]);
  }
  await page.context().close();
});

test("the poll takes no chat log while a write of it is on its way, so a pushed message never vanishes", async () => {
  const page = await openHarness(SEED);
  await page.evaluate(() => __hold("set", "shared-chat-log-v5:docA"));
  await page.evaluate(() => window.__w.life.pushMessage({ id: "m1", role: "user", name: "Me", time: "10:01", text: "hello" }));
  await page.clock.runFor(3000);
  await settle(page);
  assert.deepEqual(await chatIds(page), ["a1", "a2", "m1"]);
  await page.evaluate(() => __releaseAll());
  await settle(page);
  await page.clock.runFor(3000);
  await settle(page);
  assert.deepEqual(await chatIds(page), ["a1", "a2", "m1"]);
  assert.deepEqual((await stored(page, "shared-chat-log-v5:docA")).map((m) => m.id), ["a1", "a2", "m1"]);
  await page.context().close();
});

test("a stored index that is not a list is copied aside and starts again: the new document is listed, the sync is fine", async () => {
  for (const broken of ["{broken", '{"docA":1}']) {
    const page = await openHarness({ "shared-document-index-v5": broken });
    await page.click('[data-template="blank"]');
    await page.locator(".wr-box").click();
    await page.keyboard.type("kept");
    await settle(page);
    const docId = await openId(page);
    assert.equal((await stored(page, "shared-document-v5:" + docId)).doc.sections[0].text, "<p>kept</p>", "the document itself is saved");
    assert.deepEqual((await stored(page, "shared-document-index-v5")).map((x) => x.docId), [docId], "and listed");
    assert.equal(await page.locator(".wr-save-status.failed").count(), 0);
    const copies = await page.evaluate(() =>
      Object.keys(localStorage)
        .filter((k) => k.startsWith("host:shared-document-index-v5.damaged-"))
        .map((k) => localStorage.getItem(k)),
    );
    assert.deepEqual(copies, [broken], "the damaged text is kept beside it, exactly");
    await page.context().close();
  }
});
