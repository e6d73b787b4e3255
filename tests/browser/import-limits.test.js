// Files a person picks that are too large, or are no text at all, in Read's and
// Write's imports: refused with the importer's own reason, the page unharmed;
// a long text (100,000 paragraphs) still goes in.
import { test, after } from "node:test";
import assert from "node:assert/strict";
import { mkdtempSync, writeFileSync, truncateSync, rmSync } from "node:fs";
import { join } from "node:path";
import { tmpdir } from "node:os";
import { appUnderTest } from "../support/browser.js";
import { fakeBridgeState } from "../support/fake-bridge.js";
import { openRead } from "./read-harness.js";
import { openWrite, storedWrite } from "./write-support.js";

const app = appUnderTest();
const dir = mkdtempSync(join(tmpdir(), "import-limits-"));
after(() => rmSync(dir, { recursive: true, force: true }));

// 50 MB: a sparse file, refused by its size before a byte is read
const HUGE = join(dir, "huge.txt");
writeFileSync(HUGE, "");
truncateSync(HUGE, 50 * 1024 * 1024);

// A PDF and a Word file of 150 MB, sparse too
const BIG_PDF = join(dir, "scans.pdf");
const BIG_DOCX = join(dir, "album.docx");
for (const f of [BIG_PDF, BIG_DOCX]) {
  writeFileSync(f, "");
  truncateSync(f, 150 * 1024 * 1024);
}

// 100,000 short paragraphs, about 5.5 MB
const PARAS = 100000;
const LONG = join(dir, "long.txt");
writeFileSync(LONG, Array.from({ length: PARAS }, (_, i) => `Paragraph ${i + 1} of a very long text, one line each.`).join("\n\n") + "\n");

// A real PNG picture (signature, header, one row of pixels, end) and random bytes named .png
const PNG = Buffer.from(
  "89504e470d0a1a0a0000000d49484452000000010000000108060000001f15c4890000000d4944415478da63f8cfc0f01f0005000201a2b1f5a10000000049454e44ae426082",
  "hex",
);
let seed = 7;
const NOISE = Buffer.from(Array.from({ length: 4096 }, () => ((seed = (seed * 1103515245 + 12345) % 2 ** 31) >> 16) & 255));

const TOO_LARGE = "it holds more than can be read here — split it into smaller files first.";
const NOT_TEXT = "this kind of file can’t be read.";

const chooseRead = (page, file) => page.setInputFiles(".rd-file-input", file);

test("Read: a 50 MB text, pictures and a 150 MB PDF or Word file are refused with the importer's reason; the box keeps its text", async () => {
  const page = await openRead(app);
  await page.fill(".rd-import-box", "Kept as it was.");
  // (in turns, so each reason replaces a different one)
  const cases = [
    [{ name: "photo.png", mimeType: "image/png", buffer: PNG }, NOT_TEXT],
    [HUGE, TOO_LARGE],
    [{ name: "noise.png", mimeType: "image/png", buffer: NOISE }, NOT_TEXT],
    [HUGE, TOO_LARGE],
    [{ name: "photo-renamed.txt", mimeType: "text/plain", buffer: PNG }, NOT_TEXT],
    [BIG_PDF, TOO_LARGE, "Could not read that PDF: "],
    [BIG_DOCX, TOO_LARGE, "Could not read that Word document: "],
  ];
  for (const [file, reason, lead = "Could not read that file: "] of cases) {
    await chooseRead(page, file);
    const line = lead + reason;
    await page.waitForFunction((t) => document.querySelector(".rd-import-error")?.textContent === t, line);
    assert.equal(await page.inputValue(".rd-import-box"), "Kept as it was.");
  }

  // with an empty box, "Start reading" stays off after a picture
  await page.fill(".rd-import-box", "");
  await chooseRead(page, { name: "photo.png", mimeType: "image/png", buffer: PNG });
  await page.waitForSelector(".rd-import-error");
  assert.equal(await page.isDisabled(".rd-start"), true);
  await page.close();
});

