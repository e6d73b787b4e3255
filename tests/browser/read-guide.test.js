// The reading guide as a person uses it on a judgment of 70 paragraphs with
// two collaborators: sorted into parts, the card, legend, folded rows, gists
// and questions; ticks and marked answers moving the bar; the tutor's service
// down; a garbled marking; Skim; the tutor picker; "Sort again" cancelled and
// confirmed; a first key refused.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { appUnderTest, screenshot } from "../support/browser.js";
import { startFakeAi, gate } from "../support/fake-ai.js";
import { openAids, openReading, storedReading, aiCalls, ADA, BO } from "./read-aids-harness.js";
import { judgment, guideReply, isGuideCall, SORTER, PLANNER, MARKER, sortReply } from "./read-guide-harness.js";

const app = appUnderTest();
let ai;
before(async () => {
  ai = await startFakeAi({ fallback: guideReply });
});
after(() => ai.close());

const text = (page, sel) => page.locator(sel).first().textContent();
const count = (page, sel) => page.locator(sel).count();

async function answer(page, gi, words) {
  const box = page.locator(".gd-ans").nth(gi).locator("textarea");
  await box.fill(words);
  await box.press("Enter");
}

test("Study on a judgment: card, legend, folded rows, gists, questions; ticks and answers move the bar; fallbacks; Skim; tutor; Sort again", async () => {
  ai.reset();
  const page = await openAids(app, ai, [judgment()], { collabs: [ADA, BO], bridge: { ask: [false, true] } });
  await openReading(page, "j1");
  await page.click(".gd-toggle");
  await page.waitForSelector(".gd-choice");
  await page.click('.gd-choice[data-style="study"]');
  await page.waitForSelector(".gd-card.ready");

  const sorts = aiCalls(ai, SORTER);
  assert.equal(sorts.length, 3, "70 paragraphs in parts of 30, 30 and 10");
  assert.ok(sorts.every((r) => r.service === "anthropic"), "the first ready collaborator sorts");
  assert.match(sorts.find((r) => /\[61\]/.test(r.prompt)).prompt, /^TITLE: Tenant v Landlord\n\n\(A later part of the text — the paragraphs before \[61\] are sorted separately\.\)/);
  assert.match(aiCalls(ai, PLANNER)[0].system, /into about 5 groups \(never more than 6\)/);

  assert.deepEqual(await page.$$eval(".gd-ov-row", (els) => els.map((el) => el.textContent)), ["FactsA tenant stayed on.", "IssueIs the tenant bound?", "OutcomeYes, by estoppel."]);
  assert.deepEqual(await page.$$eval(".gd-legend-item", (els) => els.map((el) => el.textContent)), ["15 to read closely", "skim — gist on top", "8 folded — click to open"]);
  assert.equal(await text(page, ".gd-byline"), "Sorted by Ada — it can be wrong; unfold anything that looks off. Sort again");
  assert.equal(await count(page, ".gd-skip-row"), 8);
  assert.equal(await text(page, ".gd-skip-row"), "¶3gist of 3Open");
  assert.equal(await count(page, '.rd-para[data-para-index="2"]'), 0, "a skipped paragraph is folded");
  assert.equal(await count(page, ".gd-q"), 5);
  assert.equal(await text(page, ".gd-q"), "Look for: What is step 1?");
  assert.equal(await page.locator('.rd-para[data-para-index="11"]').evaluate((el) => el.previousElementSibling.textContent), "skimgist of 12");
  assert.equal(await count(page, '.rd-para.st-h2 + .rd-para-below .gd-read-btn'), 0, "headings are drawn without tier");
  assert.equal(await text(page, ".gd-count"), "0 / 15 paragraphs");

  // a folded row opens, and folds again
  await page.click('.gd-skip-row[data-fold-index="2"]');
  await page.waitForSelector('.rd-para[data-para-index="2"].gd-skip');
  await page.click(".gd-fold");
  await page.waitForSelector('.gd-skip-row[data-fold-index="2"]');

  // a tick moves the bar
  await page.click('.rd-para[data-para-index="20"] + .rd-para-below .gd-read-btn');
  await page.waitForFunction(() => document.querySelector(".gd-count").textContent === "1 / 15 paragraphs");
  assert.equal(await page.$eval(".gd-fill", (el) => el.style.width), "7%");
  assert.equal((await storedReading(page, "j1")).guide.read["20"], true);

  // an answer is marked: the group's paragraphs ticked, its dot coloured
  await answer(page, 0, "The tenant is right to rely on it.");
  await page.waitForSelector(".gd-fb.v-got");
  assert.equal(await text(page, ".gd-fb"), "✓Ada · got it — On “The tenant is right to rely on it.”: fine.");
  assert.equal(await text(page, ".gd-count"), "3 / 15 paragraphs");
  assert.equal(await page.getAttribute(".gd-dot >> nth=0", "class"), "gd-dot v-got");
  const marking = aiCalls(ai, MARKER)[0];
  assert.match(marking.prompt, /^THE PARAGRAPHS:\n\[21\] Paragraph 21 REASONS/);

  // the tutor's service down: the other collaborator marks and is credited
  ai.replyFor(isGuideCall(MARKER, "anthropic"), { status: 529, error: "Overloaded" });
  await answer(page, 1, "Only half of it.");
  await page.waitForSelector(".gd-fb.v-close");
  assert.match(await page.locator(".gd-fb.v-close").textContent(), /^~Bo · nearly — /);

  // a garbled marking: the error, and the draft kept
  ai.replyFor(isGuideCall(MARKER), "I think they did well!");
  await answer(page, 2, "Something wrong.");
  await page.waitForSelector(".gd-ans .gd-error");
  assert.equal(await text(page, ".gd-ans .gd-error"), "The feedback came back garbled — try again.");
  assert.equal(await page.locator(".gd-ans").nth(2).locator("textarea").inputValue(), "Something wrong.");
  await screenshot(page, "read-guide-study");

  // Skim hides the Study pieces and keeps the sorting
  await page.click('.gd-seg-btn[data-style="skim"]');
  for (const sel of [".gd-q", ".gd-read-btn", ".gd-ans", ".gd-bar", ".gd-tutor"]) assert.equal(await count(page, sel), 0, sel);
  assert.equal(await count(page, ".gd-skip-row"), 8);
  assert.ok((await count(page, ".gd-gist")) > 0);
  assert.equal(await page.evaluate(() => localStorage.getItem("pm:guide-style")), "skim");
  await page.click('.gd-seg-btn[data-style="study"]');

  // the tutor picker stores its setting and announces it
  await page.evaluate(() => window.addEventListener("pm-settings-changed", () => (window.__settingsEvents = (window.__settingsEvents || 0) + 1)));
  await page.selectOption(".gd-tutor-select", "bo");
  assert.equal(await page.evaluate(() => localStorage.getItem("pm:guide-tutor")), "bo");
  assert.equal(await page.evaluate(() => window.__settingsEvents), 1);

  // "Sort again": Cancel changes nothing; OK clears ticks and answers
  const sortsBefore = aiCalls(ai, SORTER).length;
  const guideBefore = (await storedReading(page, "j1")).guide;
  await page.click(".gd-sort-again");
  await page.waitForTimeout(300);
  assert.equal(aiCalls(ai, SORTER).length, sortsBefore);
  assert.deepEqual((await storedReading(page, "j1")).guide, guideBefore);
  await page.click(".gd-sort-again");
  await page.waitForFunction(() => document.querySelector(".gd-count")?.textContent === "0 / 15 paragraphs");
  const rebuilt = (await storedReading(page, "j1")).guide;
  assert.deepEqual(rebuilt.read, {});
  assert.ok(rebuilt.groups.every((g) => !g.answer));
  assert.ok(rebuilt.createdAt >= guideBefore.createdAt);
  assert.equal(aiCalls(ai, PLANNER).at(-1).service, "deepseek", "the chosen tutor plans");
  assert.deepEqual(page.pageErrors, []);
  await page.context().close();
});

