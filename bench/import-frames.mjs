// The longest stall of the built page in Chromium while a giant file comes in:
// Read mode imports a text of 100,000 paragraphs (5.5 MB) and starts reading
// it, and the knowledge base adds a folder holding a 1 GB text (a sparse file)
// beside a few small ones; and while the hostile PDFs of the test support's
// set and those of a few bytes that would make the PDF library build or parse
// far more come in, one after another, into Read and into the knowledge base
// (each file's time printed). Measured in the page: the longest gap between two
// frames and the frames missed (gaps over 1.5 frames), and the longest task the
// page's long-task observer saw (and, from a trace, the longest by its own CPU
// time). The floor is the same page doing nothing for as long, in the same
// run. A frame is 16.7 ms.
//   make page && node bench/import-frames.mjs
import { mkdtempSync, mkdirSync, writeFileSync, truncateSync, rmSync } from "node:fs";
import { join } from "node:path";
import { tmpdir, loadavg } from "node:os";
import { launchBrowser, serveApp, openPage } from "../tests/support/browser.js";
import { pdfHostileSet } from "../tests/support/import/make-pdf.js";
import { libraryWorkSet } from "../tests/fixtures/import/hostile/make-hostile.js";

const FRAME = 1000 / 60;
const dir = mkdtempSync(join(tmpdir(), "import-frames-"));
const LONG = join(dir, "long.txt");
writeFileSync(LONG, Array.from({ length: 100000 }, (_, i) => `Paragraph ${i + 1} of a very long text, one line each.`).join("\n\n") + "\n");
const folder = join(dir, "Shelf");
mkdirSync(folder);
writeFileSync(join(folder, "big.txt"), "");
truncateSync(join(folder, "big.txt"), 1024 ** 3);
for (let i = 0; i < 5; i++) writeFileSync(join(folder, `note-${i}.txt`), `Note ${i}\n\n` + "A sentence of a small note, kept as it is. ".repeat(40));
const hostile = [...pdfHostileSet(), ...libraryWorkSet()].map((file) => {
  const path = join(dir, file.name);
  writeFileSync(path, file.make());
  return { ...file, path };
});
const BETWEEN = join(dir, "between.txt");
writeFileSync(BETWEEN, "Between two PDFs.");

// Runs in the page: frame gaps and long tasks while `on`.
function watchFrames() {
  const f = { on: false, gaps: [], tasks: [] };
  window.__frames = f;
  new PerformanceObserver((list) => {
    if (f.on) for (const e of list.getEntries()) f.tasks.push(e.duration);
  }).observe({ type: "longtask" });
  let last = performance.now();
  const tick = (t) => {
    if (f.on) f.gaps.push(t - last);
    last = t;
    requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);
}

// The longest task of the page's main thread by its own CPU time, from a
// Chromium trace: on a busy machine a task's wall time grows with the load,
// its CPU time much less.
function longestTaskCpu(trace) {
  const events = trace.traceEvents || trace;
  const main = new Set(events.filter((e) => e.ph === "M" && e.name === "thread_name" && e.args && e.args.name === "CrRendererMain").map((e) => e.pid + ":" + e.tid));
  const onMain = events.filter((e) => e.ph === "X" && main.has(e.pid + ":" + e.tid));
  const runName = onMain.some((e) => e.name === "ThreadControllerImpl::RunTask") ? "ThreadControllerImpl::RunTask" : "RunTask";
  let cpu = 0;
  for (const e of onMain) if (e.name === runName) cpu = Math.max(cpu, (e.tdur ?? e.dur ?? 0) / 1000);
  return cpu;
}

async function measure(page, run) {
  await b.browser.startTracing(page, { categories: ["toplevel", "disabled-by-default-devtools.timeline"] });
  await page.evaluate(() => Object.assign(window.__frames, { on: true, gaps: [], tasks: [] }));
  const t = Date.now();
  await run();
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
  const { gaps, tasks } = await page.evaluate(() => {
    window.__frames.on = false;
    return window.__frames;
  });
  const cpu = longestTaskCpu(JSON.parse(String(await b.browser.stopTracing())));
  return {
    ms: Date.now() - t,
    longest: Math.max(0, ...gaps),
    missed: gaps.filter((g) => g > 1.5 * FRAME).length,
    frames: gaps.length,
    task: Math.max(0, ...tasks),
    cpu,
  };
}

