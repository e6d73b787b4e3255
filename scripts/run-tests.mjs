// Runs the page's test suites with Node's test runner.
//   node scripts/run-tests.mjs            unit tests, then browser tests
//   node scripts/run-tests.mjs unit       only the unit tests (web/**/*.test.js, tests/unit)
//   node scripts/run-tests.mjs browser    only the browser tests (tests/browser), against dist/
import { readdirSync, statSync } from "node:fs";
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

let failed = false;
for (const [name, files, concurrency] of suites) {
  if (!files.length) continue;
  console.log(`\n== ${name} tests (${files.length} files) ==`);
  const r = spawnSync(process.execPath, ["--test", `--test-concurrency=${concurrency}`, "--test-reporter=dot", ...files], {
    cwd: ROOT,
    stdio: "inherit",
  });
  if (r.status !== 0) failed = true;
}
process.exit(failed ? 1 : 0);
