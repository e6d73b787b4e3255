// The term list as a reader keeps it, on the built page inside the fake shell
// with the fake AI service: a card from a selection and from a note, the AI's
// draft (never over what the reader typed), the list in the data folder's
// file, updates in place, the list dialog, and a list that cannot be read or
// written, or is changed twice at once, never losing a term.
import { test } from "node:test";
import assert from "node:assert/strict";
import { appUnderTest, screenshot } from "../support/browser.js";
import { gate } from "../support/fake-ai.js";
import { useFakeAi } from "./settings-harness.js";
import { reading, readingKey, selectWord } from "./read-harness.js";
import { ADA, BO, openStudy, openReading, tidyItem, dataFile, aiCalls } from "./read-study-harness.js";

const app = appUnderTest();
const fake = useFakeAi();

const TERM_RE = /keep a glossary of English legal terms/;
const forTerms = (r) => TERM_RE.test(r.system || "");
const termCalls = (ai) => aiCalls(ai).filter(forTerms);
const TERM_SYSTEM =
  'You help a Chinese law student keep a glossary of English legal terms. For the term they picked, write in Simplified Chinese: "zh" — what it really corresponds to in Chinese legal usage (the term a Chinese lawyer would use, not a word-for-word gloss; a few words); "note" — where it is used and what to watch out for, one or two sentences grounded in how this paragraph uses it (the key distinction, a typical collocation, a statute or case it belongs to, if any). If the selection is a phrase or sentence rather than a term, give its sense in "zh" and the point in "note". Plain text only. Respond in strict JSON only, no markdown fences: {"zh": "...", "note": "..."}.';
const APP_DATA = "/home/person/.local/share/com.penmoor.app";
const BANK = APP_DATA + "/term-bank-v1.json";

const P2 = "The court asked whether a duty of\ncare was owed to the tenant.";
function lease() {
  const paras = [
    "Donoghue v Stevenson, read again",
    "Estoppel stops a party going back on a promise the other relied on.",
    P2,
    "A Duty of care. That is the question here.",
  ];
  const note = { id: "n1", paraIndex: 1, start: 0, end: 8, quote: "Estoppel", note: "A promise that binds.", kind: "term", role: "user", byName: "Mia", createdAt: 2 };
  return reading("lease", paras, { customTitle: "Lease case", annotations: [note] });
}

const field = (page, name) => page.inputValue(`.tb-draft [name="${name}"]`);

/** The data folder's record of `key` once `ok(record)` holds for it (the write may still be on its way). */
async function storedWhen(page, key, ok, timeout = 10000) {
  const end = Date.now() + timeout;
  for (;;) {
    const record = await dataFile(page, key);
    if (record && ok(record)) return record;
    if (Date.now() > end) throw new Error(`${key} never came to hold what was waited for: ${JSON.stringify(record)}`);
    await new Promise((r) => setTimeout(r, 50));
  }
}
const bank = (page) => dataFile(page, "term-bank-v1");

async function keepFromSelection(page, para, text) {
  await selectWord(page, para, text);
  await page.click(".rd-sel-term");
  await page.waitForSelector(".tb-draft");
}