test("Read: typing in the box holding a long text leaves the box's own text alone; a file's text still fills it", async () => {
  const page = await openRead(app);
  const long = "A long pasted article, line after line of it.\n".repeat(1900);
  await page.fill(".rd-import-box", long);
  // What a key costs beyond the engine's own edit: the box's default text
  // (its children) written again, the whole article each time.
  await page.evaluate(() => {
    const box = document.querySelector(".rd-import-box");
    window.__rewrites = 0;
    new MutationObserver((records) => (window.__rewrites += records.length)).observe(box, { childList: true, characterData: true, subtree: true });
  });
  await page.focus(".rd-import-box");
  await page.keyboard.press("End");
  await page.keyboard.type("The end.");
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0))));
  assert.equal(await page.evaluate(() => window.__rewrites), 0, "no key writes the article into the box again");
  assert.ok((await page.inputValue(".rd-import-box")).endsWith("The end."));
  assert.equal(await page.isDisabled(".rd-start"), false);

  // the text a file brings replaces the box's, and an emptied box has nothing to start
  await chooseRead(page, { name: "short.txt", mimeType: "text/plain", buffer: Buffer.from("A short text from a file.") });
  await page.waitForFunction(() => document.querySelector(".rd-import-box")?.value === "A short text from a file.");
  await page.fill(".rd-import-box", "");
  assert.equal(await page.isDisabled(".rd-start"), true);
  await page.close();
});

test("Read in Chinese: the same reasons in Chinese", async () => {
  const page = await openRead(app, { "pm:app-mode": "read", "pm:ui-lang": "zh" });
  await chooseRead(page, { name: "noise.png", mimeType: "image/png", buffer: NOISE });
  await page.waitForSelector(".rd-import-error");
  assert.equal(await page.locator(".rd-import-error").innerText(), "读不了这个文件：这种格式读不了。");
  await chooseRead(page, HUGE);
  await page.waitForFunction(() => document.querySelector(".rd-import-error")?.textContent.includes("拆"));
  assert.equal(await page.locator(".rd-import-error").innerText(), "读不了这个文件：内容太多，这里读不了 —— 先拆成几个小文件再放。");
  await page.close();
});

test("Read: a text of 100,000 paragraphs is held beside the box and read whole", async () => {
  // inside the desktop program's store (a browser's local storage holds no reading this long)
  const page = await openRead(app, { "pm:app-mode": "read" }, { bridge: true });
  await chooseRead(page, LONG);
  await page.waitForSelector(".rd-import-held", { timeout: 60000 });
  assert.equal(await page.$(".rd-import-box"), null, "no text box laid out around megabytes");
  assert.match(await page.locator(".rd-import-held-line").innerText(), /“long\.txt” is too long to show in the box \(100,000 paragraphs\)/);
  assert.match(await page.locator(".rd-import-held-preview").innerText(), /^Paragraph 1 of a very long text/);
  assert.equal(await page.isDisabled(".rd-start"), false);

  // the page answers while it is held
  assert.equal(await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => r(1)))), 1);

  await page.click(".rd-start");
  await page.waitForSelector(".rd-reading", { timeout: 60000 });
  const shown = await page.$$eval(".rd-article .rd-para", (els) => els.map((el) => el.textContent));
  assert.deepEqual(shown, ["Paragraph 1 of a very long text, one line each.", "Paragraph 2 of a very long text, one line each."]);
  let session;
  for (let tries = 0; !session && tries < 50; tries++) {
    const { files } = await fakeBridgeState(page);
    const found = Object.entries(files).find(([path, text]) => /read-session-v1/.test(path) && text.startsWith('{"id"'));
    if (found) session = JSON.parse(found[1]);
    else await new Promise((r) => setTimeout(r, 200));
  }
  assert.ok(session, "the reading is stored");
  assert.equal(session.paras.length, PARAS);
  assert.equal(session.paras[PARAS - 1], `Paragraph ${PARAS} of a very long text, one line each.`);

  // "Clear" lets a held text go and brings the box back
  await page.click(".rd-new-article");
  await chooseRead(page, LONG);
  await page.waitForSelector(".rd-import-held", { timeout: 60000 });
  await page.click(".rd-import-held-clear");
  assert.equal(await page.inputValue(".rd-import-box"), "");
  assert.equal(await page.isDisabled(".rd-start"), true);
  await page.close();
});

