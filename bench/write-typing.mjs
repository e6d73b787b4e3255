// A keystroke in a long document against one in an empty document, in one
// Chromium run: from keydown until the document's save is issued to the store
// and the next frame is painted. The long one has 100 sections and 200,000
// characters. Frame-rate limit and vsync are off, so paints are not rounded to
// frames. Prints both medians and their ratio (target: at most 1.5).
//   node bench/write-typing.mjs [keystrokes]     (needs `make page` first)
import { chromium } from "playwright-core";
import { serveApp } from "../tests/support/browser.js";

const N = Number(process.argv[2]) || 200;
const ARGS = ["--no-sandbox", "--disable-gpu", "--disable-frame-rate-limit", "--disable-gpu-vsync", "--disable-dev-shm-usage", "--no-first-run"];

function longDocument() {
  const para = "The quiet of the morning settled over the valley, and the river kept its slow counsel. ";
  const sections = [];
  for (let i = 0; i < 100; i++) {
    let text = "";
    while (text.length < 2000) text += "<p>" + para + para + "</p>";
    sections.push({ id: "s" + i, title: "Section " + (i + 1), hint: "", text });
  }
  return { docId: "long-doc", templateId: "academic", customTitle: null, refFiles: [], sections };
}

const emptyDocument = () => ({ docId: "empty-doc", templateId: "blank", customTitle: null, refFiles: [], sections: [{ id: "s1", title: "", hint: "", text: "" }] });

// A hosting page's store, in memory (the page's own work is measured, not a
// storage back-end's), that times each document save as it is issued.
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

async function measure(browser, url, doc, sectionId) {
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
  const box = page.locator(`.wr-section[data-section="${sectionId}"] .wr-box`);
  await box.waitFor();
  await box.click();
  await page.keyboard.press("End");
  const times = [];
  for (let i = 0; i < N + 10; i++) {
    const done = page.evaluate(() => new Promise((r) => setTimeout(() => r(window.__measure()), 0)));
    await page.keyboard.press(i % 20 === 19 ? "Space" : "KeyA");
    const t = await done;
    if (i >= 10) times.push(t); // the first few warm the page up
  }
  await context.close();
  times.sort((a, b) => a - b);
  return times[Math.floor(times.length / 2)];
}

const browser = await chromium.launch({ executablePath: "/usr/bin/chromium", headless: true, args: ARGS });
const served = await serveApp();
try {
  const url = served.url + "/";
  const empty = await measure(browser, url, emptyDocument(), "s1");
  const long = await measure(browser, url, longDocument(), "s50");
  console.log(`keystroke to save and paint, median of ${N}:`);
  console.log(`  empty document             ${empty.toFixed(2)} ms`);
  console.log(`  100 sections, 200,000 chars ${long.toFixed(2)} ms`);
  console.log(`  ratio ${(long / empty).toFixed(2)} (target: at most 1.50)`);
} finally {
  await browser.close();
  await served.close();
}
