// Shared set-up of the Read-mode browser tests: the page opened on Read mode
// with readings already stored, and small helpers to look at it.
import { openPage } from "../support/browser.js";

export const readingKey = (id) => "pm:read-session-v1:" + id;

/** A stored reading: `paras` and optional notes and styles. */
export function reading(id, paras, extra = {}) {
  return { id, paras, customTitle: null, annotations: [], createdAt: 1000, updatedAt: 1000, ...extra };
}

/** Local storage holding `readings` (newest first in the index) and their logs. */
export function storedReadings(readings, { chats = {}, positions = {}, extra = {} } = {}) {
  const ls = { "pm:app-mode": "read", "pm:read-session-index-v1": JSON.stringify(readings.map((r, i) => ({ id: r.id, title: r.customTitle || r.paras[0].slice(0, 60), updatedAt: 1000 - i }))) };
  for (const r of readings) ls[readingKey(r.id)] = JSON.stringify(r);
  for (const [id, log] of Object.entries(chats)) ls[readingKey(id) + ":chat"] = JSON.stringify(log);
  for (const [id, pos] of Object.entries(positions)) ls[readingKey(id) + ":pos"] = JSON.stringify(pos);
  return { ...ls, ...extra };
}

/** The page on Read mode (the first-run guide seen). */
export async function openRead(app, localStorage = { "pm:app-mode": "read" }, opts = {}) {
  const page = await openPage(app.browser, app.url + "/", { sessionStorage: { "pm:welcome-seen": "1" }, localStorage, ...opts });
  await page.waitForSelector(".rd-mode");
  return page;
}

/** A stored record of the page's local storage, parsed (undefined when absent). */
export function stored(page, key) {
  return page.evaluate((k) => {
    const t = localStorage.getItem(k);
    return t === null ? undefined : JSON.parse(t);
  }, key);
}

/** Selects `word` (its `nth` occurrence) inside the paragraph element `index` and lifts the mouse there. */
export function selectWord(page, index, word, nth = 0) {
  return page.evaluate(
    ([index, word, nth]) => {
      const el = document.querySelector(`.rd-para[data-para-index="${index}"]`);
      const walker = document.createTreeWalker(el, NodeFilter.SHOW_TEXT);
      const nodes = [];
      let text = "";
      for (let n = walker.nextNode(); n; n = walker.nextNode()) {
        nodes.push([n, text.length]);
        text += n.data;
      }
      let at = -1;
      for (let k = 0; k <= nth; k++) at = text.indexOf(word, at + 1);
      const point = (offset) => {
        for (let i = nodes.length - 1; i >= 0; i--) if (nodes[i][1] <= offset) return [nodes[i][0], offset - nodes[i][1]];
        return null;
      };
      const [sn, so] = point(at);
      const end = at + word.length;
      let en;
      let eo;
      for (const [n, start] of nodes) if (start < end && start + n.data.length >= end) [en, eo] = [n, end - start];
      const range = document.createRange();
      range.setStart(sn, so);
      range.setEnd(en, eo);
      const sel = getSelection();
      sel.removeAllRanges();
      sel.addRange(range);
      const r = range.getBoundingClientRect();
      el.dispatchEvent(new MouseEvent("mouseup", { bubbles: true, clientX: r.right, clientY: r.bottom }));
      return at;
    },
    [index, word, nth],
  );
}

/** Records every paragraph that flashes from now on (the flash itself lasts under two seconds). */
export function watchFlashes(page) {
  return page.evaluate(() => {
    window.__flashes = [];
    new MutationObserver((records) => {
      for (const r of records) {
        const el = r.target;
        if (el.classList && el.classList.contains("rd-para") && el.classList.contains("flash")) window.__flashes.push(Number(el.dataset.paraIndex));
      }
    }).observe(document.body, { attributes: true, attributeFilter: ["class"], subtree: true });
  });
}

/** Waits until paragraph `i` has flashed. */
export function waitForFlash(page, i) {
  return page.waitForFunction((i) => window.__flashes && window.__flashes.includes(i), i);
}
