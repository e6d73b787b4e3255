// Runs the desktop program as a person's machine would: on an X server
// (Xvfb), in a session bus of its own with an unlocked keyring daemon, with
// home and XDG folders made for the test. Also the HTTPS server the test build
// talks to, and the X actions a person would take (keys, clicks, closing).
import { spawn, execFile, spawnSync } from "node:child_process";
import { mkdtempSync, mkdirSync, writeFileSync, readFileSync, readdirSync, readlinkSync, realpathSync, rmSync } from "node:fs";
import { createServer } from "node:https";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { promisify } from "node:util";
import { EventEmitter } from "node:events";

const run = promisify(execFile);
export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

export async function waitFor(what, fn, { timeout = 20000, every = 100 } = {}) {
  const end = Date.now() + timeout;
  let last;
  while (Date.now() < end) {
    try {
      last = await fn();
      if (last) return last;
    } catch (e) {
      last = e;
    }
    await sleep(every);
  }
  throw new Error(`timed out waiting for ${what}` + (last instanceof Error ? `: ${last.message}` : ""));
}

/** An X server without a window manager; resolves once it takes clients. */
export async function startXvfb() {
  const child = spawn("Xvfb", ["-displayfd", "3", "-screen", "0", "1400x1000x24", "-nolisten", "tcp"], {
    stdio: ["ignore", "ignore", "pipe", "pipe"],
  });
  const display = await new Promise((resolve, reject) => {
    let out = "";
    child.stdio[3].on("data", (d) => {
      out += d;
      if (out.includes("\n")) resolve(":" + out.trim());
    });
    child.on("exit", (code) => reject(new Error(`Xvfb ended with ${code}`)));
  });
  return { display, stop: () => child.kill() };
}

/**
 * Fresh home and XDG folders, with a stand-in default browser that notes what
 * it was asked to open; under `at` when given (kept between runs), else in a
 * new temporary folder.
 */
