// The longest frame gap of the built page in Chromium while 200 files go into
// the knowledge base through "Add a folder": a text of 3,000,000 characters, a
// PDF of 112 pages and 198 small texts; then the first find over them all,
// which builds every document. The floor is the longest gap of the same page,
// panel open, doing nothing for as long, in the same run. A frame is 16.7 ms.
// The page's thread is also traced: its longest task, by wall and CPU time.
//   make page && node bench/kb-add-frames.mjs
import { mkdtempSync, writeFileSync, rmSync } from "node:fs";
import { join } from "node:path";
import { tmpdir } from "node:os";
import { launchBrowser, serveApp, openPage } from "../tests/support/browser.js";
import { kbAddFolder } from "./kb-corpus.mjs";

const FRAME = 1000 / 60;
const folder = mkdtempSync(join(tmpdir(), "kb-frames-"));
const top = kbAddFolder(folder);

// The tasks of the page's main thread in a Chromium trace: the longest by
// wall time and by the thread's own CPU time (which a busy machine stretches
// far less), and how many took more than a frame of CPU time.
function pageThreadTasks(trace) {
  const events = trace.traceEvents || trace;
  const main = new Set(events.filter((e) => e.ph === "M" && e.name === "thread_name" && e.args && e.args.name === "CrRendererMain").map((e) => e.pid + ":" + e.tid));
  let wall = 0;
  let cpu = 0;
  let over = 0;
  const onMain = events.filter((e) => e.ph === "X" && main.has(e.pid + ":" + e.tid));
  const long = [];
  // a task is traced under both names, one inside the other: the outer one counts
  const runName = onMain.some((e) => e.name === "ThreadControllerImpl::RunTask") ? "ThreadControllerImpl::RunTask" : "RunTask";
  // The task in which the browser hands the picked folder's files to the page
  // (its file chooser's answer, then the page's change handler) is told apart:
  // all but the handler is the browser's own work for the pick.
  const changes = onMain.filter((e) => e.name === "EventDispatch" && e.args && e.args.data && e.args.data.type === "change");
  let pick = null;
  for (const e of onMain) {
    if (e.name !== runName) continue;
    const handler = changes.find((c) => c.ts >= e.ts && c.ts + c.dur <= e.ts + e.dur);
    if (handler && onMain.some((m) => m.name === "Receive mojo reply" && m.ts >= e.ts && m.ts <= handler.ts)) {
      pick = { cpu: (e.tdur ?? e.dur) / 1000, handler: (handler.tdur ?? handler.dur) / 1000, at: handler.ts };
      continue;
    }
    wall = Math.max(wall, (e.dur || 0) / 1000);
    const c = (e.tdur ?? e.dur ?? 0) / 1000;
    cpu = Math.max(cpu, c);
    if (c > FRAME) {
      over++;
      long.push(e);
    }
  }
  // KB_FRAMES_DETAIL=1: what the longest tasks spent their time in
  if (process.env.KB_FRAMES_DETAIL) {
    // by kind (the task's largest piece of work), how many and the longest
    const kinds = new Map();
    for (const t of long) {
      const inside = onMain.filter((e) => e !== t && e.ts >= t.ts && e.ts + (e.dur || 0) <= t.ts + t.dur && !/RunTask|SimpleWatcher|Receive mojo|v8.callFunction|BlinkScheduler_PerformMicrotaskCheckpoint/.test(e.name));
      inside.sort((a, b) => b.dur - a.dur);
      const e = inside[0];
      const kind = e ? `${e.name}${e.args && e.args.data && e.args.data.functionName ? "(" + e.args.data.functionName + ")" : ""}` : "(script between awaits)";
      const k = kinds.get(kind) || { n: 0, max: 0 };
      k.n++;
      k.max = Math.max(k.max, (t.tdur ?? t.dur) / 1000);
      kinds.set(kind, k);
    }
    for (const [kind, k] of [...kinds].sort((a, b) => b[1].max - a[1].max)) console.log(`    ${k.n} × ${kind}, longest ${k.max.toFixed(1)} ms CPU`);
    // KB_FRAMES_DETAIL=tree: each long task's traced pieces of work, nested
    if (process.env.KB_FRAMES_DETAIL === "tree") {
      for (const t of long) {
        const inside = onMain.filter((e) => e !== t && e.ts >= t.ts && e.ts + (e.dur || 0) <= t.ts + t.dur && (e.dur || 0) >= 1000);
        inside.sort((a, b) => a.ts - b.ts || b.dur - a.dur);
        console.log(`  task ${((t.tdur ?? t.dur) / 1000).toFixed(1)} ms CPU${t.args && t.args.src_func ? " (" + t.args.src_file + ": " + t.args.src_func + ")" : ""}:`);
        if (!inside.length) {
          // nothing traced of a millisecond: what the small pieces add up to
          const sums = new Map();
          for (const e of onMain) if (e !== t && e.ts >= t.ts && e.ts + (e.dur || 0) <= t.ts + t.dur) sums.set(e.name, (sums.get(e.name) || 0) + (e.dur || 0) / 1000);
          for (const [n, ms] of [...sums].sort((a, b) => b[1] - a[1]).slice(0, 6)) console.log(`    Σ ${n} ${ms.toFixed(2)} ms`);
        }
        const open = [];
        for (const e of inside) {
          while (open.length && open[open.length - 1] <= e.ts) open.pop();
          const d = e.args && e.args.data;
          const begin = e.args && e.args.beginData;
          const what = d ? d.functionName || d.type || d.url || "" : begin && begin.totalObjects ? `${begin.dirtyObjects} of ${begin.totalObjects} objects` : "";
          console.log(`    ${"  ".repeat(open.length)}${e.name}${what ? " (" + String(what).slice(0, 60) + ")" : ""} ${(e.dur / 1000).toFixed(1)} ms`);
          open.push(e.ts + e.dur);
        }
      }
    }
  }
  // The page's own script in one task: its calls into script, less the
  // collector's pauses inside them (the engine's, started by whoever allocated).
  let script = 0;
  const calls = onMain.filter((e) => e.name === "v8.callFunction" || e.name === "v8.run");
  const gcs = onMain.filter((e) => e.name === "MinorGC" || e.name === "MajorGC");
  for (const e of onMain) {
    if (e.name !== runName || (pick && e.ts <= pick.at && pick.at <= e.ts + e.dur)) continue;
    const inside = calls.filter((c) => c.ts >= e.ts && c.ts + c.dur <= e.ts + e.dur);
    const top = inside.filter((c) => !inside.some((o) => o !== c && o.ts <= c.ts && c.ts + c.dur <= o.ts + o.dur));
    let ms = 0;
    for (const c of top) {
      ms += c.dur;
      for (const g of gcs) if (g.ts >= c.ts && g.ts + g.dur <= c.ts + c.dur) ms -= g.dur;
    }
    script = Math.max(script, ms / 1000);
  }
  return { wall, cpu, over, long, pick, script };
}
let lastLongTasks = [];

