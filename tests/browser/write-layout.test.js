// The workspace's arrangement across the 1,180-pixel line, a dragged dock
// after the window narrows, its panels inside the window, and no save while
// an input method composes (in Chromium's and in WebKit's event order).
import { test } from "node:test";
import assert from "node:assert/strict";
import { appUnderTest, screenshot } from "../support/browser.js";
import { openWrite, box, storedWrite } from "./write-support.js";

const app = appUnderTest();

const rectOf = (page, sel) => page.$eval(sel, (el) => { const r = el.getBoundingClientRect(); return { left: r.left, top: r.top, right: r.right, bottom: r.bottom }; });

test("three columns from 1,180 pixels, the dock below; a dragged dock and its panels stay inside a narrowed window", async () => {
  const page = await openWrite(app, { viewport: { width: 1180, height: 800 } });
  await page.click('[data-template="academic"]');
  const shows = () => page.evaluate(() => ({ left: !!document.querySelector(".wr-left"), right: !!document.querySelector(".wr-right"), dock: !!document.querySelector(".pm-dock") }));
  assert.deepEqual(await shows(), { left: true, right: true, dock: false });
  await page.setViewportSize({ width: 1179, height: 800 });
  await page.waitForSelector(".pm-dock");
  assert.deepEqual(await shows(), { left: false, right: false, dock: true });
  // the chat was showing in the right column: it stays open, now as the dock's panel
  assert.equal(await page.locator(".wr-chat-panel").count(), 1);
  await page.click(".wr-chat-panel .pm-close-btn");

  // drag the dock by its handle to the right edge, then narrow the window
  const handle = await rectOf(page, ".wr-dock-handle");
  await page.mouse.move(handle.left + 5, handle.top + 5);
  await page.mouse.down();
  await page.mouse.move(1170, 300, { steps: 4 });
  await page.mouse.up();
  let dock = await rectOf(page, ".pm-dock");
  assert.equal(Math.round(dock.right), 1179 - 8, "kept 8 px inside");
  assert.ok(await page.evaluate(() => localStorage.getItem("pm:pm:dock-position") === null && localStorage.getItem("pm:dock-position") !== null));
  await page.setViewportSize({ width: 800, height: 600 });
  await page.waitForFunction(() => Math.round(document.querySelector(".pm-dock").getBoundingClientRect().right) === 792);
  await page.click(".wr-dock-chat");
  // measure the panel where it comes to rest, not part-way through its opening animation
  await page.locator(".wr-chat-panel").evaluate((el) => Promise.all(el.getAnimations({ subtree: true }).map((a) => a.finished)));
  const panel = await rectOf(page, ".wr-chat-panel");
  dock = await rectOf(page, ".pm-dock");
  assert.ok(panel.left >= 8 && panel.right <= 792 && panel.top >= 0 && panel.bottom <= 600, JSON.stringify(panel));
  assert.ok(Math.abs(panel.bottom - (dock.top - 10)) <= 1, "a dock 200 px or more from the top opens its panels above it");

  // dragged near the top, the panel opens below and stops 8 px above the window's bottom
  const h2 = await rectOf(page, ".wr-dock-handle");
  await page.mouse.move(h2.left + 5, h2.top + 5);
  await page.mouse.down();
  await page.mouse.move(h2.left + 5 - 300, 60, { steps: 4 });
  await page.mouse.up();
  dock = await rectOf(page, ".pm-dock");
  const below = await rectOf(page, ".wr-chat-panel");
  assert.ok(Math.abs(below.top - (dock.bottom + 10)) <= 1, "opened below the dock");
  assert.ok(below.bottom <= 592.5, "no taller than the room down to the bottom less 8: " + below.bottom);
  await screenshot(page, "write-dock-narrow");

  // widening again closes the contents panel and folds the dock away
  await page.click(".wr-dock-toc");
  assert.equal(await page.locator(".wr-toc-panel").count(), 1);
  await page.setViewportSize({ width: 1200, height: 800 });
  await page.waitForSelector(".wr-left");
  assert.equal(await page.locator(".wr-toc-panel").count(), 0);
  assert.deepEqual(page.pageErrors, []);
  await page.context().close();
});

test("the right toggle folds the column on any tab and reopens it on that tab; its choice survives a reload", async () => {
  const page = await openWrite(app);
  await page.click('[data-template="blank"]');
  await page.click('.wr-tab:has-text("References")');
  await page.click(".wr-right-toggle");
  assert.equal(await page.locator(".wr-right").count(), 0);
  await page.click(".wr-right-toggle");
  assert.equal(await page.locator(".wr-tab.on").innerText(), "References");
  await page.click(".wr-right-toggle");
  await page.click(".wr-toggle >> nth=0");
  await page.reload();
  await page.waitForSelector(".wr-box");
  assert.deepEqual(await page.evaluate(() => [localStorage.getItem("pm:write-left"), localStorage.getItem("pm:write-right"), !!document.querySelector(".wr-left"), !!document.querySelector(".wr-right")]), ["0", "0", false, false]);
  await page.context().close();
});