export function makeHome(at) {
  const root = at || mkdtempSync(join(tmpdir(), "penmoor-desktop-"));
  const dirs = {
    root,
    home: join(root, "home"),
    data: join(root, "home/.local/share"),
    config: join(root, "home/.config"),
    cache: join(root, "home/.cache"),
    opened: join(root, "opened.txt"),
  };
  for (const d of [dirs.data, dirs.config, dirs.cache, join(dirs.data, "applications"), join(dirs.home, "Documents")])
    mkdirSync(d, { recursive: true });
  writeFileSync(join(dirs.config, "user-dirs.dirs"), 'XDG_DOCUMENTS_DIR="$HOME/Documents"\n');
  const opener = join(root, "browser.sh");
  writeFileSync(opener, `#!/bin/sh\necho "$1" >> ${JSON.stringify(dirs.opened)}\n`, { mode: 0o755 });
  writeFileSync(
    join(dirs.data, "applications/penmoor-test-browser.desktop"),
    `[Desktop Entry]\nType=Application\nName=Test browser\nExec=${opener} %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\nNoDisplay=true\n`,
  );
  writeFileSync(
    join(dirs.config, "mimeapps.list"),
    "[Default Applications]\nx-scheme-handler/http=penmoor-test-browser.desktop\nx-scheme-handler/https=penmoor-test-browser.desktop\n",
  );
  dirs.runtime = join(root, "runtime");
  mkdirSync(dirs.runtime, { mode: 0o700, recursive: true });
  dirs.appData = join(dirs.data, "com.penmoor.app");
  dirs.documents = join(dirs.home, "Documents");
  // The desktop's document portal may have mounted its folder in there.
  dirs.remove = () => {
    for (const line of readFileSync("/proc/mounts", "utf8").split("\n")) {
      const point = (line.split(" ")[1] || "").replace(/\\040/g, " ");
      if (point.startsWith(root + "/")) {
        const r = spawnSync("fusermount3", ["-u", "-z", point]);
        if (r.status !== 0) spawnSync("fusermount", ["-u", "-z", point]);
      }
    }
    // A web process that outlived its program may still be writing its shader
    // cache: a folder that will not go yet is tried again when the run ends,
    // and tidying up never fails a test.
    try {
      rmSync(root, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
    } catch (err) {
      console.warn(`# could not remove ${root} yet: ${err.code || err.message}`);
      process.once("exit", () => {
        try {
          rmSync(root, { recursive: true, force: true });
        } catch {
          // left in the temporary folder
        }
      });
    }
  };
  return dirs;
}

/** The environment of a program started for a test: only the test's folders, an X display if given. */
export function programEnv(dirs, display) {
  const env = {
    PATH: process.env.PATH,
    HOME: dirs.home,
    XDG_DATA_HOME: dirs.data,
    XDG_CONFIG_HOME: dirs.config,
    XDG_CACHE_HOME: dirs.cache,
    XDG_RUNTIME_DIR: dirs.runtime,
    LANG: "C.UTF-8",
    NO_AT_BRIDGE: "1",
    GDK_BACKEND: "x11",
    GDK_DEBUG: "no-portals",
  };
  if (display) env.DISPLAY = display;
  return env;
}

/**
 * Starts `binary` in its own session bus with an unlocked keyring daemon. The
 * keyring's file stays in the test home, so a later start finds its entries.
 * `cwd`: the program's working folder (the test's own when not given).
 * `asOwner`: when the tests run as root, the program runs without root's power
 * to read and write any file, so that file modes hold for it as for a person.
 * Returns { child, exited, stop, pid, helperEnv, stderr }: `pid()` is the id
 * of the program's own process (null before it started or after it ended);
 * `helperEnv(name)` the environment of its helper process of that name.
 */
export function launch(binary, dirs, { display, asOwner = false, env: extra = {}, cwd } = {}) {
  const env = { ...programEnv(dirs, display), ...extra };
  // PENMOOR_WRAP: a program to start the binary under (a debugger, say), given
  // the binary's path as its argument, to look into a crash seen in a test.
  const wrap = process.env.PENMOOR_WRAP ? 'exec "$1" "$0"' : 'exec "$0"';
  const script =
    "printf penmoor-test | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1; " + wrap;
  const command = ["dbus-run-session", "--", "sh", "-c", script, binary];
  if (process.env.PENMOOR_WRAP) command.push(process.env.PENMOOR_WRAP);
  if (asOwner && process.getuid && process.getuid() === 0)
    command.unshift("setpriv", "--bounding-set", "-dac_override,-dac_read_search", "--");
  const child = spawn(command[0], command.slice(1), {
    env,
    cwd,  // the folder the program starts in: the test's own unless given
    stdio: ["ignore", "pipe", "pipe"],
    detached: true,  // a process group of its own, so that a failed test can end all of it
  });
  let stderr = "";
  child.stderr.on("data", (d) => (stderr += d));
  child.stdout.on("data", (d) => process.env.SHOW_OUT && process.stdout.write(d));
  const exited = new Promise((resolve) => child.on("exit", (code, signal) => resolve({ code, signal, stderr })));
  let ended = false;
  exited.then(() => (ended = true));
  const stop = async () => {
    if (ended) return;
    try {
      process.kill(-child.pid, "SIGTERM");
    } catch {}
    await exited;
  };
  // The program's own process: below the session bus it was started in (the
  // sh of the launch script became it), the one running `binary`.
  const pid = () => {
    const want = realpathSync(binary);
    const seen = new Set();
    for (let queue = [child.pid]; queue.length; ) {
      const at = queue.shift();
      if (seen.has(at)) continue;
      seen.add(at);
      try {
        if (readlinkSync(`/proc/${at}/exe`) === want) return at;
      } catch {
        // gone, or not ours to look at
      }
      queue.push(...childrenOf(at));
    }
    return null;
  };
  // The environment of one of the program's own helper processes (WebKit's
  // web process, "WebKitWebProcess"), as the system started it: null until
  // one runs.
  const helperEnv = (name) => {
    const seen = new Set();
    for (let queue = childrenOf(pid() ?? -1); queue.length; ) {
      const at = queue.shift();
      if (seen.has(at)) continue;
      seen.add(at);
      try {
        if (readlinkSync(`/proc/${at}/exe`).split("/").pop() === name)
          return Object.fromEntries(readFileSync(`/proc/${at}/environ`, "utf8").split("\0").filter(Boolean).map((l) => [l.slice(0, l.indexOf("=")), l.slice(l.indexOf("=") + 1)]));
      } catch {
        // gone, or not ours to look at
      }
      queue.push(...childrenOf(at));
    }
    return null;
  };
  return { child, exited, stop, pid, helperEnv, stderr: () => stderr };
}

/** The ids of the processes whose parent is `pid`. */
function childrenOf(pid) {
  const out = [];
  for (const name of readdirSync("/proc")) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, "utf8");
      // "pid (name) state ppid …": the name may hold spaces and brackets
      const ppid = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
      if (ppid === pid) out.push(Number(name));
    } catch {
      // ended meanwhile
    }
  }
  return out;
}

