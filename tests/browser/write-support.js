// Shared steps of the Write-mode browser tests: opening the page in Write
// mode, the section boxes, selecting text, and what the store holds.
import { openPage } from "../support/browser.js";

/** Opens the built page in Write mode (the first-run guide already seen). */
export async function openWrite(app, opts = {}) {
  const page = await openPage(app.browser, app.url + "/", {
    ...opts,
    sessionStorage: { "pm:welcome-seen": "1", ...(opts.sessionStorage || {}) },
    localStorage: { "pm:app-mode": "write", ...(opts.localStorage || {}) },
  });
  await page.waitForSelector(".wr-picker, .wr-box");
  return page;
}

export const box = (page, id) => page.locator(`[data-section="${id}"] .wr-box`);
export const boxHtml = (page, id) => box(page, id).evaluate((el) => el.innerHTML);
export const sectionIdsOnScreen = (page) => page.$$eval(".wr-section", (els) => els.map((el) => el.dataset.section));

/** Selects `text` inside a section's box, as a person would by dragging. */
export async function selectText(page, id, text) {
  await box(page, id).evaluate((el, t) => {
    const walker = document.createTreeWalker(el, NodeFilter.SHOW_TEXT);
    for (let n = walker.nextNode(); n; n = walker.nextNode()) {
      const at = n.data.indexOf(t);
      if (at >= 0) {
        el.focus();
        const r = document.createRange();
        r.setStart(n, at);
        r.setEnd(n, at + t.length);
        const sel = document.getSelection();
        sel.removeAllRanges();
        sel.addRange(r);
        return;
      }
    }
    throw new Error("no such text: " + t);
  }, text);
}

/** What the store (local storage, in a plain browser) holds for Write mode. */
export function storedWrite(page) {
  return page.evaluate(() => {
    const get = (k) => localStorage.getItem("pm:" + k);
    const index = JSON.parse(get("shared-document-index-v5") || "null");
    const current = get("shared-current-doc-id-v5");
    const docs = {};
    const chats = {};
    for (let i = 0; i < localStorage.length; i++) {
      const k = localStorage.key(i);
      if (k.startsWith("pm:shared-document-v5:")) docs[k.slice("pm:shared-document-v5:".length)] = JSON.parse(localStorage.getItem(k));
      if (k.startsWith("pm:shared-chat-log-v5:")) chats[k.slice("pm:shared-chat-log-v5:".length)] = JSON.parse(localStorage.getItem(k));
    }
    return { index, current, docs, chats };
  });
}

/** Waits until the stored open document satisfies `pred(doc)`. */
export async function waitStored(page, pred, what = "the stored document") {
  for (let i = 0; i < 100; i++) {
    const s = await storedWrite(page);
    const rec = s.current ? s.docs[s.current] : null;
    if (rec && pred(rec.doc, rec, s)) return s;
    await page.waitForTimeout(30);
  }
  throw new Error("never stored: " + what);
}

/**
 * A browser context whose clock is installed before any page opens (so the
 * 3-second poll runs only when the test moves time on), Write mode chosen and
 * the first-run guide seen. `viewport` as in `openPage`.
 */
export async function writeContext(app, { viewport = { width: 1200, height: 800 }, localStorage = {} } = {}) {
  const context = await app.browser.newContext({ viewport, locale: "en-US" });
  await context.clock.install();
  await context.addInitScript((ls) => {
    sessionStorage.setItem("pm:welcome-seen", "1");
    if (!localStorage.getItem("pm:app-mode")) {
      localStorage.setItem("pm:app-mode", "write");
      for (const [k, v] of Object.entries(ls)) localStorage.setItem(k, v);
    }
  }, localStorage);
  return context;
}

/** A page of `context` showing the app. */
export async function newWritePage(context, url) {
  const page = await context.newPage();
  const errors = [];
  page.on("pageerror", (err) => errors.push(err));
  page.pageErrors = errors;
  await page.goto(url);
  await page.waitForSelector(".wr-picker, .wr-box");
  return page;
}