test("no save while composing: Chromium's order (input events, then composition end) and WebKit's (last input before the end)", async () => {
  const page = await openWrite(app);
  await page.click('[data-template="blank"]');
  const ed = page.locator(".wr-box");
  await ed.click();
  await page.keyboard.type("a");
  const version = async () => {
    const s = await storedWrite(page);
    return s.docs[s.current].version;
  };
  const v0 = await version();

  // Chromium, driven through its own input-method events
  const cdp = await page.context().newCDPSession(page);
  await cdp.send("Input.imeSetComposition", { text: "ni", selectionStart: 2, selectionEnd: 2 });
  await cdp.send("Input.imeSetComposition", { text: "nih", selectionStart: 3, selectionEnd: 3 });
  assert.equal(await version(), v0, "nothing saved mid-composition");
  await cdp.send("Input.insertText", { text: "你好" });
  await page.waitForFunction((v) => JSON.parse(localStorage.getItem("pm:shared-document-v5:" + localStorage.getItem("pm:shared-current-doc-id-v5"))).version > v, v0);
  let s = await storedWrite(page);
  assert.equal(s.docs[s.current].doc.sections[0].text, "<p>a你好</p>");

  // WebKit's order, as its events arrive: start, inputs while composing, the last input, then the end
  const v1 = await version();
  await ed.evaluate((el) => {
    const p = el.querySelector("p");
    el.dispatchEvent(new CompositionEvent("compositionstart", { bubbles: true, data: "" }));
    p.append("x");
    el.dispatchEvent(new InputEvent("input", { bubbles: true, isComposing: true, inputType: "insertCompositionText", data: "x" }));
    p.lastChild.data = "世";
    el.dispatchEvent(new InputEvent("input", { bubbles: true, isComposing: true, inputType: "insertCompositionText", data: "世" }));
  });
  assert.equal(await version(), v1, "nothing saved before the composition ends");
  await ed.evaluate((el) => el.dispatchEvent(new CompositionEvent("compositionend", { bubbles: true, data: "世" })));
  s = await storedWrite(page);
  assert.equal(s.docs[s.current].doc.sections[0].text, "<p>a你好世</p>");
  assert.equal(s.docs[s.current].version, v1 + 1);
  await page.context().close();
});

test("the reference-material dialog of a narrow window: its opening line, and an error that goes when it closes, however it closes", async () => {
  const page = await openWrite(app, { viewport: { width: 900, height: 800 } });
  await page.click('[data-template="academic"]');
  await page.waitForSelector(".wr-refs-btn");
  const LEAD = "Attach judgments, notes, an outline or other sources — the AI reads them while writing, commenting on and editing this document.";
  // six small text files chosen at once: over the limit of five
  const chooseSix = () =>
    page.evaluate(() => {
      const dt = new DataTransfer();
      for (let i = 1; i <= 6; i++) dt.items.add(new File(["Notes " + i], `n${i}.txt`, { type: "text/plain" }));
      const input = document.querySelector(".wr-ref-input");
      input.files = dt.files;
      input.dispatchEvent(new Event("change", { bubbles: true }));
    });
  const closings = [
    ["✕", () => page.click(".wr-refs-dialog .pm-close-btn")],
    ["Escape", () => page.keyboard.press("Escape")],
    ["the backdrop", () => page.mouse.click(5, 400)],
  ];
  for (const [how, close] of closings) {
    await page.click(".wr-refs-btn");
    await page.waitForSelector(".wr-refs-dialog");
    assert.equal(await page.locator(".wr-refs-dialog .wr-refs-lead").innerText(), LEAD, how);
    await chooseSix();
    assert.equal(await page.locator(".wr-refs-dialog .wr-ref-error").innerText(), "Up to 5 reference files per document.", how);
    await close();
    await page.waitForSelector(".wr-refs-dialog", { state: "detached" });
    await page.click(".wr-refs-btn");
    await page.waitForSelector(".wr-refs-dialog");
    assert.equal(await page.locator(".wr-ref-error").count(), 0, `the error stayed after closing with ${how}`);
    await page.click(".wr-refs-dialog .pm-close-btn");
    await page.waitForSelector(".wr-refs-dialog", { state: "detached" });
  }
  // while a file is open for reading, the line gives way to the viewer
  await page.click(".wr-refs-btn");
  await page.evaluate(() => {
    const dt = new DataTransfer();
    dt.items.add(new File(["The court held that the contract was void."], "ruling.txt", { type: "text/plain" }));
    const input = document.querySelector(".wr-ref-input");
    input.files = dt.files;
    input.dispatchEvent(new Event("change", { bubbles: true }));
  });
  await page.click(".wr-ref-name");
  await page.waitForSelector(".wr-ref-viewer");
  assert.equal(await page.locator(".wr-refs-lead").count(), 0);
  await page.click(".wr-ref-back");
  await page.waitForSelector(".wr-refs-lead");
  await screenshot(page, "write-refs-dialog-narrow");
  await page.close();
});
