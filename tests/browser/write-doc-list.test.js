// The document list's search as a person uses it: a search text kept by
// titles and by what the documents hold, snippets around the hit, a
// document whose record cannot be read found by its title only (never as an
// empty text, and read again once it can be), opening a hit carrying the
// search into the find, the no-match line in both languages, and the find
// with Chinese text.
import { test } from "node:test";
import assert from "node:assert/strict";
import { appUnderTest, screenshot } from "../support/browser.js";
import { openWrite } from "./write-support.js";

const app = appUnderTest();
const MIN = 60000;
// 18 characters before the first hit, 36 after it, line breaks as spaces
const GARDEN_SNIPPET = "…ummer By July the rain barrels were full, and the beans gr…";

const filler = (n) => "<p>" + "The hedges were trimmed and the paths swept clean before noon. ".repeat(n) + "</p>";
const record = (docId, templateId, sections, customTitle = null) =>
  JSON.stringify({ doc: { docId, templateId, customTitle, refFiles: [], sections }, version: 3 });

function seed(now, lang) {
  const garden = [
    { id: "s1", title: "Spring", hint: "", text: filler(30) },
    { id: "s2", title: "Summer", hint: "", text: "<p>By July the <b>ra</b>in barrels were full, and the beans</p><p>grew fast in the warm rain of the evening.</p>" },
  ];
  const entries = [
    ["morning", "Morning notes", 2 * MIN],
    ["garden", "Garden log", 65 * MIN],
    ["dance", "Rain dance", 3 * 24 * 60 * MIN],
    ["weather", "Weather diary", 4 * 24 * 60 * MIN],
    ["sunny", "Sunny days", 5 * 24 * 60 * MIN],
  ];
  return {
    "pm:ui-lang": lang,
    "pm:shared-document-index-v5": JSON.stringify(entries.map(([docId, title, ago]) => ({ docId, title, updatedAt: now - ago }))),
    "pm:shared-current-doc-id-v5": "morning",
    "pm:shared-document-v5:morning": record("morning", "blank", [{ id: "s1", title: "", hint: "", text: "<p>Coffee and toast.</p>" }], "Morning notes"),
    "pm:shared-document-v5:garden": record("garden", "academic", garden, "Garden log"),
    "pm:shared-document-v5:dance": record("dance", "blank", [{ id: "s1", title: "", hint: "", text: "<p>Steps and turns.</p>" }], "Rain dance"),
    // a damaged record: its text cannot be read
    "pm:shared-document-v5:weather": '{"doc": {"docId": "weather", "sections": [{"text": "<p>rain all week',
    "pm:shared-document-v5:sunny": record("sunny", "blank", [{ id: "s1", title: "", hint: "", text: "<p>Dry and bright.</p>" }], "Sunny days"),
  };
}

async function openList(page) {
  await page.click(".wr-doc-menu");
  await page.click(".pm-menu-item:has-text('My documents'), .pm-menu-item:has-text('我的文档')");
  await page.waitForSelector(".wr-doc-list");
}

const rowsShown = (page) =>
  page.$$eval(".wr-doc-row", (rows) =>
    rows.map((r) => ({
      title: r.querySelector(".wr-doc-row-title").textContent,
      marked: [...r.querySelectorAll("mark.pm-hit")].map((m) => m.textContent),
      snippet: r.querySelector(".wr-doc-row-snippet")?.textContent ?? null,
      time: r.querySelector(".wr-doc-row-time").textContent,
    })),
  );

async function search(page, text) {
  await page.locator(".wr-doc-search").fill(text);
  // the texts come from the store a moment later; the list follows
  await page.waitForFunction((t) => document.querySelector(".wr-doc-search")?.value === t, text);
}

