// Find in the open document as a person uses it: Ctrl+F from inside a
// section, the count, stepping round both ends, recounting while typing (the
// paint following), and Escape taking both highlights away.
import { test } from "node:test";
import assert from "node:assert/strict";
import { appUnderTest } from "../support/browser.js";
import { openWrite } from "./write-support.js";

const app = appUnderTest();

// A blank document with `text` typed into its section, the caret after it.
async function blankWith(text) {
  const page = await openWrite(app);
  await page.click('[data-template="blank"]');
  await page.waitForSelector(".wr-box");
  await page.locator(".wr-box").click();
  await page.keyboard.type(text);
  return page;
}

test("find: Ctrl+F, count, Enter and Shift+Enter round both ends, recount while typing, Escape", async () => {
  const page = await blankWith("Rain one. rain two. RAIN three.");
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
  // the step buttons' hints name this computer's keys (Linux here)
  assert.deepEqual(await page.evaluate(() => [".wr-find-prev", ".wr-find-next"].map((s) => document.querySelector(s).title)), ["Previous (Shift+Enter)", "Next (Enter)"]);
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

test("find: Escape gives the focus back to the section and the caret it was opened from, by the key and by the button", async () => {
  const page = await blankWith("Rain one. rain two.");
  const caretAfter = (n) =>
    page.evaluate((k) => {
      const box = document.querySelector(".wr-box");
      getSelection().collapse(box.querySelector("p").firstChild, k);
    }, n);
  const text = () => page.locator(".wr-box").evaluate((el) => el.textContent);
  for (const [how, open, typed, want] of [
    ["Ctrl+F", () => page.keyboard.press("Control+f"), "X", "Rain one.X rain two."],
    ["the button", () => page.click(".wr-find-btn"), "Y", "RainY one.X rain two."],
  ]) {
    await caretAfter(how === "Ctrl+F" ? 9 : 4);
    await open();
    await page.waitForFunction(() => document.activeElement && document.activeElement.classList.contains("wr-find-field"));
    await page.keyboard.type("rain");
    await page.waitForFunction(() => document.querySelector(".wr-find-count")?.textContent === "1 / 2");
    await page.keyboard.press("Escape");
    await page.waitForSelector(".wr-find-btn");
    assert.equal(await page.evaluate(() => document.activeElement.className), "wr-box", how);
    await page.keyboard.type(typed);
    assert.equal(await text(), want, how);
  }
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

// A busy page paints late: the keys typed right after Ctrl+F, before the
// next frame, go into the field, and none of them into the section.
test("find: keys typed right after Ctrl+F, before the next frame, go into the field", async () => {
  const page = await blankWith("Rain on the page.");
  await page.evaluate(() => {
    const later = window.requestAnimationFrame.bind(window);
    window.requestAnimationFrame = (cb) => setTimeout(() => later(cb), 400);
  });
  await page.keyboard.press("Control+f");
  await page.keyboard.type("rain");
  assert.equal(await page.locator(".wr-find-field").inputValue(), "rain");
  assert.equal(await page.locator(".wr-box").innerText(), "Rain on the page.");
  await page.close();
});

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

// A long document: 40 sections of four paragraphs, the first and third of
// each holding "rain" once (80 hits), the open one.
const LONG_FILLER = "The quiet of the morning settled over the valley and the river kept its slow counsel. ".repeat(3);
const longRainDoc = () => {
  const para = (withRain) => "<p>" + LONG_FILLER + (withRain ? "Then the rain came. " : "") + LONG_FILLER + "</p>";
  const sections = Array.from({ length: 40 }, (_, i) => ({ id: "s" + (i + 1), title: "Part " + (i + 1), hint: "", text: [true, false, true, false].map(para).join("") }));
  return {
    "pm:shared-document-index-v5": JSON.stringify([{ docId: "long", title: "Long", updatedAt: 1000 }]),
    "pm:shared-current-doc-id-v5": "long",
    "pm:shared-document-v5:long": JSON.stringify({ doc: { docId: "long", templateId: "blank", customTitle: "Long", refFiles: [], sections }, version: 1 }),
  };
};

// Every hit of "rain" in the boxes (as "section:offset in the box's text"),
// whether it is on screen, the hits painted under "pm-find" and whether each
// covers a "rain", and the current one.
const findState = (page) =>
  page.evaluate(() => {
    const where = new Map();
    const hits = [];
    for (const box of document.querySelectorAll(".wr-section .wr-box")) {
      const sec = box.closest("[data-section]").dataset.section;
      const walker = document.createTreeWalker(box, NodeFilter.SHOW_TEXT);
      let text = "";
      const nodes = [];
      for (let n = walker.nextNode(); n; n = walker.nextNode()) {
        where.set(n, [sec, text.length]);
        nodes.push([n, text.length]);
        text += n.data;
      }
      const hay = text.toLowerCase();
      for (let at = hay.indexOf("rain"); at >= 0; at = hay.indexOf("rain", at + 4)) {
        const [node, start] = nodes.findLast(([, s]) => s <= at);
        const r = document.createRange();
        r.setStart(node, at - start);
        const rect = r.getBoundingClientRect();
        hits.push({ key: sec + ":" + at, onScreen: rect.bottom > 0 && rect.top < innerHeight });
      }
    }
    const keyOf = (m) => {
      const [sec, start] = where.get(m.startContainer) || ["?", 0];
      return sec + ":" + (start + m.startOffset);
    };
    const textOf = (m) => {
      const r = document.createRange();
      r.setStart(m.startContainer, m.startOffset);
      r.setEnd(m.endContainer, m.endOffset);
      return r.toString().toLowerCase();
    };
    const painted = [...(CSS.highlights.get("pm-find") || [])];
    const current = [...(CSS.highlights.get("pm-find-current") || [])];
    return {
      count: document.querySelector(".wr-find-count")?.textContent,
      hits,
      painted: painted.map(keyOf),
      paintedTexts: [...new Set(painted.map(textOf))],
      current: current.map(keyOf),
    };
  });

/** Checks what is painted: only real hits, every hit on screen, none of `farSection`'s; returns the state. */
async function checkPaint(page, { count, index, farSection }) {
  const state = await findState(page);
  assert.equal(state.count, count);
  const keys = state.hits.map((h) => h.key);
  assert.equal(state.hits.length, Number(count.split(" / ")[1]));
  assert.deepEqual(state.current, [keys[index]], "the current hit");
  assert.deepEqual(state.paintedTexts, ["rain"]);
  assert.deepEqual(state.painted.filter((k) => !keys.includes(k)), [], "painted where no hit is");
  const missing = state.hits.filter((h) => h.onScreen && !state.painted.includes(h.key)).map((h) => h.key);
  assert.deepEqual(missing, [], "hits on screen left unpainted");
  assert.ok(state.hits.some((h) => h.onScreen), "some hit on screen");
  // hits more than a screen away are not held in the highlight: every range it
  // holds costs the engine work on each keystroke, wherever it lies
  assert.deepEqual(state.painted.filter((k) => k.startsWith(farSection + ":")), [], "hits far off screen held");
  return state;
}

test("find in a long document: the count, the hits on screen painted, the current hit kept while typing and scrolling", async () => {
  const page = await openWrite(app, { localStorage: longRainDoc() });
  await page.waitForSelector('[data-section="s40"] .wr-box');
  await page.keyboard.press("Control+f");
  await page.keyboard.type("rain");
  await page.waitForFunction(() => document.querySelector(".wr-find-count")?.textContent === "1 / 80");
  await page.keyboard.press("Enter");
  await page.keyboard.press("Enter");
  const countIs = (want) => page.waitForFunction((w) => document.querySelector(".wr-find-count")?.textContent === w, want);
  await countIs("3 / 80");
  const before = await checkPaint(page, { count: "3 / 80", index: 2, farSection: "s40" });
  assert.equal(before.current[0], before.hits[2].key);
  assert.match(before.current[0], /^s2:/);

  // typing in the section of the current hit, after it: one more hit, the current one the same
  const typeAtEnd = async (id, text) => {
    await page.locator(`[data-section="${id}"] .wr-box`).evaluate((el) => {
      el.focus();
      const sel = getSelection();
      sel.selectAllChildren(el);
      sel.collapseToEnd();
    });
    await page.keyboard.type(text);
  };
  await typeAtEnd("s2", " More rain.");
  await countIs("3 / 81");
  const typed = await checkPaint(page, { count: "3 / 81", index: 2, farSection: "s40" });
  assert.deepEqual(typed.current, before.current);
  assert.ok(typed.painted.includes(typed.hits.find((h) => h.key.startsWith("s2:") && !before.hits.some((b) => b.key === h.key)).key), "the new hit painted");

  // scrolled to the end, that end's hits are painted and the top's let go
  await page.evaluate(() => window.scrollTo(0, document.scrollingElement.scrollHeight));
  await page.waitForFunction(() => [...CSS.highlights.get("pm-find")].some((m) => m.startContainer.parentElement.closest('[data-section="s40"]')));
  await checkPaint(page, { count: "3 / 81", index: 2, farSection: "s1" });
  await typeAtEnd("s40", " Rain again.");
  await countIs("3 / 82");
  const end = await checkPaint(page, { count: "3 / 82", index: 2, farSection: "s1" });
  assert.deepEqual(end.current, before.current);
  assert.equal(end.painted.filter((k) => k.startsWith("s40:")).length, 3);

  // Escape takes every hit's paint away, and scrolling back paints none again
  await page.locator(".wr-find-field").press("Escape");
  await page.waitForSelector(".wr-find-btn");
  await page.evaluate(() => window.scrollTo(0, 0));
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(r, 50)))));
  assert.deepEqual(await page.evaluate(() => [...CSS.highlights.keys()].filter((k) => k.startsWith("pm-find"))), []);
  assert.deepEqual(page.pageErrors, []);
  await page.close();
});
