// The daily backup in the desktop program: a data folder of 2,000 records of
// 2 KB and ten of 1 MB (with a few settings) written as one backup by the real
// backup code (web/storage/backup.js) through the program's file service, in
// the test build under Xvfb (tests/shell/page/backup-bench.page.js), against
// the floor measured in the same run: the same files read through the same
// service, as many at once as the backup reads them, and the backup's text
// made from them in one go. Beside them, not a target, the writing of that
// text alone through the same service. Rounds take the three in turn, the
// order turning. Prints the medians, the rounds' ratios, the peak resident
// memory of the web process and of the program during each (sampled every
// 20 ms), the longest hold of the page's thread during a backup, and whether
// the backup file, read back as a restore reads it, holds every file and
// setting exactly, and where a backup's time goes (reading, making the text,
// writing it) with the stage of its longest hold. Targets: a backup under 2 s
// and under 2 × the floor.
//   make build && node bench/backup.mjs [--rounds N] [--small N] [--large N]
import { readFileSync, readdirSync, readlinkSync, realpathSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { benchDisplay, startBenchPage, TESTSHELL } from "./desktop-page.mjs";

const args = process.argv.slice(2);
const opt = (name, fallback) => (args.includes(`--${name}`) ? Number(args[args.indexOf(`--${name}`) + 1]) : fallback);
const ROUNDS = opt("rounds", 3);
const SMALL = opt("small", 2000);
const LARGE = opt("large", 10);
const load = () => readFileSync("/proc/loadavg", "utf8").split(" ").slice(0, 3).join(" ");
const median = (xs) => {
  const s = xs.slice().sort((a, b) => a - b);
  const m = s.length >> 1;
  return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2;
};

// ---- the data folder --------------------------------------------------------------------

// Text as records hold it: prose with quotes, line breaks, a tab and Chinese,
// so that the backup's text escapes what a real one escapes.
const PROSE =
  'The tenant gave "notice" on the 3rd; the landlord\'s reply came late.\nA second line\twith a tab, and 中文的一句话，带着标点。 ';
const prose = (n, seed) => {
  let s = "";
  while (s.length < n) s += PROSE.slice(seed % 17) + seed++ + " ";
  return s.slice(0, n);
};

/** A record of about `bytes` characters of JSON, shaped as the store keeps one. */
function record(i, bytes) {
  const base = { id: "r" + i, title: "Reading " + i, createdAt: 1700000000000 + i, paras: [] };
  const room = bytes - JSON.stringify(base).length;
  const per = 400;
  for (let k = 0; room - JSON.stringify(base.paras).length > per + 10; k++) base.paras.push(prose(per, i + k));
  return JSON.stringify(base);
}

function fillDataFolder(dir) {
  for (let i = 0; i < SMALL; i++) writeFileSync(join(dir, `read-session-v1_r${i}.json`), record(i, 2048));
  for (let i = 0; i < LARGE; i++) writeFileSync(join(dir, `kb-item-v1_big${i}.json`), JSON.stringify({ id: "big" + i, name: `book-${i}.txt`, text: prose(1024 * 1024 - 60, i) }));
}

const SETTINGS = {
  "pm:ui-lang": "en",
  "pm:app-mode": "write",
  "pm:username": "Bench",
  "pm:collaborators": JSON.stringify([{ id: "c1", providerId: "anthropic", modelId: "claude-sonnet-4-5", name: "Ada", apiKey: "sk-ant-bench", enabled: true }]),
};

// ---- memory ------------------------------------------------------------------------------

function childrenOf() {
  const kids = new Map();
  for (const name of readdirSync("/proc")) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, "utf8");
      const ppid = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
      if (!kids.has(ppid)) kids.set(ppid, []);
      kids.get(ppid).push(Number(name));
    } catch {
      // ended meanwhile
    }
  }
  return kids;
}

/** Resident memory (KiB) of the program's own process and of its web process, now. */
function memoryNow(rootPid, program) {
  const kids = childrenOf();
  const out = { program: 0, web: 0 };
  for (const stack = [rootPid]; stack.length; ) {
    const p = stack.pop();
    stack.push(...(kids.get(p) || []));
    let exe;
    try {
      exe = readlinkSync(`/proc/${p}/exe`);
    } catch {
      continue;
    }
    const role = exe === program ? "program" : exe.split("/").pop() === "WebKitWebProcess" ? "web" : null;
    if (!role) continue;
    try {
      const m = readFileSync(`/proc/${p}/status`, "utf8").match(/VmRSS:\s+(\d+)/);
      if (m) out[role] += Number(m[1]);
    } catch {
      // ended meanwhile
    }
  }
  return out;
}

