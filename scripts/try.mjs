// make try: the desktop program with the real page, talking to a stand-in AI
// service on this computer instead of the real ones, so that a conversation,
// a connection test or a reading can be tried without a key or a network.
//
//   make try                      a window on your display (or a private Xvfb)
//   TRY_HOME=/tmp/x make try      keep the program's folders elsewhere
//
// Any key works. Every AI answers in the shape its request asks for, with
// short made-up content that quotes what it was given (scripts/try-answers.mjs),
// so every feature can be tried: a chat answer with an edit, notes and
// reactions while reading, a debate, a guide, a map… A chat answer looks in
// the knowledge base first when the message names something in it, and with
// any web-search key set, asking to "search" or "look up" something runs a
// made-up search. The program's folders, session bus and keyring are its own
// (build/try-home by default), so your real Penmoor data is never touched.
import { existsSync, mkdirSync } from "node:fs";
import { join, resolve } from "node:path";
import { makeHome, launch, startXvfb, startTryAi } from "../tests/shell/integration/harness.mjs";
import { tryAnswer } from "./try-answers.mjs";

const root = resolve(new URL("..", import.meta.url).pathname);
const build = join(root, "build/native");
const binary = join(build, "tests/shell/penmoor-try");
const certs = join(build, "test-certs");
if (!existsSync(binary) || !existsSync(join(certs, "server.pem"))) {
  console.error("penmoor-try is not built yet: run `make build` first.");
  process.exit(1);
}

const ai = await startTryAi(certs, { fallback: tryAnswer, searchFallback: tryAnswer });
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

