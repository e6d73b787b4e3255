// A keystroke in the long document while a find query stands that matches
// 1,000 times, against the same keystroke with no query, in one Chromium run:
// from keydown until the document's save is issued to the store and the next
// frame is painted (the matches are collected again and repainted on every
// change). The document has 100 sections and 200,000 characters. Frame-rate
// limit and vsync are off. Prints both medians and their ratio (target: at most 1.5).
//   node bench/write-find.mjs [keystrokes]     (needs `make page` first)
import { chromium } from "playwright-core";
import { serveApp } from "../tests/support/browser.js";

const N = Number(process.argv[2]) || 200;
const ARGS = ["--no-sandbox", "--disable-gpu", "--disable-frame-rate-limit", "--disable-gpu-vsync", "--disable-dev-shm-usage", "--no-first-run"];
const QUERY = "rain";

// 100 sections of about 2,000 characters; ten paragraphs of each hold the query once.
function longDocument() {
  const plain = "The quiet of the morning settled over the valley, and the river kept its slow counsel. ";
  const marked = "The quiet of the morning settled over the valley, and the rain kept its slow counsel. ";
  const sections = [];
  for (let i = 0; i < 100; i++) {
    let text = "";
    for (let p = 0; text.length < 2000; p++) text += "<p>" + (p < 10 ? marked : plain) + plain + "</p>";
    sections.push({ id: "s" + i, title: "Section " + (i + 1), hint: "", text });
  }
  return { docId: "long-doc", templateId: "academic", customTitle: null, refFiles: [], sections };
}

// A hosting page's store in memory that notes when each document save is issued.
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
  window.__measure = () =>
    new Promise((resolve) => {
      const wait = () => {
        const save = window.__saves.find((t) => t >= window.__keydown);
        if (save === undefined) return requestAnimationFrame(wait);
        requestAnimationFrame(() => {
          const ch = new MessageChannel();
          ch.port1.onmessage = () => resolve(performance.now() - window.__keydown);
          ch.port2.postMessage(0);
        });
      };
      wait();
    });
}

async function measure(browser, url, doc, withQuery) {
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
  const box = page.locator('.wr-section[data-section="s50"] .wr-box');
  await box.waitFor();
  if (withQuery) {
    await page.keyboard.press("Control+f");
    await page.locator(".wr-find-field").fill(QUERY);
    await page.waitForFunction(() => document.querySelector(".wr-find-count")?.textContent === "1 / 1000");
  }
  await box.click();
  await page.keyboard.press("End");
  const times = [];
  for (let i = 0; i < N + 10; i++) {
    const done = page.evaluate(() => new Promise((r) => setTimeout(() => r(window.__measure()), 0)));
    await page.keyboard.press(i % 20 === 19 ? "Space" : "KeyA");
    const t = await done;
    if (i >= 10) times.push(t); // the first few warm the page up
  }
  if (withQuery) {
    const count = await page.locator(".wr-find-count").innerText();
    if (!count.endsWith("/ 1000")) throw new Error("the query no longer stands: " + count);
  }
  await context.close();
  times.sort((a, b) => a - b);
  return times[Math.floor(times.length / 2)];
}

const browser = await chromium.launch({ executablePath: "/usr/bin/chromium", headless: true, args: ARGS });
const served = await serveApp();
try {
  const url = served.url + "/";
  const doc = longDocument();
  const plain = await measure(browser, url, doc, false);
  const found = await measure(browser, url, doc, true);
  console.log(`keystroke to save and paint in 100 sections, 200,000 characters, median of ${N}:`);
  console.log(`  no query                          ${plain.toFixed(2)} ms`);
  console.log(`  "${QUERY}" standing, 1,000 matches    ${found.toFixed(2)} ms`);
  console.log(`  ratio ${(found / plain).toFixed(2)} (target: at most 1.50)`);
} finally {
  await browser.close();
  await served.close();
}
