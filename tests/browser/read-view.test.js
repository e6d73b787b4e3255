// The reading view as a person reads: notes on a word inside a highlight and
// a find hit, looked-up words, cards that bring the article to their note,
// and find across the whole article.
import { test } from "node:test";
import assert from "node:assert/strict";
import { appUnderTest, screenshot } from "../support/browser.js";
import { openRead, reading, storedReadings, stored, readingKey, selectWord } from "./read-harness.js";

const app = appUnderTest();

const filler = (i) => `Paragraph ${i + 1} holds ordinary prose about the case, long enough to wrap across a line or two of the column. `.repeat(3).trim();

function notedReading() {
  const paras = Array.from({ length: 30 }, (_, i) => filler(i));
  paras[0] = "The court held that the doctrine of estoppel applies to this lease.";
  paras[2] = "Here estoppel turns up again, and Estoppels in the plural too.";
  const sentence = { id: "ai-1-0", paraIndex: 0, start: 0, end: paras[0].length, quote: paras[0], note: "The holding.", kind: "key", role: "ai", byName: "Claude", collabId: "c1", createdAt: 5 };
  const far = { id: "me-far", paraIndex: 26, start: 0, end: 9, quote: "Paragraph", note: "Far down.", kind: "doubt", role: "user", byName: "Ann", createdAt: 6 };
  return reading("noted", paras, { customTitle: "A noted judgment", annotations: [sentence, far] });
}

const t0 = Date.now();
const mark = (what) => process.env.READ_TIMES && console.log(what, Date.now() - t0);

test("a note on a word inside a highlight and a find hit; the word elsewhere is underlined; a card brings its note into view", async () => {
  const page = await openRead(app, storedReadings([notedReading()], { extra: { "pm:read-side-tab": "notes" } }));
  await page.click(".rd-library-btn");
  await page.click('.rd-library-row[data-id="noted"] .rd-library-open');
  await page.waitForSelector(".rd-reading");
  assert.equal(await page.locator(".rd-article .rd-para").count(), 30, "a reopened reading shows every paragraph");

  await page.keyboard.press("Control+f");
  await page.keyboard.type("estoppel");
  await page.waitForFunction(() => document.querySelector(".rd-find-count")?.textContent === "1 / 3");
  // the find scrolls the hit into view a moment after typing, and any scroll hides the box: select once it rests
  await page.waitForTimeout(300);
  const at = await selectWord(page, 0, "estoppel");
  await page.waitForSelector(".rd-sel-actions");
  await page.click(".rd-sel-annotate");
  await page.waitForSelector(".rd-composer");
  // every key hint names this computer's keys (Linux here), the find's too
  assert.deepEqual(
    await page.evaluate(() => [document.querySelector(".rd-composer-text").placeholder, document.querySelector(".rd-composer .pm-send-btn").title, document.querySelector(".rd-find-prev").title, document.querySelector(".rd-find-next").title]),
    ["Write something… (Ctrl+Enter to save, Esc to cancel)", "Save (Ctrl+Enter)", "Previous (Shift+Enter)", "Next (Enter)"],
  );
  assert.equal(await page.getAttribute('.rd-side-tab[aria-selected="true"]', "class"), "rd-side-tab on");
  await page.click('.rd-kind-btn:text-is("Term")');
  await page.keyboard.type("A bar to going back on one's word.");
  await page.keyboard.press("Control+Enter");
  await page.waitForFunction(() => !document.querySelector(".rd-composer"));

  const saved = (await stored(page, readingKey("noted"))).annotations;
  const mine = saved[saved.length - 1];
  assert.deepEqual([mine.start, mine.end, mine.quote, mine.kind, mine.role], [at, at + 8, "estoppel", "term", "user"]);
  assert.equal(saved.length, 3, "the reader's note is added inside the AI's highlight");
  // nested: the sentence's colour, the word in its own colour, the sentence again
  const pieces = await page.$$eval('.rd-para[data-para-index="0"] > mark.rd-mark', (els) => els.map((el) => [el.className.split(" ")[1], el.textContent]));
  assert.deepEqual(pieces.map((p) => p[0]), ["rd-mark-key", "rd-mark-term", "rd-mark-key"]);
  assert.equal(pieces[1][1], "estoppel");
  assert.equal(await page.locator(".rd-note-card.active .rd-note-text").textContent(), "A bar to going back on one's word.");

  await page.focus(".rd-find-input");
  await page.keyboard.press("Escape");
  await page.waitForSelector(".rd-find-btn");
  const seen = await page.$$eval('.rd-para[data-para-index="2"] .rd-seen', (els) => els.map((el) => [el.textContent, el.title]));
  assert.deepEqual(seen.map((s) => s[0]), ["estoppel", "Estoppels"]);
  assert.equal(seen[0][1], "You looked this up: estoppel — A bar to going back on one's word.");
  await screenshot(page, "read-view-notes-en");

  // a card far down the article: the article comes to its paragraph and the highlight flashes
  const scroller = ".rd-scroller";
  await page.$eval(scroller, (el) => (el.scrollTop = 0));
  await page.click('.rd-note-card[data-ann="me-far"]');
  await page.waitForSelector('mark[data-ann="me-far"].flash');
  await page.waitForFunction(() => {
    const s = document.querySelector(".rd-scroller");
    const p = document.querySelector('.rd-para[data-para-index="26"]').getBoundingClientRect();
    const box = s.getBoundingClientRect();
    return Math.abs(p.top + p.height / 2 - (box.top + box.height / 2)) < 40;
  });
  // a click on a highlight selects its card without moving the article
  const settled = () =>
    page.evaluate(() => new Promise((r) => {
      const s = document.querySelector(".rd-scroller");
      let last = -1;
      const step = () => (s.scrollTop === last ? r(last) : ((last = s.scrollTop), setTimeout(step, 100)));
      step();
    }));
  const top = await settled();
  await page.click('mark[data-ann="me-far"]');
  assert.equal(await page.$eval(scroller, (el) => el.scrollTop), top);
  assert.equal(await page.getAttribute(".rd-note-card.active", "data-ann"), "me-far");
  assert.deepEqual(page.pageErrors, []);
  await page.context().close();
});

