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

test("after naming a section (Enter, a click beside the field, or Escape) the typing goes on into its text", async () => {
  const page = await openWrite(app);
  await page.click('[data-template="blogpost"]');
  await page.waitForSelector(".wr-box");
  // a spot beside the field that takes no focus: the page's own background, right of the section
  const blank = async (id) => {
    const r = await page.locator(`.wr-section[data-section="${id}"] .wr-sec-head`).boundingBox();
    const at = { x: Math.round(r.x + r.width + 12), y: Math.round(r.y + r.height / 2) };
    const focusable = await page.evaluate(({ x, y }) => {
      const el = document.elementFromPoint(x, y);
      return !el || !!el.closest("button, input, textarea, select, a, [contenteditable], [tabindex]");
    }, at);
    assert.equal(focusable, false, "the spot beside the field takes no focus");
    return at;
  };
  const endings = [
    // [how the naming ends, the title kept]
    ["Enter", (p) => p.keyboard.press("Enter"), "Methods"],
    ["a click beside the field", async (p, id) => {
      const at = await blank(id);
      await p.mouse.click(at.x, at.y);
    }, "Methods"],
    ["Escape", (p) => p.keyboard.press("Escape"), ""],
  ];
  for (const [how, end, title] of endings) {
    const before = await sectionIdsOnScreen(page);
    await page.click('[data-section="body2"] .wr-add-sec');
    await page.waitForSelector(".wr-sec-rename");
    const added = (await sectionIdsOnScreen(page)).find((id) => !before.includes(id));
    await page.keyboard.type("Methods");
    await end(page, added);
    await page.waitForSelector(".wr-sec-rename", { state: "detached" });
    await page.waitForFunction((id) => document.activeElement?.closest("[data-section]")?.dataset.section === id, added);
    const scrolled = await page.evaluate(() => [window.scrollY, ...[...document.querySelectorAll("*")].filter((el) => el.scrollTop > 0).map((el) => el.scrollTop)]);
    await page.keyboard.type("The first words of it");
    assert.equal(await boxHtml(page, added), "<p>The first words of it</p>", how + ": the typing is in the new section");
    assert.deepEqual(
      await page.evaluate(() => [window.scrollY, ...[...document.querySelectorAll("*")].filter((el) => el.scrollTop > 0).map((el) => el.scrollTop)]),
      scrolled,
      how + ": its spaces scrolled nothing",
    );
    await waitStored(page, (d) => d.sections.some((x) => x.id === added && x.title === title && x.text === "<p>The first words of it</p>"), how);
    await page.click(`[data-section="${added}"] .wr-tool-btn.danger`);
    await page.click(".wr-confirm .wr-danger-btn");
  }

  // renaming a section that has text: the caret goes to the start of its text
  await box(page, "hook").click();
  await page.keyboard.type("An opening line");
  await page.click('[data-section="hook"] .wr-sec-title');
  await page.locator(".wr-sec-rename").fill("Opening");
  await page.keyboard.press("Enter");
  await page.keyboard.type("Lead: ");
  assert.equal(await boxHtml(page, "hook"), "<p>Lead: An opening line</p>");
  assert.deepEqual(page.pageErrors, []);
  await page.context().close();
});

test("chapters pasted as paragraphs: the hint, the split, Undo restores the list (ids too) after a click elsewhere, typing withdraws it", async () => {
  const page = await openWrite(app);
  await page.click('[data-template="blogpost"]');
  await box(page, "body1").click();
  await page.evaluate(() =>
    document.execCommand("insertHTML", false, "<p>第一章 起</p><p>一段。</p><p>第二章 承</p><p>二段。</p><p>第三章 转</p><p>三段。</p>"),
  );
  await box(page, "title").click();
  assert.equal(await page.locator(".wr-chapter-hint-text").innerText(), "Found 3 chapter headings (第一章 起 … 第三章 转).");
  const before = (await waitStored(page, (d) => d.sections[2].text.includes("第三章"))).docs;
  const beforeSections = Object.values(before)[0].doc.sections;

  await page.click(".wr-chapter-hint .wr-chip-btn");
  assert.equal(await page.locator(".wr-split-banner span").first().innerText(), "Split into 3 sections — one per chapter. The contents list now jumps between them.");
  let ids = await sectionIdsOnScreen(page);
  assert.equal(ids.length, 7);
  assert.deepEqual(await page.$$eval(".wr-sec-title", (els) => els.slice(2, 5).map((x) => x.textContent)), ["第一章 起", "第二章 承", "第三章 转"]);
  assert.equal(await boxHtml(page, ids[3]), "<p>二段。</p>");

  await box(page, "title").click(); // a click into a box, then Undo: the offer survives the box losing focus
  await page.click(".wr-split-banner .wr-chip-btn");
  assert.deepEqual(await sectionIdsOnScreen(page), beforeSections.map((s) => s.id));
  const restored = await waitStored(page, (d) => d.sections.length === 5);
  assert.deepEqual(restored.docs[restored.current].doc.sections, beforeSections);

  await page.click(".wr-chapter-hint .wr-chip-btn");
  ids = await sectionIdsOnScreen(page);
  await box(page, ids[2]).click();
  await page.keyboard.type("x");
  assert.equal(await page.locator(".wr-split-banner").count(), 0, "typing withdraws the undo");
  await page.context().close();
});

