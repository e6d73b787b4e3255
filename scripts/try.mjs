// make try: the desktop program with the real page, talking to a stand-in AI
// service on this computer instead of the real ones, so that a conversation,
// a connection test or a reading can be tried without a key or a network.
//
//   make try                      a window on your display (or a private Xvfb)
//   TRY_HOME=/tmp/x make try      keep the program's folders elsewhere
//
// Any key works; every AI answers with a short text that repeats the start of
// what it was asked. The program's folders, session bus and keyring are its
// own (build/try-home by default), so your real Penmoor data is never touched.
import { existsSync, mkdirSync } from "node:fs";
import { join, resolve } from "node:path";
import { makeHome, launch, startXvfb, startTryAi } from "../tests/shell/integration/harness.mjs";

const root = resolve(new URL("..", import.meta.url).pathname);
const build = join(root, "build/native");
const binary = join(build, "tests/shell/penmoor-try");
const certs = join(build, "test-certs");
if (!existsSync(binary) || !existsSync(join(certs, "server.pem"))) {
  console.error("penmoor-try is not built yet: run `make build` first.");
  process.exit(1);
}

/** The stand-in's answer: a short text that shows what it was asked. */
function answer(record) {
  const asked = String(record.prompt || "").replace(/\s+/g, " ").trim();
  const start = asked.length > 120 ? asked.slice(0, 120) + "…" : asked;
  return { text: `(Stand-in AI on this computer.) You asked: ${start || "nothing"}` };
}

const ai = await startTryAi(certs, { fallback: answer });
let display = process.env.DISPLAY || process.env.WAYLAND_DISPLAY ? process.env.DISPLAY : null;
let xvfb = null;
if (!display) {
  xvfb = await startXvfb();
  display = xvfb.display;
  console.log(`No display found: the program runs on a private X server, DISPLAY=${display}`);
}

const home = resolve(process.env.TRY_HOME || join(root, "build/try-home"));
mkdirSync(home, { recursive: true });
const dirs = makeHome(home);
console.log(`Stand-in AI service: ${ai.url}`);
console.log(`Program folders: ${dirs.root}`);
const app = launch(binary, dirs, { display, env: ai.env });
app.child.stderr.on("data", (d) => process.env.SHOW_ERR && process.stderr.write(d));
const stop = async () => {
  await app.stop();
  xvfb && xvfb.stop();
  process.exit(0);
};
process.on("SIGINT", stop);
process.on("SIGTERM", stop);
const end = await app.exited;
console.log(`penmoor-try ended with status ${end.code}; ${ai.requests.length} request(s) reached the stand-in.`);
xvfb && xvfb.stop();
process.exit(end.code ?? 1);

