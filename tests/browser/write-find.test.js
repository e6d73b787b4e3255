// Find in the open document as a person uses it: Ctrl+F from inside a
// section, the count, stepping round both ends, recounting while typing (the
// paint following), and Escape taking both highlights away.
import { test } from "node:test";
import assert from "node:assert/strict";
import { appUnderTest } from "../support/browser.js";
import { openWrite } from "./write-support.js";

const app = appUnderTest();

test("find: Ctrl+F, count, Enter and Shift+Enter round both ends, recount while typing, Escape", async () => {
  const page = await openWrite(app);
  await page.click('[data-template="blank"]');
  await page.waitForSelector(".wr-box");
  await page.locator(".wr-box").click();
  await page.keyboard.type("Rain one. rain two. RAIN three.");
  await page.keyboard.press("Control+f");
  await page.waitForSelector(".wr-find-field");
  assert.equal(await page.evaluate(() => document.activeElement.className), "wr-find-field");
  await page.keyboard.type("rain");
  const count = () => page.locator(".wr-find-count").innerText();
  const painted = () => page.evaluate(() => [CSS.highlights.get("pm-find")?.size ?? 0, CSS.highlights.get("pm-find-current")?.size ?? 0]);
  // the count follows the field a moment after the last key
  await page.waitForFunction(() => document.querySelector(".wr-find-count")?.textContent === "1 / 3");
  assert.equal(await count(), "1 / 3");
  assert.deepEqual(await painted(), [3, 1]);
  const steps = [["Enter", "2 / 3"], ["Enter", "3 / 3"], ["Enter", "1 / 3"], ["Shift+Enter", "3 / 3"], ["Shift+Enter", "2 / 3"]];
  for (const [key, want] of steps) {
    await page.keyboard.press(key);
    assert.equal(await count(), want, key);
  }
  assert.equal(await page.evaluate(() => CSS.highlights.get("pm-find-current").values().next().value.toString()), "rain");

  // typing in the document while the query stands recounts
  await page.locator(".wr-box").click();
  await page.keyboard.press("End");
  await page.evaluate(() => (window.__paintedBefore = [...CSS.highlights.get("pm-find")]));
  await page.keyboard.type(" More rain.");
  await page.waitForFunction(() => document.querySelector(".wr-find-count")?.textContent.endsWith("/ 4"));
  // the matches are painted from fixed copies of their ranges (live ones in a
  // highlight cost WebKit work on every keystroke), each still on its "rain"
  // after the typing
  const marks = await page.evaluate(() =>
    [...CSS.highlights.get("pm-find")].map((m) => {
      const r = document.createRange();
      r.setStart(m.startContainer, m.startOffset);
      r.setEnd(m.endContainer, m.endOffset);
      return [m instanceof StaticRange, r.toString().toLowerCase()];
    }),
  );
  assert.deepEqual(marks, Array(4).fill([true, "rain"]));
  // the three matches before the typing kept their painted copies: only the new one was added
  assert.equal(await page.evaluate(() => [...CSS.highlights.get("pm-find")].filter((m) => window.__paintedBefore.includes(m)).length), 3);

  await page.locator(".wr-find-field").fill("snow");
  assert.equal(await count(), "none");
  assert.ok(await page.locator(".wr-find-next").isDisabled());
  await page.locator(".wr-find-field").fill("rain");
  await page.locator(".wr-find-field").press("Escape");
  await page.waitForSelector(".wr-find-btn");
  assert.deepEqual(await painted(), [0, 0]);
  assert.equal(await page.locator(".wr-box").evaluate((el) => el.querySelectorAll("mark, span").length), 0, "nothing inserted in the text");
  await page.close();
});

// Two stored documents that both mention rain, the first one open.
const rainDoc = (docId, title, text) =>
  JSON.stringify({ doc: { docId, templateId: "blank", customTitle: title, refFiles: [], sections: [{ id: "s1", title: "", hint: "", text }] }, version: 1 });
const TWO_DOCS = {
  "pm:shared-document-index-v5": JSON.stringify([
    { docId: "one", title: "One", updatedAt: 2000 },
    { docId: "two", title: "Two", updatedAt: 1000 },
  ]),
  "pm:shared-current-doc-id-v5": "one",
  "pm:shared-document-v5:one": rainDoc("one", "One", "<p>Rain here, rain there.</p>"),
  "pm:shared-document-v5:two": rainDoc("two", "Two", "<p>Only one rain.</p>"),
};

test("find: the query stands through a new document and through deleting the open one, recounted in each", async () => {
  const page = await openWrite(app, { localStorage: TWO_DOCS });
  await page.waitForSelector(".wr-box");
  await page.keyboard.press("Control+f");
  await page.keyboard.type("rain");
  const countIs = (want) => page.waitForFunction((w) => document.querySelector(".wr-find-count")?.textContent === w, want);
  await countIs("1 / 2");

  // "New document": the picker stands in for the workspace, then a blank page
  await page.click(".wr-doc-menu");
  await page.click(".pm-menu-item:has-text('New document')");
  await page.click('[data-template="blank"]');
  await page.waitForSelector(".wr-box");
  assert.equal(await page.locator(".wr-find-field").inputValue(), "rain");
  await countIs("none");
  await page.locator(".wr-box").click();
  await page.keyboard.type("Rain on the new page.");
  await countIs("1 / 1");

  // deleting the open document opens the next one, the find still standing
  await page.click(".wr-doc-menu");
  await page.click(".pm-menu-item:has-text('My documents')");
  await page.locator(".wr-doc-row.current .wr-doc-delete").click();
  await page.locator('.wr-doc-row-confirm button:has-text("Yes")').click();
  await page.waitForFunction(() => document.querySelector(".wr-box")?.textContent.startsWith("Rain here"));
  assert.equal(await page.locator(".wr-find-field").inputValue(), "rain");
  await countIs("1 / 2");
  assert.deepEqual(await page.evaluate(() => [CSS.highlights.get("pm-find")?.size ?? 0, CSS.highlights.get("pm-find-current")?.size ?? 0]), [2, 1]);
  await page.close();
});
