// How much of a long stretch of a page's thread was its own work. On a busy
// machine a stretch's wall time grows with the load (the thread waits for a
// CPU); its time on the CPU much less. A worker thread of the bench samples
// the thread's counters in /proc/PID/task/TID/schedstat (nanoseconds run on a
// CPU, nanoseconds waited for one) every millisecond or so, each sample
// stamped with the time since the epoch, and a stretch the page reports by
// its own epoch times (`performance.timeOrigin + performance.now()`) is read
// against them.
//
//   const cpu = sampleThreadCpu(pid);          // the process's main thread
//   …
//   const samples = await cpu.stop();
//   stretchCpu(samples, fromMs, toMs)           // { ran, waited } in ms
import { Worker } from "node:worker_threads";
import { readFileSync, readlinkSync } from "node:fs";
import { childrenOf } from "./processes.mjs";

const SAMPLER = `
const { parentPort, workerData } = require("node:worker_threads");
const { readFileSync } = require("node:fs");
const path = "/proc/" + workerData.pid + "/task/" + workerData.tid + "/schedstat";
const samples = [];
let running = true;
parentPort.on("message", () => (running = false));
const nap = new Int32Array(new SharedArrayBuffer(4));
(async () => {
  while (running) {
    try {
      const [ran, waited] = readFileSync(path, "utf8").split(" ");
      samples.push(performance.timeOrigin + performance.now(), Number(ran) / 1e6, Number(waited) / 1e6);
    } catch {
      break; // the thread ended
    }
    Atomics.wait(nap, 0, 0, workerData.everyMs);
    // the message that ends the sampling is read between samples
    await new Promise((resolve) => setImmediate(resolve));
  }
  parentPort.postMessage(samples);
})();
`;

/**
 * Starts sampling thread `tid` of process `pid` (its main thread by
 * default). `stop()` resolves to the samples: [epoch ms, ran ms, waited ms].
 */
export function sampleThreadCpu(pid, tid = pid, everyMs = 1) {
  const worker = new Worker(SAMPLER, { eval: true, workerData: { pid, tid, everyMs } });
  const done = new Promise((resolve, reject) => {
    worker.once("message", (flat) => {
      const samples = [];
      for (let i = 0; i + 2 < flat.length; i += 3) samples.push([flat[i], flat[i + 1], flat[i + 2]]);
      resolve(samples);
    });
    worker.once("error", reject);
  });
  return {
    async stop() {
      worker.postMessage("stop");
      const samples = await done;
      await worker.terminate();
      return samples;
    },
  };
}

// A counter's value at `t`, taken as rising evenly between the samples around it.
function at(samples, t, k) {
  let lo = 0;
  let hi = samples.length - 1;
  if (hi < 0) return NaN;
  if (t <= samples[0][0]) return samples[0][k];
  if (t >= samples[hi][0]) return samples[hi][k];
  while (hi - lo > 1) {
    const mid = (lo + hi) >> 1;
    if (samples[mid][0] <= t) lo = mid;
    else hi = mid;
  }
  const [ta, va] = [samples[lo][0], samples[lo][k]];
  const [tb, vb] = [samples[hi][0], samples[hi][k]];
  return tb === ta ? va : va + ((vb - va) * (t - ta)) / (tb - ta);
}

/**
 * What the thread did between the epoch times `from` and `to` (ms): `ran`, its
 * time on a CPU, and `waited`, its time waiting for one, in ms; `gap`, the
 * longest the samples around the stretch lay apart (a bound on the error).
 */
export function stretchCpu(samples, from, to) {
  let gap = 0;
  for (let i = 1; i < samples.length; i++) {
    if (samples[i][0] < from) continue;
    gap = Math.max(gap, samples[i][0] - samples[i - 1][0]);
    if (samples[i - 1][0] > to) break;
  }
  return { ran: at(samples, to, 1) - at(samples, from, 1), waited: at(samples, to, 2) - at(samples, from, 2), gap };
}

/** The pid of the first WebKit web process under `rootPid`, or null while there is none. */
export function webProcessOf(rootPid) {
  const kids = childrenOf();
  for (const stack = [rootPid]; stack.length; ) {
    const p = stack.pop();
    stack.push(...(kids.get(p) || []));
    try {
      if (readlinkSync(`/proc/${p}/exe`).split("/").pop() === "WebKitWebProcess") return p;
    } catch {
      // ended meanwhile, or not ours to look at
    }
  }
  return null;
}

/** Whether this machine lets the bench read a thread's counters. */
export function canReadThreadCpu() {
  try {
    return readFileSync(`/proc/${process.pid}/task/${process.pid}/schedstat`, "utf8").split(" ").length >= 2;
  } catch {
    return false;
  }
}
