// Readings kept between visits: the position and its resume toast, renaming,
// deleting another reading and the open one, starting a new reading while one
// with a discussion is open, and jumps from the knowledge base.
import { test } from "node:test";
import assert from "node:assert/strict";
import { appUnderTest, screenshot } from "../support/browser.js";
import { openRead, reading, storedReadings, stored, readingKey, watchFlashes, waitForFlash } from "./read-harness.js";

const app = appUnderTest();

const paras = (tag, n) => Array.from({ length: n }, (_, i) => `${tag} paragraph ${i + 1}. ` + "Words that fill the column and wrap onto more lines. ".repeat(4));
const chatA = [
  { id: "m1", role: "user", name: "Ann", time: "09:00", text: "What is the holding?" },
  { id: "m2", role: "ai", name: "Claude", collabId: "c1", time: "09:01", text: "That the lease was void." },
];
const seed = () =>
  storedReadings([reading("ra", paras("Alpha", 30), { customTitle: "Alpha judgment", annotations: [{ id: "n1", paraIndex: 1, start: 0, end: 5, quote: "Alpha", note: "x", kind: "key", role: "ai", createdAt: 1 }] }), reading("rb", paras("Beta", 5), { customTitle: "Beta paper" })], {
    chats: { ra: chatA },
  });

const openFromLibrary = async (page, id) => {
  await page.click(".rd-library-btn");
  await page.click(`.rd-library-row[data-id="${id}"] .rd-library-open`);
  await page.waitForSelector(".rd-reading");
};
const title = (page) => page.textContent(".rd-title");

test("position: scroll, reload, open from the library: the toast names the right paragraph; Start from the top", async () => {
  const page = await openRead(app, seed());
  await page.clock.install();
  await openFromLibrary(page, "ra");
  assert.equal(await page.$(".rd-resume"), null, "no stored position: no toast");
  await page.$eval(".rd-scroller", (el) => {
    const p = el.querySelector('.rd-para[data-para-index="12"]');
    el.scrollTop = p.offsetTop + 10;
    el.dispatchEvent(new Event("scroll"));
  });
  await page.clock.runFor(900);
  const pos = await stored(page, readingKey("ra") + ":pos");
  assert.deepEqual([pos.para, pos.offset], [12, 10]);

  await page.reload();
  await page.waitForSelector(".rd-importer");
  await openFromLibrary(page, "ra");
  await page.clock.runFor(300);
  await page.waitForSelector(".rd-resume");
  await page.clock.runFor(100);
  assert.equal(await page.textContent(".rd-resume-text"), "Back where you left off — paragraph 13");
  const at = await page.$eval(".rd-scroller", (el) => el.scrollTop - el.querySelector('.rd-para[data-para-index="12"]').offsetTop);
  assert.equal(Math.round(at), 10);
  await screenshot(page, "read-resume-en");
  await page.click(".rd-resume-top");
  assert.equal(await page.$(".rd-resume"), null);
  await page.clock.runFor(900);
  assert.equal((await stored(page, readingKey("ra") + ":pos")).para, 0, "the next visit starts at the top");
  assert.deepEqual(page.pageErrors, []);
  await page.context().close();
});

