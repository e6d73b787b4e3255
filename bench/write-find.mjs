// A keystroke in the long document while a find query stands that matches
// 1,000 times, against the same keystroke with no query, in one Chromium run:
// from keydown until the document's save is issued to the store and the next
// frame is painted (the matches are collected again and repainted on every
// change). The document has 100 sections and 200,000 characters. Frame-rate
// limit and vsync are off. Prints both medians and their ratio (target: at most 1.5).
// WRITE_FIND_PHASES=1: after each side's keystrokes, 50 more under a trace,
// and the time per keystroke the page's thread spent in script and in each of
// the engine's rendering steps, to show where the difference arises.
//   node bench/write-find.mjs [keystrokes]     (needs `make page` first)
import { serveApp } from "../tests/support/browser.js";
import { launchBenchBrowser, openWriteDoc, medianKeystroke } from "./write-keys.mjs";
import { longWriteDocument, FIND_QUERY, keystrokeKey } from "./page-measures.js";

const N = Number(process.argv[2]) || 200;
const QUERY = FIND_QUERY;
const PHASES = !!process.env.WRITE_FIND_PHASES;

// The engine's steps as the trace names them, each counted once where it nests
// in itself (a layout that script forces counts in both).
const STEPS = [
  ["script", "FunctionCall"],
  ["style and layout", "LocalFrameView::UpdateStyleAndLayout"],
  ["intersections", "Blink.IntersectionObservation.UpdateTime"],
  ["compositing inputs", "Blink.CompositingInputs.UpdateTime"],
  ["pre-paint", "Blink.PrePaint.UpdateTime"],
  ["paint", "Blink.Paint.UpdateTime"],
  ["compositing", "Blink.CompositingCommit.UpdateTime"],
];

/** Per keystroke, the milliseconds the page's thread spent in each step while `n` keys were typed. */
async function phases(browser, page, n) {
  await browser.startTracing(page, { categories: ["devtools.timeline", "disabled-by-default-devtools.timeline", "blink", "v8.execute"] });
  for (let i = 0; i < n; i++) {
    const done = page.evaluate(() => new Promise((r) => setTimeout(() => r(window.__measure()), 0)));
    await page.keyboard.press(keystrokeKey(i));
    await done;
  }
  const trace = JSON.parse(String(await browser.stopTracing()));
  const events = trace.traceEvents || trace;
  const main = new Set(events.filter((e) => e.ph === "M" && e.name === "thread_name" && e.args && e.args.name === "CrRendererMain").map((e) => e.pid + ":" + e.tid));
  const out = {};
  for (const [label, name] of STEPS) {
    let total = 0;
    let until = -1;
    for (const e of events.filter((x) => x.ph === "X" && x.name === name && main.has(x.pid + ":" + x.tid)).sort((a, b) => a.ts - b.ts)) {
      if (e.ts < until) continue;
      total += e.dur || 0;
      until = e.ts + (e.dur || 0);
    }
    out[label] = total / 1000 / n;
  }
  return out;
}

async function measure(browser, url, doc, withQuery) {
  const { context, page } = await openWriteDoc(browser, url, doc);
  const box = page.locator('.wr-section[data-section="s50"] .wr-box');
  if (withQuery) {
    await page.keyboard.press("Control+f");
    await page.locator(".wr-find-field").fill(QUERY);
    await page.waitForFunction(() => document.querySelector(".wr-find-count")?.textContent === "1 / 1000");
  }
  await box.click();
  await page.keyboard.press("End");
  const median = await medianKeystroke(page, N);
  if (withQuery) {
    const count = await page.locator(".wr-find-count").innerText();
    if (!count.endsWith("/ 1000")) throw new Error("the query no longer stands: " + count);
  }
  const steps = PHASES ? await phases(browser, page, 50) : null;
  await context.close();
  return { median, steps };
}

const browser = await launchBenchBrowser();
const served = await serveApp();
try {
  const url = served.url + "/";
  const doc = longWriteDocument({ marked: true });
  const { median: plain, steps: plainSteps } = await measure(browser, url, doc, false);
  const { median: found, steps: foundSteps } = await measure(browser, url, doc, true);
  console.log(`keystroke to save and paint in 100 sections, 200,000 characters, median of ${N}:`);
  console.log(`  no query                          ${plain.toFixed(2)} ms`);
  console.log(`  "${QUERY}" standing, 1,000 matches    ${found.toFixed(2)} ms`);
  console.log(`  ratio ${(found / plain).toFixed(2)} (target: at most 1.50)`);
  if (PHASES) {
    console.log("the page's thread per keystroke (50 keys under a trace), no query / query standing:");
    for (const [label] of STEPS) console.log(`  ${label.padEnd(20)}${plainSteps[label].toFixed(2).padStart(8)} ms${foundSteps[label].toFixed(2).padStart(8)} ms`);
  }
} finally {
  await browser.close();
  await served.close();
}
