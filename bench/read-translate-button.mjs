// The floating "Translate" button of Read mode on a long article against a
// short one, in Chromium, one run (not a test; prints a ratio): the time of
// one mouse-over that moves the button to another paragraph, with 2,000
// paragraphs each showing its translation against 20 (target ≤ 1.5 ×), and
// whether the article was redrawn meanwhile (it must not be).
// Usage: make page && node bench/read-translate-button.mjs [--rounds N]
import { launchBrowser, serveApp, openPage } from "../tests/support/browser.js";

const rounds = Number(process.argv[process.argv.indexOf("--rounds") + 1]) || 5;
const HOVERS = 200;

const sentence = (i, k) => `Sentence ${k + 1} of paragraph ${i + 1} says what the court held about the lease and the parties.`;

function storageFor(id, n) {
  const paras = Array.from({ length: n }, (_, i) => [0, 1, 2].map((k) => sentence(i, k)).join(" "));
  const translated = {};
  const open = {};
  for (let i = 0; i < n; i++) {
    translated[i] = [0, 1, 2].map((k) => `第 ${i + 1} 段第 ${k + 1} 句：法院对租约和当事人的看法。`);
    open[i] = true;
  }
  const reading = { id, paras, customTitle: "Bench " + id, annotations: [], createdAt: 1, updatedAt: 1, translation: { on: false, target: "zh", paras: translated, open } };
  return {
    "pm:app-mode": "read",
    "pm:ui-lang": "zh",
    "pm:read-session-index-v1": JSON.stringify([{ id, title: "Bench " + id, updatedAt: 1 }]),
    ["pm:read-session-v1:" + id]: JSON.stringify(reading),
  };
}

// In the page: mouse-overs on paragraphs spread over the view, each followed by
// reading where the button went; the median time of one, and how many changes
// the article saw.
const HOVER_RUN = (count) => {
  const scroller = document.querySelector(".rd-scroller");
  const btn = document.querySelector(".rd-tr-float");
  const article = document.querySelector(".rd-article");
  const paras = [...document.querySelectorAll(".rd-para[data-para-index]")].filter((el) => {
    const r = el.getBoundingClientRect();
    return r.bottom > 0 && r.top < innerHeight;
  });
  let changes = 0;
  const mo = new MutationObserver((records) => (changes += records.length));
  mo.observe(article, { subtree: true, childList: true, characterData: true, attributes: true });
  const times = [];
  for (let k = 0; k < count; k++) {
    const el = paras[k % paras.length];
    const t0 = performance.now();
    el.dispatchEvent(new MouseEvent("mouseover", { bubbles: true }));
    void btn.offsetTop; // the button placed and laid out
    times.push(performance.now() - t0);
  }
  return new Promise((resolve) =>
    requestAnimationFrame(() => {
      mo.disconnect();
      times.sort((a, b) => a - b);
      resolve({ median: times[Math.floor(times.length / 2)], changes, shown: btn.style.display !== "none", top: scroller.scrollTop });
    }),
  );
};

async function measure(browser, url, n) {
  const id = "b" + n;
  const page = await openPage(browser, url + "/", { sessionStorage: { "pm:welcome-seen": "1" }, localStorage: storageFor(id, n) });
  await page.waitForSelector(".rd-mode");
  await page.click(".rd-library-btn");
  await page.click(`.rd-library-row[data-id="${id}"] .rd-library-open`);
  await page.waitForFunction((n) => document.querySelectorAll(".rd-tr").length === n, n, { timeout: 120000 });
  await page.$eval(".rd-scroller", (el) => (el.scrollTop = el.scrollHeight / 2));
  await page.waitForTimeout(300);
  const out = [];
  for (let r = 0; r < rounds; r++) out.push(await page.evaluate(HOVER_RUN, HOVERS));
  await page.context().close();
  return out;
}

const { browser, close } = await launchBrowser();
const served = await serveApp();
try {
  const small = await measure(browser, served.url, 20);
  const large = await measure(browser, served.url, 2000);
  const med = (xs) => xs.map((x) => x.median).sort((a, b) => a - b)[Math.floor(xs.length / 2)];
  const a = med(small);
  const b = med(large);
  console.log(`mouse-over moving the button: 20 paragraphs ${a.toFixed(3)} ms, 2,000 paragraphs ${b.toFixed(3)} ms, ratio ${(b / a).toFixed(2)} × (target ≤ 1.5 ×)`);
  const redrawn = [...small, ...large].reduce((s, x) => s + x.changes, 0);
  console.log(`article changes during the mouse-overs: ${redrawn} (must be 0); button shown: ${[...small, ...large].every((x) => x.shown)}`);
} finally {
  await close();
  await served.close();
}