test("the list's search: titles and texts, snippets, a damaged record, opening a hit starts the find", async () => {
  const now = Date.now();
  const page = await openWrite(app, { localStorage: seed(now, "en") });
  await page.waitForSelector(".wr-box");
  await openList(page);
  assert.equal(await page.locator("#wr-doc-list-title").innerText(), "My Documents");
  assert.equal(await page.locator(".wr-doc-list-lead").innerText(), "Switch back to something you wrote earlier, or start something new.");
  assert.equal(await page.evaluate(() => document.activeElement.className), "wr-doc-search", "the search field has the focus");
  assert.equal(await page.locator(".wr-doc-search").getAttribute("placeholder"), "Search titles and what you’ve written…");
  assert.deepEqual(
    (await rowsShown(page)).map((r) => [r.title, r.time]),
    [["Morning notes · current", "2m ago"], ["Garden log", "1h ago"], ["Rain dance", "3d ago"], ["Weather diary", "4d ago"], ["Sunny days", "5d ago"]],
  );

  // a click on the open document's own row with no search text leaves the list open
  await page.locator('.wr-doc-row[data-doc="morning"]').click();
  assert.equal(await page.locator(".wr-doc-list").count(), 1);

  await search(page, "Rain");
  await page.waitForSelector('.wr-doc-row[data-doc="garden"] .wr-doc-row-snippet');
  assert.deepEqual(await rowsShown(page), [
    { title: "Garden log", marked: ["rain"], snippet: GARDEN_SNIPPET, time: "1h ago" },
    { title: "Rain dance", marked: ["Rain"], snippet: null, time: "3d ago" },
  ]);
  assert.equal(await page.locator(".wr-doc-list-note").innerText(), "One document could not be read, so only its title was searched.");
  // the damaged one is still found by its title
  await search(page, "weather");
  await page.waitForFunction(() => document.querySelectorAll(".wr-doc-row").length === 1);
  assert.deepEqual((await rowsShown(page)).map((r) => [r.title, r.snippet]), [["Weather diary", null]]);
  await screenshot(page, "write-doc-list-search");

  // mended on disk (another copy wrote it whole): the next search reads it again
  await page.evaluate(() =>
    localStorage.setItem(
      "pm:shared-document-v5:weather",
      JSON.stringify({ doc: { docId: "weather", templateId: "blank", customTitle: "Weather diary", refFiles: [], sections: [{ id: "s1", title: "", hint: "", text: "<p>Cold, with rain all week.</p>" }] }, version: 4 }),
    ),
  );
  await search(page, "rain ");
  await page.waitForSelector('.wr-doc-row[data-doc="weather"] .wr-doc-row-snippet');
  assert.deepEqual((await rowsShown(page)).map((r) => [r.title, r.snippet]), [
    ["Garden log", GARDEN_SNIPPET],
    ["Rain dance", null],
    ["Weather diary", "Cold, with rain all week. "],
  ]);
  assert.equal(await page.locator(".wr-doc-list-note").count(), 0);

  await search(page, "snowdrift");
  await page.waitForFunction(() => document.querySelector(".wr-doc-list-empty"));
  assert.equal(await page.locator(".wr-doc-list-empty").innerText(), 'No documents match "snowdrift".');
  assert.equal(await page.locator(".wr-doc-row").count(), 0);

  // opening a hit: the list closes, the document opens and the find shows its first hit, counted
  await search(page, "Rain");
  await page.waitForSelector('.wr-doc-row[data-doc="garden"] .wr-doc-row-snippet');
  await page.locator('.wr-doc-row[data-doc="garden"]').click();
  await page.waitForSelector(".wr-doc-list", { state: "detached" });
  await page.waitForSelector('.wr-section[data-section="s2"]');
  assert.equal(await page.locator(".wr-find-field").inputValue(), "Rain");
  await page.waitForFunction(() => document.querySelector(".wr-find-count")?.textContent === "1 / 2");
  // the hit half bold is one match, painted as the current one, and brought into view
  await page.waitForFunction(() => {
    const r = CSS.highlights.get("pm-find-current")?.values().next().value;
    if (!r) return false;
    const box = r.getBoundingClientRect();
    return r.toString() === "rain" && box.top >= 0 && box.bottom <= innerHeight;
  });
  assert.equal(await page.evaluate(() => CSS.highlights.get("pm-find").size), 2);

  // opening the list again: the search text is gone
  await openList(page);
  assert.equal(await page.locator(".wr-doc-search").inputValue(), "");
  assert.equal(await page.locator(".wr-doc-row.current").getAttribute("data-doc"), "garden");
  await page.keyboard.press("Escape");
  await page.waitForSelector(".wr-doc-list", { state: "detached" });
  assert.deepEqual(page.pageErrors, []);
  await page.close();
});

