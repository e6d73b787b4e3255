// A long section in Write: its box gathers the paragraphs in groups (drawn
// only near the view), and whatever the engine's editing does across their
// edges, what is stored is the section's text alone, never a group.
import { test } from "node:test";
import assert from "node:assert/strict";
import { appUnderTest } from "../support/browser.js";
import { openWrite, waitStored, storedWrite } from "./write-support.js";

const app = appUnderTest();

const N = 1000;
const line = (i) => `<p>Line ${i}</p>`;
const lines = (from, to) => Array.from({ length: to - from }, (_, k) => line(from + k)).join("");
const doc = { docId: "long-doc", templateId: "blank", customTitle: "Long", refFiles: [], sections: [{ id: "s1", title: "", hint: "", text: lines(0, N) }] };
const seed = {
  "pm:shared-document-index-v5": JSON.stringify([{ docId: doc.docId, title: "Long", updatedAt: 1 }]),
  "pm:shared-current-doc-id-v5": doc.docId,
  "pm:shared-document-v5:long-doc": JSON.stringify({ doc, version: 1 }),
};

/** Puts the caret into the paragraph whose text is `text`, `at` characters in (the end when absent). */
// The caret in the paragraph of that text (at its end, or at `at`), or with
// `to` a selection from there to a place in a later paragraph.
const caretIn = (page, text, at, to) =>
  page.evaluate(
    ([t, k, end]) => {
      const box = document.querySelector(".wr-box");
      const ps = [...box.querySelectorAll("p")];
      const p = ps.find((el) => el.textContent === t);
      box.focus();
      const r = document.createRange();
      r.setStart(p.firstChild, k === null ? p.firstChild.length : k);
      if (end) r.setEnd(ps.find((el) => el.textContent === end[0]).firstChild, end[1]);
      getSelection().removeAllRanges();
      getSelection().addRange(r);
    },
    [text, at === undefined ? null : at, to || null],
  );

const storedText = async (page) => {
  const s = await storedWrite(page);
  return s.docs[s.current].doc.sections[0].text;
};

test("a long section: grouped in the box, stored as its paragraphs alone through typing, Enter, joins, deletions and pastes across the groups' edges", async () => {
  const page = await openWrite(app, { localStorage: seed });
  await page.waitForSelector(".wr-box p");
  const groups = await page.$$eval(".wr-box .wr-group", (els) => els.length);
  assert.ok(groups >= N / 100, `the box holds ${groups} groups`);
  assert.equal(await page.$$eval(".wr-box p", (els) => els.length), N);

  let want = lines(0, N);
  const expect = async (what) => {
    const got = await waitStored(page, (d) => d.sections[0].text === want, what).catch(async () => {
      assert.fail(what + ": stored " + (await storedText(page)).replace(/(<p>Line \d+<\/p>)+/g, "…").slice(0, 400));
    });
    assert.ok(got);
  };

  // a letter typed inside a group
  await caretIn(page, "Line 150");
  await page.keyboard.type("X");
  want = want.replace(line(150), "<p>Line 150X</p>");
  await expect("a letter typed");

  // Backspace at the start of a group's first paragraph joins it to the last of the group before
  await caretIn(page, "Line 200", 0);
  await page.keyboard.press("Backspace");
  want = want.replace(line(199) + line(200), "<p>Line 199Line 200</p>");
  await expect("two paragraphs of two groups joined");

  // Enter at the end of a group's last paragraph, and a line typed there
  await caretIn(page, "Line 299");
  await page.keyboard.press("Enter");
  await page.keyboard.type("New");
  want = want.replace(line(299), line(299) + "<p>New</p>");
  await expect("a paragraph added at a group's end");

  // a selection across a group's edge, deleted
  await caretIn(page, "Line 398", 7, ["Line 401", 7]);
  await page.keyboard.press("Delete");
  want = want.replace(line(398) + line(399) + line(400) + line(401), "<p>Line 391</p>");
  await expect("a selection across two groups deleted");

  // paragraphs copied across a group's edge and pasted into another group (the
  // engine's copy carries the groups along, with their drawing style)
  await page.context().grantPermissions(["clipboard-read", "clipboard-write"]);
  await caretIn(page, "Line 598", 2, ["Line 601", 4]);
  await page.keyboard.press("Control+C");
  await caretIn(page, "Line 700");
  await page.keyboard.press("Control+V");
  await waitStored(page, (d) => d.sections[0].text.includes("Line 700ne 598"), "the paste");
  const stored = await storedText(page);
  assert.ok(!/wr-group|<div|content-visibility|contain-intrinsic/.test(stored), "no group is stored");
  const around = stored.slice(stored.indexOf("Line 699"), stored.indexOf("Line 702")).replace(/ style="[^"]*"/g, "");
  assert.equal(around, "Line 699</p><p>Line 700ne 598</p><p>Line 599</p><p>Line 600</p><p>Line</p><p>Line 701</p><p>", "every pasted word is there");

  // opened again, the stored text (filtered, as every stored section is) is what the box shows, in groups again
  const kept = (await storedText(page)).replace(/ style="[^"]*"/g, "");
  await page.reload();
  await page.waitForSelector(".wr-box .wr-group");
  const shown = await page.evaluate(() => {
    const box = document.querySelector(".wr-box");
    const copy = box.cloneNode(true);
    for (const g of [...copy.querySelectorAll(".wr-group")].reverse()) g.replaceWith(...g.childNodes);
    return copy.innerHTML;
  });
  assert.equal(shown, kept);

  // the end of the document by the keyboard, from far away
  await caretIn(page, "Line 5");
  await page.keyboard.press("Control+End");
  await page.keyboard.type("Z");
  await waitStored(page, (d) => d.sections[0].text.endsWith("<p>Line 999Z</p>"), "a letter at the end");

  // all of it selected and deleted: an empty section, its placeholder showing
  await page.click(".wr-box p");
  await page.keyboard.press("Control+A");
  await page.keyboard.press("Delete");
  await waitStored(page, (d) => d.sections[0].text === "", "the emptied section");
  assert.equal(await page.$eval(".wr-box", (el) => el.hasAttribute("data-empty")), true);
  await page.close();
});

test("a book-long section: groups of groups in the box, a keystroke deep inside stored exactly", async () => {
  const M = 12000;
  const big = { ...doc, sections: [{ id: "s1", title: "", hint: "", text: lines(0, M) }] };
  const page = await openWrite(app, { localStorage: { ...seed, "pm:shared-document-v5:long-doc": JSON.stringify({ doc: big, version: 1 }) } });
  await page.waitForSelector(".wr-box p");
  const shape = await page.evaluate(() => {
    const box = document.querySelector(".wr-box");
    return { top: box.children.length, nested: box.querySelectorAll(".wr-group > .wr-group").length, paras: box.querySelectorAll("p").length };
  });
  assert.ok(shape.top <= 100 && shape.nested > 0 && shape.paras === M, JSON.stringify(shape));
  await caretIn(page, "Line 11500", 4);
  await page.keyboard.type("!");
  const want = lines(0, M).replace(line(11500), "<p>Line! 11500</p>");
  await waitStored(page, (d) => d.sections[0].text === want, "the keystroke");
  await page.close();
});
