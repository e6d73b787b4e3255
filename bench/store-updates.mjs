// Keystroke saves of a large document through the store and the desktop
// program's real file service: 1,000 saves of a 3 MB Write document, one per
// keystroke, coalesced by the store's queue, against the time of one 3 MB save
// measured in the same run. Prints the total-time ratio, how many writes
// reached the file service, and the longest the page's thread was held in one
// stretch while the keystrokes were saved (target: at most one frame, 16.7 ms
// at 60 Hz, so a keystroke's save never drops a frame), beside the same for
// the typing alone. On a busy machine a hold's wall time grows with the load:
// for every hold past a frame the bench also reads how long the page's thread
// was on a CPU in it (thread-cpu.mjs), and prints the longest such stretch of
// the page's own work. Not a test; needs `make build` first.
//   node bench/store-updates.mjs [keystrokes] [megabytes]
import { loadavg } from "node:os";
import { benchDisplay, startBenchPage } from "./desktop-page.mjs";
import { sampleThreadCpu, stretchCpu, webProcessOf, canReadThreadCpu } from "./thread-cpu.mjs";

const KEYSTROKES = Number(process.argv[2] || 1000);
const BYTES = Math.round(Number(process.argv[3] || 3) * 1024 * 1024);

const display = await benchDisplay();
let run = null;
try {
  run = await startBenchPage(display, { page: "store-bench.html", orders: { bytes: BYTES, singles: 5, keystrokes: KEYSTROKES }, shot: "store-bench-failed" });
  const web = canReadThreadCpu() ? webProcessOf(run.app.pid()) : null;
  const cpu = web ? sampleThreadCpu(web) : null;
  const got = await run.next(900000, "the saves' report");
  const samples = cpu ? await cpu.stop() : null;
  if (got.error) await run.fail(got.error);
  const mb = (BYTES / 1024 / 1024).toFixed(1);
  console.log(`one ${mb} MB save (median of 5):       ${got.oneWriteMs.toFixed(1)} ms`);
  console.log(`${got.keystrokes} keystroke saves of ${mb} MB:     ${got.totalMs.toFixed(1)} ms`);
  console.log(`the same typing without saves:      ${got.typingMs.toFixed(1)} ms`);
  console.log(`total time ratio:                   ${(got.totalMs / got.oneWriteMs).toFixed(2)} × one save`);
  console.log(`beyond the typing itself:           ${((got.totalMs - got.typingMs) / got.oneWriteMs).toFixed(2)} × one save`);
  console.log(`writes that reached the file service: ${got.writes} of ${got.keystrokes} saves`);
  console.log(`the last value landed:              ${got.landed ? "yes" : "NO"}`);
  const FRAME_MS = 1000 / 60;
  console.log(`longest hold of the page, with saves: ${got.holdMs.toFixed(1)} ms (target ≤ ${FRAME_MS.toFixed(1)} ms, one frame: ${got.holdMs <= FRAME_MS ? "within" : "over"})`);
  console.log(`longest hold, the typing alone:     ${got.typingHoldMs.toFixed(1)} ms`);
  console.log(`longest hold during one save alone: ${got.oneWriteHoldMs.toFixed(1)} ms, the same text as one call to the file service ${got.oneCallHoldMs.toFixed(1)} ms (medians of 5)`);
  // How many holds passed a frame on either side, and (with saves) whether a write was on its way then.
  const kinds = (over) => [...new Set(over.map(([, w]) => w))].map((w) => `${over.filter(([, x]) => x === w).length} ${w}`.trim()).join(", ");
  console.log(`holds over a frame, with saves:     ${got.over.length}${got.over.length ? " (" + kinds(got.over) + "; longest " + got.over.map(([ms]) => ms).sort((a, b) => b - a).slice(0, 5).join(", ") + " ms)" : ""}`);
  console.log(`holds over a frame, typing alone:   ${got.typingOver.length}${got.typingOver.length ? " (longest " + got.typingOver.map(([ms]) => ms).sort((a, b) => b - a).slice(0, 5).join(", ") + " ms)" : ""}`);
  // The page's own work in its holds: each hold past a frame, its time on a CPU and waiting for one.
  const ownWork = (over, what) => {
    if (!samples) return console.log(`the page's own time in its holds, ${what}: not read (no web process found, or no thread counters here)`);
    if (!over.length) return console.log(`the page's own time in its holds, ${what}: no hold past a frame`);
    const read = over.map(([ms, , from, to]) => ({ ms, ...stretchCpu(samples, from, to) }));
    const longest = read.reduce((a, b) => (b.ms > a.ms ? b : a));
    const most = read.reduce((a, b) => (b.ran > a.ran ? b : a));
    const worst = Math.max(...read.map((r) => r.gap));
    console.log(
      `the page's own time in its holds, ${what}: the longest hold (${longest.ms} ms) ${longest.ran.toFixed(1)} ms on a CPU, ${longest.waited.toFixed(1)} ms waiting for one; ` +
        `the most on a CPU in one hold ${most.ran.toFixed(1)} ms (of ${most.ms} ms; target ≤ ${FRAME_MS.toFixed(1)} ms: ${most.ran <= FRAME_MS ? "within" : "over"}) (samples at most ${worst.toFixed(1)} ms apart)`,
    );
  };
  ownWork(got.over, "with saves");
  ownWork(got.typingOver, "the typing alone");
  console.log(`load average: ${loadavg()[0].toFixed(1)}`);
} finally {
  if (run) await run.close();
  display.close();
}
