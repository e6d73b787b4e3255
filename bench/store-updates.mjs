// Keystroke saves of a large document through the store and the desktop
// program's real file service: 1,000 saves of a 3 MB Write document, one per
// keystroke, coalesced by the store's queue, against the time of one 3 MB save
// measured in the same run. Prints the total-time ratio, how many writes
// reached the file service, and the longest the page's thread was held in one
// stretch while the keystrokes were saved (target: at most one frame, 16.7 ms
// at 60 Hz, so a keystroke's save never drops a frame), beside the same for
// the typing alone. Not a test; needs `make build` first.
//   node bench/store-updates.mjs [keystrokes] [megabytes]
import { loadavg } from "node:os";
import { benchDisplay, startBenchPage } from "./desktop-page.mjs";

const KEYSTROKES = Number(process.argv[2] || 1000);
const BYTES = Math.round(Number(process.argv[3] || 3) * 1024 * 1024);

const display = await benchDisplay();
let run = null;
try {
  run = await startBenchPage(display, { page: "store-bench.html", orders: { bytes: BYTES, singles: 5, keystrokes: KEYSTROKES }, shot: "store-bench-failed" });
  const got = await run.next(900000, "the saves' report");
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
  console.log(`load average: ${loadavg()[0].toFixed(1)}`);
} finally {
  if (run) await run.close();
  display.close();
}