test("rename, delete another reading, start a new one over a stored discussion, delete the open one", async () => {
  const page = await openRead(app, seed());
  await openFromLibrary(page, "ra");
  const logBefore = await stored(page, readingKey("ra") + ":chat");

  await page.click(".rd-title");
  await page.fill(".rd-title-input", "My own title");
  await page.keyboard.press("Enter");
  assert.equal(await title(page), "My own title");
  assert.equal((await stored(page, readingKey("ra"))).customTitle, "My own title");
  await page.click(".rd-title");
  await page.fill(".rd-title-input", "Thrown away");
  await page.keyboard.press("Escape");
  assert.equal(await title(page), "My own title", "Escape keeps the title");

  // delete the other reading from the library
  await page.click(".rd-library-btn");
  await page.click('.rd-library-row[data-id="rb"] .rd-library-delete');
  await page.waitForSelector(".rd-delete-reading");
  assert.equal(await page.textContent(".rd-confirm-title"), "Delete the whole thing?");
  assert.equal(await page.textContent(".rd-confirm-preview"), "Beta paper");
  assert.equal(await page.evaluate(() => document.activeElement.className), "rd-btn-danger", "Delete takes the focus");
  await page.keyboard.press("Escape");
  assert.equal(await page.$(".rd-delete-reading"), null, "Escape closes only the confirmation");
  assert.ok(await page.$(".rd-library"));
  await page.click('.rd-library-row[data-id="rb"] .rd-library-delete');
  await page.click(".rd-delete-reading .rd-btn-danger");
  await page.waitForFunction(() => !document.querySelector('.rd-library-row[data-id="rb"]'));
  for (const suffix of ["", ":chat", ":pos"]) assert.equal(await stored(page, readingKey("rb") + suffix), undefined);
  assert.deepEqual((await stored(page, "pm:read-session-index-v1")).map((x) => x.id), ["ra"]);
  await page.keyboard.press("Escape");
  assert.equal(await title(page), "My own title", "the open reading stays");
  assert.equal(await page.locator(".rd-discussion .pm-msg").count(), 2, "with its discussion");

  // the confirmation counts what goes with a reading
  await page.click(".rd-library-btn");
  await page.click('.rd-library-row[data-id="ra"] .rd-library-delete');
  await page.waitForFunction(() => document.querySelector(".rd-delete-reading .rd-confirm-text")?.textContent.includes("annotations"));
  assert.equal(await page.textContent(".rd-delete-reading .rd-confirm-text"), "This also deletes 1 annotations, 2 chat messages. It can't be undone.");
  await page.click(".rd-delete-reading .rd-btn-cancel");
  await page.keyboard.press("Escape");

  // a new reading while the one with a stored discussion is open: that discussion is kept
  await page.click(".rd-new-article");
  await page.fill(".rd-import-box", "A fresh article.\n\nWith two paragraphs.");
  await page.click(".rd-start");
  await page.waitForFunction(() => document.querySelector(".rd-title")?.textContent === "A fresh article.");
  assert.deepEqual(await stored(page, readingKey("ra") + ":chat"), logBefore);
  assert.equal(await page.locator(".rd-discussion .pm-msg").count(), 0);

  // delete the open reading from the importer: the box keeps what it held
  const fresh = (await stored(page, "pm:read-session-index-v1"))[0].id;
  await page.click(".rd-new-article");
  await page.fill(".rd-import-box", "Half-pasted text");
  await page.click(".rd-library-btn");
  await page.click(`.rd-library-row[data-id="${fresh}"] .rd-library-delete`);
  await page.click(".rd-delete-reading .rd-btn-danger");
  await page.waitForFunction((id) => !document.querySelector(`.rd-library-row[data-id="${id}"]`), fresh);
  await page.keyboard.press("Escape");
  assert.equal(await page.inputValue(".rd-import-box"), "Half-pasted text");
  assert.equal(await stored(page, readingKey(fresh)), undefined);
  await page.fill(".rd-import-box", "");
  assert.equal(await page.textContent(".rd-library-btn"), "Library1");
  assert.deepEqual(page.pageErrors, []);
  await page.context().close();
});

test("knowledge-base jumps: open at the paragraph without the toast; a deleted reading changes nothing", async () => {
  const page = await openRead(app, { ...seed(), "pm:read-session-v1:ra:pos": JSON.stringify({ para: 20, offset: 0, at: 1 }) });
  // the knowledge base's viewer of a reading, and its "Open in Read mode"
  const showInKb = async (id, para) => {
    await page.evaluate(([id, para]) => window.dispatchEvent(new CustomEvent("pm-open-kb", { detail: { tab: "all", open: { kind: "read", id, para } } })), [id, para]);
    await page.waitForSelector(`.kb-viewer[data-id="${id}"] .kb-open-read`);
  };
  const openFromKb = async () => {
    await page.click(".kb-open-read");
    await page.waitForFunction(() => !document.querySelector(".kb-panel"));
    await page.clock.runFor(200);
  };
  const jump = async (id, para) => {
    await showInKb(id, para);
    await openFromKb();
  };
  await page.clock.install();
  await watchFlashes(page);
  await jump("ra", 7);
  await waitForFlash(page, 7);
  assert.equal(await title(page), "Alpha judgment");
  assert.equal(await page.locator(".rd-article .rd-para").count(), 30);
  await page.clock.runFor(2000);
  assert.equal(await page.$(".rd-resume"), null, "a jump does not restore the stored position");

  // from another mode: the jump waits for Read mode to mount
  await page.click('.mode-switch-btn[data-mode="write"]');
  await jump("rb", 3);
  await waitForFlash(page, 3);
  assert.equal(await title(page), "Beta paper");

  // a jump to a reading deleted meanwhile: the open reading stays as it is, nothing flashes
  await page.evaluate(() => (window.__flashes = []));
  await showInKb("ra", 2);
  await page.evaluate(() => localStorage.removeItem("pm:read-session-v1:ra"));
  // the smooth scroll to the last jump's paragraph has come to rest, with it centred
  // (a busy machine may draw no frame of the scroll for a while: stillness alone says nothing)
  await page.waitForFunction(() => {
    const s = document.querySelector(".rd-scroller");
    const p = document.querySelector('.rd-para[data-para-index="3"]');
    const want = Math.min(s.scrollHeight - s.clientHeight, Math.max(0, p.offsetTop - Math.max(0, (s.clientHeight - p.offsetHeight) / 2)));
    return want > 0 && Math.abs(s.scrollTop - want) <= 1;
  }, null, { polling: 250 });
  const before = await page.$eval(".rd-scroller", (el) => el.scrollTop);
  await openFromKb();
  await page.clock.runFor(2000);
  assert.equal(await title(page), "Beta paper");
  assert.deepEqual(await page.evaluate(() => window.__flashes), []);
  assert.equal(await page.$eval(".rd-scroller", (el) => el.scrollTop), before);
  assert.deepEqual(page.pageErrors, []);
  await page.context().close();
});