const srv = await serveApp();
const b = await launchBrowser();
try {
  const page = await openPage(b.browser, srv.url + "/", {
    reducedMotion: "reduce",
    sessionStorage: { "pm:welcome-seen": "1" },
    // the daily backup (its own work, not the add's) is marked done today, so it does not start mid-run
    localStorage: { "pm:ui-lang": "en", "pm:seen-version": "99.0.0", "pm:app-mode": "write", "pm:last-backup": new Date().toISOString() },
    bridge: { persist: false },
  });
  await page.waitForSelector(".mode-switch");
  await page.click(".kb-btn");
  await page.waitForSelector(".kb-panel");
  if (process.env.KB_FRAMES_CSS) await page.addStyleTag({ content: process.env.KB_FRAMES_CSS });
  // every gap between two frames, with what the job line said then
  await page.evaluate(() => {
    window.__frames = { on: false, gaps: [], picked: null, handled: null };
    // When the folder's files reach the page (before the page's own handler)
    // and when its handler is done (the event's last stop).
    document.addEventListener("change", () => (window.__frames.picked = performance.now()), true);
    window.addEventListener("change", () => (window.__frames.handled = performance.now()));
    let last = performance.now();
    let lastRun = last;
    const tick = (t) => {
      const run = performance.now();
      const f = window.__frames;
      // (a frame's time can stand after the moment its callback runs: either past the handover counts)
      if (f.on && f.picked !== null && !f.chooser && Math.max(run, t) >= f.picked) {
        // The frame interval in which the browser handed the picked files over
        // is the browser's own (its chooser's answer), but for the page's change
        // handler inside it, reported apart.
        f.chooser = { interval: Math.max(run, t) - lastRun, handler: f.handled !== null ? f.handled - f.picked : 0, resumed: null };
      } else if (f.on && f.chooser && f.chooser.resumed === null) {
        // Frames that began before the handover was over waited behind it and
        // are the chooser's too; the gaps count again from the first frame that
        // began after it (reported: how long after the files reached the page).
        const over = f.handled !== null ? f.handled : f.picked;
        if (t >= over) f.chooser.resumed = t - f.picked;
      } else if (f.on) {
        const job = document.querySelector(".kb-job-text");
        const label = job ? job.textContent.slice(0, 60) : document.querySelector(".kb-count") ? "find" : f.picked === null ? "(before the pick)" : "(after the pick, no job line yet)";
        f.gaps.push([t - last, label, last, t]);
      }
      last = t;
      lastRun = run;
      requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);
  });
  const measure = async (what, run) => {
    // KB_FRAMES_TRACE=0: frames only (a trace costs the page's thread time of its own)
    const tracing = process.env.KB_FRAMES_TRACE !== "0";
    if (tracing) await b.browser.startTracing(page, { categories: ["toplevel", "devtools.timeline", "disabled-by-default-devtools.timeline", "v8", "blink.user_timing", ...(process.env.KB_FRAMES_CATS ? process.env.KB_FRAMES_CATS.split(",") : [])] });
    const markedAt = await page.evaluate(() => {
      performance.mark("kb-frames-start");
      return performance.now();
    });
    await page.evaluate(() => {
      window.__frames.gaps = [];
      window.__frames.chooser = undefined;
      window.__frames.picked = null;
      window.__frames.handled = null;
      window.__frames.on = true;
    });
    const t = Date.now();
    await run();
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
    const { gaps, chooser, picked } = await page.evaluate(() => {
      window.__frames.on = false;
      return window.__frames;
    });
    const traceText = tracing ? String(await b.browser.stopTracing()) : null;
    // KB_FRAMES_SAVE=dir: each trace kept as a file, to open in the browser's performance panel
    if (traceText && process.env.KB_FRAMES_SAVE) writeFileSync(join(process.env.KB_FRAMES_SAVE, what.replace(/\W+/g, "-") + ".json"), traceText);
    const trace = traceText ? JSON.parse(traceText) : null;
    const tasks = trace ? pageThreadTasks(trace) : { wall: 0, cpu: 0, over: 0, long: [] };
    // KB_FRAMES_DETAIL=gaps: the page's tasks inside each gap of more than 1.5 frames
    if (trace && process.env.KB_FRAMES_DETAIL === "gaps") {
      const events = trace.traceEvents || trace;
      const mark = events.find((e) => e.name === "kb-frames-start");
      const main = new Set(events.filter((e) => e.ph === "M" && e.name === "thread_name" && e.args && e.args.name === "CrRendererMain").map((e) => e.pid + ":" + e.tid));
      const runs = events.filter((e) => e.ph === "X" && main.has(e.pid + ":" + e.tid) && /RunTask$/.test(e.name) && e.name !== "RunTask");
      const topOf = (t) =>
        events
          .filter((e) => e.ph === "X" && main.has(e.pid + ":" + e.tid) && e !== t && e.ts >= t.ts && e.ts + (e.dur || 0) <= t.ts + t.dur && !/RunTask|SimpleWatcher|v8.callFunction/.test(e.name))
          .sort((a, b) => b.dur - a.dur)
          .slice(0, 3)
          .map((e) => {
            const d = e.args && e.args.data;
            const b = e.args && e.args.beginData;
            const what = d && (d.functionName || d.type) ? d.functionName || d.type : b && b.totalObjects ? `${b.dirtyObjects}/${b.totalObjects} objects` : d && d.elementCount ? `${d.elementCount} elements` : "";
            return `${e.name}${what ? "(" + what + ")" : ""} ${(e.dur / 1000).toFixed(1)}`;
          })
          .join(", ");
      if (mark) {
        const at = (ms) => mark.ts + (ms - markedAt) * 1000;
        for (const [ms, label, from, to] of gaps.filter(([ms]) => ms > 1.5 * FRAME)) {
          console.log(`  gap ${ms.toFixed(1)} ms (${label})${picked !== null && chooser ? `, ${(from - picked).toFixed(1)} ms after the files were handed over` : ""}:`);
          for (const t of runs.filter((t) => t.ts < at(to) && t.ts + t.dur > at(from) && t.dur >= 2000)) {
            const src = t.args && t.args.src_func ? ` [${t.args.src_file}: ${t.args.src_func}]` : "";
            console.log(`    task ${(t.dur / 1000).toFixed(1)} ms wall, ${((t.tdur ?? t.dur) / 1000).toFixed(1)} CPU${src}: ${topOf(t)}`);
          }
        }
      }
    }
    const missed = gaps.filter(([ms]) => ms > 1.5 * FRAME);
    lastLongTasks = tasks.long;
    gaps.sort((a, b) => b[0] - a[0]);
    return { what, ms: Date.now() - t, longest: gaps[0] ? gaps[0][0] : 0, top: gaps.slice(0, 5), frames: gaps.length, tasks, missed: missed.length, chooser };
  };
  // KB_FRAMES_PROFILE=1: where the page's thread spent its time while adding (PENMOOR_PAGE_MINIFY=0 node scripts/build.mjs first, to read the names)
  const cdp = process.env.KB_FRAMES_PROFILE ? await page.context().newCDPSession(page) : null;
  if (cdp) {
    await cdp.send("Profiler.enable");
    await cdp.send("Profiler.setSamplingInterval", { interval: 250 });
    await cdp.send("Profiler.start");
  }
  // the driver finds the folder input once beforehand, so that its own script's first run is not in the add
  await page.locator(".kb-folder-input").evaluate((el) => el.type);
  const add = await measure("adding 200 files", async () => {
    await page.setInputFiles(".kb-folder-input", top);
    await page.waitForSelector(".kb-job.done", { timeout: 600000 });
  });
  if (cdp) {
    const { profile } = await cdp.send("Profiler.stop");
    const byId = new Map(profile.nodes.map((n) => [n.id, n]));
    const parent = new Map();
    for (const n of profile.nodes) for (const c of n.children || []) parent.set(c, n.id);
    const self = new Map();
    const total = new Map();
    profile.samples.forEach((id, i) => {
      const dt = (profile.timeDeltas[i + 1] || 0) / 1000;
      const name = (n) => `${n.callFrame.functionName || "(anon)"} ${n.callFrame.url.split("/").pop()}:${n.callFrame.lineNumber}`;
      self.set(name(byId.get(id)), (self.get(name(byId.get(id))) || 0) + dt);
      const seen = new Set();
      for (let at = id; at !== undefined; at = parent.get(at)) {
        const k = name(byId.get(at));
        if (!seen.has(k)) total.set(k, (total.get(k) || 0) + dt);
        seen.add(k);
      }
    });
    // the samples inside each of the longest tasks
    const times = [];
    let t = profile.startTime;
    profile.samples.forEach((id, i) => {
      t += profile.timeDeltas[i] || 0;
      times.push([t, id]);
    });
    const label = (n) => `${n.callFrame.functionName || "(anon)"}:${n.callFrame.lineNumber}`;
    for (const task of lastLongTasks.slice(0, 12)) {
      const inside = times.filter(([ts]) => ts >= task.ts && ts <= task.ts + task.dur);
      const stacks = new Map();
      for (const [, id] of inside) {
        const chain = [];
        for (let at = id; at !== undefined && chain.length < 40; at = parent.get(at)) chain.push(label(byId.get(at)));
        const ours = chain.filter((x) => !/^\((root|program|idle)\)/.test(x)).slice(0, 4).join(" < ");
        stacks.set(ours, (stacks.get(ours) || 0) + 1);
      }
      const best = [...stacks].sort((a, b) => b[1] - a[1]).slice(0, 3).map(([k, v]) => `${v}× ${k}`);
      console.log(`  task ${((task.tdur ?? task.dur) / 1000).toFixed(0)} ms: ${best.join(" | ")}`);
    }
    const top = (m) => [...m].sort((a, b) => b[1] - a[1]).slice(0, 25).map(([k, v]) => `    ${v.toFixed(0)} ms  ${k}`).join("\n");
    console.log("self time:\n" + top(self) + "\ntotal time:\n" + top(total));
  }
  const find = await measure("the first find over them all", async () => {
    await page.fill(".kb-find-input", "contract interpretation");
    await page.waitForSelector(".kb-count", { timeout: 600000 });
  });
  const idle = await measure("the floor: the page doing nothing", () => new Promise((r) => setTimeout(r, Math.min(10000, add.ms))));
  console.log("job:", await page.textContent(".kb-job-text").catch(() => "(closed)"));
  for (const r of [add, find, idle]) {
    console.log(`${r.what}: ${(r.ms / 1000).toFixed(1)} s, ${r.frames} frames, ${r.missed} gaps of more than 1.5 frames, longest gap ${r.longest.toFixed(1)} ms = ${(r.longest / FRAME).toFixed(2)} frames, ${(r.longest / Math.max(idle.longest, 1)).toFixed(2)}× the floor`);
    for (const [ms, at] of r.top.slice(0, 5)) console.log(`    ${ms.toFixed(1)} ms  ${at}`);
    if (r.chooser) console.log(`  not counted: the frame interval in which the browser handed the picked files over, ${r.chooser.interval.toFixed(1)} ms, of which the page's change handler ${r.chooser.handler.toFixed(1)} ms; the first frame that began after it, ${r.chooser.resumed === null ? "none" : r.chooser.resumed.toFixed(1) + " ms after the files reached the page"}`);
    const t = r.tasks;
    if (t.pick) console.log(`  the browser's task handing the picked files over: ${t.pick.cpu.toFixed(1)} ms CPU, of which the page's change handler ${t.pick.handler.toFixed(1)} ms (not counted below)`);
    if (r.tasks.script !== undefined) console.log(`  longest run of the page's own script in one task (the collector's pauses inside it left out): ${t.script.toFixed(1)} ms (${(t.script / FRAME).toFixed(2)} frames)`);
    console.log(`  longest task of the page's thread: ${t.wall.toFixed(1)} ms (${(t.wall / FRAME).toFixed(2)} frames), by its own CPU time ${t.cpu.toFixed(1)} ms (${(t.cpu / FRAME).toFixed(2)} frames); ${t.over} tasks over a frame of CPU time`);
  }
  console.log(`goal: no gap over a frame beyond the floor (${idle.longest.toFixed(1)} ms); no task of the page's thread over a frame (the floor's longest: ${idle.tasks.cpu.toFixed(1)} ms CPU)`);
} finally {
  await b.close();
  await srv.close();
  rmSync(folder, { recursive: true, force: true });
}
