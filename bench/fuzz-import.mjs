// The importers against hostile and broken files: the project's fixtures
// mutated many ways (seeded, so a run can be repeated), plus the hostile
// files an outside audit used (ZIP bombs, overlapping entries, deep nesting,
// the converter's path, PDF content-stream bombs). Every file goes through
// `fileToPlainText`, the one entry every part of the page uses, in a child
// process of its own batch, so that time and peak memory are measured per
// batch and a hang can be cut off.
//
//   node bench/fuzz-import.mjs [--seed N] [--count N] [--jobs N]
//
// It prints, and writes to test-output/fuzz/report.json: the failures whose
// message is not one of the importer's own (foreign), the runs over 10 s, the
// peak memory of any batch, and the successes of absurd size. Targets: 0, 0,
// under 512 MB, 0. Not part of `make test` (a short seeded slice is a unit test).
import { mkdirSync, writeFileSync, readFileSync, rmSync } from "node:fs";
import { join, dirname } from "node:path";
import { fileURLToPath } from "node:url";
import { spawn } from "node:child_process";
import { mutations, bombs, importOne, installDomParser } from "./fuzz-core.mjs";

const HERE = dirname(fileURLToPath(import.meta.url));
const OUT = join(HERE, "..", "test-output", "fuzz");
const SLOW_MS = 10_000;
const CUT_OFF_MS = 60_000;
const MEMORY_TARGET_MB = 512;

const args = process.argv.slice(2);
const opt = (name, fallback) => {
  const at = args.indexOf(`--${name}`);
  return at >= 0 ? args[at + 1] : fallback;
};

if (args[0] === "--child") await child(args[1]);
else await parent();

// ---- one batch, in a process of its own -----------------------------------------------

async function child(listFile) {
  globalThis.__penmoorQuietImport = true;
  installDomParser();
  const { fileToPlainText } = await import("../web/import/any-file.js");
  const { nodePdfLib } = await import("../tests/support/import/pdf-library.js");
  const pdfLib = await nodePdfLib();
  const list = JSON.parse(readFileSync(listFile, "utf8"));
  for (const item of list) {
    process.stdout.write(JSON.stringify({ start: item.name }) + "\n");
    const bytes = new Uint8Array(readFileSync(item.path));
    const outcome = await importOne(item.name, bytes, fileToPlainText, { pdfLib });
    process.stdout.write(JSON.stringify({ name: item.name, ...outcome }) + "\n");
  }
  process.stdout.write(JSON.stringify({ peakMb: Math.round(process.resourceUsage().maxRSS / 1024) }) + "\n");
}

function runBatch(list, index) {
  const listFile = join(OUT, `batch-${index}.json`);
  writeFileSync(listFile, JSON.stringify(list));
  return new Promise((resolve) => {
    const proc = spawn(process.execPath, ["--max-old-space-size=4096", fileURLToPath(import.meta.url), "--child", listFile], {
      stdio: ["ignore", "pipe", "pipe"],
    });
    const results = [];
    let peakMb = 0;
    let died = false;
    let current = null;
    let startedAt = Date.now();
    let buffer = "";
    const timer = setInterval(() => {
      if (current && Date.now() - startedAt > CUT_OFF_MS) proc.kill("SIGKILL");
    }, 500);
    proc.stdout.on("data", (d) => {
      buffer += d;
      let nl;
      while ((nl = buffer.indexOf("\n")) >= 0) {
        const line = JSON.parse(buffer.slice(0, nl));
        buffer = buffer.slice(nl + 1);
        if (line.start) {
          current = line.start;
          startedAt = Date.now();
        } else if (line.peakMb) peakMb = line.peakMb;
        else {
          results.push(line);
          current = null;
        }
      }
    });
    proc.stderr.on("data", () => {});
    proc.on("exit", (code, signal) => {
      clearInterval(timer);
      // A batch that died (out of memory, killed after the cut-off) counts against its file.
      if (current) results.push({ name: current, ok: false, message: `the run ended (${signal || code})`, ms: Date.now() - startedAt, foreign: true, died: true });
      if (signal || code) died = true;
      resolve({ results, peakMb, died });
    });
  });
}

async function parent() {
  const seed = Number(opt("seed", 20261216));
  const count = Number(opt("count", 520));
  const jobs = Number(opt("jobs", 3));
  rmSync(OUT, { recursive: true, force: true });
  mkdirSync(join(OUT, "inputs"), { recursive: true });

  const batches = [];
  const how = new Map();
  let batch = [];
  for (const m of mutations(seed, count)) {
    const path = join(OUT, "inputs", m.name);
    writeFileSync(path, m.bytes);
    how.set(m.name, m.how);
    batch.push({ name: m.name, path });
    if (batch.length === 20) {
      batches.push(batch);
      batch = [];
    }
  }
  if (batch.length) batches.push(batch);
  for (const b of bombs()) {
    const path = join(OUT, "inputs", b.name);
    const bytes = b.make();
    writeFileSync(path, bytes);
    how.set(b.name, `${b.how} (${(bytes.length / 1024).toFixed(0)} KB)`);
    batches.push([{ name: b.name, path }]); // each hostile file alone, so its memory is its own
  }

  const results = [];
  let peakMb = 0;
  let died = 0;
  let next = 0;
  const started = Date.now();
  await Promise.all(
    Array.from({ length: jobs }, async () => {
      while (next < batches.length) {
        const i = next++;
        const r = await runBatch(batches[i], i);
        results.push(...r.results);
        peakMb = Math.max(peakMb, r.peakMb);
        if (r.died) died++;
      }
    }),
  );

  const foreign = results.filter((r) => r.foreign);
  const slow = results.filter((r) => r.ms > SLOW_MS);
  const absurd = results.filter((r) => r.absurd);
  const summary = {
    seed,
    files: results.length,
    mutated: count,
    hostile: results.filter((r) => !r.name.startsWith("m")).length,
    succeeded: results.filter((r) => r.ok).length,
    foreign: foreign.length,
    over10s: slow.length,
    peakMb,
    batchesDied: died,
    absurd: absurd.length,
    slowestMs: Math.max(...results.map((r) => r.ms)),
    seconds: Math.round((Date.now() - started) / 1000),
  };
  const describe = (r) => `  ${r.name} [${how.get(r.name)}]: ${r.ok ? r.chars + " chars" : r.message} in ${r.ms} ms`;
  console.log("hostile files:");
  for (const r of results.filter((x) => !x.name.startsWith("m")).sort((a, b) => a.name.localeCompare(b.name))) console.log(describe(r));
  if (foreign.length) console.log("foreign messages:\n" + foreign.map(describe).join("\n"));
  if (slow.length) console.log("over 10 s:\n" + slow.map(describe).join("\n"));
  if (absurd.length) console.log("absurd successes:\n" + absurd.map(describe).join("\n"));
  const messages = {};
  for (const r of results) if (!r.ok) messages[r.message] = (messages[r.message] || 0) + 1;
  console.log("failures by reason:", messages);
  console.log(
    `${summary.files} files (${summary.mutated} mutated, ${summary.hostile} hostile), seed ${seed}: ` +
      `${summary.foreign} foreign messages, ${summary.over10s} runs over 10 s (slowest ${summary.slowestMs} ms), ` +
      `peak memory ${summary.peakMb} MB (target under ${MEMORY_TARGET_MB}; ${died} batches died), ${summary.absurd} absurd successes, ${summary.seconds} s`,
  );
  writeFileSync(join(OUT, "report.json"), JSON.stringify({ summary, results: results.map((r) => ({ ...r, how: how.get(r.name) })) }, null, 1));
}