test("a long reading reopens exactly where it was left while the rest of it is drawn; a far card's paragraph comes at once", async () => {
  // lengths and headings that the stand-in heights do not foresee
  const long = Array.from({ length: 400 }, (_, i) => `Long paragraph ${i + 1}. ` + "A sentence of the judgment. ".repeat(1 + ((i * 7) % 13)));
  const styles = long.map((_, i) => (i % 17 === 0 || i === 128 ? "h2" : ""));
  const note = { id: "n100", paraIndex: 100, start: 0, end: 4, quote: "Long", note: "Far up.", kind: "key", role: "ai", createdAt: 1 };
  const ls = storedReadings([reading("rl", long, { customTitle: "Long judgment", paraStyles: styles, annotations: [note] })], {
    positions: { rl: { para: 330, offset: 15, at: 1 } },
    extra: { "pm:read-side-tab": "notes" },
  });
  const page = await openRead(app, ls);
  await page.clock.install();
  await page.clock.pauseAt(Date.now() + 1000); // time moves only as the test says
  const offsetAt = (i) => page.$eval(".rd-scroller", (el, i) => el.scrollTop - el.querySelector(`.rd-para[data-para-index="${i}"]`).offsetTop, i);
  await openFromLibrary(page, "rl");
  assert.ok((await page.locator(".rd-chunk-ph").count()) > 0, "a long article is not drawn all at once");
  await page.clock.runFor(300);
  await page.waitForSelector(".rd-resume");
  assert.equal(await page.textContent(".rd-resume-text"), "Back where you left off — paragraph 331");
  assert.equal(Math.round(await offsetAt(330)), 15);
  await page.clock.runFor(3000);
  assert.equal(await page.locator(".rd-chunk-ph").count(), 0);
  assert.equal(await page.locator(".rd-article .rd-para").count(), 400, "every paragraph is drawn in the end");
  assert.equal(Math.round(await offsetAt(330)), 15, "drawing what lies above keeps the place");
  // the blocks the paragraphs are drawn in move nothing: offsets stay the scroller's, and
  // margins collapse across them as between any two paragraphs (a heading opens one here)
  const seams = await page.$eval(".rd-scroller", (el) => {
    const out = [];
    for (const chunk of [...el.querySelectorAll(".rd-chunk")].slice(1)) {
      const p = chunk.querySelector(".rd-para");
      const q = [...chunk.previousElementSibling.querySelectorAll(".rd-para")].pop();
      const margin = Math.max(parseFloat(getComputedStyle(q).marginBottom), parseFloat(getComputedStyle(p).marginTop));
      out.push({ para: Number(p.dataset.paraIndex), offsetParent: p.offsetParent === el, off: Math.abs(p.offsetTop - q.offsetTop - q.offsetHeight - margin) <= 1 });
    }
    return out;
  });
  assert.ok(seams.some((s) => s.para === 128), "a seam at the heading");
  for (const s of seams) assert.deepEqual(s, { para: s.para, offsetParent: true, off: true });
  await page.clock.runFor(900);
  const pos = await stored(page, readingKey("rl") + ":pos");
  assert.deepEqual([pos.para, pos.offset], [330, 15]);

  // a card whose paragraph is not drawn yet: it is drawn and its note flashes
  await page.reload();
  await page.waitForSelector(".rd-importer");
  await openFromLibrary(page, "rl");
  assert.equal(await page.$('.rd-para[data-para-index="100"]'), null);
  await page.click('.rd-note-card[data-ann="n100"]');
  await page.clock.runFor(100);
  await page.waitForSelector('.rd-para[data-para-index="100"] mark.rd-mark.flash[data-ann="n100"]');

  // a find hit far down, centred before what lies above it is drawn: it stays where it was put
  await page.reload();
  await page.waitForSelector(".rd-importer");
  await page.evaluate(() => localStorage.removeItem("pm:read-session-v1:rl:pos"));
  await openFromLibrary(page, "rl");
  await page.keyboard.press("Control+f");
  await page.keyboard.type("Long paragraph 331.");
  await page.clock.runFor(45);
  const hitTop = () => page.$eval(".rd-scroller", (el) => el.querySelector("mark.rd-find-hit.current").getBoundingClientRect().top - el.getBoundingClientRect().top);
  const before = await hitTop();
  assert.ok((await page.locator(".rd-chunk-ph").count()) > 0, "still drawing");
  await page.clock.runFor(3000);
  assert.equal(await page.locator(".rd-chunk-ph").count(), 0);
  assert.ok(Math.abs((await hitTop()) - before) <= 1, `the hit stays in place: ${before} → ${await hitTop()}`);
  assert.deepEqual(page.pageErrors, []);
  await page.context().close();
});
