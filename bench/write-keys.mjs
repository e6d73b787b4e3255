// What the Write benchmarks share: Chromium without frame-rate limit or vsync
// (paints are not rounded to frames), Write mode opened on a document in a
// hosting page's store held in memory (the page's own work is measured, not
// a storage back-end's), and the time from a keydown until the document's
// save is issued and the next frame is painted.
import { chromium } from "playwright-core";

const ARGS = ["--no-sandbox", "--disable-gpu", "--disable-frame-rate-limit", "--disable-gpu-vsync", "--disable-dev-shm-usage", "--no-first-run"];

export const launchBenchBrowser = () => chromium.launch({ executablePath: "/usr/bin/chromium", headless: true, args: ARGS });

// Runs in the page: the store, which times each document save as it is issued.
function timedStore(seed) {
  const data = new Map(Object.entries(seed));
  window.__saves = [];
  window.storage = {
    async get(key) {
      return data.has(key) ? { key, value: data.get(key) } : null;
    },
    async set(key, value) {
      if (key.startsWith("shared-document-v5:")) window.__saves.push(performance.now());
      data.set(key, String(value));
      return { key, value };
    },
    async delete(key) {
      data.delete(key);
      return { key, deleted: true };
    },
  };
  window.addEventListener("keydown", () => (window.__keydown = performance.now()), true);
  // Resolves with the time from the last keydown until the first frame painted after its save.
  window.__measure = () =>
    new Promise((resolve) => {
      const wait = () => {
        const save = window.__saves.find((t) => t >= window.__keydown);
        if (save === undefined) return requestAnimationFrame(wait);
        requestAnimationFrame(() => {
          // the frame is painted once the task after its animation frame runs
          const ch = new MessageChannel();
          ch.port1.onmessage = () => resolve(performance.now() - window.__keydown);
          ch.port2.postMessage(0);
        });
      };
      wait();
    });
}

/** A new context and page with Write mode open on `doc`; resolves once its first section box is drawn. */
export async function openWriteDoc(browser, url, doc) {
  const seed = {
    "shared-document-index-v5": JSON.stringify([{ docId: doc.docId, title: "x", updatedAt: 1 }]),
    "shared-current-doc-id-v5": doc.docId,
    [`shared-document-v5:${doc.docId}`]: JSON.stringify({ doc, version: 1 }),
  };
  const context = await browser.newContext({ viewport: { width: 1200, height: 800 } });
  await context.addInitScript(() => {
    sessionStorage.setItem("pm:welcome-seen", "1");
    localStorage.setItem("pm:app-mode", "write");
  });
  await context.addInitScript(timedStore, seed);
  const page = await context.newPage();
  await page.goto(url);
  await page.locator(".wr-section .wr-box").first().waitFor();
  return { context, page };
}

/** The median time of `n` keystrokes typed where the caret is (after ten to warm the page up). */
export async function medianKeystroke(page, n) {
  const times = [];
  for (let i = 0; i < n + 10; i++) {
    const done = page.evaluate(() => new Promise((r) => setTimeout(() => r(window.__measure()), 0)));
    await page.keyboard.press(i % 20 === 19 ? "Space" : "KeyA");
    const t = await done;
    if (i >= 10) times.push(t);
  }
  times.sort((a, b) => a - b);
  return times[Math.floor(times.length / 2)];
}