const show = (what, r, floor) =>
  console.log(
    `  ${what.padEnd(42)} ${(r.ms / 1000).toFixed(1).padStart(5)} s  longest gap ${r.longest.toFixed(0).padStart(4)} ms (${(r.longest / FRAME).toFixed(1)} frames` +
      (floor ? `, ${(r.longest / floor.longest).toFixed(1)} × the floor` : "") +
      `)  missed ${r.missed} of ${r.frames}  longest task ${r.task.toFixed(0)} ms (by its own CPU time ${r.cpu.toFixed(0)} ms)`,
  );

const load = loadavg()[0];
const b = await launchBrowser();
const served = await serveApp();
// Each measure on a page of its own, Read mode open, inside the desktop store.
// The stand-in shell keeps its files in memory only: kept in session storage
// too, it would copy every file it holds there after each write, on the page's
// thread, where the real shell writes off the page.
async function freshPage() {
  const page = await openPage(b.browser, served.url + "/", { sessionStorage: { "pm:welcome-seen": "1" }, localStorage: { "pm:app-mode": "read" }, bridge: { persist: false } });
  await page.waitForSelector(".rd-mode");
  await page.evaluate(watchFrames);
  await page.waitForTimeout(500);
  return page;
}
try {
  let page = await freshPage();
  const floor = await measure(page, () => page.waitForTimeout(2500));
  await page.context().close();

  page = await freshPage();
  const read = await measure(page, async () => {
    await page.setInputFiles(".rd-file-input", LONG);
    await page.waitForSelector(".rd-import-held", { timeout: 600000 });
    await page.click(".rd-start");
    await page.waitForSelector(".rd-reading", { timeout: 600000 });
  });
  await page.context().close();

  page = await freshPage();
  await page.click(".kb-btn");
  await page.waitForSelector(".kb-folder-input", { state: "attached" });
  await page.waitForTimeout(500);
  const kb = await measure(page, async () => {
    await page.setInputFiles(".kb-folder-input", folder);
    await page.waitForSelector(".kb-job.done", { timeout: 600000 });
  });
  const line = await page.evaluate(() => document.querySelector(".kb-job")?.textContent || "");
  await page.context().close();

  // the hostile PDFs into Read, each on its own (a text file between takes the last one's failure away)
  page = await freshPage();
  const times = [];
  const readHostile = await measure(page, async () => {
    for (const file of hostile) {
      await page.setInputFiles(".rd-file-input", BETWEEN);
      await page.waitForFunction(() => document.querySelector(".rd-import-box").value === "Between two PDFs." && !document.querySelector(".rd-import-error"));
      await page.fill(".rd-import-box", "");
      const t = Date.now();
      await page.setInputFiles(".rd-file-input", file.path);
      await page.waitForFunction(() => document.querySelector(".rd-import-box").value !== "" || document.querySelector(".rd-import-error"), null, { timeout: 600000 });
      const refused = await page.evaluate(() => !!document.querySelector(".rd-import-error"));
      times.push(`${file.name} ${refused ? "refused" : "read"} in ${((Date.now() - t) / 1000).toFixed(2)} s`);
    }
  });
  await page.context().close();

  page = await freshPage();
  await page.click(".kb-btn");
  await page.waitForSelector(".kb-file-input", { state: "attached" });
  await page.waitForTimeout(500);
  const kbHostile = await measure(page, async () => {
    await page.setInputFiles(".kb-file-input", hostile.map((file) => file.path));
    await page.waitForSelector(".kb-job.done", { timeout: 600000 });
  });
  const hostileLine = await page.evaluate(() => document.querySelector(".kb-job")?.textContent || "");
  await page.context().close();

  console.log(`Stalls while a giant file comes in (Chromium, built page; frame 16.7 ms; load ${load.toFixed(1)} → ${loadavg()[0].toFixed(1)}):`);
  show("idle page (the floor)", floor);
  show("Read: 100,000 paragraphs, import and start", read, floor);
  show("knowledge base: folder with a 1 GB text", kb, floor);
  console.log(`  (the add's line: ${line.trim()})`);
  show(`Read: ${hostile.length} hostile PDFs, one after another`, readHostile, floor);
  for (const time of times) console.log(`    ${time}`);
  show(`knowledge base: the same ${hostile.length} PDFs added at once`, kbHostile, floor);
  console.log(`  (the add's line: ${hostileLine.trim()})`);
} finally {
  await b.close();
  await served.close();
  rmSync(dir, { recursive: true, force: true });
}
