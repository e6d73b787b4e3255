// Write mode as a person uses it: a first start, a template, typing and
// formatting in sections, reshaping them, a reload; a chapter split and its
// undo; deleting documents.
import { test } from "node:test";
import assert from "node:assert/strict";
import { appUnderTest, screenshot } from "../support/browser.js";
import { openWrite, box, boxHtml, sectionIdsOnScreen, selectText, storedWrite, waitStored } from "./write-support.js";

const app = appUnderTest();

test("a first start: template, typing, formatting from the bar, reshaping sections, all as left after a reload", async () => {
  const page = await openWrite(app);
  assert.equal(await page.locator(".wr-dialog-title").innerText(), "Pick a template to start");
  assert.deepEqual(await page.$$eval(".wr-template-card .wr-template-label", (els) => els.map((x) => x.textContent)), [
    "Blank document",
    "Paper / report",
    "Application / personal statement",
    "Blog post / article",
    "Product doc",
    "Press release",
  ]);
  assert.equal(await page.evaluate(() => document.activeElement.dataset.template), "blank", "the picker takes the focus");
  await page.click('[data-template="blogpost"]');
  await page.waitForSelector(".wr-box");
  assert.deepEqual(await sectionIdsOnScreen(page), ["title", "hook", "body1", "body2", "closing"]);

  // typing: the first line typed into an empty box stays in its own paragraph
  await box(page, "hook").click();
  await page.keyboard.type("A quiet hook");
  await page.keyboard.press("Enter");
  await page.keyboard.type("second line");
  await box(page, "body1").click();
  await page.keyboard.type("Heading line");
  await page.keyboard.press("Enter");
  await page.keyboard.type("Body text");
  assert.equal(await boxHtml(page, "hook"), "<p>A quiet hook</p><p>second line</p>");

  // bold and heading from the bar over a selection; the bar never takes the focus
  await selectText(page, "hook", "quiet");
  await page.waitForSelector(".pm-selbar");
  await page.click('.pm-selbar [data-format="bold"]');
  assert.equal(await page.evaluate(() => document.activeElement.closest("[data-section]")?.dataset.section), "hook");
  await selectText(page, "body1", "Heading line");
  await page.click('.pm-selbar [data-format="heading"]');
  await waitStored(page, (d) => d.sections[2].text.startsWith("<h3>Heading line</h3>"), "the heading");
  assert.equal(await boxHtml(page, "hook"), "<p>A <b>quiet</b> hook</p><p>second line</p>");
  await page.evaluate(() => document.getSelection().removeAllRanges());
  await page.waitForSelector(".pm-selbar", { state: "detached" });

  // add a section after body2 and name it; rename the hook; move closing up
  await page.click('[data-section="body2"] .wr-add-sec');
  await page.keyboard.type("  Methods   and  data ");
  await page.keyboard.press("Enter");
  await page.click('[data-section="hook"] .wr-sec-title');
  await page.locator(".wr-sec-rename").fill("Opening");
  await page.keyboard.press("Enter");
  await page.click('[data-section="closing"] .wr-tool-btn[aria-label="Move up"]');
  const ids = await sectionIdsOnScreen(page);
  const added = ids[5];
  assert.match(added, /^s[0-9a-z]+$/);
  assert.deepEqual(ids, ["title", "hook", "body1", "body2", "closing", added], "the new section after Body 2, then Closing moved above it");

  // an empty section goes at once; a written one asks first
  await page.click('[data-section="body2"] .wr-tool-btn.danger');
  assert.equal(await page.locator('.wr-section[data-section="body2"]').count(), 0);
  await page.click('[data-section="hook"] .wr-tool-btn.danger');
  assert.equal(await page.locator(".wr-confirm .wr-dialog-title").innerText(), "Delete “Opening”?");
  assert.equal(await page.locator(".wr-confirm .wr-preview").innerText(), "A quiet hook\nsecond line");
  assert.equal(await page.evaluate(() => document.activeElement.textContent), "Delete", "Delete has the focus");
  await page.keyboard.press("Escape");
  assert.equal(await page.locator(".wr-confirm").count(), 0);
  assert.equal(await page.locator('.wr-section[data-section="hook"]').count(), 1, "Escape keeps the section");
  await page.click('[data-section="hook"] .wr-tool-btn.danger');
  await page.click(".wr-confirm .wr-danger-btn");
  assert.equal(await page.locator('.wr-section[data-section="hook"]').count(), 0);

  const s = await waitStored(page, (d) => d.sections.length === 4, "four sections");
  const doc = s.docs[s.current].doc;
  assert.equal(s.index.length, 1, JSON.stringify(s.index));
  assert.equal(s.index[0].docId, doc.docId);
  assert.equal(await page.evaluate(() => localStorage.getItem("pm:shared-current-doc-id-v5")), doc.docId, "bare text, not JSON");
  assert.deepEqual(
    doc.sections.map((x) => [x.id, x.title]),
    [["title", "Title"], ["body1", "Body 1"], ["closing", "Closing"], [added, "Methods and data"]],
  );
  await screenshot(page, "write-workspace-typed");

  await page.reload();
  await page.waitForSelector(".wr-box");
  assert.deepEqual(await sectionIdsOnScreen(page), ["title", "body1", "closing", added]);
  assert.equal(await boxHtml(page, "body1"), "<h3>Heading line</h3><p>Body text</p>");
  assert.equal(await page.locator('[data-section="' + added + '"] .wr-sec-title').innerText(), "Methods and data");
  assert.equal(await page.locator(".wr-doc-title").innerText(), "Heading line");
  assert.deepEqual(page.pageErrors, []);
  await page.context().close();
});
