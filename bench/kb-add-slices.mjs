// The longest stretch the page would be held while a 3,000,000-character text
// and 199 small files go into the knowledge base: the add runs in Node over the
// fake shell's file store, with no worker (the page's own slices, as where no
// worker runs), and a probe beside it takes a turn of the event loop as often
// as it can get one: the longest wait between two of its turns is the longest
// the add held the thread, whichever of its steps gave the turn back. A frame
// is 16.7 ms; the goal is no stretch longer than that. The process's CPU time
// in that stretch is printed beside it (on a busy machine the wall time of a
// stretch grows with the load, its CPU time much less).
//   node bench/kb-add-slices.mjs
import { createFakeBridge } from "../tests/support/fake-bridge.js";
import { memoryStorage, installPageGlobals } from "../tests/support/web-storage.js";
import { chooseStorage } from "../web/storage/store.js";
import { kbAddFile, kbAllDocs, kbForgetCaches } from "../web/knowledge/store.js";
import { prepareRanking } from "../web/knowledge/rank.js";
import { makeSlicer } from "../web/foundation/page-turn.js";
import { loadavg } from "node:os";
import { makeCorpus } from "./kb-corpus.mjs";

// Node runs a message port's messages back to back, never giving the loop's
// other turns (the probe's) a chance between them: the add's pauses give their
// turn through a timer here instead, as where a page has no message channel.
globalThis.MessageChannel = undefined;

const bridge = createFakeBridge();
installPageGlobals({ window: { __PENMOOR__: bridge } });
chooseStorage({ win: { __PENMOOR__: bridge }, localStorage: memoryStorage() });
kbForgetCaches();

// The files as a browser gives them, made before anything is measured: their
// bytes come whole (a browser reads them off the page's thread).
const file = (name, text) => {
  const bytes = new TextEncoder().encode(text);
  return { name, size: bytes.length, type: "text/plain", arrayBuffer: async () => bytes.buffer, text: async () => text };
};
const big = makeCorpus({ seed: 9, docs: 1, paras: 26000 })[0].paras.join("\n\n").slice(0, 3000000);
const longFile = file("long.txt", big);
const smallFiles = makeCorpus({ seed: 10, docs: 199, paras: 199 * 8 }).map((d) => file(d.title + ".txt", d.paras.join("\n\n")));

// The probe: a turn after every turn of the loop; the longest wait between two.
let stage = "";
const cpuNow = () => {
  const u = process.cpuUsage();
  return (u.user + u.system) / 1000;
};
const longest = { ms: 0, cpu: 0, stage: "" };
const busiest = { ms: 0, cpu: 0, stage: "" };
const byStage = new Map();
let running = true;
let last = performance.now();
let lastCpu = cpuNow();
const turn = () => {
  const t = performance.now();
  const cpu = cpuNow();
  const ms = t - last;
  if (ms > longest.ms) Object.assign(longest, { ms, cpu: cpu - lastCpu, stage });
  if (cpu - lastCpu > busiest.cpu) Object.assign(busiest, { ms, cpu: cpu - lastCpu, stage });
  byStage.set(stage, Math.max(byStage.get(stage) || 0, ms));
  last = t;
  lastCpu = cpu;
  if (running) setImmediate(turn);
};

const load = loadavg()[0];
const slicer = makeSlicer(8);
console.log("long text:", big.length, "characters");
stage = "adding the long text";
setImmediate(turn);
await kbAddFile(longFile, "", slicer.pause);
stage = "adding 199 small files";
for (const f of smallFiles) await kbAddFile(f, "bench", slicer.pause);
stage = "building documents and rank indexes on first use";
const docs = await kbAllDocs(slicer.pause);
await prepareRanking(docs, slicer.pause);
await new Promise((r) => setImmediate(r));
running = false;
for (const [what, ms] of byStage) console.log(`  ${what}: longest stretch ${ms.toFixed(1)} ms`);
console.log(`the stretch with the most CPU time: ${busiest.cpu.toFixed(1)} ms of it in ${busiest.ms.toFixed(1)} ms (${busiest.stage})`);
console.log(
  `longest stretch without a pause: ${longest.ms.toFixed(1)} ms (${longest.stage}), the process's CPU time in it ${longest.cpu.toFixed(1)} ms; a frame is 16.7 ms (load ${load.toFixed(1)} → ${loadavg()[0].toFixed(1)})`,
);