/** The X actions of a person, through xdotool; and closing a window as its close button does. */
export function xActions(display, xwin) {
  const env = { ...process.env, DISPLAY: display };
  const xdo = async (...args) => (await run("xdotool", args, { env })).stdout.trim();
  const windows = async (name) => {
    try {
      return (await xdo("search", "--onlyvisible", "--name", name)).split("\n").filter(Boolean);
    } catch {
      return [];  // xdotool fails when nothing matches
    }
  };
  return {
    windows,
    xdo,
    geometry: async (id) => {
      const out = await xdo("getwindowgeometry", "--shell", id);
      return Object.fromEntries(out.split("\n").map((l) => l.split("=")).map(([k, v]) => [k, Number(v)]));
    },
    focus: (id) => xdo("windowfocus", "--sync", id),
    key: (...keys) => xdo("key", "--delay", "60", ...keys),
    type: (text) => xdo("type", "--delay", "30", text),
    click: (id, x, y) => xdo("mousemove", "--window", id, String(x), String(y), "click", "1"),
    close: (title) => run(xwin, ["close", title], { env }),
    screenshot: (file) => run(xwin, ["screenshot", file], { env }),
    // A checksum of a screen area's pixels: equal when it is drawn the same.
    digest: async (left, top, width, height) =>
      (await run(xwin, ["digest", String(left), String(top), String(width), String(height)], { env })).stdout.trim(),
    // Whether a screen area holds a drawing (a dozen colours or more), not a blank.
    painted: (left, top, width, height) =>
      run(xwin, ["wait-painted", String(left), String(top), String(width), String(height), "100"], { env }).then(() => true, () => false),
    clipboard: async () => (await run("xclip", ["-o", "-selection", "clipboard"], { env })).stdout,
  };
}

/**
 * The stand-in AI service for the program to try things out with
 * (penmoor-try): tests/support/fake-ai.js over HTTPS with the test
 * certificate. Start the program with `launch(binary, dirs, { display, env: ai.env })`.
 */
export async function startTryAi(certDir, options = {}) {
  const { startFakeAi } = await import("../../support/fake-ai.js");
  const tls = { key: readFileSync(join(certDir, "server.key")), cert: readFileSync(join(certDir, "server.pem")) };
  const ai = await startFakeAi({ ...options, tls });
  ai.env = { PENMOOR_TRY_AI: ai.url };
  return ai;
}

