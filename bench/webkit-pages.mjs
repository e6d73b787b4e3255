// The page benchmarks that a person feels, run in the desktop program's own
// engine (WebKitGTK): the test build shows the whole application as
// app-bench.html (tests/shell/page/app-bench.js) and measures there exactly
// what the Chromium benches measure (bench/page-measures.js). Each measure
// runs against its floor in the same program build in the same run, paired
// (a fresh start of the program for each side, one right after the other)
// and interleaved (which side goes first alternates by round); each round
// gives one ratio, and the median and minimum of the rounds' ratios are
// printed with the load average. With --chromium, the Chromium bench of each
// measure runs after and its ratio is printed beside.
//   make build && node bench/webkit-pages.mjs [--rounds N] [--keys N] [--only NAME,...] [--chromium]
import { execFileSync, spawn } from "node:child_process";
import { readFileSync, copyFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { ROOT } from "../scripts/bundle.mjs";
import { sleep } from "../tests/shell/integration/harness.mjs";
import { median, printPdfIntoRead, pasteArticle } from "./page-measures.js";
import { kbAddFolder } from "./kb-corpus.mjs";
import { benchDisplay, startBenchPage } from "./desktop-page.mjs";
import { sampleThreadCpu, stretchCpu, webProcessOf, canReadThreadCpu } from "./thread-cpu.mjs";

const args = process.argv.slice(2);
const opt = (name, fallback) => (args.includes(`--${name}`) ? args[args.indexOf(`--${name}`) + 1] : fallback);
const ROUNDS = Number(opt("rounds", 3));
const KEYS = Number(opt("keys", 60));
// the paste's article: 1,650 paragraphs make 300 KB (16,500: 3 MB)
const PASTE_PARAS = Number(opt("paste-paras", 1650));

// Each measure: its case and its floor's (the hash of app-bench.html), whether
// the bench types, its target, and the Chromium bench that measures the same.
const MEASURES = [
  { name: "typing", what: "a keystroke in 100 sections, 200,000 characters, against an empty document", floor: "write:empty", it: "write:long", keys: true, target: 1.5, chromium: ["write-typing.mjs", /ratio ([\d.]+)/] },
  { name: "typing-import", what: "a keystroke in the document a 100,000-paragraph text's import makes, against an empty document", floor: "write:empty", it: "write:imported", keys: true, target: 1.5, chromium: ["write-typing.mjs", /imported ratio ([\d.]+)/] },
  { name: "find", what: "a keystroke with \"rain\" standing (1,000 matches), against no query", floor: "write:long", it: "write:long:find", keys: true, target: 1.5, chromium: ["write-find.mjs", /ratio ([\d.]+)/] },
  { name: "read-box", what: "a keystroke in Read's import box holding 3,000,000 characters, against a bare text box holding the same", floor: "read-box:bare", it: "read-box:app", keys: true, target: 1.5, chromium: null },
  { name: "write-poll", what: "the page's longest hold over 10 s (three polls) with a 3,000,000-character document open, against a one-line document", floor: "write-poll:small", it: "write-poll:big", target: 1.5, chromium: null },
  { name: "open", what: "opening a reading of 2,000 paragraphs / 500 notes to first paint, against 20 / 5", floor: "read-open:small", it: "read-open:big", target: 15, chromium: ["read-view.mjs", /open from the library[^;]*; ratio median ([\d.]+)/] },
  { name: "pdf", what: "a PDF chosen in Read until the tidy screen is painted, against the PDF library's own extraction", inPage: "read-pdf", target: 1.3, chromium: ["read-pdf.mjs", /ratio ([\d.]+)/] },
  { name: "reveal", what: "one reveal, ~2,000 paragraphs shown against 20", floor: "read-reveal:small", it: "read-reveal:big", target: 1.5, chromium: ["read-view.mjs", /one reveal[^;]*; ratio median ([\d.]+)/] },
  { name: "paste", what: `a plain text of ${PASTE_PARAS.toLocaleString("en")} paragraphs pasted into Write's empty document, against the same paste into a bare editable element`, floor: "paste:bare", it: "paste:write", paste: true, target: 1.5, chromium: ["write-paste.mjs", /ratio ([\d.]+)/] },
  { name: "kb", what: "adding 200 files to the knowledge base: the longest frame gap, against the same page doing nothing", inPage: "kb-add", chromium: ["kb-add-frames.mjs", /adding 200 files:[^\n]*?([\d.]+)× the floor/] },
];
const only = opt("only", null);
// --probe: each case's page also sums the time spent in costly DOM calls, printed per start
const PROBE = args.includes("--probe") ? ":probe" : "";
const measures = only ? MEASURES.filter((m) => only.split(",").includes(m.name)) : MEASURES;
const load = () => readFileSync("/proc/loadavg", "utf8").split(" ").slice(0, 3).join(" ");

// Write's records for a document of about `chars` characters, as the store keeps them in the data folder.
function writePollSeed(dir, chars) {
  const file = (key) => join(dir, key.replace(/[^A-Za-z0-9._-]/g, "_") + ".json");
  const docId = "pollbench-1";
  const words = ["river", "stone", "light", "paper", "north", "quiet", "table", "window", "garden", "letter"];
  const sections = [];
  let n = 0;
  for (let s = 0; s < 20; s++) {
    const paras = [];
    for (let p = 0; n < (chars * (s + 1)) / 20 && paras.length < 100000; p++) {
      const text = Array.from({ length: 60 }, (_, w) => words[(p * 7 + w * 3 + s) % words.length]).join(" ") + ".";
      paras.push("<p>" + text + "</p>");
      n += text.length + 7;
    }
    sections.push({ id: "s" + (s + 1), title: "Part " + (s + 1), hint: "", text: chars ? paras.join("") : s === 0 ? "<p>One line.</p>" : "" });
  }
  const doc = { docId, templateId: "blank", customTitle: "Poll bench", refFiles: [], sections };
  writeFileSync(file("shared-document-v5:" + docId), JSON.stringify({ doc, version: 1 }));
  writeFileSync(file("shared-document-index-v5"), JSON.stringify([{ docId, title: "Poll bench", updatedAt: 1 }]));
  writeFileSync(file("shared-current-doc-id-v5"), docId);
  writeFileSync(file("shared-chat-log-v5:" + docId), "[]");
}

const display = await benchDisplay();
const { x } = display;

/**
 * Puts `text` on the X clipboard: xclip keeps it there, answering the
 * program's requests, until `stop()`.
 */
function clipboard(text) {
  const xclip = spawn("xclip", ["-quiet", "-selection", "clipboard", "-i"], { env: { ...process.env, DISPLAY: display.xvfb.display }, stdio: ["pipe", "ignore", "ignore"] });
  xclip.stdin.end(text);
  return { stop: () => xclip.kill() };
}

/** One start of the test build on `hash`; resolves to the page's report. */
async function runCase(hash) {
  const run = await startBenchPage(display, {
    page: "app-bench.html#" + hash + PROBE,
    orders: { keystrokes: KEYS + 10, rounds: Math.max(3, ROUNDS), css: process.env.WEBKIT_BENCH_CSS || "" },
    env: process.env.WEBKIT_BENCH_ENV ? JSON.parse(process.env.WEBKIT_BENCH_ENV) : {},
    shot: "webkit-bench-failed",
    prepare(dirs) {
      copyFileSync(join(ROOT, "bench/inputs/long-twocolumn.pdf"), join(dirs.appData, "bench.pdf"));
      if (hash.startsWith("kb-add")) kbAddFolder(join(dirs.appData, "kb-bench"));
      if (hash.startsWith("write-poll")) writePollSeed(dirs.appData, hash.endsWith("big") ? 3000000 : 0);
    },
  });
  try {
    // a case's own waits end in its report (the page's waits give up after two minutes);
    // fifteen minutes is for the typing of a slow machine
    const next = () => run.next(900000, "the case's report");
    // the page's thread's own time on a CPU, sampled while the case runs
    const web = canReadThreadCpu() ? webProcessOf(run.app.pid()) : null;
    const cpu = web ? sampleThreadCpu(web) : null;
    let got = await next();
    if (got.ready && hash.startsWith("paste")) {
      const [win] = await x.windows("Penmoor");
      if (win) await x.focus(win).catch(() => {});
      await x.xdo("key", "ctrl+v");
      got = await next();
    } else if (got.ready) {
      // the keys go to the program's window through X, as a person's do
      const [win] = await x.windows("Penmoor");
      if (win) await x.focus(win).catch(() => {});
      // one key at a time: the page reports each keystroke's time before the next
      for (let i = 0; i < KEYS + 10; i++) {
        await x.xdo("key", i % 20 === 19 ? "space" : "a");
        got = await next();
        if (got.error || !got.tick) break;
      }
      if (!got.error && got.tick) got = await next();
    }
    if (cpu) {
      const samples = await cpu.stop();
      const own = (list) => (list || []).map(([ms, from, to]) => ({ ms, ...stretchCpu(samples, from, to) }));
      got.cpu = { turns: own(got.ownTurns || (got.kb && got.kb.add.ownTurns)), gaps: own(got.gapSpans || (got.kb && got.kb.add.gapSpans)), idle: own(got.kb && got.kb.floor.ownTurns) };
    }
    // what the program showed when the case failed
    if (got.error) await run.fail(got.error);
    if (got.probe) console.log(`  ${hash}: ${got.ms === undefined ? "" : got.ms.toFixed(1) + " ms; "}DOM calls: ${JSON.stringify(got.probe)}`);
    if (got.parts) console.log(`    each: ${got.parts.map((q) => Object.entries(q).map(([k, v]) => `${k} ${v.toFixed(0)}`).join(" + ")).join("; ")}`);
    return got;
  } finally {
    await run.close();
  }
}

const results = [];
const loads = [load()];
try {
  for (const m of measures) {
    const r = { m, ratios: [], floor: [], it: [], whole: [] };
    if (m.inPage) {
      // paired and interleaved inside one page, as its Chromium bench does
      const l0 = load();
      const got = await runCase(m.inPage);
      r.pdfLoads = `${l0} → ${load()}`;
      r.pdf = got.pdf;
      r.kb = got.kb;
      r.cpu = got.cpu;
      if (got.kb && PROBE && got.kb.events) console.log(`  events: ${got.kb.events.slice(0, 30).join("; ")}`);
      if (got.kb && PROBE) console.log(`  workers: ${JSON.stringify(got.kb.workers)}\n  page turns (add): ${got.kb.add.turns}, longest ${JSON.stringify(got.kb.add.topTurns)}\n  page turns (floor): ${got.kb.floor.turns}, longest ${JSON.stringify(got.kb.floor.topTurns)}`);
      r.ratios.push(r.kb ? r.kb.add.longest / r.kb.floor.longest : median(r.pdf.read) / median(r.pdf.floor));
      results.push(r);
      console.log(`${m.name}: ${r.ratios[0].toFixed(2)}`);
      continue;
    }
    const clip = m.paste ? clipboard(pasteArticle(PASTE_PARAS)) : null;
    for (let round = 0; round < ROUNDS; round++) {
      const order = round % 2 ? ["it", "floor"] : ["floor", "it"];
      const got = {};
      for (const side of order) got[side] = await runCase(m[side]);
      r.floor.push(got.floor.ms);
      r.it.push(got.it.ms);
      if (got.it.cpu) (r.cpus || (r.cpus = [])).push({ it: got.it.cpu, floor: got.floor.cpu });
      if (got.it.whole !== undefined) r.whole.push(got.it.whole);
      if (m.paste) {
        (r.paste || (r.paste = [])).push({ floor: got.floor, it: got.it });
        console.log(`  paste round ${round + 1}: Write ${JSON.stringify(got.it)}, bare ${JSON.stringify(got.floor)}`);
      }
      r.ratios.push(got.it.ms / got.floor.ms);
    }
    if (clip) clip.stop();
    results.push(r);
    console.log(`${m.name}: ${r.ratios.map((x) => x.toFixed(2)).join(", ")}`);
  }
} finally {
  display.close();
}
loads.push(load());

// The Chromium bench of each measure, for the figure beside (one run each).
const chromium = new Map();
if (args.includes("--chromium")) {
  for (const script of new Set(measures.filter((m) => m.chromium).map((m) => m.chromium[0]))) {
    const out = execFileSync("node", [join(ROOT, "bench", script)], { encoding: "utf8", maxBuffer: 1 << 24 });
    for (const m of measures.filter((m) => m.chromium && m.chromium[0] === script)) {
      const hit = out.match(m.chromium[1]);
      chromium.set(m.name, hit ? Number(hit[1]) : NaN);
    }
  }
}

console.log(`\nPage benchmarks in WebKitGTK (the test build of the program), ${ROUNDS} paired rounds each (load average ${loads.join(" → ")}):`);
// The page's own work in its long stretches: of the longest, and the most any
// had, its time on a CPU (a stretch's wall time grows with the load, its CPU
// time much less).
const FRAME = 1000 / 60;
function ownWork(list, what) {
  if (!list || !list.length) return "";
  const longest = list.reduce((a, b) => (b.ms > a.ms ? b : a));
  const most = list.reduce((a, b) => (b.ran > a.ran ? b : a));
  return `${what}: the longest (${longest.ms.toFixed(0)} ms) ${longest.ran.toFixed(1)} ms on a CPU, ${longest.waited.toFixed(1)} waiting for one; the most on a CPU ${most.ran.toFixed(1)} ms (of ${most.ms.toFixed(0)} ms; within a frame: ${most.ran <= FRAME ? "yes" : "no"})`;
}

for (const { m, ratios, floor, it, whole, pdf, kb, pdfLoads, paste, cpu, cpus } of results) {
  const med = median(ratios);
  const beside = chromium.has(m.name) ? `; Chromium ${chromium.get(m.name).toFixed(2)} ×` : "";
  if (kb) {
    const { add, floor: idle } = kb;
    console.log(`  ${m.what} (load average ${pdfLoads}):`);
    console.log(`    ${kb.job} in ${(add.ms / 1000).toFixed(1)} s, ${add.frames} frames, ${add.over} gaps of more than 1.5 frames`);
    console.log(`    longest gap ${add.longest.toFixed(1)} ms (${add.at}) against ${idle.longest.toFixed(1)} ms doing nothing: ${ratios[0].toFixed(2)} × the floor (goal: no gap over a frame beyond the floor: ${add.longest <= idle.longest + 1000 / 60 ? "within" : "over"})${beside}`);
    console.log(`    longest gaps: ${add.top.map(([g, at]) => `${g.toFixed(0)} ms (${at})`).join("; ")}`);
    // the gaps that overlap the worker's long steps, on the page's clock ("start+ms worker step")
    const during = (step) => {
      const e = (kb.events || []).map((t) => t.match(/^(\d+)\+(\d+) worker (\w+)$/)).find((m) => m && m[3] === step);
      if (!e) return null;
      const [from, to] = [Number(e[1]), Number(e[1]) + Number(e[2])];
      return { ms: to - from, gap: Math.max(0, ...(add.spans || []).filter(([at, g]) => at < to && at + g > from).map(([, g]) => g)) };
    };
    const steps = [["pdfFile", "paper.pdf"], ["keepTextFile", "long.txt"]].map(([step, file]) => [file, during(step)]).filter(([, d]) => d);
    if (steps.length) console.log(`    longest gap while the worker reads ${steps.map(([file, d]) => `${file} (${d.ms} ms): ${d.gap ? d.gap + " ms" : "none over 1.5 frames"}`).join("; ")}`);
    if (cpu) {
      console.log(`    the page's own time in its 30 longest frame gaps, ${ownWork(cpu.gaps, "the add")}`);
      console.log(`    and between its own turns, ${ownWork(cpu.turns, "the add")}; ${ownWork(cpu.idle, "doing nothing")}`);
    }
    continue;
  }
  if (pdf) {
    printPdfIntoRead("WebKitGTK", pdf, pdfLoads);
    if (beside) console.log(`   ${beside.slice(2)}`);
    continue;
  }
  console.log(`  ${m.what}`);
  console.log(`    ${median(it).toFixed(1)} ms against ${median(floor).toFixed(1)} ms; ratio median ${med.toFixed(2)} ×, min ${Math.min(...ratios).toFixed(2)} × (target ≤ ${m.target} ×: ${med <= m.target ? "within" : "over"})${beside}`);
  if (paste) {
    const worst = (side, k) => Math.max(...paste.map((p) => p[side][k] || 0));
    console.log(`    the page's thread held at most ${worst("it", "hold").toFixed(0)} ms (the bare element: ${worst("floor", "hold").toFixed(0)} ms); saves per paste: ${paste.map((p) => p.it.saves).join(", ")}`);
  }
  if (whole.length) console.log(`    (not a target) until every paragraph is drawn: median ${median(whole).toFixed(0)} ms`);
  if (cpus) {
    for (const [k, c] of cpus.entries()) console.log(`    round ${k + 1}, the page's own time in its 30 longest holds, ${ownWork(c.it.turns, "the case")}; ${ownWork(c.floor.turns, "its floor")}`);
  }
}
await sleep(0);
