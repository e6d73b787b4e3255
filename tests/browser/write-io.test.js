// Write mode's import and export as a person uses them: files chosen in the
// template picker (a Word file from a word processor, plain text, refused
// files), and the three exports from the "Document ▾" menu inside the desktop
// shell (fake bridge: a saved file, a cancelled dialog, a failing disk).
import { test } from "node:test";
import assert from "node:assert/strict";
import { join } from "node:path";
import { ROOT } from "../../scripts/bundle.mjs";
import { appUnderTest } from "../support/browser.js";
import { fakeBridgeScript, fakeBridgeState } from "../support/fake-bridge.js";
import { openWrite, boxHtml, storedWrite } from "./write-support.js";

const app = appUnderTest();
const FIXTURES = join(ROOT, "tests/fixtures/import");
const DOCS = "/home/person/Documents";

const pick = (page, files) => page.setInputFiles(".wr-picker .wr-file-input", files);
const textFile = (name, text, mimeType = "text/plain") => ({ name, mimeType, buffer: Buffer.from(text, "utf8") });
const errorLine = (page) => page.locator(".wr-import-error").innerText();

async function newDocument(page) {
  await page.click(".wr-doc-menu");
  await page.getByText("New document", { exact: true }).click();
  await page.waitForSelector(".wr-picker");
}

test("import from the picker: Word and text files become one-page documents; refused files say why", async () => {
  const page = await openWrite(app);

  // refused files keep the picker, each with its line
  await pick(page, textFile("picture.png", "x", "image/png"));
  await page.waitForSelector(".wr-import-error");
  assert.equal(await errorLine(page), "Unsupported file type — choose a .docx or .txt file.");
  await pick(page, textFile("blank.txt", "\n\n  \n\n"));
  await page.waitForFunction(() => document.querySelector(".wr-import-error")?.textContent.includes("empty"));
  assert.equal(await errorLine(page), "That text file appears to be empty.");
  await pick(page, { name: "broken.docx", mimeType: "application/octet-stream", buffer: Buffer.from("not a zip") });
  await page.waitForFunction(() => document.querySelector(".wr-import-error")?.textContent.startsWith("Could not read that file: "));
  assert.ok(await page.locator(".wr-picker").isVisible());

  // a .docx made by a word processor: headings as H3, footnote marks kept inside their paragraph, the table as one paragraph
  await pick(page, join(FIXTURES, "report.docx"));
  await page.waitForSelector(".wr-box");
  const html = await page.locator(".wr-box").evaluate((el) => el.innerHTML);
  assert.ok(html.startsWith("<p>Quarterly Review of the Records Office</p><h3>Summary</h3><p>The office handled more requests this quarter than in any quarter before it.[1] Most of the growth came from two courts.[2]</p><h3>What changed</h3><h3>Staffing</h3><p>Two clerks joined in April.<br>A third joins in July.</p>"), html);
  assert.ok(html.includes("<p>CourtRequestsChangeNorthern+22%</p><p>The next quarter will show whether the change lasts.</p>"), html);
  assert.doesNotMatch(html, /<(a|sup|table|img)\b|href|id=/);
  assert.equal(await page.locator(".wr-doc-title").innerText(), "report");

  // plain text: one paragraph per block, a single break kept inside; the title keeps its inner dot
  await newDocument(page);
  await pick(page, textFile("Notes.final.TXT", "Line one\nline two\n\nPara two\n", "application/octet-stream"));
  await page.waitForFunction(() => document.querySelector(".wr-doc-title")?.textContent === "Notes.final");
  const sid = await page.locator(".wr-section").getAttribute("data-section");
  assert.equal(await boxHtml(page, sid), "<p>Line one<br>line two</p><p>Para two</p>");
  const s = await storedWrite(page);
  assert.equal(s.docs[s.current].doc.customTitle, "Notes.final");

  await page.close();
});