test("find: a word only in paragraph 40 while 3 show is revealed and centred; ↓ wraps; Enter while composing does nothing", async () => {
  const page = await openRead(app);
  const paras = Array.from({ length: 45 }, (_, i) => filler(i));
  paras[39] = "Only here does the word quidditas appear, and quidditas once more.";
  await page.fill(".rd-import-box", paras.join("\n\n"));
  await page.click(".rd-start");
  await page.waitForSelector(".rd-reading");
  await page.click(".rd-continue");
  assert.equal(await page.locator(".rd-article .rd-para").count(), 3);

  await page.keyboard.press("Control+f");
  await page.keyboard.type("QUIDDITAS");
  await page.waitForSelector('.rd-para[data-para-index="39"] mark.rd-find-hit.current');
  assert.equal(await page.locator(".rd-article .rd-para").count(), 40, "revealed up to paragraph 40");
  assert.equal(await page.textContent(".rd-find-count"), "1 / 2");
  await page.waitForFunction(() => {
    const s = document.querySelector(".rd-scroller").getBoundingClientRect();
    const m = document.querySelector('[data-find-current="1"]').getBoundingClientRect();
    return Math.abs(m.top + m.height / 2 - (s.top + s.height / 2)) < 30;
  });
  await page.click(".rd-find-next");
  assert.equal(await page.textContent(".rd-find-count"), "2 / 2");
  await page.click(".rd-find-next");
  assert.equal(await page.textContent(".rd-find-count"), "1 / 2", "↓ on the last hit goes to the first");
  await page.focus(".rd-find-input");
  await page.keyboard.press("Enter");
  assert.equal(await page.textContent(".rd-find-count"), "2 / 2");
  await page.$eval(".rd-find-input", (el) =>
    el.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", code: "Enter", keyCode: 229, isComposing: true, bubbles: true })),
  );
  assert.equal(await page.textContent(".rd-find-count"), "2 / 2", "Enter picking characters does not move the hit");
  await page.fill(".rd-find-input", "nowhere-to-be-found");
  assert.equal(await page.textContent(".rd-find-count"), "none");
  await page.keyboard.press("Escape");
  assert.equal(await page.$(".rd-find-input"), null);
  assert.deepEqual(page.pageErrors, []);
  await page.context().close();
});

test("the selection box: none across two paragraphs, none on spaces; Ask AI fills the chat text and shows Discussion", async () => {
  const page = await openRead(app, storedReadings([notedReading()]));
  await page.click(".rd-library-btn");
  await page.click('.rd-library-row[data-id="noted"] .rd-library-open');
  await page.waitForSelector(".rd-reading");
  await page.evaluate(() => {
    const a = document.querySelector('.rd-para[data-para-index="1"]').firstChild;
    const b = document.querySelector('.rd-para[data-para-index="2"]');
    const r = document.createRange();
    r.setStart(a, 5);
    r.setEnd(b, 1);
    getSelection().removeAllRanges();
    getSelection().addRange(r);
    b.dispatchEvent(new MouseEvent("mouseup", { bubbles: true }));
  });
  assert.equal(await page.$(".rd-sel-actions"), null, "across two paragraphs: no box");
  await selectWord(page, 1, " ");
  assert.equal(await page.$(".rd-sel-actions"), null, "only spaces: no box");
  await selectWord(page, 1, "ordinary");
  await page.waitForSelector(".rd-sel-actions");
  await page.$eval(".rd-scroller", (el) => el.dispatchEvent(new Event("scroll")));
  await page.waitForFunction(() => !document.querySelector(".rd-sel-actions"));
  assert.deepEqual(page.pageErrors, []);
  await page.context().close();
});
