// Bilingual reading as a person uses it: an English article read with the
// Chinese interface, translated near the screen in batches, sentences paired,
// a paragraph missing from a reply retried, no request while scrolling, single
// paragraphs opened with the floating button; a Chinese article offers none of
// it; a late batch for a reading no longer open marks nothing in the open one.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { appUnderTest, screenshot } from "../support/browser.js";
import { startFakeAi, gate } from "../support/fake-ai.js";
import { reading } from "./read-harness.js";
import { selectWord } from "./read-harness.js";
import { openAids, openReading, storedReading, aiCalls, askedParas, translationReply, TRANSLATOR } from "./read-aids-harness.js";

const app = appUnderTest();
let ai;
let leaveOut = new Set();
let hold = null;
before(async () => {
  ai = await startFakeAi({
    fallback: (req) => {
      const text = translationReply(req, leaveOut);
      return hold ? { steps: [{ wait: hold }, text] } : { text };
    },
  });
});
after(() => ai.close());

// Paragraphs of about 700 characters, two sentences each: three go in one batch.
const para = (i) => `Paragraph ${i + 1} opens with a sentence about the lease and the parties, ${"long enough to fill the column ".repeat(10)}here. ` + `Its second sentence carries the point of paragraph ${i + 1}, ${"again at some length for the reader ".repeat(8)}too.`;
const english = () => reading("en1", Array.from({ length: 60 }, (_, i) => para(i)), { customTitle: "Lease judgment" });
const chinese = () => reading("zh1", Array.from({ length: 6 }, (_, i) => `第${i + 1}段：法院认为租约有效，当事人应当履行义务。这是第二句。`), { customTitle: "中文判决" });

/** The paragraphs whose boxes reach into the band from 100 px above the view to 500 px below it. */
const bandParas = (page) =>
  page.evaluate(() => {
    const s = document.querySelector(".rd-scroller");
    const top = s.scrollTop - 100;
    const bottom = s.scrollTop + s.clientHeight + 500;
    return [...document.querySelectorAll(".rd-para[data-para-index]")]
      .filter((el) => el.offsetTop < bottom && el.offsetTop + el.offsetHeight > top)
      .map((el) => Number(el.dataset.paraIndex));
  });

/** Waits until every paragraph near the screen shows a translation or its failure. */
const trCalls = () => aiCalls(ai, TRANSLATOR);

async function until(check, why) {
  for (let k = 0; k < 100; k++) {
    if (await check()) return;
    await new Promise((ok) => setTimeout(ok, 50));
  }
  assert.fail(why());
}

const idle = (page) =>
  page.waitForFunction(() => {
    const s = document.querySelector(".rd-scroller");
    const top = s.scrollTop - 100;
    const bottom = s.scrollTop + s.clientHeight + 500;
    return [...document.querySelectorAll(".rd-para[data-para-index]")]
      .filter((el) => el.offsetTop < bottom && el.offsetTop + el.offsetHeight > top)
      .every((el) => document.querySelector(`.rd-tr[data-tr-index="${el.dataset.paraIndex}"]:not(.pending)`));
  });

