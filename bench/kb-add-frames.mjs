// The longest frame gap of the built page in Chromium while 200 files go into
// the knowledge base through "Add a folder": a text of 3,000,000 characters, a
// PDF of 112 pages and 198 small texts; then the first find over them all,
// which builds every document. The floor is the longest gap of the same page,
// panel open, doing nothing for as long, in the same run. A frame is 16.7 ms.
//   make page && node bench/kb-add-frames.mjs
import { mkdtempSync, mkdirSync, writeFileSync, copyFileSync, rmSync } from "node:fs";
import { join } from "node:path";
import { tmpdir } from "node:os";
import { ROOT } from "../scripts/bundle.mjs";
import { launchBrowser, serveApp, openPage } from "../tests/support/browser.js";
import { makeCorpus } from "./kb-corpus.mjs";

const FRAME = 1000 / 60;
const folder = mkdtempSync(join(tmpdir(), "kb-frames-"));
const top = join(folder, "Library");
mkdirSync(join(top, "small"), { recursive: true });
const long = makeCorpus({ seed: 9, docs: 1, paras: 26000 })[0].paras.join("\n\n").slice(0, 3000000);
writeFileSync(join(top, "long.txt"), long);
copyFileSync(join(ROOT, "bench/inputs/long-paper.pdf"), join(top, "paper.pdf"));
const small = makeCorpus({ seed: 10, docs: 198, paras: 198 * 8 });
for (let i = 0; i < 198; i++) writeFileSync(join(top, "small", `${i}.txt`), `File ${i}\n\n` + small[i % small.length].paras.join("\n\n"));

const srv = await serveApp();
const b = await launchBrowser();
try {
  const page = await openPage(b.browser, srv.url + "/", {
    reducedMotion: "reduce",
    sessionStorage: { "pm:welcome-seen": "1" },
    localStorage: { "pm:ui-lang": "en", "pm:seen-version": "99.0.0", "pm:app-mode": "write" },
    bridge: { persist: false },
  });
  await page.waitForSelector(".mode-switch");
  await page.click(".kb-btn");
  await page.waitForSelector(".kb-panel");
  // every gap between two frames, with what the job line said then
  await page.evaluate(() => {
    window.__frames = { on: false, gaps: [] };
    let last = performance.now();
    const tick = (t) => {
      if (window.__frames.on) {
        const job = document.querySelector(".kb-job-text");
        window.__frames.gaps.push([t - last, job ? job.textContent.slice(0, 60) : document.querySelector(".kb-count") ? "find" : ""]);
      }
      last = t;
      requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);
  });
  const measure = async (what, run) => {
    await page.evaluate(() => {
      window.__frames.gaps = [];
      window.__frames.on = true;
    });
    const t = Date.now();
    await run();
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
    const gaps = await page.evaluate(() => {
      window.__frames.on = false;
      return window.__frames.gaps;
    });
    gaps.sort((a, b) => b[0] - a[0]);
    return { what, ms: Date.now() - t, longest: gaps[0] ? gaps[0][0] : 0, top: gaps.slice(0, 5), frames: gaps.length };
  };
  const add = await measure("adding 200 files", async () => {
    await page.setInputFiles(".kb-folder-input", top);
    await page.waitForSelector(".kb-job.done", { timeout: 600000 });
  });
  const find = await measure("the first find over them all", async () => {
    await page.fill(".kb-find-input", "contract interpretation");
    await page.waitForSelector(".kb-count", { timeout: 600000 });
  });
  const idle = await measure("the floor: the page doing nothing", () => new Promise((r) => setTimeout(r, Math.min(10000, add.ms))));
  console.log("job:", await page.textContent(".kb-job-text").catch(() => "(closed)"));
  for (const r of [add, find, idle]) {
    console.log(`${r.what}: ${(r.ms / 1000).toFixed(1)} s, ${r.frames} frames, longest gap ${r.longest.toFixed(1)} ms = ${(r.longest / FRAME).toFixed(2)} frames, ${(r.longest / Math.max(idle.longest, 1)).toFixed(2)}× the floor`);
    for (const [ms, at] of r.top.slice(0, 3)) console.log(`    ${ms.toFixed(1)} ms  ${at}`);
  }
  console.log(`goal: no gap over a frame beyond the floor (${idle.longest.toFixed(1)} ms)`);
} finally {
  await b.close();
  await srv.close();
  rmSync(folder, { recursive: true, force: true });
}
