// Benchmark of the desktop program against its floor, measured side by side
// in one run under Xvfb: a bare WebKitGTK window (bench/shell-floor.c) that
// loads the same dist/index.html from a file.
//   - start to first render: from starting a program to the page's mode bar
//     drawn on screen. The two are started in pairs, one right after the
//     other (which goes first alternates), and each pair gives one ratio, so
//     a machine that is busier at one moment slows both sides of that pair
//     alike. Reported apart:
//       cold: every start with fresh data folders (the very first day);
//       warm: the folders kept from the program's previous start (every
//             day after the first: local storage, caches and store files),
//             with a collaborator whose key is in the keyring, as a person
//             who set Penmoor up has (the keyring daemon runs in the
//             bench's session bus for every start, cold and warm);
//   - peak resident memory: the program and its web and network processes
//     together, sampled from the start until 3 s after the page is shown,
//     for cold and warm starts alike;
// printed as the minimum, median (of an even count, the mean of the two
// middle values) and maximum of the paired ratios (targets: start at most
// 1.15 x cold and 1.10 x warm, memory at most 1.10 x), with the load average
// before and after, then the executable's size and the time to serve each
// asset.
//   node bench/shell-bench.mjs [pairs]        (make bench; at least 16 pairs)
//   BENCH_ONLY=warm node bench/shell-bench.mjs   one of the two series only
import { spawn, execFileSync } from "node:child_process";
import { readFileSync, statSync, writeFileSync, mkdirSync } from "node:fs";
import { join } from "node:path";
import { loadavg } from "node:os";
import { ROOT } from "../scripts/bundle.mjs";
import { startXvfb, makeHome, programEnv, sleep } from "../tests/shell/integration/harness.mjs";
import { childrenOf } from "./processes.mjs";

const BUILD = join(ROOT, "build/native");
const APP = join(BUILD, "penmoor");
const FLOOR = join(BUILD, "penmoor-bench-floor");
const XWIN = join(BUILD, "tests/shell/penmoor-xwin");
const ASSETS = join(BUILD, "penmoor-bench-assets");
// Fewer pairs let one busy moment of a shared machine move the median across
// a 1.10 target.
const PAIRS = Math.max(16, Number(process.argv[2] || 16));
// How often the memory of the program's processes is sampled.
const RSS_EVERY_MS = 100;

/** The median; of an even count, the mean of the two middle values. */
const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  const mid = s.length >> 1;
  return s.length % 2 ? s[mid] : (s[mid - 1] + s[mid]) / 2;
};
const load = () => loadavg().map((x) => x.toFixed(2)).join(" ");

// Resident memory of a process and all its descendants, in KiB.
function treeRss(pid) {
  const kids = childrenOf();
  let total = 0;
  const stack = [pid];
  while (stack.length) {
    const p = stack.pop();
    try {
      const m = readFileSync(`/proc/${p}/status`, "utf8").match(/VmRSS:\s+(\d+)/);
      if (m) total += Number(m[1]);
    } catch {}
    stack.push(...(kids.get(p) || []));
  }
  return total;
}

async function startBus() {
  const out = execFileSync("dbus-daemon", ["--session", "--fork", "--print-address=1", "--print-pid=1"], {
    encoding: "utf8",
  }).trim().split("\n");
  return { address: out[0], pid: Number(out[1]) };
}

/** An unlocked keyring daemon (the Secret Service) on the bus, its keyring file in a folder of its own. */
async function startKeyring(bus) {
  const home = makeHome();
  const env = { ...programEnv(home), DBUS_SESSION_BUS_ADDRESS: bus.address };
  const child = spawn("gnome-keyring-daemon", ["--foreground", "--unlock", "--components=secrets"], {
    env,
    stdio: ["pipe", "ignore", "ignore"],
  });
  child.stdin.end("penmoor-bench");
  // It has taken the Secret Service's name once the bus knows an owner for it.
  const end = Date.now() + 10000;
  for (;;) {
    try {
      execFileSync("dbus-send", ["--session", "--print-reply", "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
        "org.freedesktop.DBus.GetNameOwner", "string:org.freedesktop.secrets"], { env, stdio: "ignore" });
      break;
    } catch {
      if (Date.now() > end) throw new Error("the keyring daemon did not start");
      await sleep(100);
    }
  }
  return {
    stop() {
      child.kill();
      home.remove();
    },
  };
}

/**
 * A person's set-up for the warm starts: a collaborator with a key. Its list
 * is written where the program keeps the list's mirror, key and all, as an
 * older version left it; the first start puts the list back into local
 * storage and moves the key into the keyring, as it does for a person.
 */
function seedCollaborator(dirs) {
  mkdirSync(dirs.appData, { recursive: true });
  const list = [{ id: "collab-1", providerId: "anthropic", modelId: "claude-opus-5", apiKey: "sk-ant-bench-0123456789",
    name: "", persona: "", enabled: true }];
  writeFileSync(join(dirs.appData, "settings-backup-v1.json"), JSON.stringify(list));
}

