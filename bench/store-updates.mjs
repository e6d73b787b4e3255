// Keystroke saves of a large document through the store and the desktop
// program's real file service: 1,000 saves of a 3 MB Write document, one per
// keystroke, coalesced by the store's queue, against the time of one 3 MB save
// measured in the same run. Prints the total-time ratio, how many writes
// reached the file service, and the longest the page's thread was held in one
// stretch while the keystrokes were saved (target: at most one frame, 16.7 ms
// at 60 Hz, so a keystroke's save never drops a frame), beside the same for
// the typing alone. Not a test; needs `make build` first.
//   node bench/store-updates.mjs [keystrokes] [megabytes]
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { ROOT } from "../scripts/bundle.mjs";
import { startXvfb, makeHome, launch, startReportServer } from "../tests/shell/integration/harness.mjs";

const BUILD = join(ROOT, "build/native");
const TESTSHELL = join(BUILD, "tests/shell/penmoor-testshell");
const CERTS = join(BUILD, "test-certs");
const KEYSTROKES = Number(process.argv[2] || 1000);
const BYTES = Math.round(Number(process.argv[3] || 3) * 1024 * 1024);

const xvfb = await startXvfb();
const server = await startReportServer(CERTS, async () => {});
const dirs = makeHome();
let app;
try {
  mkdirSync(dirs.appData, { recursive: true });
  writeFileSync(join(dirs.appData, "shell-test.json"), JSON.stringify({ port: server.port, page: "store-bench.html", bytes: BYTES, singles: 5, keystrokes: KEYSTROKES }));
  app = launch(TESTSHELL, dirs, { display: xvfb.display });
  const got = await Promise.race([server.report(1), app.exited.then((e) => ({ error: "the program ended: " + e.stderr }))]);
  if (got.error) throw new Error(got.error);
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
} finally {
  if (app) await app.stop();
  server.close();
  xvfb.stop();
  dirs.remove();
}
