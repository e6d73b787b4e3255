// Every keystroke in a long document saves it whole. With a store whose
// writes take their time, keystrokes come faster than writes: what waits
// behind a write on its way goes as the newest document alone, and the
// document stored last is the one on screen, every write newer than the one
// before it.
import { test } from "node:test";
import assert from "node:assert/strict";
import { appUnderTest } from "../support/browser.js";
import { openWrite } from "./write-support.js";

const app = appUnderTest();

const N = 4000;
const lines = (n) => Array.from({ length: n }, (_, i) => `<p>Line ${i} of a long document, long enough to be a good deal of text.</p>`).join("");
const doc = { docId: "long-doc", templateId: "blank", customTitle: "Long", refFiles: [], sections: [{ id: "s1", title: "", hint: "", text: lines(N) }] };

// A hosting page's store whose writes each take 40 ms, and which notes the
// version of every document written, in the order written.
const slowStore = (seed) => {
  const kept = new Map(Object.entries(seed));
  window.__written = [];
  window.storage = {
    async get(key) {
      return kept.has(key) ? { key, value: kept.get(key) } : null;
    },
    async set(key, value) {
      await new Promise((r) => setTimeout(r, 40));
      const text = String(value);
      if (key.startsWith("shared-document-v5:")) window.__written.push(JSON.parse(text).version);
      kept.set(key, text);
      return { key, value: text };
    },
    async delete(key) {
      kept.delete(key);
      return { key, deleted: true };
    },
  };
  window.__stored = (key) => kept.get(key);
};

test("typing fast into a long document: the last keystroke's document is stored, each write newer than the one before", async () => {
  const seed = {
    "shared-document-index-v5": JSON.stringify([{ docId: doc.docId, title: "Long", updatedAt: 1 }]),
    "shared-current-doc-id-v5": doc.docId,
    "shared-document-v5:long-doc": JSON.stringify({ doc, version: 1 }),
  };
  const page = await openWrite(app, { initScripts: [`(${slowStore})(${JSON.stringify(seed)})`] });
  await page.waitForSelector(".wr-box p");
  await page.evaluate(() => {
    const box = document.querySelector(".wr-box");
    const p = [...box.querySelectorAll("p")].find((el) => el.textContent.startsWith("Line 3500 "));
    box.focus();
    const r = document.createRange();
    r.setStart(p.firstChild, "Line 3500".length);
    getSelection().removeAllRanges();
    getSelection().addRange(r);
  });
  const typed = " and then some words typed quickly";
  await page.keyboard.type(typed);
  const want = lines(N).replace("<p>Line 3500 of", `<p>Line 3500${typed} of`);
  await page.waitForFunction(
    (w) => {
      const s = window.__stored("shared-document-v5:long-doc");
      return !!s && JSON.parse(s).doc.sections[0].text === w;
    },
    want,
    { timeout: 30000 },
  );
  // no write still to come changes it
  await page.waitForTimeout(300);
  const stored = JSON.parse(await page.evaluate(() => window.__stored("shared-document-v5:long-doc")));
  const written = await page.evaluate(() => window.__written);
  assert.equal(stored.doc.sections[0].text, want);
  assert.equal(stored.version, 1 + typed.length, "one version a keystroke");
  assert.equal(written.at(-1), stored.version, "the last written is the newest");
  assert.deepEqual(written, [...written].sort((a, b) => a - b), "each write newer than the one before");
  assert.equal(new Set(written).size, written.length);
  assert.ok(written.length < typed.length, `${written.length} writes for ${typed.length} keystrokes: those that waited went as the newest alone`);
  assert.deepEqual(page.pageErrors, []);
  await page.close();
});