/** The HTTPS server the test build reaches through its HTTP service. */
export async function startCheckServer(certDir) {
  const events = new EventEmitter();
  // Requests held open until the test lets them go ("/held…"): name -> { res, closed }.
  const state = { acks: [], hangClosed: false, reports: [], held: new Map() };
  let ackWaiter = null;
  const waitAck = () =>
    new Promise((resolve) => {
      ackWaiter = resolve;
      setTimeout(() => resolve(false), 8000);
    });
  const readBody = (req) =>
    new Promise((resolve) => {
      let s = "";
      req.setEncoding("utf8");
      req.on("data", (d) => (s += d));
      req.on("end", () => resolve(s));
    });
  const json = (res, value, headers = {}) => {
    res.writeHead(200, { "content-type": "application/json", ...headers });
    res.end(JSON.stringify(value));
  };
  const server = createServer(
    { key: readFileSync(join(certDir, "server.key")), cert: readFileSync(join(certDir, "server.pem")) },
    async (req, res) => {
      const path = req.url.split("?")[0];
      if (req.method === "POST" && path === "/step") {
        const { name } = JSON.parse(await readBody(req));
        json(res, {});
        events.emit("step", name);
      } else if (req.method === "POST" && path === "/report") {
        const report = JSON.parse(await readBody(req));
        state.reports.push(report);
        json(res, {});
        events.emit("report", report);
      } else if (req.method === "POST" && path === "/ack") {
        const { got } = JSON.parse(await readBody(req));
        state.acks.push(got);
        json(res, {});
        if (ackWaiter) ackWaiter(true);
      } else if (path === "/stream") {
        res.writeHead(200, { "content-type": "text/event-stream" });
        state.streamedInStep = [];
        for (let i = 1; i <= 3; i++) {
          const acked = waitAck();
          res.write(`chunk ${i}\n`);
          state.streamedInStep.push(await acked);
        }
        res.end("end\n");
      } else if (req.method === "POST" && path === "/v1/chat/completions") {
        // An AI service answering in pieces: each piece is sent only once the
        // page has shown the one before.
        state.completionRequest = JSON.parse(await readBody(req));
        res.writeHead(200, { "content-type": "text/event-stream" });
        state.answerAcked = [];
        for (const piece of ["Pieces ", "arrive ", "one by one."]) {
          const acked = waitAck();
          res.write(`data: ${JSON.stringify({ choices: [{ delta: { content: piece } }] })}\n\n`);
          state.answerAcked.push(await acked);
        }
        res.end(`data: ${JSON.stringify({ choices: [], usage: { prompt_tokens: 7, completion_tokens: 5 } })}\n\ndata: [DONE]\n\n`);
      } else if (path.startsWith("/held")) {
        // Waits without an answer ("wait-…"), or answers and then streams
        // nothing more ("stream-…", and the AI service under "/held/ai").
        const name = new URL(req.url, "https://x").searchParams.get("name") || path;
        const entry = { res, closed: false };
        state.held.set(name, entry);
        res.on("close", () => (entry.closed = true));
        if (!name.startsWith("wait-")) {
          res.writeHead(200, { "content-type": "text/event-stream" });
          res.write(name.startsWith("/held/ai") ? `data: ${JSON.stringify({ choices: [{ delta: { content: "Half" } }] })}\n\n` : "first\n");
        }
        events.emit("held", name);
      } else if (path === "/hang") {
        state.hangClosed = false;
        res.writeHead(200, { "content-type": "text/plain" });
        res.write("first");
        res.on("close", () => (state.hangClosed = true));
      } else if (path === "/hang-closed") {
        const end = Date.now() + 5000;
        while (!state.hangClosed && Date.now() < end) await sleep(50);
        json(res, state.hangClosed);
      } else if (path === "/set-cookie") {
        res.writeHead(200, { "set-cookie": "pm_check=kept-cookie; Max-Age=3600; Path=/; Secure" });
        res.end("ok");
      } else if (path === "/echo") {
        json(res, { ua: req.headers["user-agent"], cookie: req.headers.cookie || "", xTest: req.headers["x-test"] || "" });
      } else if (req.method === "POST" && path === "/echo-body") {
        json(res, JSON.parse(await readBody(req)));
      } else {
        res.writeHead(404, { "content-type": "text/plain" });
        res.end("no such thing");
      }
    },
  );
  await new Promise((r) => server.listen(0, "127.0.0.1", r));
  // Lets every held request finish, as a slow server would at last.
  const releaseHeld = () => {
    for (const { res, closed } of state.held.values()) {
      if (closed) continue;
      if (!res.headersSent) res.writeHead(200, { "content-type": "text/plain" });
      res.end("late\n");
    }
  };
  return { port: server.address().port, events, state, releaseHeld, close: () => server.close() };
}

/**
 * An HTTPS server for a test page's reports: POST /report keeps the report,
 * POST /shot takes a screenshot through `takeShot(name, body)` before it
 * answers (a test may take it as an order: a person's keys or clicks).
 * `report(n)` resolves to the n-th report once it has come.
 */
export async function startReportServer(certDir, takeShot) {
  const reports = [];
  let waiting = [];
  const server = createServer(
    { key: readFileSync(join(certDir, "server.key")), cert: readFileSync(join(certDir, "server.pem")) },
    (req, res) => {
      let body = "";
      req.setEncoding("utf8");
      req.on("data", (d) => (body += d));
      req.on("end", async () => {
        const msg = body ? JSON.parse(body) : {};
        if (req.url === "/shot") await takeShot(msg.name, msg).catch(() => {});
        if (req.url === "/report") {
          reports.push(msg);
          for (const w of waiting) w();
          waiting = [];
        }
        res.writeHead(200, { "content-type": "application/json" });
        res.end("{}");
      });
    },
  );
  await new Promise((r) => server.listen(0, "127.0.0.1", r));
  const report = (n) =>
    new Promise((resolve) => {
      const check = () => (reports.length >= n ? resolve(reports[n - 1]) : waiting.push(check));
      check();
    });
  return { port: server.address().port, report, close: () => server.close() };
}

/** Resolves to `value()` after `ms`, without keeping the test process alive. */
export const giveUp = (ms, value) => new Promise((resolve) => setTimeout(() => resolve(value()), ms).unref());

/** Where the desktop tests put their screenshots. */
export const SHOTS = process.env.PENMOOR_SCREENSHOTS || "test-output/screenshots";

