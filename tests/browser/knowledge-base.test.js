// The knowledge base as a person uses it, in the page inside the fake shell:
// adding a whole folder (hidden file, old .doc, damaged PDF, Word, PowerPoint,
// texts), finding, opening a snippet, Escape twice, removing a folder; asking
// (plan, answer with citations, a citation opened, the panel closed and opened
// again while the answer is on its way); and a Think chat's lookup notice
// opening its passage; a long text through the worker beside the page, and
// without one.
import { test, after } from "node:test";
import assert from "node:assert/strict";
import { mkdtempSync, mkdirSync, writeFileSync, copyFileSync, rmSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { tmpdir } from "node:os";
import { appUnderTest, openPage, screenshot } from "../support/browser.js";
import { ROOT } from "../../scripts/bundle.mjs";
import { fakeBridgeState } from "../support/fake-bridge.js";
import { gate } from "../support/fake-ai.js";
import { useFakeAi } from "./settings-harness.js";
import { ADA, aiCalls, startTopic } from "./think-harness.js";
import { pdfBombs, pdfBombVariants, pdfHostileSet } from "../support/import/make-pdf.js";
import { libraryWorkSet } from "../fixtures/import/hostile/make-hostile.js";
import { plainTextOfBytes } from "../../web/import/text/index.js";

const app = appUnderTest();
const fake = useFakeAi();
const APP = "/home/person/.local/share/com.penmoor.app";
const FIX = join(ROOT, "tests/fixtures/import");

const CONTRACTS =
  "Introduction\n\nThis note collects cases on contract law and how courts read a contract as a whole. The subcontract lawyer argued otherwise.\n\n" +
  Array.from({ length: 40 }, (_, i) =>
    i === 20
      ? "In the end, contract law asks what a reasonable person would have understood the words to mean."
      : `Paragraph ${i + 1} discusses estoppel, waiver and the weight given to a later variation of the terms.`,
  ).join("\n\n");

const folder = mkdtempSync(join(tmpdir(), "kb-folder-"));
after(() => rmSync(folder, { recursive: true, force: true }));
const course = join(folder, "Course");
mkdirSync(join(course, "cases"), { recursive: true });
mkdirSync(join(course, "slides"), { recursive: true });
writeFileSync(join(course, ".DS_Store"), "hidden");
writeFileSync(join(course, "old.doc"), "an old Word file");
writeFileSync(join(course, "cases", "broken.pdf"), "%PDF-1.4\nthis is not really a PDF at all\n%%EOF");
writeFileSync(join(course, "cases", "contracts.txt"), CONTRACTS);
copyFileSync(join(FIX, "report.docx"), join(course, "cases", "report.docx"));
copyFileSync(join(FIX, "slides.pptx"), join(course, "slides", "slides.pptx"));
copyFileSync(join(FIX, "notes.md"), join(course, "notes.md"));

async function openApp(ai, { lang = "en", mode = "write", files = {}, colorScheme = "light", collabs = [ADA], bridge = {}, initScripts = [] } = {}) {
  const page = await openPage(app.browser, app.url + "/", {
    colorScheme,
    initScripts,
    reducedMotion: "reduce",
    sessionStorage: { "pm:welcome-seen": "1" },
    localStorage: { "pm:ui-lang": lang, "pm:seen-version": "99.0.0", "pm:app-mode": mode, "pm:collaborators": JSON.stringify(collabs), "pm:username": "Mia" },
    bridge: { hosts: ai.hosts, ...bridge, files: { ...Object.fromEntries(Object.entries(files).map(([k, v]) => [APP + "/" + k, v])), ...(bridge.files || {}) } },
  });
  await page.waitForSelector(".mode-switch");
  return page;
}

const stored = async (page, name) => {
  const text = (await fakeBridgeState(page)).appData[name];
  return text === undefined ? undefined : JSON.parse(text);
};

const openPanel = async (page) => {
  await page.click(".kb-btn");
  await page.waitForSelector(".kb-panel");
};

test("adding a folder, finding, opening a snippet, Escape twice, removing a folder", async () => {
  const page = await openApp(fake.ai);
  await openPanel(page);
  assert.equal(await page.textContent(".kb-empty-title"), "The knowledge base is empty.");
  assert.equal(await page.evaluate(() => document.activeElement.classList.contains("kb-panel")), true, "the drawer takes the focus");

  // the job line as it is drawn, every state it passes through
  await page.evaluate(() => {
    window.__job = [];
    new MutationObserver(() => {
      const t = document.querySelector(".kb-job.running .kb-job-text");
      if (t && window.__job.at(-1) !== t.textContent) window.__job.push(t.textContent);
    }).observe(document.body, { subtree: true, childList: true, characterData: true });
  });
  await page.setInputFiles(".kb-folder-input", course);
  await page.waitForSelector(".kb-job.done", { timeout: 60000 });
  const seen = await page.evaluate(() => window.__job);
  // six files: the hidden one is left out without a word
  assert.ok(seen[0].startsWith("Adding 0 / 6 — "), seen.join(" | "));
  assert.ok(seen.some((t) => t.startsWith("Adding 5 / 6 — ")), "it counts up: " + seen.join(" | "));
  assert.equal(await page.textContent(".kb-job.done .kb-job-text"), "Added 4. Skipped 2. ");
  assert.equal(await page.textContent(".kb-job-which"), "Which ones?");
  await page.click(".kb-job-which");
  const skipped = await page.$$eval(".kb-skipped li", (els) => els.map((el) => el.textContent));
  assert.deepEqual(skipped.map((s) => s.split(" — ")[0]).sort(), ["Course/cases/broken.pdf", "Course/old.doc"]);
  assert.ok(skipped.includes("Course/old.doc — old Office format — save it as .docx / .pptx first"));
  assert.equal(await page.textContent(".kb-job-which"), "Hide");

  // the list: three folders, all open; the index as stored
  const groups = await page.$$eval(".kb-group", (els) => els.map((el) => [el.dataset.folder, el.querySelectorAll(".kb-row").length]));
  assert.deepEqual(groups, [["Course", 1], ["Course/cases", 2], ["Course/slides", 1]]);
  const index = await stored(page, "kb-index-v1.json");
  assert.deepEqual(index.map((x) => [x.folder, x.name]).sort(), [
    ["Course", "notes.md"],
    ["Course/cases", "contracts.txt"],
    ["Course/cases", "report.docx"],
    ["Course/slides", "slides.pptx"],
  ]);
  assert.equal(await page.textContent(".kb-counts"), "4 files · 0 read");
  assert.equal(await page.textContent('.kb-row:has-text("slides.pptx") .kb-size'), "PPT");
  await screenshot(page, "kb-list-en-light");

  // find, then a snippet: the viewer lands on it, the words marked
  await page.fill(".kb-find-input", "contract law");
  await page.waitForSelector(".kb-result");
  assert.equal(await page.textContent(".kb-count"), "2 places in 1 files");
  assert.equal(await page.textContent(".kb-tab.on"), "Found");
  await screenshot(page, "kb-find-en-light");
  await page.click('.kb-snippet[data-para]:nth-of-type(2)');
  await page.waitForSelector(".kb-viewer .kb-para.landing");
  const landing = await page.evaluate(() => {
    const body = document.querySelector(".kb-body").getBoundingClientRect().top;
    const p = document.querySelector(".kb-para.landing");
    return { gap: Math.round(p.getBoundingClientRect().top - body), marks: [...p.querySelectorAll(".kb-mark")].map((m) => m.textContent) };
  });
  assert.equal(landing.gap, 110);
  assert.deepEqual(landing.marks, ["contract", "law"]);
  assert.equal(await page.textContent(".kb-back"), "‹ Back to results");
  await screenshot(page, "kb-viewer-en-light");
  await page.keyboard.press("Escape");
  await page.waitForSelector(".kb-results");
  await page.keyboard.press("Escape");
  await page.waitForSelector(".kb-panel", { state: "detached" });

  // remove a folder: the index and the records go, the list follows
  await openPanel(page);
  assert.equal(await page.$(".kb-job"), null, "a finished add's line went with the panel");
  // Tab stays inside the drawer
  for (let k = 0; k < 12; k++) {
    await page.keyboard.press("Tab");
    assert.equal(await page.evaluate(() => !!document.activeElement.closest(".kb-panel")), true, "Tab " + k);
  }
  await page.click('.kb-group[data-folder="Course/cases"] .kb-group-remove');
  assert.equal(
    await page.textContent(".kb-remove-text"),
    "Remove the folder “Course/cases” (2 files) from the knowledge base? (The original files on your computer are not touched.)",
  );
  // the question takes the focus; Escape leaves the question, not the drawer
  assert.equal(await page.evaluate(() => document.activeElement.classList.contains("kb-remove-cancel")), true);
  await page.keyboard.press("Escape");
  await page.waitForSelector(".kb-remove-bar", { state: "detached" });
  assert.equal(await page.locator(".kb-panel").count(), 1);
  await page.click('.kb-group[data-folder="Course/cases"] .kb-group-remove');
  await page.click(".kb-remove-ok");
  await page.waitForFunction(() => !document.querySelector('.kb-group[data-folder="Course/cases"]'));
  const left = await stored(page, "kb-index-v1.json");
  assert.deepEqual(left.map((x) => x.name).sort(), ["notes.md", "slides.pptx"]);
  const items = Object.keys((await fakeBridgeState(page)).appData).filter((n) => n.startsWith("kb-item"));
  assert.equal(items.length, 2);
  assert.deepEqual(page.pageErrors, []);
  await page.context().close();
});

// Every font (family, size, weight, style) text is laid out in under `selector`,
// with the kind of text drawn in it: plain ASCII, CJK, or each other character
// (a mark the first fonts may lack, looked up on its own).
const laidOutTypes = (page, selector) =>
  page.evaluate((sel) => {
    const kind = (ch) => (/[\p{Script=Han}\p{Script=Hiragana}\p{Script=Katakana}\u3000-\u303f\uff00-\uffef]/u.test(ch) ? "CJK" : /[\x21-\x7e]/.test(ch) ? "ASCII" : ch);
    const out = new Set();
    for (const el of document.querySelectorAll(sel)) {
      if (!el.getClientRects().length) continue;
      const own = [...el.childNodes].filter((n) => n.nodeType === Node.TEXT_NODE).map((n) => n.data).join("").replace(/\s/g, "");
      if (!own) continue;
      const cs = getComputedStyle(el);
      const font = [cs.fontFamily, cs.fontSize, cs.fontWeight, cs.fontStyle].join(" ");
      for (const ch of new Set(own)) out.add(font + " | " + kind(ch));
    }
    return [...out];
  }, selector);

for (const lang of ["en", "zh"]) {
  test(`the list's rows use no type the panel had not laid out when it opened (${lang}): the first row of an add looks up no font`, async () => {
    const page = await openApp(fake.ai, { lang });
    await openPanel(page);
    await page.waitForSelector(".kb-empty");
    const before = new Set(await laidOutTypes(page, ".kb-panel, .kb-panel *"));
    await page.setInputFiles(".kb-folder-input", course);
    await page.waitForSelector(".kb-job.done", { timeout: 60000 });
    await page.waitForSelector(".kb-list .kb-row");
    const rows = await laidOutTypes(page, ".kb-list *");
    assert.ok(rows.length > 0);
    assert.deepEqual(rows.filter((t) => !before.has(t)), []);
    assert.deepEqual(page.pageErrors, []);
    await page.context().close();
  });
}

test("a damaged list of files is copied aside, said so once, and starts again empty; Settings opened over the drawer keeps the keys", async () => {
  const page = await openApp(fake.ai, { files: { "kb-index-v1.json": '[{"id":"k1","name":"a.txt"' } });
  await openPanel(page);
  await page.waitForSelector(".kb-empty-title");
  assert.equal(await page.$(".kb-list-error"), null);
  assert.equal(await page.textContent(".kb-counts"), "0 files · 0 read");
  await page.waitForSelector(".record-damaged-notice");
  assert.equal(await page.locator(".record-damaged-notice").count(), 1, "told once");
  await screenshot(page, "kb-damaged-list-en-light");
  assert.match(
    await page.textContent(".record-damaged-notice"),
    /^The knowledge-base list was damaged and could not be used\. Its text is kept as a copy at \/.*\/kb-index-v1\.damaged-\d{4}-\d\d-\d\dT\d{4}\.json; Penmoor carries on with an empty one\./,
  );

  await page.click(".settings-btn");
  await page.waitForSelector(".st-panel");
  for (let k = 0; k < 4; k++) await page.keyboard.press("Tab");
  assert.equal(await page.evaluate(() => !!document.activeElement.closest(".st-panel")), true);
  await page.keyboard.press("Escape");
  await page.waitForSelector(".st-panel", { state: "detached" });
  assert.equal(await page.locator(".kb-panel").count(), 1, "Escape closed Settings only");
  const appData = (await fakeBridgeState(page)).appData;
  const copies = Object.entries(appData).filter(([name]) => name.startsWith("kb-index-v1.damaged-"));
  assert.deepEqual(copies.map(([, text]) => text), ['[{"id":"k1","name":"a.txt"'], "the damaged text is kept exactly");
  await page.context().close();
});

test("removing files while the list cannot be read, then while a write fails: the panel shows what was read less what was removed, and a removed file never comes back", async () => {
  const entry = (id) => ({ id, name: id + ".txt", folder: "", ext: "txt", chars: 5, bytes: 5, addedAt: 1 });
  const page = await openApp(fake.ai, { files: { "kb-index-v1.json": JSON.stringify(["x", "y", "z"].map(entry)) } });
  await page.clock.install();
  await openPanel(page);
  const rows = () => page.$$eval(".kb-list .kb-row", (els) => els.map((el) => el.dataset.id));
  const remove = async (id) => {
    await page.click(`.kb-row[data-id="${id}"] .kb-row-remove`);
    await page.click(".kb-remove-ok");
    await page.waitForSelector(`.kb-row[data-id="${id}"]`, { state: "detached" });
  };
  await page.waitForSelector('.kb-row[data-id="z"]');
  assert.deepEqual(await rows(), ["x", "y", "z"]);
  const fakeFs = (f) => page.evaluate(f);

  await fakeFs(() => window.__PENMOOR__.__fake.fail("fs.readTextFile", "Permission denied (os error 13)", { match: "kb-index" }));
  await remove("x");
  assert.deepEqual(await rows(), ["y", "z"], "the list is not emptied while it cannot be read");
  assert.equal(await page.textContent(".kb-counts"), "2 files · 0 read");
  await page.waitForSelector(".records-unsaved-notice");

  await fakeFs(() => {
    window.__PENMOOR__.__fake.clearFailures();
    window.__PENMOOR__.__fake.fail("fs.writeTextFile", "No space left on device (os error 28)", { match: "kb-index", times: 1 });
  });
  await remove("y");
  assert.deepEqual(await rows(), ["z"]);
  await screenshot(page, "kb-list-unsaved-en-light");

  // the half-minute retry writes what waited, and the list stays what the person left
  await page.clock.runFor(30_000);
  await page.waitForSelector(".records-unsaved-notice", { state: "detached" });
  assert.deepEqual((await stored(page, "kb-index-v1.json")).map((x) => x.id), ["z"]);
  assert.deepEqual(await rows(), ["z"], "a removed file never comes back");
  assert.equal(await page.textContent(".kb-counts"), "1 files · 0 read");
  assert.deepEqual(page.pageErrors, []);
  await page.context().close();
});

test("a damaged list of files that cannot be removed: said once, with why, copied once, and a file added later goes onto an empty list", async () => {
  const damaged = '[{"id":"k1","name":"a.txt"';
  const page = await openApp(fake.ai, {
    files: { "kb-index-v1.json": damaged },
    bridge: { fail: [{ op: "fs.remove", message: `cannot remove ${APP}/kb-index-v1.json: Operation not permitted`, match: "kb-index-v1.json" }] },
  });
  await page.clock.install();
  await openPanel(page);
  await page.waitForSelector(".kb-empty-title");
  await page.waitForSelector(".record-damaged-notice");
  assert.match(
    await page.textContent(".record-damaged-notice"),
    /^The knowledge-base list was damaged and could not be used\. Its text is kept as a copy at \/.*\/kb-index-v1\.damaged-\d{4}-\d\d-\d\dT\d{4}\.json, but the damaged record itself could not be set aside: cannot remove .*kb-index-v1\.json: Operation not permitted\. Penmoor carries on with an empty one and makes no further copy of it\./,
  );
  await screenshot(page, "kb-damaged-stuck-en-light");

  // minutes later a file is added: the damaged list is found again, not copied again, and written over
  await page.clock.runFor(5 * 60_000);
  await page.setInputFiles(".kb-file-input", join(FIX, "notes.md"));
  await page.waitForSelector('.kb-row:has-text("notes.md")');
  assert.deepEqual((await stored(page, "kb-index-v1.json")).map((x) => x.name), ["notes.md"]);
  const copies = Object.entries((await fakeBridgeState(page)).appData).filter(([name]) => name.startsWith("kb-index-v1.damaged-"));
  assert.deepEqual(copies.map(([, text]) => text), [damaged], "copied once, exactly");
  assert.equal(await page.locator(".record-damaged-notice").count(), 1, "said once");
  assert.deepEqual(page.pageErrors, []);
  await page.context().close();
});

test("a long text and a PDF go in through the worker beside the page, and the same without one", async () => {
  // long enough to cross in pieces both ways; Chinese, a surrogate pair and a word found only at the end
  const paras = Array.from({ length: 5000 }, (_, i) => `第${i}段：合同的解释 ${i} 𠀀 estoppel and waiver of the terms in paragraph ${i}, read as a whole.`);
  paras.push("The last paragraph names the zygomorphic clause.");
  const dir = join(folder, "long");
  mkdirSync(dir, { recursive: true });
  writeFileSync(join(dir, "long.txt"), paras.join("\n\n"));
  copyFileSync(join(ROOT, "tests/fixtures/import/judgment.pdf"), join(dir, "judgment.pdf"));
  // the page's own PDF library counts the documents it opens
  const countPdfs = `addEventListener("DOMContentLoaded", () => {
    window.__pdfOpened = 0;
    const watch = setInterval(() => {
      const lib = window.__pdfjsLib;
      if (!lib) return;
      clearInterval(watch);
      window.__pdfjsLib = { ...lib, getDocument: (src) => (window.__pdfOpened++, lib.getDocument(src)) };
    }, 5);
  });`;
  const results = [];
  const pdfTexts = [];
  for (const worker of [true, false]) {
    // without one: the knowledge base's worker cannot start (the PDF library keeps its own)
    const noKbWorker = `{ const Real = window.Worker; window.Worker = function (url, o) { if (String(url).includes("file-worker")) throw new Error("no worker"); return new Real(url, o); }; }`;
    const page = await openApp(fake.ai, { initScripts: worker ? [countPdfs] : [noKbWorker, countPdfs] });
    await openPanel(page);
    await page.waitForFunction(() => window.__pdfjsLib && window.__pdfOpened === 0);
    await page.setInputFiles(".kb-file-input", [join(dir, "long.txt"), join(dir, "judgment.pdf")]);
    await page.waitForSelector(".kb-job.done", { timeout: 60000 });
    assert.equal(await page.textContent(".kb-job.done .kb-job-text"), "Added 2.");
    assert.equal(await page.evaluate(() => window.__pdfOpened), worker ? 0 : 1, worker ? "the PDF was read in the worker" : "the PDF was read on the page");
    await page.fill(".kb-find-input", "zygomorphic");
    await page.waitForSelector(".kb-count");
    assert.equal(await page.textContent(".kb-count"), "1 places in 1 files");
    const state = await fakeBridgeState(page);
    const items = Object.entries(state.appData).filter(([n]) => n.startsWith("kb-item")).map(([, text]) => JSON.parse(text));
    const running = page.workers().some((w) => w.url().endsWith("/file-worker.js"));
    assert.equal(running, worker, "the worker runs only where the page can start one");
    results.push(items.find((x) => x.name === "long.txt").content);
    pdfTexts.push(items.find((x) => x.name === "judgment.pdf").content);
    // listed in the order added, each record under its own entry's id
    const index = JSON.parse(state.appData["kb-index-v1.json"]);
    assert.deepEqual(index.map((e) => e.name), ["long.txt", "judgment.pdf"]);
    assert.deepEqual(index.map((e) => items.find((x) => x.id === e.id).name), ["long.txt", "judgment.pdf"]);
    assert.deepEqual(page.pageErrors, []);
    await page.context().close();
  }
  assert.ok(results[0].length > 300000);
  assert.equal(results[0], plainTextOfBytes(readFileSync(join(dir, "long.txt"))), "the whole text is stored");
  assert.equal(results[0], results[1], "the stored text is the same either way");
  assert.ok(pdfTexts[0].length > 500);
  assert.equal(pdfTexts[0], pdfTexts[1], "the PDF's text too");
});

test("a Japanese manual whose fonts map through a standard character collection goes in with its words, and is found by them", async () => {
  const page = await openApp(fake.ai);
  await openPanel(page);
  await page.setInputFiles(".kb-file-input", join(FIX, "cmaps/developers-reference-ja.pdf"));
  await page.waitForSelector(".kb-job.done", { timeout: 60000 });
  assert.equal(await page.textContent(".kb-job.done .kb-job-text"), "Added 1.");
  const item = Object.entries((await fakeBridgeState(page)).appData).find(([n]) => n.startsWith("kb-item"));
  const content = JSON.parse(item[1]).content.replace(/\s+/g, "");
  for (const words of ["この文書が扱う範囲について", "メーリングリスト", "初めに明らかにしておきたいのですが、"]) assert.ok(content.includes(words), words);
  assert.ok(page.workers().some((w) => w.url().endsWith("/file-worker.js")), "read in the knowledge base's worker");
  await page.fill(".kb-find-input", "範囲について");
  await page.waitForSelector(".kb-count");
  assert.match(await page.textContent(".kb-count"), /^\d+ places in 1 files$/);
  await screenshot(page, "kb-japanese-manual");
  assert.deepEqual(page.pageErrors, []);
  await page.context().close();
});

test("PDFs in Russian and Korean go in, never skipped as damaged, and are found by their words", async () => {
  const page = await openApp(fake.ai);
  await openPanel(page);
  await page.setInputFiles(".kb-file-input", [join(FIX, "russian.pdf"), join(FIX, "korean.pdf")]);
  await page.waitForSelector(".kb-job.done", { timeout: 60000 });
  assert.equal(await page.textContent(".kb-job.done .kb-job-text"), "Added 2.");
  for (const words of ["доказательства", "전자 증거"]) {
    await page.fill(".kb-find-input", words);
    await page.waitForFunction((w) => document.querySelector(".kb-result") && document.querySelector(".kb-results").textContent.includes(w), words);
    assert.match(await page.textContent(".kb-count"), /^\d+ places in 1 files$/, words);
  }
  await screenshot(page, "kb-korean-found");
  assert.deepEqual(page.pageErrors, []);
  await page.context().close();
});

test("PDFs that would make the reader work without end are skipped with the reason; the add finishes and the next one goes in", async () => {
  const dir = join(folder, "bombs");
  mkdirSync(dir, { recursive: true });
  // the audit's files, and 20 MB of spaces packed with LZW (the page is read to its end otherwise)
  const hostile = [...pdfBombs(), pdfBombVariants().find((b) => b.name === "bomb-lzw.pdf")];
  const bombs = hostile.map((b) => {
    writeFileSync(join(dir, b.name), b.make());
    return join(dir, b.name);
  });
  writeFileSync(join(dir, "after.txt"), "The note added after the hostile files mentions the quokka clause.");
  writeFileSync(join(dir, "later.txt"), "A later add names the axolotl clause.");
  const page = await openApp(fake.ai);
  await openPanel(page);
  await page.setInputFiles(".kb-file-input", [...bombs, join(dir, "after.txt")]);
  // the page answers while the files are read
  assert.equal(await page.evaluate(() => 1 + 1), 2);
  await page.waitForSelector(".kb-job.done", { timeout: 60000 });
  assert.equal(await page.textContent(".kb-job.done .kb-job-text"), "Added 1. Skipped 4. ");
  await page.click(".kb-job-which");
  const skipped = await page.$$eval(".kb-skipped li", (els) => els.map((el) => el.textContent));
  assert.deepEqual(
    skipped,
    hostile.map((b) => b.name + " — it holds more than can be read here — split it into smaller files first"),
  );
  await screenshot(page, "kb-pdf-bombs-skipped");
  // the buttons came back: another add goes in
  assert.equal(await page.isDisabled(".kb-add-files"), false);
  await page.setInputFiles(".kb-file-input", join(dir, "later.txt"));
  await page.waitForFunction(() => document.querySelector(".kb-job.done .kb-job-text")?.textContent === "Added 1.");
  const index = await stored(page, "kb-index-v1.json");
  assert.deepEqual(index.map((x) => x.name), ["after.txt", "later.txt"]);
  assert.deepEqual(page.pageErrors, []);
  await page.context().close();
});

test("PDFs made where a count beside the PDF library would differ from it: each added with its text whole or skipped with the reason", async () => {
  const dir = join(folder, "hostile");
  mkdirSync(dir, { recursive: true });
  const set = pdfHostileSet();
  for (const file of set) writeFileSync(join(dir, file.name), file.make());
  const page = await openApp(fake.ai);
  await openPanel(page);
  await page.setInputFiles(".kb-file-input", set.map((file) => join(dir, file.name)));
  // the page answers while the files are read
  assert.equal(await page.evaluate(() => 1 + 1), 2);
  await page.waitForSelector(".kb-job.done", { timeout: 60000 });
  const read = set.filter((file) => file.shows);
  const refused = set.filter((file) => !file.shows);
  assert.equal(await page.textContent(".kb-job.done .kb-job-text"), `Added ${read.length}. Skipped ${refused.length}. `);
  await page.click(".kb-job-which");
  const skipped = await page.$$eval(".kb-skipped li", (els) => els.map((el) => el.textContent));
  assert.deepEqual(
    skipped,
    refused.map((file) => file.name + " — it holds more than can be read here — split it into smaller files first"),
  );
  const index = await stored(page, "kb-index-v1.json");
  assert.deepEqual(index.map((x) => x.name), read.map((file) => file.name));
  for (const [i, file] of read.entries()) assert.equal((await stored(page, `kb-item-v1_${index[i].id}.json`)).content, file.shows, file.how);
  assert.deepEqual(page.pageErrors, []);
  await page.context().close();
});

test("PDFs of a few bytes that would make the PDF library build or parse far more: each skipped as too large, the add goes on", async () => {
  const dir = join(folder, "library-work");
  mkdirSync(dir, { recursive: true });
  // the quick ones, and one refused only after the library has parsed as much as a document may
  const set = libraryWorkSet().filter((file) => !file.long || file.name === "form-drawn-packed.pdf");
  for (const file of set) writeFileSync(join(dir, file.name), file.make());
  writeFileSync(join(dir, "after.txt"), "The note added after them mentions the pangolin clause.");
  const page = await openApp(fake.ai);
  await openPanel(page);
  await page.setInputFiles(".kb-file-input", [...set.map((file) => join(dir, file.name)), join(dir, "after.txt")]);
  // the page answers while the files are read
  assert.equal(await page.evaluate(() => 1 + 1), 2);
  await page.waitForSelector(".kb-job.done", { timeout: 120000 });
  assert.equal(await page.textContent(".kb-job.done .kb-job-text"), `Added 1. Skipped ${set.length}. `);
  await page.click(".kb-job-which");
  assert.deepEqual(
    await page.$$eval(".kb-skipped li", (els) => els.map((el) => el.textContent)),
    set.map((file) => file.name + " — it holds more than can be read here — split it into smaller files first"),
  );
  await screenshot(page, "kb-pdf-library-work-skipped");
  assert.deepEqual((await stored(page, "kb-index-v1.json")).map((x) => x.name), ["after.txt"]);
  assert.deepEqual(page.pageErrors, []);
  await page.context().close();
});

// ---- asking -------------------------------------------------------------------------------

const FILE_A = { id: "fa", name: "Offer and acceptance.pdf", folder: "Contracts", ext: "pdf", chars: 300, bytes: 1000, addedAt: 1 };
const FILE_B = { id: "fb", name: "Tort notes.md", folder: "", ext: "md", chars: 200, bytes: 500, addedAt: 2 };
const seeded = {
  "kb-index-v1.json": JSON.stringify([FILE_A, FILE_B]),
  "kb-item-v1_fa.json": JSON.stringify({
    id: "fa",
    name: FILE_A.name,
    content:
      "An offer is a definite promise to be bound on specific terms, made with the intention that it becomes binding on acceptance.\n\n" +
      "Acceptance must mirror the offer exactly; a counter-offer rejects the original offer and cannot later be accepted.\n\n" +
      "Silence does not generally amount to acceptance, as the court held in Felthouse v Bindley.",
  }),
  "kb-item-v1_fb.json": JSON.stringify({ id: "fb", name: FILE_B.name, content: "Negligence needs a duty of care, its breach and damage that is not too remote, as the classic cases show." }),
  "read-session-index-v1.json": JSON.stringify([{ id: "r1", title: "合同法讲义", updatedAt: 5 }]),
  "read-session-v1_r1.json": JSON.stringify({ id: "r1", paras: ["要约是希望和他人订立合同的意思表示。", "承诺是受要约人同意要约的意思表示。"], customTitle: "合同法讲义", annotations: [], createdAt: 1, updatedAt: 5 }),
};

test("in the desktop program the shell picks the folder and the page reads it through the file service", async () => {
  const docs = "/home/person/Documents/Cases";
  const NOTES = "# Notes\n\nEstoppel by convention needs a shared assumption.";
  const page = await openApp(fake.ai, {
    bridge: {
      openDialog: [null, docs],
      files: {
        [docs + "/judgment.txt"]: CONTRACTS,
        [docs + "/2019/notes.md"]: NOTES,
        [docs + "/2019/old.doc"]: "an old Word file",
        [docs + "/.hidden.txt"]: "hidden",
        [docs + "/.git/config"]: "a hidden folder's file",
      },
    },
  });
  await openPanel(page);
  let chooser = false;
  page.on("filechooser", () => (chooser = true));
  // cancelled: nothing happens
  await page.click(".kb-add-folder");
  await page.waitForFunction(() => window.__PENMOOR__.__fake.snapshot().dialogs.length === 1);
  assert.equal(await page.$(".kb-job"), null);
  await page.click(".kb-add-folder");
  await page.waitForSelector(".kb-job.done", { timeout: 60000 });
  assert.equal(chooser, false, "the web view's own chooser is not used");
  assert.equal(await page.textContent(".kb-job.done .kb-job-text"), "Added 2. Skipped 1. ");
  await page.click(".kb-job-which");
  assert.deepEqual(await page.$$eval(".kb-skipped li", (els) => els.map((el) => el.textContent)), [
    "Cases/2019/old.doc — old Office format — save it as .docx / .pptx first",
  ]);
  const index = await stored(page, "kb-index-v1.json");
  assert.deepEqual(index.map((x) => [x.folder, x.name, x.bytes]), [
    ["Cases/2019", "notes.md", Buffer.byteLength(NOTES)],
    ["Cases", "judgment.txt", Buffer.byteLength(CONTRACTS)],
  ]);
  const dialogs = (await fakeBridgeState(page)).dialogs.filter((d) => d.kind === "open");
  assert.deepEqual(dialogs.map((d) => d.options.directory), [true, true]);
  await page.close();
});

test("asking: plan, answer citing excerpts, a citation opened, the answer found after closing and reopening", async () => {
  const ai = fake.ai;
  ai.reset();
  const page = await openApp(ai, { files: seeded });
  await openPanel(page);
  await page.click('.kb-tab:has-text("Ask the AI")');
  assert.equal(await page.evaluate(() => document.activeElement.classList.contains("lq-input")), true, "the box takes the focus");
  assert.equal(await page.textContent(".lq-empty"), "Questions you ask here are kept, so you can come back to the answers.");

  const hold = gate();
  ai.replyFor("anthropic", '{"terms": ["offer", "acceptance", "要约", "counter-offer"], "likely": [0, 7, "x"]}');
  ai.replyFor("anthropic", { steps: ['{"answer": "A counter-offer kills the offer [2]. ', { wait: hold }, 'Silence is not acceptance [3]; see also [9]."}'] });
  await page.fill(".lq-input", "What happens to an offer after a counter-offer?");
  await page.keyboard.press("Enter");
  await page.waitForFunction(() => /Writing the answer…/.test(document.querySelector(".lq-stage")?.textContent || ""));
  assert.equal(await page.isDisabled(".lq-input"), true);
  await ai.waitForRequests(2);
  const [plan, answer] = aiCalls(ai).slice(-2);
  assert.match(plan.system, /^You help search someone's personal knowledge base \(court judgments, statutes, course slides, papers, notes, articles\)\. /);
  assert.equal(plan.prompt, "QUESTION: What happens to an offer after a counter-offer?\n\nTITLES:\n[0] Offer and acceptance.pdf\n[1] Tort notes.md\n[2] 合同法讲义");
  assert.match(answer.system, /^Answer the person's question using ONLY the numbered excerpts/);
  assert.match(answer.system, / and more excerpts will be added\.$/);
  assert.match(answer.prompt, /^QUESTION: What happens to an offer after a counter-offer\?\n\nEXCERPTS:\n\[1\] Offer and acceptance\.pdf — paragraph \d+:\n/);
  await screenshot(page, "kb-ask-stage-en-light");

  // closed while the answer is on its way, opened again: the question is still running
  await page.click(".kb-close");
  await page.waitForSelector(".kb-panel", { state: "detached" });
  await openPanel(page);
  await page.click('.kb-tab:has-text("Ask the AI")');
  await page.waitForSelector(".lq-stage");
  hold.open();
  await page.waitForSelector(".lq-card");
  assert.equal(await page.$(".lq-stage"), null);
  assert.equal(await page.inputValue(".lq-input"), "", "the box is emptied");
  const history = await stored(page, "library-qa-v1.json");
  assert.equal(history.length, 1);
  assert.equal(history[0].q, "What happens to an offer after a counter-offer?");
  assert.deepEqual(history[0].sources.map((s) => s.n), [2, 3]);
  assert.deepEqual(await page.$$eval(".lq-card .lq-cite", (els) => els.map((el) => el.textContent)), ["2", "3"]);
  assert.match(await page.textContent(".lq-answer"), /see also \[9\]\.$/, "a marker naming no excerpt stays text");
  await screenshot(page, "kb-ask-en-light");

  // a citation opens its passage in the viewer
  const cited = history[0].sources[0];
  await page.click(".lq-card .lq-cite >> nth=0");
  await page.waitForSelector(".kb-viewer .kb-para.landing");
  assert.equal(await page.getAttribute(".kb-para.landing", "data-para"), String(cited.para));
  assert.equal(await page.textContent(".kb-view-title"), cited.title);
  await page.keyboard.press("Escape");

  // a refused key: the key test's hint in front of the service's words
  ai.replyFor("anthropic", { status: 401, error: "invalid x-api-key" }, { status: 401, error: "invalid x-api-key" });
  await page.fill(".lq-input", "Is silence acceptance?");
  await page.keyboard.press("Enter");
  await page.waitForSelector(".lq-error");
  assert.match(await page.textContent(".lq-error"), /^Couldn’t answer: The key isn’t accepted — copy it again, whole\. \(.*invalid x-api-key.*\)$/);

  // no key: the hint, no call
  const calls = aiCalls(ai).length;
  await page.evaluate(() => localStorage.setItem("pm:collaborators", JSON.stringify([{ id: "x", providerId: "anthropic", modelId: "m", apiKey: "", enabled: true }])));
  await page.fill(".lq-input", "Anything?");
  await page.click(".pm-send-in");
  await page.waitForFunction(() => /Add an API key/.test(document.querySelector(".lq-error")?.textContent || ""));
  assert.equal(await page.textContent(".lq-error"), "Add an API key in Settings (⚙ at the top right) first.");
  assert.equal(aiCalls(ai).length, calls);
  assert.deepEqual(page.pageErrors, []);
  await page.context().close();
});

test("Chinese at night: list, find, viewer and ask tab", async () => {
  const ai = fake.ai;
  ai.reset();
  const qa = [{ id: "q1", q: "要约什么时候失效？", answer: "反要约会让原要约失效 [1]。\n沉默一般不算承诺 [2]。", sources: [
    { n: 1, kind: "read", docId: "r1", title: "合同法讲义", para: 0, snippet: "要约是希望和他人订立合同的意思表示。" },
    { n: 2, kind: "file", docId: "fa", title: "Offer and acceptance.pdf", para: 2, snippet: "Silence does not generally amount to acceptance…" },
  ], at: 1 }];
  const page = await openApp(ai, { lang: "zh", colorScheme: "dark", files: { ...seeded, "library-qa-v1.json": JSON.stringify(qa) } });
  await openPanel(page);
  await page.waitForSelector(".kb-row");
  assert.equal(await page.textContent(".kb-counts"), "2 份材料 · 共读 1 篇");
  await screenshot(page, "kb-list-zh-dark");
  await page.fill(".kb-find-input", "要约");
  await page.waitForSelector(".kb-result");
  assert.equal(await page.textContent(".kb-count"), "1 份材料里找到 2 处");
  await screenshot(page, "kb-find-zh-dark");
  await page.click(".kb-result-title");
  await page.waitForSelector(".kb-viewer");
  assert.equal(await page.textContent(".kb-open-read"), "在共读里打开");
  await screenshot(page, "kb-viewer-zh-dark");
  await page.keyboard.press("Escape");
  await page.click('.kb-tab:has-text("问 AI")');
  await page.waitForSelector(".lq-card");
  await screenshot(page, "kb-ask-zh-dark");
  await page.click(".lq-delete");
  await page.waitForSelector(".lq-empty");
  assert.deepEqual(await stored(page, "library-qa-v1.json"), []);
  assert.deepEqual(page.pageErrors, []);
  await page.context().close();
});

test("a Think answer that looked in the knowledge base shows the notice, which opens its passage", async () => {
  const ai = fake.ai;
  ai.reset();
  const page = await openApp(ai, { mode: "think", files: seeded });
  await page.waitForSelector(".tk-app");
  ai.replyFor("anthropic", '{"searchKB": "counter-offer, 反要约"}', '{"reply": "A counter-offer ends the first offer.", "note": null}');
  await startTopic(page, "Can I still accept after I made a counter-offer?");
  await page.waitForSelector(".pm-notice-link");
  // the notice goes up between the two calls: wait for the second to arrive
  await ai.waitForRequests(2);
  const [first, second] = aiCalls(ai).slice(-2);
  assert.match(first.system, /\n\nThe person keeps a knowledge base — .*: 2 files \(folders: Contracts 1, — 1\) and 1 articles read in this app\. Titles: Offer and acceptance; Tort notes; 合同法讲义\. /);
  assert.doesNotMatch(second.system, /keeps a knowledge base/);
  assert.match(second.prompt, /\n\n---\nKNOWLEDGE BASE — passages found for "counter-offer, 反要约":\n\[《Offer and acceptance\.pdf》 ¶2\]\nAcceptance must mirror/);
  assert.equal(await page.textContent(".pm-notice-text"), "Ada looked in the knowledge base: 《Offer and acceptance》, 《合同法讲义》");
  await page.click(".pm-notice-link >> nth=0");
  await page.waitForSelector(".kb-viewer .kb-para.landing");
  assert.equal(await page.getAttribute(".kb-para.landing", "data-para"), "1");
  assert.deepEqual(await page.$$eval(".kb-para.landing .kb-mark", (els) => els.map((m) => m.textContent.toLowerCase())), ["counter-offer"]);
  assert.deepEqual(page.pageErrors, []);
  await page.context().close();
});