test("keeping terms: from a selection across a line break and from a note, the AI's draft, typed fields kept, one entry per term, the list", async () => {
  const ai = fake.ai;
  ai.reset();
  const page = await openStudy(app, ai, { readings: [lease()] });
  await page.context().grantPermissions(["clipboard-read", "clipboard-write"]);
  await openReading(page, "lease");

  // the quick answerer (Ada) fails; the next one (Bo) answers
  ai.replyFor((r) => forTerms(r) && r.format === "anthropic", { status: 401, error: "invalid x-api-key" });
  ai.replyFor((r) => forTerms(r) && r.format === "openai", '{"zh": "注意义务", "note": "Negligence turns on it."}');
  await keepFromSelection(page, 2, "duty of\ncare");
  assert.equal(await field(page, "en"), "duty of care", "one blank for the line break");
  assert.equal(await field(page, "src"), "Lease case, ¶3");
  await page.waitForFunction(() => document.querySelector('.tb-draft [name="zh"]').value === "注意义务");
  assert.equal(await field(page, "note"), "Negligence turns on it.");
  assert.equal(await page.$(".tb-error"), null);
  const calls = termCalls(ai);
  assert.deepEqual(calls.map((c) => c.format), ["anthropic", "openai"]);
  assert.equal(calls[1].system, TERM_SYSTEM);
  assert.equal(calls[1].prompt, "TERM: duty of care\n\nTHE PARAGRAPH IT IS FROM:\n" + P2);
  await screenshot(page, "read-terms-card");
  await page.click(".tb-keep");
  await page.waitForSelector(".tb-draft", { state: "detached" });
  assert.equal(await page.textContent(".tb-kept"), "Kept “duty of care” — 1 terms in your list");
  let list = await bank(page);
  assert.ok(Array.isArray(list), "a plain JSON array in the data folder's file");
  assert.deepEqual(
    list.map(({ en, zh, note, src }) => ({ en, zh, note, src })),
    [{ en: "duty of care", zh: "注意义务", note: "Negligence turns on it.", src: "Lease case, ¶3" }],
  );
  const firstId = list[0].id;

  // from a note card, the answer held: the Chinese typed first stays, the note is filled
  const held = gate();
  ai.replyFor((r) => forTerms(r) && r.format === "anthropic", { steps: [{ wait: held }, '{"zh": "禁反言", "note": "Promissory estoppel in Chinese contract law."}'] });
  await page.click('.rd-side-tab:has-text("Annotations")');
  await page.click('.rd-note-card[data-ann="n1"] .rd-note-term');
  await page.waitForSelector(".tb-draft");
  assert.equal(await field(page, "note"), "A promise that binds.", "the note's own text to start with");
  assert.equal(await page.getAttribute('.tb-draft [name="zh"]', "placeholder"), "The AI is filling this in…");
  await page.fill('.tb-draft [name="zh"]', "禁止反言");
  while (termCalls(ai).length < 3) await ai.nextRequest();
  assert.equal(termCalls(ai)[2].prompt, "TERM: Estoppel\n\nTHE PARAGRAPH IT IS FROM:\n" + lease().paras[1] + "\n\nA NOTE ALREADY WRITTEN ON IT:\nA promise that binds.");
  held.open();
  await page.waitForFunction(() => document.querySelector('.tb-draft [name="note"]').value === "Promissory estoppel in Chinese contract law.");
  assert.equal(await field(page, "zh"), "禁止反言");
  await page.click(".tb-keep");
  await page.waitForSelector('.rd-note-card[data-ann="n1"] .rd-note-term:text-is("Kept ✓")');
  assert.equal(await page.textContent(".tb-kept"), "Kept “Estoppel” — 2 terms in your list");
  // the note's mark is saved with the reading, its write on its way: waited for, not assumed done
  const stored = await storedWhen(page, readingKey("lease").slice(3), (r) => r.annotations.find((a) => a.id === "n1").termSaved === true);
  assert.equal(stored.annotations.find((a) => a.id === "n1").termSaved, true);

  // the same term, another case and a full stop: the first entry is updated in place; no AI answer: the card says so
  await page.click('.rd-side-tab:has-text("Discussion")');
  await keepFromSelection(page, 3, "Duty of care.");
  await page.waitForSelector(".tb-error");
  assert.equal(await page.textContent(".tb-error"), "The AI couldn’t fill it in — write it yourself, or keep it as it is. (empty)");
  await page.fill('.tb-draft [name="zh"]', "注意义务（侵权）");
  await page.click(".tb-keep");
  await page.waitForSelector('.tb-kept:text-is("Kept “Duty of care.” — 2 terms in your list")');
  list = await bank(page);
  assert.deepEqual(list.map((t) => [t.id, t.en, t.zh, t.src]), [
    [firstId, "Duty of care.", "注意义务（侵权）", "Lease case, ¶4"],
    [list[1].id, "Estoppel", "禁止反言", "Lease case, ¶2"],
  ]);

  // the list: newest first, copied as a table, a term deleted at once
  await tidyItem(page, "Term list");
  await page.waitForSelector(".tb-row");
  assert.equal(await page.textContent(".tb-modal h2"), "Term list · 2");
  assert.deepEqual(await page.$$eval(".tb-row .tb-en", (els) => els.map((el) => el.textContent)), ["Estoppel", "Duty of care."]);
  await screenshot(page, "read-terms-list");
  await page.click(".tb-copy");
  await page.waitForSelector('.tb-copy:text-is("Copied ✓")');
  assert.equal(
    await page.evaluate(() => navigator.clipboard.readText()),
    "| English | Chinese | Where it’s used / what to watch | Source |\n|---|---|---|---|\n" +
      "| Duty of care. | 注意义务（侵权） |  | Lease case, ¶4 |\n" +
      "| Estoppel | 禁止反言 | Promissory estoppel in Chinese contract law. | Lease case, ¶2 |",
  );
  await page.click(`.tb-row[data-term="${firstId}"] .tb-delete`);
  await page.waitForFunction(() => document.querySelectorAll(".tb-row").length === 1);
  assert.deepEqual((await bank(page)).map((t) => t.en), ["Estoppel"]);
  assert.deepEqual(page.pageErrors, []);
  await page.context().close();
});