test("Read: a file chosen while a long text is held, then \"Clear\" before it is read: the importer is free again", async () => {
  const page = await openRead(app, { "pm:app-mode": "read" }, { bridge: true });
  // a disk that takes its time: "slow.txt" is read only when the test lets it
  await page.evaluate(() => {
    const read = File.prototype.arrayBuffer;
    let letGo;
    window.__slowRead = new Promise((r) => (letGo = r));
    window.__letRead = letGo;
    File.prototype.arrayBuffer = async function () {
      if (this.name === "slow.txt") await window.__slowRead;
      return read.call(this);
    };
  });
  await chooseRead(page, LONG);
  await page.waitForSelector(".rd-import-held", { timeout: 60000 });
  await chooseRead(page, { name: "slow.txt", mimeType: "text/plain", buffer: Buffer.from("A later text.") });
  await page.waitForSelector(".rd-choose-file:disabled");
  await page.click(".rd-import-held-clear");
  assert.equal(await page.isDisabled(".rd-choose-file"), false, "the chooser is free once the held text is let go");
  // the file read after all changes nothing, and another one goes in
  await page.evaluate(() => window.__letRead());
  await page.waitForTimeout(300);
  assert.equal(await page.inputValue(".rd-import-box"), "");
  await chooseRead(page, { name: "next.txt", mimeType: "text/plain", buffer: Buffer.from("The next text.") });
  await page.waitForFunction(() => document.querySelector(".rd-import-box")?.value === "The next text.");
  assert.equal(await page.isDisabled(".rd-choose-file"), false);
  await page.close();
});

const pickWrite = (page, file) => page.setInputFiles(".wr-picker .wr-file-input", file);

test("Write: a 50 MB text, pictures named .txt and a 150 MB Word file are refused; the picker stays", async () => {
  const page = await openWrite(app);
  const cases = [
    [{ name: "photo.txt", mimeType: "text/plain", buffer: PNG }, NOT_TEXT],
    [HUGE, TOO_LARGE],
    [{ name: "noise.txt", mimeType: "text/plain", buffer: NOISE }, NOT_TEXT],
    [BIG_DOCX, TOO_LARGE],
  ];
  for (const [file, reason] of cases) {
    await pickWrite(page, file);
    const line = "Could not read that file: " + reason;
    await page.waitForFunction((t) => document.querySelector(".wr-import-error")?.textContent === t, line);
    assert.ok(await page.locator(".wr-picker").isVisible());
  }
  await page.close();
});

test("Write: a text of 100,000 paragraphs becomes a document of its opening, and says so", async () => {
  const page = await openWrite(app);
  await pickWrite(page, LONG);
  await page.waitForSelector(".wr-import-note", { timeout: 60000 });
  assert.equal(await page.locator(".wr-import-note").innerText(), "“long.txt” is very long — kept its first 200k characters. ✕");
  const s = await storedWrite(page);
  const html = s.docs[s.current].doc.sections[0].text;
  assert.ok(html.startsWith("<p>Paragraph 1 of a very long text, one line each.</p><p>Paragraph 2 "), html.slice(0, 80));
  assert.ok(html.endsWith(" one line each.</p>"), "cut at a paragraph's end");
  const kept = html.split("</p>").length - 1;
  assert.ok(kept > 3000 && kept < 4000, String(kept));

  // typing goes in and is saved
  const box = page.locator(".wr-section .wr-box");
  await box.click({ position: { x: 30, y: 8 } });
  await page.keyboard.type("Typed. ");
  await page.waitForFunction(() => document.querySelector(".wr-section .wr-box").textContent.includes("Typed. "));
  await page.click(".wr-import-note button");
  assert.equal(await page.$(".wr-import-note"), null);
  await page.close();
});