test("deleting the open document opens the newest other one; deleting the last shows the picker and forgets the current id", async () => {
  const page = await openWrite(app);
  await page.click('[data-template="productdoc"]');
  await box(page, "overview").click();
  await page.keyboard.type("First doc");
  await page.click(".wr-doc-menu");
  await page.click('.pm-menu-item:has-text("New document")');
  await page.click('[data-template="blank"]');
  await page.locator(".wr-box").click();
  await page.keyboard.type("Second doc");
  assert.equal(await page.locator(".wr-section").count(), 1);
  assert.equal(await page.locator(".wr-sec-head").count(), 0, "a one-page document shows no head");

  await page.click(".wr-doc-menu");
  assert.equal(await page.locator('.pm-menu-item-title:has-text("My documents")').innerText(), "My documents (2)");
  await page.click('.pm-menu-item:has-text("My documents")');
  assert.deepEqual(await page.$$eval(".wr-doc-row-title", (els) => els.map((x) => x.textContent)), ["Second doc · current", "First doc"]);
  await page.locator(".wr-doc-row.current .wr-doc-delete").click();
  await page.locator('.wr-doc-row-confirm button:has-text("Yes")').click();
  await page.waitForSelector('.wr-section[data-section="overview"]');
  assert.equal(await box(page, "overview").innerText(), "First doc");

  await page.click(".wr-doc-menu");
  await page.click('.pm-menu-item:has-text("My documents")');
  await page.locator(".wr-doc-row.current .wr-doc-delete").click();
  await page.locator('.wr-doc-row-confirm button:has-text("Yes")').click();
  await page.waitForSelector(".wr-picker");
  const s = await storedWrite(page);
  assert.deepEqual([s.index, s.current, Object.keys(s.docs)], [[], null, []]);
  assert.deepEqual(page.pageErrors, []);
  await page.context().close();
});

test("the template picker asked for over a document closes by its ✕, by Escape and by a click beside it, the focus back on the menu; with no document open it stays", async () => {
  const page = await openWrite(app);
  // no document yet: nothing to close back to
  await page.waitForSelector(".wr-picker");
  assert.equal(await page.locator(".wr-picker-close").count(), 0);
  await page.keyboard.press("Escape");
  await page.mouse.click(5, 400);
  assert.equal(await page.locator(".wr-picker").count(), 1, "the first start's picker stays");
  await page.click('[data-template="blank"]');
  await page.waitForSelector(".wr-box");
  await page.locator(".wr-box").click();
  await page.keyboard.type("Kept.");
  const ways = [
    ["its ✕", () => page.click(".wr-picker-close")],
    ["Escape", () => page.keyboard.press("Escape")],
    ["a click beside it", () => page.mouse.click(5, 400)],
  ];
  for (const [how, close] of ways) {
    await page.click(".wr-doc-menu");
    await page.click(".pm-menu-item:has-text('New document')");
    await page.waitForSelector(".wr-picker-close");
    await close();
    await page.waitForSelector(".wr-box");
    assert.equal(await page.locator(".wr-picker").count(), 0, how);
    assert.equal(await page.locator(".wr-box").innerText(), "Kept.", how);
    assert.equal(await page.evaluate(() => document.activeElement.className.includes("wr-doc-menu")), true, how + ": the focus is back on the menu");
  }
  await page.close();
});