test("faults: a keep over an unreadable list waits for it, a failing write keeps the card open, a keep racing a removal loses nothing", async () => {
  const ai = fake.ai;
  ai.reset();
  const earlier = [
    { id: "t1", en: "laches", zh: "懈怠", note: "", src: "Old, ¶1", at: 1 },
    { id: "t2", en: "tort", zh: "侵权", note: "", src: "Old, ¶2", at: 2 },
  ];
  const text = JSON.stringify(earlier);
  // no active collaborator: nothing is asked, no error shows
  const page = await openStudy(app, ai, { readings: [lease()], collabs: [{ ...ADA, enabled: false }, { ...BO, apiKey: "" }], bridge: { files: { [BANK]: text } } });
  await openReading(page, "lease");
  await page.evaluate(() => window.__PENMOOR__.__fake.fail("fs.readTextFile", "permission denied", { match: "term-bank" }));
  await keepFromSelection(page, 1, "promise");
  assert.deepEqual([await field(page, "en"), await field(page, "src")], ["promise", "Lease case, ¶2"]);
  assert.equal(await page.$(".tb-error"), null);
  assert.equal(await page.getAttribute('.tb-draft [name="zh"]', "placeholder"), null, "nothing is being filled in");
  assert.equal(termCalls(ai).length, 0);

  await page.click(".tb-keep");
  await page.waitForSelector(".tb-kept");
  assert.equal(await page.$(".tb-error"), null, "the keep is not refused: it waits for the list");
  await page.waitForSelector(".records-unsaved-notice");
  assert.match(await page.textContent(".records-unsaved-notice"), /^Not saved yet: the term list could not be read\. What you made meanwhile is kept/);
  await screenshot(page, "terms-unsaved-strip-en-light");
  assert.equal((await page.evaluate((p) => window.__PENMOOR__.__fake.snapshot().files[p], BANK)), text, "nothing written over the unreadable list");

  await page.evaluate(() => {
    window.__PENMOOR__.__fake.clearFailures();
    window.__PENMOOR__.__fake.fail("fs.writeTextFile", "disk full", { match: "term-bank" });
  });
  await keepFromSelection(page, 1, "promise");
  await page.click(".tb-keep");
  await page.waitForSelector('.tb-error:has-text("saved")');
  assert.match(await page.textContent(".tb-error"), /^The term list couldn’t be saved: .*disk full/);
  assert.equal(await page.isVisible(".tb-draft"), true, "the card stays open");
  assert.equal(await page.$(".tb-draft .tb-kept"), null, "no Kept line");
  assert.equal((await page.evaluate((p) => window.__PENMOOR__.__fake.snapshot().files[p], BANK)), text);
  await page.evaluate(() => window.__PENMOOR__.__fake.clearFailures());
  await page.click(".tb-keep");
  await page.waitForSelector('.tb-kept:text-is("Kept “promise” — 3 terms in your list")');
  await page.waitForSelector(".records-unsaved-notice", { state: "detached" });
  assert.deepEqual(
    JSON.parse(await page.evaluate((p) => window.__PENMOOR__.__fake.snapshot().files[p], BANK)).map((t) => t.en),
    ["laches", "tort", "promise"],
    "the term kept meanwhile joined the list as read, once",
  );

  // a removal whose write is held, then a keep: the keep reads the list the removal left
  await page.evaluate(() => {
    const fs = window.__PENMOOR__.fs;
    const write = fs.writeTextFile.bind(fs);
    window.__held = [];
    fs.writeTextFile = (path, value) =>
      String(path).includes("term-bank") && window.__hold ? new Promise((ok) => window.__held.push(() => ok(write(path, value)))) : write(path, value);
    window.__hold = true;
  });
  await tidyItem(page, "Term list");
  await page.waitForSelector('.tb-row[data-term="t1"]');
  await page.click('.tb-row[data-term="t1"] .tb-delete');
  await page.waitForFunction(() => window.__held.length === 1);
  await page.keyboard.press("Escape");
  await page.waitForSelector(".tb-modal", { state: "detached" });
  await keepFromSelection(page, 1, "relied");
  await page.click(".tb-keep");
  await page.waitForTimeout(100);
  await page.evaluate(() => {
    window.__hold = false;
    for (const go of window.__held.splice(0)) go();
  });
  await page.waitForSelector('.tb-kept:text-is("Kept “relied” — 3 terms in your list")');
  assert.deepEqual((await bank(page)).map((t) => t.en), ["tort", "promise", "relied"]);
  assert.deepEqual(page.pageErrors, []);
  await page.context().close();
});

test("a list cut off mid-write is copied aside and the list starts again empty: a keep works at once", async () => {
  const ai = fake.ai;
  ai.reset();
  const cut = JSON.stringify([{ id: "t1", en: "laches", zh: "懈怠", note: "", src: "Old, ¶1", at: 1 }, { id: "t2", en: "tort", zh: "侵权", note: "", src: "Old, ¶2", at: 2 }]).slice(0, 70);
  const page = await openStudy(app, ai, { readings: [lease()], collabs: [{ ...ADA, enabled: false }, { ...BO, apiKey: "" }], bridge: { files: { [BANK]: cut } } });
  await openReading(page, "lease");
  await keepFromSelection(page, 1, "promise");
  await page.click(".tb-keep");
  await page.waitForSelector(".tb-kept");
  assert.equal(await page.textContent(".tb-kept"), "Kept “promise” — 1 terms in your list");
  const files = await page.evaluate(() => window.__PENMOOR__.__fake.snapshot().files);
  const copies = Object.entries(files).filter(([p]) => /term-bank-v1\.damaged-\d{4}-\d\d-\d\dT\d{4}\.json$/.test(p));
  assert.deepEqual(copies.map(([, t]) => t), [cut], "the damaged text is kept, exactly, beside the list");
  assert.deepEqual(JSON.parse(files[BANK]).map((t) => t.en), ["promise"]);
  await page.context().close();
});
