// Read mode's view on a long article against a short one, in Chromium, one
// run, medians of several rounds (not a test; prints ratios):
//   - opening a reading from the library until the article's first paint:
//     2,000 paragraphs of about 600 characters with 500 notes (nested, with
//     page marks) against 20 paragraphs with 5 notes (target ≤ 15 ×);
//   - one reveal, from the click on "Continue reading" to the painted frame,
//     with about 2,000 paragraphs shown against 20 (target ≤ 1.5 ×);
//   - the script time of one scroll frame of the opened reading (target ≤ 2 ×).
// Usage: make page && node bench/read-view.mjs [--rounds N]
import { launchBrowser, serveApp, openPage } from "../tests/support/browser.js";

const rounds = Number(process.argv[process.argv.indexOf("--rounds") + 1]) || 5;

const WORDS = "the court held that estoppel applies where a party relied on a promise made by another and acted to its detriment in reliance".split(" ");

function paragraph(i) {
  let t = `Paragraph ${i + 1}. `;
  let k = i;
  while (t.length < 580) {
    t += WORDS[k++ % WORDS.length] + " ";
    if (k % 37 === 0) t += `*${100 + (i % 800)} `; // star paging inside the text
  }
  return t.trim() + ".";
}

function article(n, notes) {
  const paras = Array.from({ length: n }, (_, i) => paragraph(i));
  const annotations = [];
  for (let j = 0; j < notes; j++) {
    const p = Math.floor((j * n) / notes);
    const text = paras[p];
    const nested = j % 2 === 1;
    // a nested note is a word the reader looked up, inside a longer AI note
    const word = WORDS[(j * 7) % WORDS.length].length > 3 ? WORDS[(j * 7) % WORDS.length] : "estoppel";
    const at = Math.max(0, text.indexOf(" " + word + " ") + 1);
    const start = nested ? at : 0;
    const end = nested ? at + word.length : Math.min(text.length, 120);
    annotations.push({
      id: "n" + j,
      paraIndex: p,
      start,
      end,
      quote: text.slice(start, end),
      note: "A note on this passage.",
      kind: ["key", "term", "issue", "doubt", "note"][j % 5],
      role: nested ? "user" : "ai",
      byName: "Claude",
      collabId: "c1",
      createdAt: j,
    });
    if (nested) annotations.push({ ...annotations[annotations.length - 1], id: "w" + j, start: 0, end: Math.max(end, 80), kind: "key", role: "ai" });
  }
  return { paras, annotations: annotations.slice(0, notes) };
}

function storageFor(id, { paras, annotations }) {
  const reading = { id, paras, customTitle: "Bench " + id, annotations, createdAt: 1, updatedAt: 1 };
  return {
    "pm:app-mode": "read",
    "pm:read-side-tab": "notes",
    "pm:read-session-index-v1": JSON.stringify([{ id, title: "Bench " + id, updatedAt: 1 }]),
    ["pm:read-session-v1:" + id]: JSON.stringify(reading),
  };
}

const median = (xs) => xs.slice().sort((a, b) => a - b)[Math.floor(xs.length / 2)];

// Clicks `selector` in the page and resolves to the time until the frame after
// `ready()` holds was painted.
const CLICK_TO_PAINT = ([selector, readySelector, count]) =>
  new Promise((resolve) => {
    const t0 = performance.now();
    document.querySelector(selector).click();
    const ready = () => document.querySelectorAll(readySelector).length >= count;
    const painted = () => requestAnimationFrame(() => setTimeout(() => resolve(performance.now() - t0), 0));
    if (ready()) return painted();
    const mo = new MutationObserver(() => {
      if (ready()) {
        mo.disconnect();
        painted();
      }
    });
    mo.observe(document.body, { childList: true, subtree: true });
  });

async function openTime(app, id, data) {
  const page = await openPage(app.browser, app.url + "/", { sessionStorage: { "pm:welcome-seen": "1" }, localStorage: storageFor(id, data) });
  await page.waitForSelector(".rd-library-btn");
  await page.click(".rd-library-btn");
  await page.waitForSelector(".rd-library-open");
  const ms = await page.evaluate(CLICK_TO_PAINT, [".rd-library-open", ".rd-article .rd-para", data.paras.length]);
  return { page, ms };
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
  const paras = Array.from({ length: n + 1 }, (_, i) => paragraph(i));
  paras[n - 1] += " quidditas";
  await page.waitForSelector(".rd-import-box");
  await page.$eval(".rd-import-box", (el, text) => {
    const set = Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, "value").set;
    set.call(el, text);
    el.dispatchEvent(new Event("input", { bubbles: true }));
  }, paras.join("\n\n"));
  await page.click(".rd-start");
  await page.waitForSelector(".rd-reading");
  await page.keyboard.press("Control+f");
  await page.keyboard.type("quidditas");
  await page.waitForFunction((n) => document.querySelectorAll(".rd-article .rd-para").length === n, n);
  await page.keyboard.press("Escape");
  const ms = await page.evaluate(CLICK_TO_PAINT, [".rd-continue", ".rd-article .rd-para", n + 1]);
  await page.context().close();
  return ms;
}

const app = { browser: null, url: null };
const launched = await launchBrowser();
const served = await serveApp();
app.browser = launched.browser;
app.url = served.url;
try {
  const big = article(2000, 500);
  const small = article(20, 5);
  const r = { openBig: [], openSmall: [], scrollBig: [], scrollSmall: [], revealBig: [], revealSmall: [] };
  for (let i = 0; i < rounds; i++) {
    for (const [key, scrollKey, data] of [["openSmall", "scrollSmall", small], ["openBig", "scrollBig", big]]) {
      const { page, ms } = await openTime(app, "b" + i, data);
      r[key].push(ms);
      r[scrollKey].push(await scrollScript(page));
      await page.context().close();
    }
    r.revealSmall.push(await revealTime(app, 20));
    r.revealBig.push(await revealTime(app, 2000));
  }
  const line = (label, a, b, target) => {
    const ratio = median(a) / median(b);
    console.log(`${label}: ${median(a).toFixed(1)} ms against ${median(b).toFixed(1)} ms = ${ratio.toFixed(2)} × (target ≤ ${target} ×)`);
  };
  console.log(`Read mode view, ${rounds} rounds, medians:`);
  line("open from the library to first paint, 2,000 paragraphs / 500 notes against 20 / 5", r.openBig, r.openSmall, 15);
  line("one reveal, click to painted frame, ~2,000 shown against 20", r.revealBig, r.revealSmall, 1.5);
  line("script time of one scroll frame", r.scrollBig, r.scrollSmall, 2);
} finally {
  await launched.close();
  await served.close();
}