test("in Chinese: the list's texts and no-match line, and the find with Chinese text", async () => {
  const now = Date.now();
  const s = seed(now, "zh");
  s["pm:shared-document-v5:morning"] = record("morning", "blank", [{ id: "s1", title: "", hint: "", text: "<p>早上下雨了。午后雨停，傍晚又下雨。</p>" }], "Morning notes");
  const page = await openWrite(app, { localStorage: s, locale: "zh-CN" });
  await page.waitForSelector(".wr-box");

  await page.locator(".wr-box").click();
  await page.keyboard.press("Control+f");
  await page.waitForFunction(() => document.activeElement?.className === "wr-find-field");
  assert.equal(await page.locator(".wr-find-field").getAttribute("placeholder"), "在这篇里查找（Ctrl+F）");
  await page.keyboard.insertText("下雨");
  await page.waitForFunction(() => document.querySelector(".wr-find-count")?.textContent === "1 / 2");
  await page.keyboard.press("Enter");
  assert.equal(await page.locator(".wr-find-count").innerText(), "2 / 2");
  assert.equal(await page.evaluate(() => CSS.highlights.get("pm-find-current").values().next().value.toString()), "下雨");
  await page.locator(".wr-find-field").fill("下雪");
  assert.equal(await page.locator(".wr-find-count").innerText(), "没找到");
  await page.locator(".wr-find-field").press("Escape");

  await openList(page);
  // the list keeps the focus: the document's find does not open behind it
  await page.keyboard.press("Control+f");
  await page.waitForTimeout(100);
  assert.equal(await page.evaluate(() => !!document.activeElement?.closest(".wr-doc-list")), true);
  assert.equal(await page.locator(".wr-find-field").count(), 0);
  assert.equal(await page.locator("#wr-doc-list-title").innerText(), "我的文档");
  assert.equal(await page.locator(".wr-doc-list-lead").innerText(), "回到之前写的东西，或者开始写新的。");
  assert.equal(await page.locator(".wr-doc-search").getAttribute("placeholder"), "搜索标题和写过的内容…");
  assert.equal(await page.locator(".wr-doc-row.current .wr-doc-row-title").innerText(), "Morning notes · 当前");
  await search(page, "下雨");
  await page.waitForSelector('.wr-doc-row[data-doc="morning"] .wr-doc-row-snippet');
  assert.deepEqual((await rowsShown(page)).map((r) => [r.title, r.snippet]), [["Morning notes · 当前", "早上下雨了。午后雨停，傍晚又下雨。 "]]);
  assert.equal(await page.locator(".wr-doc-list-note").innerText(), "有 1 篇文档读不出来，只搜了它的标题。");
  await search(page, "雪");
  await page.waitForFunction(() => document.querySelector(".wr-doc-list-empty"));
  assert.equal(await page.locator(".wr-doc-list-empty").innerText(), "没有文档匹配「雪」。");
  // a click on the backdrop closes the list and clears its search text
  await page.mouse.click(5, 400);
  await page.waitForSelector(".wr-doc-list", { state: "detached" });
  await openList(page);
  assert.equal(await page.locator(".wr-doc-search").inputValue(), "");
  assert.deepEqual(page.pageErrors, []);
  await page.close();
});
