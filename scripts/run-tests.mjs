// Runs the page's test suites with Node's test runner.
//   node scripts/run-tests.mjs            unit tests, then browser tests
//   node scripts/run-tests.mjs unit       only the unit tests (web/**/*.test.js, tests/unit)
//   node scripts/run-tests.mjs browser    only the browser tests (tests/browser), against dist/
import { readdirSync, statSync, readFileSync, writeFileSync, mkdirSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, relative } from "node:path";
import { spawnSync } from "node:child_process";
import { ROOT } from "./bundle.mjs";

function find(dir, re, out = []) {
  let names;
  try { names = readdirSync(dir); } catch { return out; }
  for (const n of names) {
    if (n === "node_modules" || n.startsWith(".")) continue;
    const p = join(dir, n);
    if (statSync(p).isDirectory()) find(p, re, out);
    else if (re.test(n)) out.push(relative(ROOT, p));
  }
  return out.sort();
}

const which = process.argv[2] || "all";
const suites = [];
if (which === "all" || which === "unit")
  suites.push(["unit", [...find(join(ROOT, "web"), /\.test\.m?js$/), ...find(join(ROOT, "tests/unit"), /\.test\.m?js$/), ...find(join(ROOT, "bench"), /\.test\.m?js$/)], 4]);
if (which === "all" || which === "browser")
  // Each browser file drives its own Chromium, two at a time: more starve the
  // tests' own timing of the machine's cores.
  suites.push(["browser", find(join(ROOT, "tests/browser"), /\.test\.m?js$/), 2]);

const readTap = (tapPath) => {
  try {
    return readFileSync(tapPath, "utf8");
  } catch {
    return null;
  }
};

// The files whose tests failed, from a TAP record of the run.
function failedFiles(tapPath) {
  const tap = readTap(tapPath);
  if (tap === null) return null;
  const files = new Set();
  for (const m of tap.matchAll(/location: '(?:file:\/\/)?([^':]+\.test\.m?js):\d+:\d+'/g)) files.add(relative(ROOT, m[1]));
  return [...files];
}

// "not ok" lines of a TAP record, each with where it failed, for the summary
// printed after the shell's tests (which would otherwise push it out of view).
function failureLines(tapPath) {
  const tap = readTap(tapPath) || "";
  const out = [];
  for (const m of tap.matchAll(/^\s*not ok \d+ - (.*)$[\s\S]*?location: '(?:file:\/\/)?([^']+)'/gm)) out.push(`${m[1]}  (${relative(ROOT, m[2])})`);
  return out;
}

const run = (files, concurrency, tapPath) =>
  spawnSync(
    process.execPath,
    ["--test", `--test-concurrency=${concurrency}`, "--test-reporter=dot", "--test-reporter-destination=stdout", "--test-reporter=tap", `--test-reporter-destination=${tapPath}`, ...files],
    { cwd: ROOT, stdio: "inherit" },
  );

let failed = false;
const summary = [];
for (const [name, files, concurrency] of suites) {
  if (!files.length) continue;
  console.log(`\n== ${name} tests (${files.length} files) ==`);
  const tapPath = join(tmpdir(), `penmoor-${name}-${process.pid}.tap`);
  let r = run(files, concurrency, tapPath);
  // A browser file drives a real browser against the clock: one that failed
  // is run once more on its own, so a machine's hiccup is told from a fault.
  const again = r.status !== 0 && name === "browser" ? failedFiles(tapPath) : null;
  if (again && again.length) {
    console.log(`\n== browser files run again on their own: ${again.join(", ")} ==`);
    r = run(again, 1, tapPath);
  }
  if (r.status !== 0) {
    failed = true;
    summary.push(`${name} tests failed:`, ...failureLines(tapPath).map((l) => "  " + l));
  }
}
mkdirSync(join(ROOT, "test-output"), { recursive: true });
writeFileSync(join(ROOT, "test-output", "page-failures.txt"), summary.length ? summary.join("\n") + "\n" : "");
process.exit(failed ? 1 : 0);