test("English article, Chinese interface: batches near the screen, pairs, Retry, no request while scrolling, one paragraph by hand, reload costs nothing", async () => {
  ai.reset();
  leaveOut = new Set([3]);
  const page = await openAids(app, ai, [english(), chinese()], { lang: "zh" });
  await openReading(page, "en1");
  await page.click(".rd-tr-toggle");
  await page.waitForSelector('.rd-tr[data-tr-index="0"] .rd-tr-s');
  await idle(page);

  const calls = aiCalls(ai, TRANSLATOR);
  const asked = calls.map(askedParas);
  assert.ok(calls.length >= 2, "more than one batch");
  for (const batch of asked) assert.ok(batch.length <= 3 && batch.length >= 1, "three paragraphs of 700 characters at most: " + batch);
  assert.deepEqual(asked[0], [0, 1, 2]);
  assert.match(calls[0].system, /into Simplified Chinese \(简体中文\)\./);
  const band = await bandParas(page);
  assert.deepEqual(asked.flat().sort((a, b) => a - b), band, "exactly the paragraphs near the screen, each once");
  assert.ok(!asked.flat().includes(59));

  // the paragraph the reply left out offers Retry
  const failed = page.locator('.rd-tr.failed[data-tr-index="3"]');
  assert.equal(await failed.textContent(), "这段没翻译成功。重试");
  await failed.locator("button").click();
  await page.waitForSelector('.rd-tr[data-tr-index="3"] .rd-tr-s');
  const saved = await storedReading(page, "en1");
  assert.equal(saved.translation.on, true);
  assert.equal(saved.translation.target, "zh");
  assert.deepEqual(saved.translation.paras["0"], ["译0.0", "译0.1"]);
  assert.deepEqual(saved.paras, english().paras, "the article's text is untouched");

  // hovering a translated sentence lights its original, and the other way round
  await page.hover('.rd-tr[data-tr-index="0"] .rd-tr-s[data-k="1"]');
  assert.equal(await page.getAttribute('.rd-tr[data-tr-index="0"] .rd-tr-s[data-k="1"]', "class"), "rd-tr-s on");
  const lit = () => page.evaluate(() => (CSS.highlights.get("rd-pair") ? [...CSS.highlights.get("rd-pair")][0].toString() : null));
  assert.match(await lit(), /^Its second sentence carries the point of paragraph 1,/);
  const first = await page.evaluate(() => {
    const el = document.querySelector('.rd-para[data-para-index="0"]');
    const r = document.createRange();
    r.setStart(el.firstChild, 5);
    r.setEnd(el.firstChild, 6);
    const b = r.getBoundingClientRect();
    return { x: b.left + b.width / 2, y: b.top + b.height / 2 };
  });
  await page.mouse.move(first.x, first.y);
  await page.waitForFunction(() => document.querySelector('.rd-tr[data-tr-index="0"] .rd-tr-s[data-k="0"]').classList.contains("on"));
  assert.match(await lit(), /^Paragraph 1 opens with/);
  assert.equal(await page.locator(".rd-tr-s.on").count(), 1);
  await screenshot(page, "read-translate-zh");

  // a reload costs nothing: everything near the screen is stored (the retried
  // paragraph's shorter row may have brought one more paragraph near: let its batch end first)
  await idle(page);
  await page.waitForTimeout(600);
  await idle(page);
  const before = trCalls().length;
  await page.reload();
  await page.waitForSelector(".rd-mode");
  await openReading(page, "en1");
  await page.waitForSelector('.rd-tr[data-tr-index="0"] .rd-tr-s');
  await page.waitForTimeout(1000);
  assert.equal(trCalls().length, before, "no request after a reload");

  // scrolling with the page clock held: nothing while it goes on, one batch 450 ms after it stops
  await page.clock.install();
  await page.clock.pauseAt((await page.evaluate(() => Date.now())) + 1000);
  for (let k = 1; k <= 8; k++) {
    await page.$eval(".rd-scroller", (el, k) => {
      el.scrollTop = k * 400;
      el.dispatchEvent(new Event("scroll")); // handled now, not at the browser's next frame
    }, k);
    await page.clock.runFor(200);
  }
  assert.equal(trCalls().length, before, "no request while scrolling");
  // the last scroll's frame ran at the start of the last 200 ms: the batch is due about 266 ms from here
  await page.clock.runFor(240);
  await new Promise((ok) => setTimeout(ok, 300));
  assert.equal(trCalls().length, before, "not before 450 ms have passed");
  for (let step = 0; trCalls().length === before && step < 50; step++) {
    await page.clock.runFor(20);
    await new Promise((ok) => setTimeout(ok, 100));
  }
  assert.equal(trCalls().length, before + 1, "one batch after the scrolling stopped");
  assert.ok(askedParas(trCalls()[before]).every((n) => n > 3));
  await page.clock.resume();
  await idle(page);

  // switched off, the floating button opens one paragraph
  await page.click(".rd-tr-toggle");
  assert.equal(await page.locator(".rd-tr").count(), 0, "switched off: no translation shown");
  const n = trCalls().length;
  await page.$eval(".rd-scroller", (el) => (el.scrollTop = el.scrollHeight));
  await page.hover('.rd-para[data-para-index="59"]');
  const btn = page.locator(".rd-tr-float");
  assert.equal(await btn.textContent(), "译");
  assert.equal(await btn.getAttribute("title"), "翻译这一段");
  await btn.click();
  await until(() => trCalls().length > n, () => "no request for paragraph 59: " + JSON.stringify(trCalls().map(askedParas)));
  await page.waitForSelector('.rd-tr[data-tr-index="59"] .rd-tr-s');
  assert.deepEqual(askedParas(trCalls()[n]), [59]);
  assert.equal(trCalls().length, n + 1);
  assert.equal(await btn.textContent(), "收起");
  assert.deepEqual((await storedReading(page, "en1")).translation.open, { 59: true });
  await btn.click();
  await page.waitForFunction(() => !document.querySelector('.rd-tr[data-tr-index="59"]'));

  // the selection box offers "译这段" while the switch is off
  await page.$eval(".rd-scroller", (el) => (el.scrollTop = 0));
  await page.waitForTimeout(300); // the scroll hides any selection box: select once it has been handled
  await selectWord(page, 1, "lease");
  await page.click(".rd-sel-translate");
  await page.waitForSelector('.rd-tr[data-tr-index="1"] .rd-tr-s');
  assert.equal(await page.$(".rd-sel-actions"), null);

  // a Chinese article, Chinese interface: no switch, no button, no menu entry
  await openReading(page, "zh1");
  assert.equal(await page.$(".rd-tr-toggle"), null);
  await page.hover('.rd-para[data-para-index="1"]');
  assert.equal(await page.locator(".rd-tr-float").isVisible(), false);
  await selectWord(page, 1, "租约");
  await page.waitForSelector(".rd-sel-actions");
  assert.equal(await page.$(".rd-sel-translate"), null);
  assert.deepEqual(page.pageErrors, []);
  await page.context().close();
});

test("a batch answering late, in part, after another reading was opened marks nothing there and saves nothing", async () => {
  ai.reset();
  leaveOut = new Set([1]);
  hold = gate();
  const other = reading("en2", Array.from({ length: 5 }, (_, i) => para(i)), {
    customTitle: "Other",
    translation: { on: false, target: "zh", paras: {}, open: { 0: true, 1: true } },
  });
  const page = await openAids(app, ai, [english(), other], { lang: "zh" });
  await openReading(page, "en1");
  await page.click(".rd-tr-toggle");
  await ai.waitForRequests(1);
  await page.waitForSelector('.rd-tr.pending[data-tr-index="1"]');
  await openReading(page, "en2");
  hold.open();
  hold = null;
  // wait until the late batch has ended (the next batch, for nothing, finds the switch off here)
  await page.waitForFunction(() => !document.querySelector(".rd-tr"));
  await page.waitForTimeout(600);
  assert.equal(await page.locator(".rd-tr").count(), 0, "neither pending nor failed marks in the open reading");
  assert.deepEqual((await storedReading(page, "en2")).translation.paras, {});
  assert.deepEqual((await storedReading(page, "en1")).translation.paras, {}, "a result for a reading no longer open is dropped");
  assert.deepEqual(page.pageErrors, []);
  await page.context().close();
});
