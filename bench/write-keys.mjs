// What the Write benchmarks share: Chromium without frame-rate limit or vsync
// (paints are not rounded to frames), Write mode opened on a document in a
// hosting page's store held in memory (the page's own work is measured, not
// a storage back-end's), and the time from a keydown until the document's
// save is issued and the next frame is painted.
import { chromium } from "playwright-core";
import { timedStore, writeSeed, keystrokeKey } from "./page-measures.js";

const ARGS = ["--no-sandbox", "--disable-gpu", "--disable-frame-rate-limit", "--disable-gpu-vsync", "--disable-dev-shm-usage", "--no-first-run"];

export const launchBenchBrowser = () => chromium.launch({ executablePath: "/usr/bin/chromium", headless: true, args: ARGS });

/** A new context and page with Write mode open on `doc`; resolves once its first section box is drawn. */
export async function openWriteDoc(browser, url, doc) {
  const seed = writeSeed(doc);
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
    await page.keyboard.press(keystrokeKey(i));
    const t = await done;
    if (i >= 10) times.push(t);
  }
  times.sort((a, b) => a - b);
  return times[Math.floor(times.length / 2)];
}
