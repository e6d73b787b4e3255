// Read mode's view on a long article against a short one, in Chromium, one
// run (not a test; prints ratios). Each round measures the long and the short
// case one right after the other, in alternating order, so both meet the same
// machine; a round gives one ratio per measure, and the median and the best
// (min) ratio of the rounds are printed, after one warm-up round:
//   - opening a reading from the library until the article's first paint:
//     2,000 paragraphs of about 600 characters with 500 notes (nested, with
//     page marks) against 20 paragraphs with 5 notes (target ≤ 15 ×);
//   - one reveal, from the click on "Continue reading" to the painted frame,
//     with about 2,000 paragraphs shown against 20, the median of 5 reveals
//     in a row (target ≤ 1.5 ×);
//   - the script time of one scroll frame of the opened reading, once every
//     paragraph is drawn (target ≤ 2 ×).
// Usage: make page && node bench/read-view.mjs [--rounds N]
import { readFileSync } from "node:fs";
import { launchBrowser, serveApp, openPage } from "../tests/support/browser.js";
import { readArticle as article, readStorageFor as storageFor, revealText, REVEAL_WORD, clickToPaint as CLICK_TO_PAINT, median } from "./page-measures.js";

const rounds = Number(process.argv[process.argv.indexOf("--rounds") + 1]) || 7;
/** Reveals measured per case and round (their median is the round's time). */
const REVEALS = 5;

// Until every shown paragraph is drawn (a long article is drawn near the
// reader first, the rest a chunk at a time after the first paint).
const allDrawn = (page, n) =>
  page.waitForFunction((n) => !document.querySelector(".rd-chunk-ph") && document.querySelectorAll(".rd-article .rd-para").length >= n, n, { timeout: 120000, polling: 50 });

async function openTime(app, id, data) {
  const page = await openPage(app.browser, app.url + "/", { sessionStorage: { "pm:welcome-seen": "1" }, localStorage: storageFor(id, data) });
  await page.waitForSelector(".rd-library-btn");
  await page.click(".rd-library-btn");
  await page.waitForSelector(".rd-library-open");
  // the first paint of the article: its paragraphs at the top and the notes beside
  const ms = await page.evaluate(CLICK_TO_PAINT, [".rd-library-open", ".rd-article .rd-para", 1]);
  const t = Date.now();
  await allDrawn(page, data.paras.length);
  return { page, ms, whole: ms + (Date.now() - t) };
}

async function scrollScript(page) {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send("Performance.enable");
  const metric = async () => (await cdp.send("Performance.getMetrics")).metrics.find((m) => m.name === "ScriptDuration").value;
  const frames = 30;
  const before = await metric();
  await page.evaluate(
    (frames) =>
      new Promise((resolve) => {
        const s = document.querySelector(".rd-scroller");
        let k = 0;
        const step = () => {
          s.scrollTop += 90;
          if (++k < frames) requestAnimationFrame(step);
          else requestAnimationFrame(() => resolve());
        };
        requestAnimationFrame(step);
      }),
    frames,
  );
  const after = await metric();
  return ((after - before) * 1000) / frames;
}

async function revealTime(app, n) {
  const page = await openPage(app.browser, app.url + "/", { sessionStorage: { "pm:welcome-seen": "1" }, localStorage: { "pm:app-mode": "read" } });
  const text = revealText(n, REVEALS);
  await page.waitForSelector(".rd-import-box");
  await page.$eval(".rd-import-box", (el, text) => {
    const set = Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, "value").set;
    set.call(el, text);
    el.dispatchEvent(new Event("input", { bubbles: true }));
  }, text);
  await page.click(".rd-start");
  await page.waitForSelector(".rd-reading");
  await page.keyboard.press("Control+f");
  await page.keyboard.type(REVEAL_WORD);
  await page.waitForFunction((n) => document.querySelectorAll(".rd-article .rd-para").length >= 1 && document.querySelector('.rd-para[data-para-index="' + (n - 1) + '"]'), n);
  await page.keyboard.press("Escape");
  await allDrawn(page, n);
  // the median of a few reveals, each waiting for a frame of its own: one
  // alone is as much the wait for the next frame as the work of the reveal
  const times = [];
  for (let k = 1; k <= REVEALS; k++) {
    times.push(await page.evaluate(CLICK_TO_PAINT, [".rd-continue", ".rd-article .rd-para", n + k]));
    await page.waitForTimeout(100);
  }
  await page.context().close();
  return median(times);
}

const app = { browser: null, url: null };
const launched = await launchBrowser();
const served = await serveApp();
app.browser = launched.browser;
app.url = served.url;
const load = () => readFileSync("/proc/loadavg", "utf8").split(" ").slice(0, 3).join(" ");
try {
  const big = article(2000, 500);
  const small = article(20, 5);
  const ratios = { open: [], reveal: [], scroll: [] };
  const times = { openBig: [], openSmall: [], wholeBig: [], scrollBig: [], scrollSmall: [], revealBig: [], revealSmall: [] };
  const loads = [load()];
  for (let i = 0; i <= rounds; i++) {
    const m = {};
    const cases = [["Small", small], ["Big", big]];
    if (i % 2) cases.reverse();
    for (const [size, data] of cases) {
      const { page, ms, whole } = await openTime(app, "b" + i + size, data);
      m["open" + size] = ms;
      m["whole" + size] = whole;
      m["scroll" + size] = await scrollScript(page);
      await page.context().close();
    }
    for (const [size, n] of i % 2 ? [["Big", 2000], ["Small", 20]] : [["Small", 20], ["Big", 2000]]) m["reveal" + size] = await revealTime(app, n);
    if (i === 0) continue; // warm-up
    for (const k of Object.keys(times)) times[k].push(m[k]);
    ratios.open.push(m.openBig / m.openSmall);
    ratios.reveal.push(m.revealBig / m.revealSmall);
    ratios.scroll.push(m.scrollBig / m.scrollSmall);
  }
  loads.push(load());
  const line = (label, r, a, b, target) =>
    console.log(
      `${label}: ${median(a).toFixed(1)} ms against ${median(b).toFixed(1)} ms; ratio median ${median(r).toFixed(2)} ×, min ${Math.min(...r).toFixed(2)} × (target ≤ ${target} ×)`,
    );
  console.log(`Read mode view, ${rounds} rounds after a warm-up, medians of times, median and min of the rounds' ratios (load average ${loads.join(" → ")}):`);
  line("open from the library to first paint, 2,000 paragraphs / 500 notes against 20 / 5", ratios.open, times.openBig, times.openSmall, 15);
  line("one reveal, click to painted frame, ~2,000 shown against 20", ratios.reveal, times.revealBig, times.revealSmall, 1.5);
  line("script time of one scroll frame", ratios.scroll, times.scrollBig, times.scrollSmall, 2);
  console.log(`(not a target) open until all 2,000 paragraphs are drawn: median ${median(times.wholeBig).toFixed(0)} ms`);
} finally {
  await launched.close();
  await served.close();
}