test("switching the guide on reveals everything; a first key refused is named and the next collaborator sorts", async () => {
  ai.reset();
  const page = await openAids(app, ai, [], { collabs: [ADA, BO], lang: "zh" });
  const paras = judgment().paras.slice(1, 41);
  await page.fill(".rd-import-box", paras.join("\n\n"));
  await page.click(".rd-start");
  await page.waitForSelector(".rd-reading");
  assert.ok((await count(page, ".rd-article .rd-para")) < 5);
  await page.click(".gd-toggle");
  await page.waitForFunction(() => document.querySelectorAll(".rd-article .rd-para").length === 40);

  const held = gate();
  ai.replyFor(isGuideCall(SORTER, "anthropic"), { status: 401, error: "invalid x-api-key" }, { status: 401, error: "invalid x-api-key" }, { status: 401, error: "invalid x-api-key" }, { status: 401, error: "invalid x-api-key" });
  const heldSort = (req) => ({ steps: [{ wait: held }, sortReply(req)] });
  ai.replyFor(isGuideCall(SORTER, "deepseek"), heldSort, heldSort);
  await page.click('.gd-choice[data-style="skim"]');
  await page.waitForFunction(() => /用不了/.test(document.querySelector(".gd-busy")?.textContent || ""));
  assert.equal(await text(page, ".gd-busy"), "Ada 用不了，换 Bo 在通读全文… 0/2");
  held.open();
  await page.waitForSelector(".gd-card.ready");
  assert.match(await text(page, ".gd-byline"), /^Bo 分的段/);
  assert.equal(await count(page, ".gd-bar"), 0, "Skim: no progress bar");
  assert.deepEqual(page.pageErrors, []);
  await page.context().close();
});