// ---- the run --------------------------------------------------------------------------------

const display = await benchDisplay();
const loads = [load()];
let run = null;
let got;
const peaks = { floor: [], backup: [], write: [] };
try {
  run = await startBenchPage(display, {
    page: "backup-bench.html",
    orders: { rounds: ROUNDS, local: SETTINGS },
    shot: "backup-bench-failed",
    prepare: (dirs) => fillDataFolder(dirs.appData),
  });
  const program = realpathSync(TESTSHELL);
  let side = null;
  let peak = { program: 0, web: 0 };
  const sampler = setInterval(() => {
    if (!side) return;
    const m = memoryNow(run.app.child.pid, program);
    peak = { program: Math.max(peak.program, m.program), web: Math.max(peak.web, m.web) };
  }, 20);
  try {
    for (;;) {
      got = await run.next(600000, side ? `the ${side} to end` : "the first round");
      if (got.error || !got.mark) break;
      if (side) peaks[side].push(peak);
      side = got.mark === "done" ? null : got.mark;
      peak = memoryNow(run.app.child.pid, program);
    }
    if (!got.error && got.mark === "done") got = await run.next(600000, "the check of the backup file");
  } finally {
    clearInterval(sampler);
  }
  if (got.error) await run.fail(got.error);
} finally {
  if (run) await run.close();
  display.close();
}
loads.push(load());

const floor = got.rounds.map((r) => r.floor);
const backup = got.rounds.map((r) => r.backup);
const write = got.rounds.map((r) => r.write);
const ratios = got.rounds.map((r) => r.backup / r.floor);
const mb = (kib) => (kib / 1024).toFixed(0) + " MB";
const ratio = median(ratios);
const ms = median(backup);
console.log(`The daily backup in the desktop program, ${SMALL.toLocaleString("en")} records of 2 KB and ${LARGE} of 1 MB, ${ROUNDS} rounds (load average ${loads.join(" → ")}):`);
console.log(`  the backup's text: ${(got.bytes / 1024 / 1024).toFixed(1)} MB; the file holds ${got.files} data files and every setting exactly: ${got.same ? "yes" : "NO"}`);
console.log(`  a backup ${ms.toFixed(0)} ms against ${median(floor).toFixed(0)} ms to read and serialise the same (the floor); each round: ${got.rounds.map((r) => `${r.backup.toFixed(0)} / ${r.floor.toFixed(0)}`).join(", ")}`);
console.log(`  ratio median ${ratio.toFixed(2)} ×, min ${Math.min(...ratios).toFixed(2)} × (target < 2 ×: ${ratio < 2 ? "within" : "over"}); time (target < 2,000 ms: ${ms < 2000 ? "within" : "over"})`);
const whole = got.rounds.map((r) => r.backup / (r.floor + r.write));
console.log(`  (not a target) writing the same text alone through the file service: ${median(write).toFixed(0)} ms (each round: ${write.map((w) => w.toFixed(0)).join(", ")}); the backup against the floor and that write together: median ${median(whole).toFixed(2)} ×`);
const worst = (list, role) => Math.max(...list.map((p) => p[role]));
console.log(`  peak resident memory, backup / floor / the write alone: the web process ${mb(worst(peaks.backup, "web"))} / ${mb(worst(peaks.floor, "web"))} / ${mb(worst(peaks.write, "web"))}, the program ${mb(worst(peaks.backup, "program"))} / ${mb(worst(peaks.floor, "program"))} / ${mb(worst(peaks.write, "program"))}`);
console.log(`  the page's thread held at most ${got.hold.toFixed(0)} ms in one stretch during a backup (not a target); each round's longest: ${got.rounds.map((r) => `${r.hold.ms.toFixed(0)} ms in the ${r.hold.stage}`).join(", ")}`);
const stage = (name) => median(got.rounds.map((r) => r.stages[name])).toFixed(0);
console.log(`  where a backup's time goes (medians): reading the folder ${stage("read")} ms, making the text ${stage("text")} ms, writing it ${stage("write")} ms, the rest (pruning) ${stage("rest")} ms; the floor's reading ${median(got.rounds.map((r) => r.floorRead)).toFixed(0)} ms`);
