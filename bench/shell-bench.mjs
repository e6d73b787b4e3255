// Benchmark of the desktop program against its floor, measured side by side
// in one run under Xvfb: a bare WebKitGTK window (bench/shell-floor.c) that
// loads the same dist/index.html from a file.
//   - cold start: from starting the program to the page's first render on
//     screen, its mode bar drawn (each start with fresh data folders);
//   - resident memory once the page is shown: the program and its web and
//     network processes together;
// printed as ratios (targets: start at most 1.15 x, memory at most 1.10 x the
// floor), then the executable's size and the time to serve each asset.
//   node bench/shell-bench.mjs [rounds]        (make bench)
import { spawn, execFileSync } from "node:child_process";
import { readFileSync, readdirSync, statSync } from "node:fs";
import { join } from "node:path";
import { ROOT } from "../scripts/bundle.mjs";
import { startXvfb, makeHome, programEnv, sleep } from "../tests/shell/integration/harness.mjs";

const BUILD = join(ROOT, "build/native");
const APP = join(BUILD, "penmoor");
const FLOOR = join(BUILD, "penmoor-bench-floor");
const XWIN = join(BUILD, "tests/shell/penmoor-xwin");
const ASSETS = join(BUILD, "penmoor-bench-assets");
const ROUNDS = Number(process.argv[2] || 5);

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

function children() {
  const kids = new Map();
  for (const name of readdirSync("/proc")) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, "utf8");
      const ppid = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
      if (!kids.has(ppid)) kids.set(ppid, []);
      kids.get(ppid).push(Number(name));
    } catch {}
  }
  return kids;
}

// Resident memory of a process and all its descendants, in KiB.
function treeRss(pid) {
  const kids = children();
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

// Where the page's mode bar is drawn: below the application's menu bar, at the
// very top in the floor's window.
const APP_TOP = 30;
const FLOOR_TOP = 4;

async function measure(binary, args, display, bus, top) {
  const dirs = makeHome();
  const env = { ...programEnv(dirs, display), DBUS_SESSION_BUS_ADDRESS: bus.address };
  const t0 = performance.now();
  const child = spawn(binary, args, { env, stdio: "ignore" });
  const painted = await new Promise((resolve) => {
    const w = spawn(XWIN, ["wait-painted", "0", String(top), "1200", "56", "30000"], { env, stdio: "ignore" });
    w.on("exit", (code) => resolve(code === 0 ? performance.now() - t0 : NaN));
  });
  await sleep(3000);
  const rss = treeRss(child.pid);
  child.kill("SIGTERM");
  await new Promise((r) => child.on("exit", r));
  dirs.remove();
  return { start: painted, rss };
}

const xvfb = await startXvfb();
const bus = await startBus();
const app = { start: [], rss: [] };
const floor = { start: [], rss: [] };
try {
  // One start of each first, not counted: it fills the system's file caches for both alike.
  await measure(APP, [], xvfb.display, bus, APP_TOP);
  await measure(FLOOR, [join(ROOT, "dist/index.html")], xvfb.display, bus, FLOOR_TOP);
  for (let i = 0; i < ROUNDS; i++) {
    for (const [who, bin, args, top] of [
      [app, APP, [], APP_TOP],
      [floor, FLOOR, [join(ROOT, "dist/index.html")], FLOOR_TOP],
    ]) {
      const m = await measure(bin, args, xvfb.display, bus, top);
      who.start.push(m.start);
      who.rss.push(m.rss);
    }
  }
} finally {
  xvfb.stop();
  try {
    process.kill(bus.pid);
  } catch {}
}

const row = (label, a, f, unit, target) => {
  const ratio = a / f;
  const verdict = ratio <= target ? "within" : "over";
  console.log(
    `${label.padEnd(30)} ${a.toFixed(0).padStart(8)} ${unit}   floor ${f.toFixed(0).padStart(8)} ${unit}   ` +
      `ratio ${ratio.toFixed(3)}  (target ${target.toFixed(2)}: ${verdict})`,
  );
};
console.log(`\nShell benchmark, median of ${ROUNDS} cold starts each, side by side\n`);
row("start to first render", median(app.start), median(floor.start), "ms", 1.15);
row("resident memory once shown", median(app.rss) / 1024, median(floor.rss) / 1024, "MiB", 1.1);
console.log(`  (app starts: ${app.start.map((x) => x.toFixed(0)).join(", ")} ms; floor: ${floor.start.map((x) => x.toFixed(0)).join(", ")} ms)`);
console.log(`\nexecutable: ${APP}  ${(statSync(APP).size / 1024).toFixed(0)} KiB\n`);
console.log(execFileSync(ASSETS, [join(ROOT, "dist")], { encoding: "utf8" }));