/** Whether the seeded key now lives in the keyring (the mirror holds its reference, not the key). */
function keyInKeyring(dirs) {
  try {
    const text = readFileSync(join(dirs.appData, "settings-backup-v1.json"), "utf8");
    return text.includes("keyring:collab:collab-1") && !text.includes("sk-ant-bench");
  } catch {
    return false;
  }
}

// Where the page's mode bar is drawn: below the application's menu bar, at the
// very top in the floor's window.
const APP_TOP = 30;
const FLOOR_TOP = 4;

async function measure(binary, args, display, bus, top, kept = null) {
  const dirs = kept || makeHome();
  const env = { ...programEnv(dirs, display), DBUS_SESSION_BUS_ADDRESS: bus.address };
  const t0 = performance.now();
  const child = spawn(binary, args, { env, stdio: "ignore" });
  // The peak, not one reading: the web process's memory rises and falls as
  // the page loads and settles.
  let rss = 0;
  const sampler = setInterval(() => {
    rss = Math.max(rss, treeRss(child.pid));
  }, RSS_EVERY_MS);
  const painted = await new Promise((resolve) => {
    const w = spawn(XWIN, ["wait-painted", "0", String(top), "1200", "56", "30000"], { env, stdio: "ignore" });
    w.on("exit", (code) => resolve(code === 0 ? performance.now() - t0 : NaN));
  });
  await sleep(3000);
  clearInterval(sampler);
  rss = Math.max(rss, treeRss(child.pid));
  child.kill("SIGTERM");
  await new Promise((r) => child.on("exit", r));
  if (!kept) dirs.remove();
  return { start: painted, rss };
}

const APP_RUN = { bin: APP, args: [], top: APP_TOP };
const FLOOR_RUN = { bin: FLOOR, args: [join(ROOT, "dist/index.html")], top: FLOOR_TOP };

/** `PAIRS` paired starts, cold (fresh folders each) or warm (each program keeps its own). */
async function series(kind, display, bus) {
  const kept = kind === "warm" ? { app: makeHome(), floor: makeHome() } : { app: null, floor: null };
  const out = { app: [], floor: [], start: [], rss: [] };
  try {
    // One start of each first, not counted: it fills the file caches (and,
    // warm, the folders) for both alike.
    if (kept.app) seedCollaborator(kept.app);
    await measure(APP_RUN.bin, APP_RUN.args, display, bus, APP_RUN.top, kept.app);
    if (kept.app && !keyInKeyring(kept.app)) console.warn("warm starts: the collaborator's key did not reach the keyring");
    await measure(FLOOR_RUN.bin, FLOOR_RUN.args, display, bus, FLOOR_RUN.top, kept.floor);
    for (let i = 0; i < PAIRS; i++) {
      const order = i % 2 ? ["floor", "app"] : ["app", "floor"];
      const got = {};
      for (const who of order) {
        const run = who === "app" ? APP_RUN : FLOOR_RUN;
        got[who] = await measure(run.bin, run.args, display, bus, run.top, kept[who]);
      }
      out.app.push(got.app.start);
      out.floor.push(got.floor.start);
      out.start.push(got.app.start / got.floor.start);
      out.rss.push(got.app.rss / got.floor.rss);
    }
  } finally {
    kept.app && kept.app.remove();
    kept.floor && kept.floor.remove();
  }
  return out;
}

const xvfb = await startXvfb();
const bus = await startBus();
const keyring = await startKeyring(bus);
const results = {};
const loadBefore = load();
try {
  for (const kind of (process.env.BENCH_ONLY || "cold,warm").split(",")) results[kind] = await series(kind, xvfb.display, bus);
} finally {
  keyring.stop();
  xvfb.stop();
  try {
    process.kill(bus.pid);
  } catch {}
}

const spread = (xs) => {
  const sorted = [...xs].filter(Number.isFinite).sort((a, b) => a - b);
  return { min: sorted[0], median: median(sorted), max: sorted[sorted.length - 1] };
};
const row = (label, ratios, target) => {
  const r = spread(ratios);
  const verdict = r.median <= target ? "within" : "over";
  console.log(
    `${label.padEnd(34)} min ${r.min.toFixed(3)}  median ${r.median.toFixed(3)}  max ${r.max.toFixed(3)}   (target ${target.toFixed(2)}: ${verdict})`,
  );
};
console.log(`\nShell benchmark: ${PAIRS} paired starts each, program / floor`);
console.log(`load average (1, 5, 15 min): before ${loadBefore}, after ${load()}\n`);
for (const [kind, target] of [["cold", 1.15], ["warm", 1.1]]) {
  const r = results[kind];
  if (!r) continue;
  row(`start to first render, ${kind}`, r.start, target);
  console.log(`  (program ${r.app.map((x) => x.toFixed(0)).join(", ")} ms; floor ${r.floor.map((x) => x.toFixed(0)).join(", ")} ms)`);
}
for (const kind of ["cold", "warm"]) if (results[kind]) row(`peak resident memory, ${kind}`, results[kind].rss, 1.1);
console.log(`\nexecutable: ${APP}  ${(statSync(APP).size / 1024).toFixed(0)} KiB\n`);
console.log(execFileSync(ASSETS, [join(ROOT, "dist")], { encoding: "utf8" }));
