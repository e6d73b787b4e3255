// Read mode's importer and tidy-up screen, as a person gets an article in:
// pasted and tidied, or taken from a PDF or Word file.
import { test, after } from "node:test";
import assert from "node:assert/strict";
import { join } from "node:path";
import { mkdtempSync, writeFileSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { fixtureBytes } from "../support/import/fixtures.js";
import { pdfBombs, pdfBombVariants, pdfHostileSet, fontFace, makeFontPdf } from "../support/import/make-pdf.js";
import { nodePdfLib } from "../support/import/pdf-library.js";
import { libraryWorkSet } from "../fixtures/import/hostile/make-hostile.js";
import { pdfLinesToArticle, readPdfPageLines } from "../../web/import/pdf/index.js";
import { appUnderTest, screenshot } from "../support/browser.js";
import { ROOT } from "../../scripts/bundle.mjs";
import { openRead, stored, readingKey } from "./read-harness.js";

const app = appUnderTest();
const FIXTURES = join(ROOT, "tests/fixtures/import");

const tidyTexts = (page) => page.$$eval(".rd-tidy-para .rd-tidy-text-view", (els) => els.map((el) => el.textContent));
const hoverTool = async (page, i, label) => {
  await page.hover(`.rd-tidy-para[data-index="${i}"] .rd-tidy-text-view`);
  await page.click(`.rd-tidy-para[data-index="${i}"] .rd-tidy-tools button:text-is("${label}")`);
};

test("paste, tidy (split, merge up, heading, undo), start reading with a paragraph still open", async () => {
  const page = await openRead(app);
  assert.equal(await page.isDisabled(".rd-start"), true, "nothing to start with a blank box");
  await page.fill(".rd-import-box", "Alpha one is here.\n\nBeta two is here. And more.\n\nGamma three ends.");
  await page.click(".rd-open-tidy");
  assert.equal(await page.textContent(".rd-tidy-count"), "3 paragraphs");
  assert.equal(await page.isDisabled(".rd-tidy-undo"), true);

  // split: a blank line in the editor makes two paragraphs of the same style
  await page.click('.rd-tidy-para[data-index="1"] .rd-tidy-text-view');
  await page.fill(".rd-tidy-text", "Beta two is here.\n\nAnd more.");
  await page.keyboard.press("Control+Enter");
  assert.deepEqual(await tidyTexts(page), ["Alpha one is here.", "Beta two is here.", "And more.", "Gamma three ends."]);

  await hoverTool(page, 2, "Merge up");
  assert.deepEqual(await tidyTexts(page), ["Alpha one is here.", "Beta two is here. And more.", "Gamma three ends."]);
  await hoverTool(page, 0, "Heading");
  assert.equal(await page.getAttribute('.rd-tidy-para[data-index="0"] .rd-tidy-text-view', "class"), "rd-para rd-tidy-text-view st-h2");
  await screenshot(page, "read-tidy-en");

  await page.click(".rd-tidy-undo");
  assert.equal(await page.getAttribute('.rd-tidy-para[data-index="0"] .rd-tidy-text-view', "class"), "rd-para rd-tidy-text-view");
  await page.mouse.move(5, 400);
  await page.keyboard.press("Control+z");
  assert.equal((await tidyTexts(page)).length, 4, "Ctrl+Z with no paragraph open undoes the merge");

  // with a paragraph open, Ctrl+Z belongs to the editor
  await page.click('.rd-tidy-para[data-index="0"] .rd-tidy-text-view');
  await page.fill(".rd-tidy-text", "Alpha one, edited.");
  await page.keyboard.press("Control+z");
  await page.fill(".rd-tidy-text", "Alpha one, edited.");
  assert.equal(await page.textContent(".rd-tidy-count"), "4 paragraphs");
  assert.equal(await page.isVisible(".rd-tidy-text"), true);

  await page.click(".rd-start");
  await page.waitForSelector(".rd-reading");
  const shown = () => page.$$eval(".rd-article .rd-para", (els) => els.map((el) => el.textContent));
  assert.deepEqual(await shown(), ["Alpha one, edited.", "Beta two is here."], "the open paragraph's text is kept; two shown");
  await page.click(".rd-continue");
  await page.click(".rd-continue");
  assert.equal((await shown()).length, 4);
  assert.equal(await page.textContent(".rd-end"), "End of article.");

  await page.click(".rd-library-btn");
  assert.equal(await page.textContent(".rd-library-row .rd-library-name"), "Alpha one, edited.");
  const index = await stored(page, "pm:read-session-index-v1");
  const session = await stored(page, readingKey(index[0].id));
  assert.deepEqual(session.paras, ["Alpha one, edited.", "Beta two is here.", "And more.", "Gamma three ends."]);
  assert.equal(session.paraStyles, undefined, "all body: no styles stored");
  assert.equal(await stored(page, readingKey(index[0].id) + ":chat"), undefined);
  assert.deepEqual(page.pageErrors, []);
  await page.context().close();
});

test("a long draft draws its top first and every paragraph after, in order, and edits far down land where they belong", async () => {
  const page = await openRead(app);
  const paras = Array.from({ length: 700 }, (_, i) => `Paragraph number ${i + 1} of the long draft.`);
  await page.fill(".rd-import-box", paras.join("\n\n"));
  await page.click(".rd-open-tidy");
  assert.equal(await page.textContent(".rd-tidy-count"), "700 paragraphs");
  await page.waitForFunction(() => document.querySelectorAll(".rd-tidy-para").length === 700 && !document.querySelector(".rd-tidy-rest"));
  assert.deepEqual(await tidyTexts(page), paras);
  await page.click('.rd-tidy-para[data-index="650"] .rd-tidy-text-view');
  await page.fill(".rd-tidy-text", "Paragraph 651, edited.");
  await page.keyboard.press("Control+Enter");
  const after = await tidyTexts(page);
  assert.equal(after.length, 700);
  assert.equal(after[650], "Paragraph 651, edited.");
  assert.equal(after[649], paras[649]);
  assert.deepEqual(page.pageErrors, []);
  await page.context().close();
});

test("files: a PDF, then a scanned PDF that keeps the box, its title and styles, then Word", async () => {
  const page = await openRead(app);
  const choose = (name) => page.setInputFiles(".rd-file-input", join(FIXTURES, name));

  await choose("report.docx");
  await page.waitForFunction(() => document.querySelector(".rd-import-box").value.startsWith("Quarterly Review"));
  const docxText = await page.inputValue(".rd-import-box");
  assert.equal(await page.$(".rd-import-error"), null);

  await choose("scan.pdf");
  await page.waitForSelector(".rd-import-error");
  assert.equal(
    await page.textContent(".rd-import-error"),
    "Could not find any text in that PDF — it may be a scanned image without a text layer.",
  );
  assert.equal(await page.inputValue(".rd-import-box"), docxText, "the box keeps what it held");

  // a Word or text file that fails changes nothing but the error line either
  const failing = [
    [{ name: "broken.docx", mimeType: "", buffer: Buffer.from("PK this is no zip archive") }, "Could not read that Word document: "],
    [{ name: "empty.txt", mimeType: "text/plain", buffer: Buffer.from(" \n\n") }, "That text file appears to be empty."],
  ];
  for (const [file, line] of failing) {
    await page.setInputFiles(".rd-file-input", file);
    await page.waitForFunction((t) => document.querySelector(".rd-import-error")?.textContent.startsWith(t), line);
    assert.equal(await page.inputValue(".rd-import-box"), docxText, file.name + ": the box keeps what it held");
  }

  await page.click(".rd-start");
  await page.waitForSelector(".rd-reading");
  const index = await stored(page, "pm:read-session-index-v1");
  const fromWord = await stored(page, readingKey(index[0].id));
  assert.equal(fromWord.customTitle, "Quarterly Review of the Records Office", "the Word file's title survived the failed imports");
  assert.ok(fromWord.paraStyles && fromWord.paraStyles.includes("h2"), "and its styles");

  await page.click(".rd-new-article");
  await choose("judgment.pdf");
  await page.waitForFunction(() => document.querySelector(".rd-import-box").value.includes("Harlow v Minet"));
  assert.equal(await page.$(".rd-import-error"), null);
  await page.click(".rd-start");
  await page.waitForFunction(() => document.querySelector(".rd-title")?.textContent !== "Quarterly Review of the Records Office");
  const judgment = await stored(page, readingKey((await stored(page, "pm:read-session-index-v1"))[0].id));
  assert.ok(judgment.paras.includes("Harlow v Minet"));
  assert.equal(judgment.customTitle, null, "this PDF has no title of its own");

  await page.click(".rd-new-article");
  await choose("plain.docx");
  await page.waitForFunction(() => document.querySelector(".rd-import-box").value.trim().length > 0);
  assert.equal(await page.$(".rd-import-error"), null);
  await screenshot(page, "read-importer-en");
  assert.deepEqual(page.pageErrors, []);
  await page.context().close();
});

test("a Chinese manual from PDF: its numbered headings are drawn as headings and its list items stand apart", async () => {
  const page = await openRead(app);
  await page.setInputFiles(".rd-file-input", join(FIXTURES, "papers/ctex-manual.pdf"));
  await page.waitForFunction(() => document.querySelector(".rd-import-box").value.includes("选项"));
  assert.equal(await page.$(".rd-import-error"), null);
  await page.click(".rd-open-tidy");
  await page.waitForSelector(".rd-tidy-para");
  const headings = await page.$$eval(".rd-tidy-text-view.st-h2", (els) => els.map((el) => el.textContent));
  for (const h of ["1选项", "1.1常用选项", "2文件", "2.1配置文件", "4说明"]) assert.ok(headings.includes(h), h);
  const texts = await tidyTexts(page);
  for (const item of ["-v, –verbose：打印详细的警告消息。", "-q, –quiet：不打印任何消息。", "/var/run/utmp：当前登录会话的列表。", "/etc/passwd：用户账户信息。"]) {
    assert.ok(texts.includes(item), item);
  }
  // Drawn as a heading: larger and bold, not the body's type.
  const [heading, body] = await page.$$eval([".rd-tidy-text-view.st-h2", ".rd-tidy-text-view:not([class*='st-'])"].join(","), (els) => {
    const h = els.find((el) => el.classList.contains("st-h2"));
    const b = els.find((el) => !el.className.includes("st-"));
    return [h, b].map((el) => { const s = getComputedStyle(el); return { size: parseFloat(s.fontSize), weight: Number(s.fontWeight) }; });
  });
  assert.ok(heading.size > body.size && heading.weight >= 600, JSON.stringify([heading, body]));
  await page.hover(".rd-tidy-text-view.st-h2");
  await screenshot(page, "read-importer-chinese-manual");
  assert.deepEqual(page.pageErrors, []);
  await page.context().close();
});

test("a Russian and a Korean article from PDF: no damaged-text warning, the title and the numbered heading drawn as such", async () => {
  for (const [name, title, heading, shot] of [
    ["russian.pdf", "Электронные доказательства в гражданском процессе", "1. Введение", "read-importer-russian"],
    ["korean.pdf", "민사 소송에서 전자 증거의 심사", "1. 서론", "read-importer-korean"],
  ]) {
    const page = await openRead(app);
    await page.setInputFiles(".rd-file-input", join(FIXTURES, name));
    await page.waitForFunction((t) => document.querySelector(".rd-import-box").value.startsWith(t), title);
    assert.equal(await page.$(".rd-import-error"), null, name + ": no damaged-text warning");
    await page.click(".rd-open-tidy");
    await page.waitForSelector(".rd-tidy-para");
    const styled = (cls) => page.$$eval(`.rd-tidy-text-view.${cls}`, (els) => els.map((el) => el.textContent));
    assert.deepEqual(await styled("st-h1"), [title], name);
    assert.deepEqual(await styled("st-h2"), [heading], name);
    assert.equal((await tidyTexts(page)).length, 4, name + ": the two paragraphs stand apart");
    await screenshot(page, shot);
    assert.deepEqual(page.pageErrors, []);
    await page.context().close();
  }
});

test("a Japanese manual whose fonts map through a standard character collection: its words reach the box, the map fetched once and only then", async () => {
  const page = await openRead(app);
  // every request of the page and its workers for the PDF library's data files
  const fetched = [];
  page.context().on("request", (r) => {
    const path = new URL(r.url()).pathname;
    if (/^\/vendor\/pdfjs\/(cmaps|standard_fonts)\//.test(path)) fetched.push(path);
  });
  // A PDF in Latin fonts asks for none.
  await page.setInputFiles(".rd-file-input", join(FIXTURES, "judgment.pdf"));
  await page.waitForFunction(() => document.querySelector(".rd-import-box").value.includes("Harlow v Minet"));
  assert.deepEqual(fetched, []);

  await page.setInputFiles(".rd-file-input", join(FIXTURES, "cmaps/developers-reference-ja.pdf"));
  await page.waitForFunction(() => document.querySelector(".rd-import-box").value.includes("さあ、はじめよう"));
  const box = (await page.inputValue(".rd-import-box")).replace(/\s+/g, "");
  for (const words of ["目次", "第1章この文書が扱う範囲について", "Debianメンター(mentors)とスポンサー(sponsors)について", "初めに明らかにしておきたいのですが、"]) {
    assert.ok(box.includes(words), words);
  }
  assert.equal(await page.$(".rd-import-error"), null, "no damaged-text warning");
  assert.deepEqual(fetched, ["/vendor/pdfjs/cmaps/Adobe-Japan1-UCS2.bcmap"]);
  await page.click(".rd-open-tidy");
  await page.waitForSelector(".rd-tidy-para");
  await screenshot(page, "read-importer-japanese-manual");
  assert.deepEqual(page.pageErrors, []);
  await page.context().close();
});

test("a paper with an article-information column beside its abstract and bold run-in subheadings: each stands apart", async () => {
  const page = await openRead(app);
  await page.setInputFiles(".rd-file-input", join(FIXTURES, "papers/article-info-paper.pdf"));
  await page.waitForFunction(() => document.querySelector(".rd-import-box").value.includes("Nitrite determination"));
  assert.equal(await page.$(".rd-import-error"), null);
  await page.click(".rd-open-tidy");
  await page.waitForSelector(".rd-tidy-para");
  const texts = await tidyTexts(page);
  assert.ok(texts.includes("Keywords: Solar cell Conversion efficiency Thin film Documentation licence"), texts.slice(0, 6).join("\n"));
  assert.ok(texts.some((t) => t.startsWith("The energy conversion efficiency of a thin film cell")));
  const headings = await page.$$eval(".rd-tidy-text-view.st-h2", (els) => els.map((el) => el.textContent));
  for (const h of ["article info", "Nitrite determination", "Copying in quantity", "Termination"]) assert.ok(headings.includes(h), h);
  const next = texts[texts.indexOf("Nitrite determination") + 1];
  assert.ok(next.startsWith("A ”Secondary Section” is a named appendix"), next);
  await page.hover(".rd-tidy-text-view.st-h2");
  await screenshot(page, "read-importer-article-info");
  assert.deepEqual(page.pageErrors, []);
  await page.context().close();
});

test("PDFs that would make the reader work without end are refused, and the page stays usable", async () => {
  const dir = mkdtempSync(join(tmpdir(), "read-bombs-"));
  after(() => rmSync(dir, { recursive: true, force: true }));
  const page = await openRead(app);
  // the audit's files, and 20 MB of spaces packed with LZW (the page is read to its end otherwise)
  for (const bomb of [...pdfBombs(), pdfBombVariants().find((b) => b.name === "bomb-lzw.pdf")]) {
    const path = join(dir, bomb.name);
    writeFileSync(path, bomb.make());
    await page.fill(".rd-import-box", "");
    await page.setInputFiles(".rd-file-input", path);
    // the page answers while the file is read
    assert.equal(await page.evaluate(() => 1 + 1), 2);
    await page.waitForSelector(".rd-import-error", { timeout: 20000 });
    assert.equal(
      await page.textContent(".rd-import-error"),
      "Could not read that PDF: it holds more than can be read here — split it into smaller files first.",
      bomb.how,
    );
  }
  await screenshot(page, "read-pdf-bomb-refused");
  // a small text after the bombs goes in, and its reading starts
  const small = join(dir, "small.txt");
  writeFileSync(small, "A short article after the hostile files.\n\nIt has a second paragraph.");
  await page.setInputFiles(".rd-file-input", small);
  await page.waitForFunction(() => document.querySelector(".rd-import-box").value.startsWith("A short article"));
  await page.click(".rd-start");
  await page.waitForSelector(".rd-reading");
  const index = await stored(page, "pm:read-session-index-v1");
  assert.deepEqual((await stored(page, readingKey(index[0].id))).paras, ["A short article after the hostile files.", "It has a second paragraph."]);
  assert.deepEqual(page.pageErrors, []);
  await page.context().close();
});

test("PDFs made where a count beside the PDF library would differ from it: each read with its text whole or refused, and the page stays usable", async () => {
  const dir = mkdtempSync(join(tmpdir(), "read-hostile-"));
  after(() => rmSync(dir, { recursive: true, force: true }));
  const page = await openRead(app);
  // a text file between the PDFs takes the last one's failure away
  const between = join(dir, "between.txt");
  writeFileSync(between, "Between two PDFs.");
  for (const file of pdfHostileSet()) {
    const path = join(dir, file.name);
    writeFileSync(path, file.make());
    await page.setInputFiles(".rd-file-input", between);
    await page.waitForFunction(() => document.querySelector(".rd-import-box").value === "Between two PDFs." && !document.querySelector(".rd-import-error"));
    await page.fill(".rd-import-box", "");
    await page.setInputFiles(".rd-file-input", path);
    // the page answers while the file is read
    assert.equal(await page.evaluate(() => 1 + 1), 2);
    if (file.shows) {
      await page.waitForFunction(() => document.querySelector(".rd-import-box").value !== "", null, { timeout: 20000 });
      assert.equal((await page.inputValue(".rd-import-box")).trim(), file.shows, file.how);
    } else {
      await page.waitForSelector(".rd-import-error", { timeout: 20000 });
      assert.equal(await page.textContent(".rd-import-error"), "Could not read that PDF: it holds more than can be read here — split it into smaller files first.", file.how);
    }
  }
  await screenshot(page, "read-pdf-hostile-set");
  await page.click(".rd-start");
  await page.waitForSelector(".rd-reading");
  const index = await stored(page, "pm:read-session-index-v1");
  assert.deepEqual((await stored(page, readingKey(index[0].id))).paras, [pdfHostileSet().at(-1).shows]);
  assert.deepEqual(page.pageErrors, []);
  await page.context().close();
});

test("PDFs of a few bytes that would make the PDF library build or parse far more: each refused as too large, one after another, and the page stays usable", async () => {
  const dir = mkdtempSync(join(tmpdir(), "read-library-work-"));
  after(() => rmSync(dir, { recursive: true, force: true }));
  // the quick ones, and one refused only after the library has parsed as much as a document may
  const set = libraryWorkSet().filter((file) => !file.long || file.name === "pages-near-bound.pdf");
  const page = await openRead(app);
  const between = join(dir, "between.txt");
  writeFileSync(between, "Between two PDFs.");
  for (const file of set) {
    const path = join(dir, file.name);
    writeFileSync(path, file.make());
    await page.setInputFiles(".rd-file-input", between);
    await page.waitForFunction(() => document.querySelector(".rd-import-box").value === "Between two PDFs." && !document.querySelector(".rd-import-error"));
    await page.fill(".rd-import-box", "");
    await page.setInputFiles(".rd-file-input", path);
    // the page answers while the file is read
    assert.equal(await page.evaluate(() => 1 + 1), 2);
    await page.waitForSelector(".rd-import-error", { timeout: 30000 });
    assert.equal(await page.textContent(".rd-import-error"), "Could not read that PDF: it holds more than can be read here — split it into smaller files first.", file.how);
  }
  await screenshot(page, "read-pdf-library-work");
  // the worker that read them reads the next PDF
  await page.setInputFiles(".rd-file-input", join(FIXTURES, "judgment.pdf"));
  await page.waitForFunction(() => document.querySelector(".rd-import-box").value.length > 100, null, { timeout: 30000 });
  assert.equal(await page.$(".rd-import-error"), null);
  assert.deepEqual(page.pageErrors, []);
  await page.context().close();
});

test("a PDF embedding a whole CJK font, not the subset its page uses, is read with its text", async () => {
  const dir = mkdtempSync(join(tmpdir(), "read-font-"));
  after(() => rmSync(dir, { recursive: true, force: true }));
  // one face of a collection the setup installs: 24 MB unpacked
  const face = fontFace(new Uint8Array(readFileSync("/usr/share/fonts/opentype/noto/NotoSerifCJK-Regular.ttc")), 2);
  const path = join(dir, "whole-font.pdf");
  writeFileSync(path, makeFontPdf({ program: face, text: "全文嵌入的宋体字" }));
  const page = await openRead(app);
  await page.setInputFiles(".rd-file-input", path);
  await page.waitForFunction(() => document.querySelector(".rd-import-box").value.length > 0 || document.querySelector(".rd-import-error"), null, { timeout: 60000 });
  assert.equal(await page.$(".rd-import-error"), null, await page.textContent(".rd-import-error").catch(() => ""));
  assert.equal(await page.inputValue(".rd-import-box"), "全文嵌入的宋体字");
  await screenshot(page, "read-whole-font-pdf");
  assert.deepEqual(page.pageErrors, []);
  await page.context().close();
});

test("a PDF is read off the page's thread, into the same article as read directly", async () => {
  const page = await openRead(app);
  const pdfLib = await nodePdfLib();
  for (const name of ["paper.pdf", "chinese.pdf"]) {
    await page.fill(".rd-import-box", "");
    await page.setInputFiles(".rd-file-input", join(FIXTURES, name));
    await page.waitForFunction(() => document.querySelector(".rd-import-box").value.length > 0);
    const article = pdfLinesToArticle(await readPdfPageLines(fixtureBytes(name), pdfLib));
    assert.equal(await page.inputValue(".rd-import-box"), article.paras.join("\n\n").trim(), name);
  }
  assert.ok(page.workers().some((w) => w.url().endsWith("/file-worker.js")), "the worker beside the page read it");
  assert.deepEqual(page.pageErrors, []);
  await page.context().close();
});

test("Ctrl+Z belongs to the tidy screen only while it shows: after a jump into a reading it is the fields' own and leaves the draft alone", async () => {
  const page = await openRead(app, {
    "pm:app-mode": "read",
    [readingKey("kb1")]: JSON.stringify({ id: "kb1", paras: ["Kept one.", "Kept two.", "Kept three."], customTitle: "Kept", annotations: [], createdAt: 1, updatedAt: 1 }),
    "pm:read-session-index-v1": JSON.stringify([{ id: "kb1", title: "Kept", updatedAt: 1 }]),
  });
  await page.fill(".rd-import-box", "First one.\n\nSecond one.\n\nThird one.");
  await page.click(".rd-open-tidy");
  await hoverTool(page, 1, "Merge up");
  assert.equal(await page.textContent(".rd-tidy-count"), "2 paragraphs");

  // the knowledge base opens a reading over the tidy screen
  await page.evaluate(() => window.dispatchEvent(new CustomEvent("pm-open-kb", { detail: { tab: "all", open: { kind: "read", id: "kb1", para: 0 } } })));
  await page.click('.kb-panel button:has-text("Open in Read mode")');
  await page.waitForFunction(() => document.querySelector(".rd-title")?.textContent === "Kept");

  // in the chat box the key is the box's own: not held back, and the hidden draft is not undone
  await page.evaluate(() => {
    window.__undoKept = [];
    window.addEventListener("keydown", (ev) => ev.key === "z" && window.__undoKept.push(ev.defaultPrevented));
  });
  await page.click(".rd-chat-input");
  await page.keyboard.type("abc");
  await page.keyboard.press("Control+z");
  // with the focus on the article, nothing of the hidden draft changes either
  await page.click(".rd-title");
  await page.keyboard.press("Escape");
  await page.mouse.click(5, 400);
  await page.keyboard.press("Control+z");
  assert.deepEqual(await page.evaluate(() => window.__undoKept), [false, false], "the key's own work is never suppressed");

  await page.click(".rd-new-article");
  await page.waitForSelector(".rd-tidy-count");
  assert.equal(await page.textContent(".rd-tidy-count"), "2 paragraphs", "the tidy draft still holds its merge");
  assert.equal(await page.isDisabled(".rd-tidy-undo"), false);
  // back on the tidy screen the key undoes again
  await page.mouse.move(5, 400);
  await page.keyboard.press("Control+z");
  assert.equal(await page.textContent(".rd-tidy-count"), "3 paragraphs");
  assert.deepEqual(page.pageErrors, []);
  await page.context().close();
});