test("the error lines in Chinese", async () => {
  const page = await openWrite(app, { localStorage: { "pm:ui-lang": "zh" } });
  await pick(page, textFile("x.pdf", "x", "application/pdf"));
  await page.waitForSelector(".wr-import-error");
  assert.equal(await errorLine(page), "不支持这种文件 —— 请选 .docx 或 .txt 文件。");
  await pick(page, textFile("empty.txt", " "));
  await page.waitForFunction(() => document.querySelector(".wr-import-error")?.textContent.includes("空的"));
  assert.equal(await errorLine(page), "这个文本文件好像是空的。");
  await page.close();
});

test("exports from the Document menu inside the shell: saved whole, a cancel says nothing, a failed write is said", async () => {
  const page = await openWrite(app, {
    initScripts: [fakeBridgeScript({ saveDialog: [DOCS + "/caf-draft-2.md", null, DOCS + "/caf-draft-2.doc"] })],
  });
  const alerts = [];
  page.on("dialog", (d) => {
    alerts.push(d.message());
    d.accept();
  });
  await page.click('[data-template="blank"]');
  await page.waitForSelector(".wr-box");
  await page.locator(".wr-box").click();
  await page.keyboard.type("Hello there");
  await page.click(".wr-doc-title");
  await page.locator(".wr-doc-title-field").fill("Café — Draft 2");
  await page.keyboard.press("Enter");

  const exportAs = async (label) => {
    await page.click(".wr-doc-menu");
    await page.getByText(label, { exact: true }).click();
  };
  await exportAs("Export as Markdown (.md)");
  await page.waitForFunction(() => Object.keys(window.__PENMOOR__.__fake.snapshot().files).some((p) => p.endsWith(".md")));
  let st = await fakeBridgeState(page);
  assert.equal(st.dialogs[0].options.defaultPath, "caf-draft-2.md");
  assert.equal(st.files[DOCS + "/caf-draft-2.md"], "# Café — Draft 2\n\nHello there\n");

  await exportAs("Export as Word (.doc)"); // cancelled
  await page.waitForFunction(() => window.__PENMOOR__.__fake.snapshot().dialogs.length === 2);
  await page.evaluate(() => window.__PENMOOR__.__fake.fail("fs.writeTextFile", "disk full"));
  await exportAs("Export as Word (.doc)");
  await page.waitForFunction(() => window.__PENMOOR__.__fake.snapshot().dialogs.length === 3);
  await page.waitForTimeout(100);
  st = await fakeBridgeState(page);
  assert.equal(st.dialogs[2].options.defaultPath, "caf-draft-2.doc");
  assert.equal(st.files[DOCS + "/caf-draft-2.doc"], undefined);
  assert.equal(alerts.length, 1, "only the failed write speaks: " + JSON.stringify(alerts));
  assert.match(alerts[0], /^The file could not be saved: .*disk full/);

  // PDF: the shell's print dialog gets the print page and the file name; no window of the page's opens
  const popups = [];
  page.on("popup", (p) => popups.push(p));
  await exportAs("Export as PDF");
  await page.waitForFunction(() => window.__PENMOOR__.__fake.snapshot().dialogs.length === 4);
  st = await fakeBridgeState(page);
  const printed = st.dialogs[3];
  assert.equal(printed.kind, "print");
  assert.equal(printed.options.fileName, "caf-draft-2.pdf");
  assert.ok(printed.html.startsWith("<!DOCTYPE html>\n"), printed.html.slice(0, 40));
  assert.ok(printed.html.includes("<title>Café — Draft 2</title>") && printed.html.includes("<h1>Café — Draft 2</h1>\n<p>Hello there</p>"), printed.html);
  await page.evaluate(() => window.__PENMOOR__.__fake.fail("dialog.print", "The PDF could not be written: No space left on device"));
  await exportAs("Export as PDF");
  await page.waitForFunction(() => window.__PENMOOR__.__fake.snapshot().dialogs.length === 4);
  for (let i = 0; i < 50 && alerts.length < 2; i++) await page.waitForTimeout(50);
  assert.deepEqual(alerts.slice(1), ["Could not export as PDF: The PDF could not be written: No space left on device"]);
  assert.equal(popups.length, 0);
  await page.close();
});
